// The image save and image sequence dialogs: adapting to the frame, the
// results of their choices, the extension rules and the refusals.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QFileDialog>
#include <QLineEdit>

#include "MolbScrollRangeWidget.h"
#include "SaveDepthBoxes.h"
#include "ZunFileDialog.h"
#include "ZunFileSequenceDialog.h"
#include "ZunFileSelectLine.h"
#include <QSpinBox>
#include <QTemporaryDir>
#include "dialog_support.h"

namespace {

// Returns both ends of the selected bit range as a pair, so that one comparison covers them and a
// failure prints both.
std::pair<int, int> window(const SaveDepthBoxes& d) {
  int low = 0, high = 0;
  d.selector->values(&low, &high);
  return {low, high};
}

// The dialog takes its starting choices from the settings when setImageFormat is called, so the
// settings are changed first and a fresh dialog is built for each situation. A 12-bit frame with
// default settings opens on entry 1 with the full range 0 to 11, and pixel type 0 has no type
// choice to show.
TEST(FileDialog, AdaptsToFrame) {
  SaveSettings settings;
  ZunFileDialog mono(settings, false);
  mono.setImageFormat(12, 0);
  EXPECT_EQ(mono.depth().format->currentIndex(), 1);
  EXPECT_EQ(window(mono.depth()), std::make_pair(0, 11));
  EXPECT_TRUE(mono.depth().type->isHidden());

  // Entry 0 keeps a window eight bits wide. The stored shift would need bits 6 to 13, so the
  // window becomes 4 to 11, the highest one that fits.
  settings.shift = 6;  // 6 + 7 passes bit 11: moved down
  ZunFileDialog shifted(settings, false);
  shifted.setImageFormat(12, 0);
  EXPECT_EQ(shifted.depth().format->currentIndex(), 0);
  EXPECT_EQ(window(shifted.depth()), std::make_pair(4, 11));

  // A stored choice that does not exist for the new pixel type falls back to entry 0, and
  // setImageFormat writes that 0 into the settings at once, without waiting for Ok. An 8-bit frame
  // has no depth to choose, hence the disabled box with index -1, and the shift of 6 left over
  // from above does not matter.
  settings.switchType = 3;
  ZunFileDialog four(settings, false);
  four.setImageFormat(8, 3);
  EXPECT_FALSE(four.depth().format->isEnabled());
  EXPECT_EQ(four.depth().format->currentIndex(), -1);
  EXPECT_EQ(four.depth().type->currentText(), "RGB");
  EXPECT_EQ(settings.switchType, 0);
}

// The shift depends on the depth entry: stretching 10 bits to 16 gives 16 - 10 = 6, an 8-bit
// window gives its low bit, and the remaining cases give -1. An extension that fits the filter is
// kept as typed, in either case and also as jpeg or tiff; otherwise the filter's own is appended,
// so a.bmp becomes a.bmp.zqi.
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
    // Format -1 marks the 8-bit case, where the box is disabled and must be left alone.
    if (c.format >= 0) dialog.depth().format->setCurrentIndex(c.format);
    // The window matters for entry 0 alone and spans eight bits, here 2 to 9.
    if (c.format == 0) dialog.depth().selector->setWindow(c.low, c.low + 7);
    dialog.depth().type->setCurrentIndex(2);
    dialog.show();
    dialog.chooser()->setDirectory(dir);
    dialog.chooser()->selectNameFilter(c.filter);
    dialog.slot_filterSelected(c.filter);  // what a user's choice of the filter signals
    dialog.chooser()->selectFile(c.typed);
    // QFileDialog declares accept() protected while QDialog has it public, so the call goes
    // through the base class and still reaches the override by virtual dispatch.
    static_cast<QDialog*>(dialog.chooser())->accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(QFileInfo(dialog.fileName()).fileName(), c.file);
    EXPECT_EQ(dialog.isStretch(), c.stretch);
    EXPECT_EQ(dialog.bitShift(), c.shift);
    EXPECT_EQ(dialog.imageTypeIndex(), 2);
    // The stored image type is the position of the filter in this list, so reordering the filters
    // would change the meaning of saved settings. Jpeg is 1, Tiff 3 and Zqi 5.
    EXPECT_EQ(settings.imageType, QString("Bmp(*.bmp);;Jpeg(*.jpg);;Png(*.png);;Tiff(*.tif);;Raw(*.raw);;Zqi(*.zqi)")
                                      .split(";;")
                                      .indexOf(c.filter));
    EXPECT_EQ(settings.shift, c.shift);
    EXPECT_EQ(settings.stretchImage, c.stretch);
    EXPECT_EQ(settings.switchType, 2);
  }
}

// The default suffix follows the chosen filter, starting from the stored type 2, which is png. A
// filter without an extension, such as All(*), leaves the previous suffix in place.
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

// Owns what the dialog works on. The dialog writes back into settings and sequence, so they must
// outlive it, and it asks for the frame size through a callback, so a test may change frameBytes
// after make().
struct SequenceFixture : ::testing::Test {
  QTemporaryDir dir;
  SaveSettings settings;
  SequenceSettings sequence;
  qint64 frameBytes = 1 << 20;
  std::unique_ptr<ZunFileSequenceDialog> make() {
    auto d = std::make_unique<ZunFileSequenceDialog>(settings, sequence, false, [this] { return frameBytes; });
    d->setImageFormat(12, 0);
    d->show();
    return d;
  }
};

TEST_F(SequenceFixture, AcceptedResultsAndSettings) {
  struct Case {
    const char* prefix;
    int first, count, type;
    const char* base;
    const char* ext;
    // The count written to the settings is cut so that first number plus count stays within an
    // int: 2147483647 - 65535 = 2147418112.
    int storedCount;
  } cases[] = {{"Image", 7, 20, 0, "/Image", "bmp", 20},
               {"", 0, 5, 2, "/", "png", 5},
               {"p", 65535, 2147483647, 5, "/p", "zqi", 2147418112}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    // Must come before make(), because the new dialog fills its fields from these values.
    sequence = {dir.path(), c.prefix, c.first, c.count};
    settings.imageType = c.type;
    auto d = make();
    EXPECT_EQ(child<QSpinBox>(d.get(), "spinBoxCount")->value(), c.count);
    // A 12-bit frame opens on the 16-bit entry; entry 0 is picked here so that the result is a
    // shift of 0 and not -1.
    d->depth().format->setCurrentIndex(0);
    QTest::mouseClick(child<QPushButton>(d.get(), "pushButtonOk"), Qt::LeftButton);
    ASSERT_EQ(d->result(), QDialog::Accepted);
    const SaveOptions& o = d->options();
    EXPECT_TRUE(o.sequence);
    EXPECT_EQ(o.baseName, dir.path() + c.base);
    EXPECT_EQ(o.extension, c.ext);
    EXPECT_EQ(o.count, c.count);  // the saver gets the count as chosen
    EXPECT_EQ(o.firstNumber, c.first);
    EXPECT_EQ(o.bitShift, 0);
    EXPECT_EQ(sequence.count, c.storedCount);
    EXPECT_EQ(settings.shift, 0);
    EXPECT_EQ(settings.imageType, c.type);
  }
}

// Ok checks the folder first and then the frame size. A refusal shows a message, keeps the dialog
// open and leaves the stored sequence as it was.
TEST_F(SequenceFixture, RefusalsKeepItOpen) {
  sequence.folder = dir.path() + "/missing";
  auto d = make();
  auto* ok = child<QPushButton>(d.get(), "pushButtonOk");
  EXPECT_EQ(messageOfClick(ok), "The current path does not exist, please select it again?");
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(sequence.folder, dir.path() + "/missing");
  EXPECT_EQ(sequence.count, 20);

  child<ZunFileSelectLine>(d.get(), "lineEditPath")->setText(dir.path());
  // One byte above 2 GiB. At this size tif, index 3, is refused, while raw, index 4, goes through.
  frameBytes = (qint64{2} << 30) + 1;
  child<QComboBox>(d.get(), "comboBoxSuffix")->setCurrentIndex(3);
  EXPECT_EQ(messageOfClick(ok), "Big data images currently only support raw and zqi file formats");
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(d->grab().save(screenshotDir() + "/save_image_sequence.png"));
  child<QComboBox>(d.get(), "comboBoxSuffix")->setCurrentIndex(4);
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_EQ(d->result(), QDialog::Accepted);
  EXPECT_EQ(d->options().extension, "raw");
  EXPECT_EQ(d->options().bitShift, -1);  // "16 bit" for 12-bit frames
}

// The "File Name" group shows each of its four labels and fields whole;
// what is typed into them makes the names.
TEST_F(SequenceFixture, TheFileNameGroupShowsItsFieldsWhole) {
  sequence = {dir.path(), "old", 0, 20};
  auto d = make();
  QGroupBox* group = nullptr;
  for (QGroupBox* g : d->findChildren<QGroupBox*>())
    if (g->title() == "File Name") group = g;
  // The loops below dereference the group, so the test has to stop here if the title was not
  // found.
  ASSERT_NE(group, nullptr);
  const QList<QLabel*> labels = group->findChildren<QLabel*>();
  EXPECT_EQ(labels.size(), 4);
  std::vector<QWidget*> parts(labels.begin(), labels.end());
  for (const char* name : {"lineEditPrefix", "spinBoxBegin", "spinBoxCount", "comboBoxSuffix"})
    parts.push_back(child<QWidget>(d.get(), name));
  for (QWidget* w : parts) {
    SCOPED_TRACE(w->objectName().toStdString() + " " + (qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text().toStdString() : ""));
    // geometry() is relative to the parent widget, so this comparison holds for direct children of
    // the group.
    EXPECT_TRUE(group->contentsRect().contains(w->geometry())) << "inside the group";
    EXPECT_GE(w->height(), w->minimumSizeHint().height()) << "not squeezed";
    // The fields keep their 130 pixels; a label is as wide as its text.
    if (qobject_cast<QLabel*>(w)) {
      EXPECT_GE(w->width(), w->minimumSizeHint().width());
    }
  }
  auto* prefix = child<QLineEdit>(d.get(), "lineEditPrefix");
  QTest::mouseClick(prefix, Qt::LeftButton);
  // Selecting the old text first makes the typed text replace it; otherwise "run" would be added
  // to "old", and 7 to the digits of 20.
  QTest::keyClick(prefix, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(prefix, "run");
  auto* count = child<QSpinBox>(d.get(), "spinBoxCount");
  QTest::mouseClick(count, Qt::LeftButton);
  QTest::keyClick(count, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(count, "7");
  EXPECT_TRUE(d->grab().save(screenshotDir() + "/save_image_sequence_names.png"));
  QTest::mouseClick(child<QPushButton>(d.get(), "pushButtonOk"), Qt::LeftButton);
  ASSERT_EQ(d->result(), QDialog::Accepted);
  EXPECT_EQ(d->options().baseName, dir.path() + "/run");
  EXPECT_EQ(d->options().count, 7);
}

// The line is read-only for typing, so the path comes from whoever handles clicked(). One press of
// the button must give exactly one signal.
TEST(FileSelectLine, ButtonSignals) {
  ZunFileSelectLine line;
  EXPECT_TRUE(line.isReadOnly());
  EXPECT_EQ(line.button()->size(), QSize(20, 20));
  int clicks = 0;
  QObject::connect(&line, &ZunFileSelectLine::clicked, [&] { ++clicks; });
  line.show();
  QTest::mouseClick(line.button(), Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
