// The image save dialog: adapting to the frame, the results of its choices
// and the extension rules of the chosen name.
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>

#include "MolbScrollRangeWidget.h"
#include "SaveDepthBoxes.h"
#include "ZunFileDialog.h"
#include "dialog_support.h"

namespace {

std::pair<int, int> window(const SaveDepthBoxes& d) {
  int low = 0, high = 0;
  d.selector->values(&low, &high);
  return {low, high};
}

TEST(FileDialog, AdaptsToFrame) {
  SaveSettings settings;
  ZunFileDialog mono(settings, false);
  mono.setImageFormat(12, 0);
  EXPECT_EQ(mono.depth().format->currentIndex(), 1);
  EXPECT_EQ(window(mono.depth()), std::make_pair(0, 11));
  EXPECT_TRUE(mono.depth().type->isHidden());

  settings.shift = 6;  // 6 + 7 passes bit 11: moved down
  ZunFileDialog shifted(settings, false);
  shifted.setImageFormat(12, 0);
  EXPECT_EQ(shifted.depth().format->currentIndex(), 0);
  EXPECT_EQ(window(shifted.depth()), std::make_pair(4, 11));

  settings.switchType = 3;
  ZunFileDialog four(settings, false);
  four.setImageFormat(8, 3);
  EXPECT_FALSE(four.depth().format->isEnabled());
  EXPECT_EQ(four.depth().format->currentIndex(), -1);
  EXPECT_EQ(four.depth().type->currentText(), "RGB");
  EXPECT_EQ(settings.switchType, 0);
}

TEST(FileDialog, ResultsAndNames) {
  const QString dir = QDir::tempPath();
  struct Case {
    int depth, format, low;
    const char* filter;
    const char* typed;
    const char* file;
    bool stretch;
    int shift;
  } cases[] = {{10, 2, 0, "Jpeg(*.jpg)", "shot.JPEG", "shot.JPEG", true, 6},
               {12, 0, 2, "Jpeg(*.jpg)", "shot", "shot.jpg", false, 2},
               {8, -1, 0, "Tiff(*.tif)", "scan.tiff", "scan.tiff", false, -1},
               {16, 1, 0, "Zqi(*.zqi)", "a.bmp", "a.bmp.zqi", false, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    SaveSettings settings;
    ZunFileDialog dialog(settings, false);
    dialog.setImageFormat(c.depth, 1);
    if (c.format >= 0) dialog.depth().format->setCurrentIndex(c.format);
    if (c.format == 0) dialog.depth().selector->setWindow(c.low, c.low + 7);
    dialog.depth().type->setCurrentIndex(2);
    dialog.show();
    dialog.chooser()->setDirectory(dir);
    dialog.chooser()->selectNameFilter(c.filter);
    dialog.slot_filterSelected(c.filter);  // what a user's choice of the filter signals
    dialog.chooser()->selectFile(c.typed);
    static_cast<QDialog*>(dialog.chooser())->accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(QFileInfo(dialog.fileName()).fileName(), c.file);
    EXPECT_EQ(dialog.isStretch(), c.stretch);
    EXPECT_EQ(dialog.bitShift(), c.shift);
    EXPECT_EQ(dialog.imageTypeIndex(), 2);
    EXPECT_EQ(settings.imageType, QString("Bmp(*.bmp);;Jpeg(*.jpg);;Png(*.png);;Tiff(*.tif);;Raw(*.raw);;Zqi(*.zqi)")
                                      .split(";;")
                                      .indexOf(c.filter));
    EXPECT_EQ(settings.shift, c.shift);
    EXPECT_EQ(settings.stretchImage, c.stretch);
    EXPECT_EQ(settings.switchType, 2);
  }
}

TEST(FileDialog, FilterSuffixAndCancel) {
  SaveSettings settings;
  settings.imageType = 2;
  ZunFileDialog dialog(settings, true);
  EXPECT_EQ(dialog.chooser()->defaultSuffix(), "png");
  dialog.slot_filterSelected("Raw(*.raw)");
  EXPECT_EQ(dialog.chooser()->defaultSuffix(), "raw");
  dialog.slot_filterSelected("All(*)");
  EXPECT_EQ(dialog.chooser()->defaultSuffix(), "raw");
  dialog.setImageFormat(12, 1);
  EXPECT_EQ(dialog.depth().type->itemText(1), "Channel 0");
  dialog.chooser()->setDirectory(QDir::tempPath());
  dialog.show();
  EXPECT_TRUE(dialog.grab().save(screenshotDir() + "/save_image.png"));
  static_cast<QDialog*>(dialog.chooser())->reject();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(settings.switchType, 0);
}

}  // namespace
