/*
 * Collects the folder, numbering, file type and depth choices for a numbered series of images. The
 * fields start from the two settings objects, and setImageFormat fits the depth choices to the
 * frame before the dialog is shown. On Ok the folder and frame size are checked first; when both
 * pass, the choices go into options_ for the caller and into the settings for the next time. Both
 * settings objects are held by reference and must outlive the dialog.
 */
#include "ZunFileSequenceDialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QIcon>
#include <QVBoxLayout>

#include "QBaseMessageBox.h"
#include "SaveDepthBoxes.h"
#include "ZunFileSelectLine.h"

namespace {
QString tr_(const char* text) { return QCoreApplication::translate("ZunFileSequenceDialog", text); }

// A group box of label/field rows, the labels 120 wide and the fields 130.
QFormLayout* rows(QGroupBox* box) {
  auto* form = new QFormLayout(box);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  return form;
}
// The path row passes false for fixedField, so its field grows with the window while the others
// keep one width.
void addRow(QFormLayout* form, const char* label, QWidget* field, bool fixedField = true) {
  auto* l = new QLabel(tr_(label));
  l->setMinimumWidth(120);
  if (fixedField) field->setFixedWidth(130);
  form->addRow(l, field);
}

// The cast comes first because 2 << 30 does not fit a 32-bit int. The comparison is strict, so a
// frame of exactly 2 GiB passes for any type.
const qint64 kBigFrame = qint64{2} << 30;
}  // namespace

ZunFileSequenceDialog::ZunFileSequenceDialog(SaveSettings& settings, SequenceSettings& sequence, bool debugMode,
                                             std::function<qint64()> frameBytes, QWidget* parent)
    : QBaseDialog(parent),
      settings_(settings),
      sequence_(sequence),
      debugMode_(debugMode),
      frameBytes_(std::move(frameBytes)) {
  QDialog* form = contentWidget();
  form->setObjectName("ZunFileSequenceDialog");
  form->resize(580, 584);
  form->setMinimumHeight(550);
  auto* column = new QVBoxLayout(form);

  auto* pathBox = new QGroupBox(tr_("Path"), form);
  folder_ = new ZunFileSelectLine(pathBox);
  folder_->setObjectName("lineEditPath");
  folder_->setButtonIcon(QIcon(QStringLiteral(":/Image/Folder")));
  addRow(rows(pathBox), "Path:", folder_, false);
  column->addWidget(pathBox);

  auto* nameBox = new QGroupBox(tr_("File Name"), form);
  auto* nameRows = rows(nameBox);
  prefix_ = new QLineEdit(nameBox);
  prefix_->setObjectName("lineEditPrefix");
  begin_ = new QSpinBox(nameBox);
  begin_->setObjectName("spinBoxBegin");
  begin_->setRange(0, 65535);
  count_ = new QSpinBox(nameBox);
  count_->setObjectName("spinBoxCount");
  count_->setRange(0, 2147483647);
  count_->setValue(20);
  fileType_ = new QComboBox(nameBox);
  fileType_->setObjectName("comboBoxSuffix");
  // The index in this box is the file type number used by imageExtension and stored in settings,
  // so the order must match the filters of the single-image dialog.
  fileType_->addItems({"Bmp(*.bmp)", "Jpeg(*.jpg)", "Png(*.png)", "Tiff(*.tif)", "Raw(*.raw)", "Zqi(*.zqi)"});
  addRow(nameRows, "Prefix:", prefix_);
  addRow(nameRows, "Suffix Begin Number:", begin_);
  addRow(nameRows, "Image File Count:", count_);
  addRow(nameRows, "Image Suffix", fileType_);
  column->addWidget(nameBox);

  depth_ = std::make_unique<SaveDepthBoxes>(form, "ZunFileSequenceDialog");
  depth_->formatLabel->setText(tr_("Data Format:"));
  // Set before the format box is connected below, so the start values do not call
  // slot_currentIndexChanged.
  depth_->apply({7, true, -1, {0, 7, 0, 7, 7}, {"8 bits", "16 bits"}, 0});
  column->addWidget(depth_->depthBox);
  column->addWidget(depth_->rangeBox);
  column->addStretch();

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  ok_ = new QPushButton(tr_("Ok"), form);
  ok_->setObjectName("pushButtonOk");
  cancel_ = new QPushButton(tr_("Cancel"), form);
  cancel_->setObjectName("pushButtonCancel");
  for (QPushButton* b : {ok_, cancel_}) {
    b->setFixedWidth(75);
    buttons->addWidget(b);
  }
  column->addLayout(buttons);

  // The stored values replace the defaults set above. The spin boxes clamp them: a stored first
  // number of 70000 would show as 65535.
  folder_->setText(sequence_.folder);
  prefix_->setText(sequence_.prefix);
  begin_->setValue(sequence_.beginNumber);
  count_->setValue(sequence_.count);
  fileType_->setCurrentIndex(settings_.imageType);

  form->setWindowTitle(tr_("Save Image"));
  setWindowTitle(form->windowTitle());
  titleBar()->titleLabel()->setText(form->windowTitle());
  adjustToContent();
  connect(depth_->format, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &ZunFileSequenceDialog::slot_currentIndexChanged);
  connect(folder_, &ZunFileSelectLine::clicked, this, &ZunFileSequenceDialog::slot_button_select_folder);
  connect(ok_, &QPushButton::clicked, this, &ZunFileSequenceDialog::slot_ok_clicked);
  connect(cancel_, &QPushButton::clicked, this, &ZunFileSequenceDialog::slot_cancel_clicked);
}

// SaveDepthBoxes is complete only here, and the unique_ptr needs that to delete it.
ZunFileSequenceDialog::~ZunFileSequenceDialog() = default;

void ZunFileSequenceDialog::setImageFormat(int depth, int pixelType) {
  depth_->apply(adaptToImageFormat(depth, pixelType, debugMode_, settings_));
}

void ZunFileSequenceDialog::slot_button_select_folder() {
  const QString dir = QFileDialog::getExistingDirectory(
      this, tr_("Open Directory"), "/home", QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
  // A cancelled choice returns an empty string, and the old folder stays.
  if (!dir.isEmpty()) folder_->setText(dir);
}

void ZunFileSequenceDialog::slot_currentIndexChanged(int nIndex) { depth_->formatChanged(nIndex); }

void ZunFileSequenceDialog::warn(const char* text) {
  QBaseMessageBox::warning(this, tr_("Waring"), tr_(text), QBaseMessageBox::YesOnly, QBaseMessageBox::Yes);
}

// A failed check returns before anything is stored and without accept, so the dialog stays open
// with the user's input.
void ZunFileSequenceDialog::slot_ok_clicked() {
  const QString folder = folder_->text();
  // The folder may have been removed since it was stored, so it is looked up again; a path to a
  // plain file is refused as well.
  if (folder.isEmpty() || !QFileInfo(folder).isDir())
    return warn("The current path does not exist, please select it again?");
  const int fileType = fileType_->currentIndex();
  const QString extension = imageExtension(fileType);
  // Only raw and zqi files hold frames past 2 GiB.
  if (frameBytes_ && frameBytes_() > kBigFrame && extension != "zqi" && extension != "raw")
    return warn("Big data images currently only support raw and zqi file formats");

  const DepthResult r = depth_->result();
  // Starting from a fresh object keeps values of an earlier call out of the fields not set here.
  options_ = SaveOptions{};
  options_.sequence = true;
  options_.stretch = r.stretch;
  options_.bitShift = r.bitShift;
  options_.imageTypeIndex = depth_->imageTypeIndex();
  // The folder separator of this platform: a backslash would end up in the
  // file name, beside the chosen folder.
  options_.baseName = folder + "/" + prefix_->text();
  options_.extension = extension;
  options_.count = count_->value();
  options_.firstNumber = begin_->value();

  if (fileType >= 0) settings_.imageType = fileType;
  settings_.stretchImage = r.stretch;
  settings_.shift = r.bitShift;
  settings_.switchType = options_.imageTypeIndex;
  sequence_.folder = folder;
  sequence_.prefix = prefix_->text();
  sequence_.beginNumber = options_.firstNumber;
  // The settings take the count that storedSequenceCount derives from the first number, while
  // options_ keeps the count as entered.
  sequence_.count = storedSequenceCount(options_.firstNumber, options_.count);
  accept();
}

void ZunFileSequenceDialog::slot_cancel_clicked() { reject(); }

std::optional<SaveOptions> ZunFileSequenceDialog::run(QWidget* parent, SaveSettings& settings,
                                                      SequenceSettings& sequence, bool debugMode,
                                                      std::function<qint64()> frameBytes, int depth,
                                                      int pixelType) {
  ZunFileSequenceDialog dialog(settings, sequence, debugMode, std::move(frameBytes), parent);
  dialog.setImageFormat(depth, pixelType);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // The optional holds a copy, so the result outlives the local dialog.
  return dialog.options();
}
