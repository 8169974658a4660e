/*
 * Embeds Qt's own file chooser in a dialog and puts the depth choices below it. The constructor
 * loads the stored file type, setImageFormat then fits the depth choices to the frame, and the
 * chooser's own buttons end the dialog. On acceptance slot_ok_clicked copies the choices both into
 * members, from which run builds its result, and into the caller's settings, which must outlive
 * the dialog because they are held by reference.
 */
#include "ZunFileDialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "SaveDepthBoxes.h"

namespace {
QString tr_(const char* text) { return QCoreApplication::translate("ZunFileDialog", text); }

// The chooser's filters, in the order of the file-type numbers.
const QStringList& filters() {
  // The position in this list is the file type stored in settings and passed to imageExtension, so
  // a new order would change the meaning of stored values.
  static const QStringList list{"Bmp(*.bmp)", "Jpeg(*.jpg)", "Png(*.png)",
                                "Tiff(*.tif)", "Raw(*.raw)", "Zqi(*.zqi)"};
  return list;
}
}  // namespace

ZunFileDialog::ZunFileDialog(SaveSettings& settings, bool debugMode, QWidget* parent)
    : QBaseDialog(parent), settings_(settings), debugMode_(debugMode) {
  QDialog* form = contentWidget();
  form->setObjectName("ZunFileDialog");
  form->resize(607, 653);
  auto* column = new QVBoxLayout(form);
  auto* holder = new QWidget(form);
  holder->setObjectName("fileChooserHolder");
  auto* holderLayout = new QVBoxLayout(holder);
  holderLayout->setContentsMargins(0, 0, 0, 0);
  chooser_ = new QFileDialog(holder);
  chooser_->setObjectName("fileChooser");
  // A QFileDialog is a window by default; the plain widget flag lets it sit in the layout. It also
  // needs Qt's own implementation, since a native dialog cannot be embedded.
  chooser_->setWindowFlags(Qt::Widget);
  chooser_->setOption(QFileDialog::DontUseNativeDialog);
  chooser_->setAcceptMode(QFileDialog::AcceptSave);
  chooser_->setNameFilter(filters().join(";;"));
  holderLayout->addWidget(chooser_);
  column->addWidget(holder, 1);
  depth_ = std::make_unique<SaveDepthBoxes>(form, "ZunFileDialog");
  depth_->formatLabel->setText(tr_("Data Format"));
  column->addWidget(depth_->depthBox);
  column->addWidget(depth_->rangeBox);

  // A stored type outside the list leaves the chooser's filter and suffix at their defaults.
  if (settings_.imageType >= 0 && settings_.imageType < filters().size()) {
    chooser_->selectNameFilter(filters()[settings_.imageType]);
    chooser_->setDefaultSuffix(imageExtension(settings_.imageType));
  }
  // Start values until setImageFormat replaces them; they are set before the format box is
  // connected, so this does not call the slot.
  depth_->apply({7, false, -1, {0, 15, 0, 7, 15}, {"8 bits", "16 bits"}, 0});
  depth_->format->setEnabled(true);

  form->setWindowTitle(tr_("Save Image"));
  setWindowTitle(form->windowTitle());
  titleBar()->titleLabel()->setText(form->windowTitle());
  adjustToContent();
  connect(chooser_, &QFileDialog::accepted, this, &ZunFileDialog::slot_ok_clicked);
  connect(chooser_, &QFileDialog::rejected, this, &ZunFileDialog::slot_cancel_clicked);
  connect(chooser_, &QFileDialog::filterSelected, this, &ZunFileDialog::slot_filterSelected);
  connect(depth_->format, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &ZunFileDialog::slot_currentIndexChanged);
}

// Defined here because the header only forward-declares SaveDepthBoxes, and the unique_ptr needs
// the full type to delete it.
ZunFileDialog::~ZunFileDialog() = default;

void ZunFileDialog::setImageFormat(int depth, int pixelType) {
  depth_->apply(adaptToImageFormat(depth, pixelType, debugMode_, settings_));
}

void ZunFileDialog::slot_currentIndexChanged(int index) { depth_->formatChanged(index); }

void ZunFileDialog::slot_filterSelected(const QString filter) {
  // The first extension found in the filter text wins; without a match the suffix stays as it was.
  for (int i = 0; i < filters().size(); ++i)
    if (filter.contains(imageExtension(i))) return chooser_->setDefaultSuffix(imageExtension(i));
}

void ZunFileDialog::slot_ok_clicked() {
  const DepthResult r = depth_->result();
  stretch_ = r.stretch;
  bitShift_ = r.bitShift;
  imageTypeIndex_ = depth_->imageTypeIndex();
  // This is -1 when the selected filter is not in the list, and the stored file type is then kept.
  const int fileType = filters().indexOf(chooser_->selectedNameFilter());
  if (fileType >= 0) settings_.imageType = fileType;
  const QStringList files = chooser_->selectedFiles();
  fileName_ = files.isEmpty() ? QString() : files.first();
  // An unknown filter leaves the name as chosen.
  if (fileType >= 0 && !fileName_.isEmpty()) fileName_ = withImageExtension(fileName_, fileType);
  settings_.stretchImage = stretch_;
  settings_.shift = bitShift_;
  settings_.switchType = imageTypeIndex_;
  accept();
}

void ZunFileDialog::slot_cancel_clicked() { reject(); }

// The frame format must be applied before exec, so that the user sees choices that fit it.
// Cancelling skips slot_ok_clicked, so the choices made are not stored and the caller gets
// nullopt.
std::optional<SaveImageRequest> ZunFileDialog::run(QWidget* parent, SaveSettings& settings, bool debugMode,
                                                   int depth, int pixelType) {
  ZunFileDialog dialog(settings, debugMode, parent);
  dialog.setImageFormat(depth, pixelType);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return SaveImageRequest{dialog.fileName(), dialog.isStretch(), dialog.bitShift(), dialog.imageTypeIndex()};
}
