/*
 * Shows the viewer's options and writes them back to the global settings values. The table in
 * groups() describes the controls, buildFormGroups creates them, and from then on they are found
 * by object name. The constructor copies the settings into the controls; slot_apply copies them
 * back and accepts, while slot_cancel rejects without touching a setting. Nothing is written to
 * the settings store here.
 */
#include "ZunOptionsDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "SettingsForm.h"
#include "ViewerSettings.h"

namespace {

// Built once, on the first call, and shared by later dialogs. It holds the untranslated texts,
// which each new dialog passes through tr. An item lists kind, object name, text, width, minimum
// and maximum. The names must match those used in the binding tables and the constructor, and the
// kind must match the widget type asked for there.
const std::vector<FormGroup>& groups() {
  static const std::vector<FormGroup> g = {
      {"groupBox_userLevel", "Device Feature",
       {{{"radio", "radioButton_beginner", "Beginner", 0, 0, 0}, {"radio", "radioButton_expert", "Expert", 0, 0, 0},
         {"radio", "radioButton_guru", "Guru", 0, 0, 0}},
        {{"check", "checkBoxPollingTime", "Polling Time", 0, 0, 0},
         {"check", "checkBoxFeatureToolTip", "Feature ToolTip", 0, 0, 0}}}},
      {"groupBox_Interpolation_Algorithm", "Interpolation Method",
       {{{"label", "label_10", "Resize:", 110, 0, 0}, {"radio", "radioButtonResizeNN", "NN", 75, 0, 0},
         {"radio", "radioButtonResizeLinear", "Linear", 75, 0, 0}, {"radio", "radioButtonResizeCubiz", "Cubiz", 75, 0, 0},
         {"radio", "radioButtonResizeArea", "Area", 75, 0, 0}},
        {{"label", "label_5", "Bayer:", 110, 0, 0}, {"radio", "radioButton_Linear", "Linear", 75, 0, 0},
         {"radio", "radioButton_Bicubic", "Bicubic", 75, 0, 0}, {"radio", "radioButton_Dfpd", "Dfpd", 75, 0, 0}}}},
      {"groupBox_2", "Measure",
       {{{"label", "label", "One Pixel Length:", 110, 0, 0}, {"spin", "spinBox_pixellen", "", 100, 1, 65535},
         {"combo", "comboBox_uint", "", 40, 0, 0}}}},
      {"groupBox_3", "Line Profile",
       {{{"label", "label_3", "", 50, 0, 0}, {"check", "checkBoxCoordinate", "Coordinate", 90, 0, 0}, {"gap", "", "", 0, 0, 0},
         {"label", "label_4", "Shape:", 50, 0, 0}, {"radio", "radioButtonBar", "Bar", 90, 0, 0},
         {"radio", "radioButtonLine", "Line", 90, 0, 0}}}},
      {"groupBox_5", "Extract Frame",
       {{{"label", "label_8", "Interval Time(ms):", 110, 0, 0}, {"spin", "spinBoxExtractFrame", "", 100, 1, 1000},
         {"check", "checkBoxExtractFrame", "Extract Frame", 0, 0, 0}}}},
      {"groupBox_7", "Image Display",
       {{{"check", "checkBoxRGBImageChannelConversion", "RGB Image Channel Conversion", 0, 0, 0},
         {"check", "checkBoxShowUncompleteFrame", "Show Uncompleted Frame", 0, 0, 0}}}},
      {"groupBox_4", "Video X264",
       {{{"label", "label_2", "Frame Rate:", 110, 0, 0}, {"spin", "spinBox_video_frame_rate", "", 100, 1, 65535}}}},
      {"groupBox_6", "Jpeg Image",
       {{{"label", "labelQuality", "Compress Quality:", 110, 0, 0}, {"spin", "spinBoxJpegQuality", "", 100, 1, 100}}}},
      {"groupBox", "Tiff Image",
       {{{"check", "checkBoxCompression", "When saving tiff image,whether to perform LZW compression?", 0, 0, 0}},
        {{"label", "label_6", "Dpi X:", 75, 0, 0}, {"spin", "spinBox_tif_dpiX", "", 100, 96, 1000},
         {"label", "label_7", "Dpi Y:", 75, 0, 0}, {"spin", "spinBox_tif_dpiY", "", 100, 96, 1000}}}},
  };
  return g;
}

// Check boxes bound to a flag, spin boxes to a number.
struct FlagBinding {
  // Name of a "check" item in groups().
  const char* control;
  bool* value;
};
struct NumberBinding {
  // Name of a "spin" item in groups(), whose range also limits what can be stored.
  const char* control;
  int* value;
};
// The constructor and slot_apply both walk this table, so a new flag needs only a row here and its
// check box in groups().
const FlagBinding kFlags[] = {
    {"checkBoxPollingTime", &PollingTime},
    {"checkBoxFeatureToolTip", &FeatureToolTip},
    {"checkBoxCoordinate", &lineProfileCoordinate},
    {"checkBoxCompression", &TifCompression},
    {"checkBoxExtractFrame", &ExtractFrame},
    {"checkBoxRGBImageChannelConversion", &bRGBConversion},
    {"checkBoxShowUncompleteFrame", &ShowUncompleteFrame},
};
const NumberBinding kNumbers[] = {
    {"spinBox_pixellen", &pixelLen},          {"spinBox_video_frame_rate", &VideoFrameRate},
    {"spinBox_tif_dpiX", &TifDpiX},           {"spinBox_tif_dpiY", &TifDpiY},
    {"spinBoxJpegQuality", &JpegQuality},     {"spinBoxExtractFrame", &ExtractFrameInterval},
};
// Position i stands for softwareLevel i + 1, so the order must stay.
const char* const kLevels[] = {"radioButton_beginner", "radioButton_expert", "radioButton_guru"};

}  // namespace

ZunOptionsDlg::ZunOptionsDlg(QWidget* parent) : QBaseDialog(parent) {
  QDialog* form = contentWidget();
  form->setObjectName(QStringLiteral("ZunOptionsDlg"));
  form->setWindowTitle(tr("Options"));
  form->resize(484, 694);
  auto* column = new QVBoxLayout(form);
  column->setSpacing(6);
  buildFormGroups(form, column, groups(), [this](const char* text) { return tr(text); });
  column->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* ok = new QPushButton(tr("Ok"), form);
  ok->setObjectName(QStringLiteral("pushButton_apply"));
  auto* cancel = new QPushButton(tr("Cancel"), form);
  cancel->setObjectName(QStringLiteral("pushButton_cancel"));
  // Keeps Cancel from becoming the default button when it gets the focus.
  cancel->setAutoDefault(false);
  for (QPushButton* b : {ok, cancel}) {
    b->setFixedWidth(75);
    buttons->addWidget(b);
  }
  column->addLayout(buttons);
  control<QSpinBox>("spinBoxExtractFrame")->setSingleStep(30);
  // Entries must exist before setCurrentIndex below can select one; their positions 0 to 2 are the
  // values of lengthUnit.
  control<QComboBox>("comboBox_uint")->addItems({"um", "mm", "cm"});
  adjustToContent();

  ok->setFocus();
  connect(ok, &QPushButton::clicked, this, &ZunOptionsDlg::slot_apply);
  connect(cancel, &QPushButton::clicked, this, &ZunOptionsDlg::slot_cancel);
  // clicked reports the user's clicks only, not setChecked, which is why the slot is called by
  // hand at the end of the constructor.
  connect(control<QCheckBox>("checkBoxExtractFrame"), &QCheckBox::clicked, this, &ZunOptionsDlg::slotCheckExtractFrame);

  // Level 2 checks kLevels[1], the expert button. A level outside 1 to 3 checks none of the three,
  // and slot_apply then keeps it unless the user picks one.
  if (softwareLevel >= 1 && softwareLevel <= 3) control<QRadioButton>(kLevels[softwareLevel - 1])->setChecked(true);
  for (const FlagBinding& b : kFlags) control<QCheckBox>(b.control)->setChecked(*b.value);
  // setValue limits the number to the box's range: a pixelLen of 0 shows as 1, and Ok then stores
  // 1.
  for (const NumberBinding& b : kNumbers) control<QSpinBox>(b.control)->setValue(*b.value);
  // Both interpolation rows share one group box, where radio buttons exclude each other by
  // default. Separate button groups keep a Bayer choice from clearing the Resize choice. The ids
  // count from 0 in list order and are the stored values, so the order of the names must not
  // change.
  auto group = [this](std::initializer_list<const char*> names, int value) {
    auto* g = new QButtonGroup(this);
    g->setExclusive(true);
    int id = 0;
    for (const char* n : names) g->addButton(control<QRadioButton>(n), id++);
    // The first button is checked in advance for a value without a button: 7 for the Resize row
    // leaves NN chosen. One button is thus checked from the start, and checkedId finds a valid id.
    g->button(0)->setChecked(true);
    if (QAbstractButton* b = g->button(value)) b->setChecked(true);
    return g;
  };
  bayerGroup_ = group({"radioButton_Linear", "radioButton_Bicubic", "radioButton_Dfpd"}, BayerInterMethod);
  resizeGroup_ = group({"radioButtonResizeNN", "radioButtonResizeLinear", "radioButtonResizeCubiz", "radioButtonResizeArea"},
                       ResizeInterMethod);
  // An unknown unit shows an empty selection, and Ok then stores -1 unless the user picks an
  // entry.
  control<QComboBox>("comboBox_uint")->setCurrentIndex(lengthUnit >= 0 && lengthUnit <= 2 ? lengthUnit : -1);
  // Bar and Line are the only radio buttons in their box, so checking one clears the other without
  // a button group.
  control<QRadioButton>(lineProfileBar ? "radioButtonBar" : "radioButtonLine")->setChecked(true);
  slotCheckExtractFrame();
}

void ZunOptionsDlg::slotCheckExtractFrame() {
  // Disabling the box keeps its number, so Ok stores the interval even while extraction is off.
  control<QSpinBox>("spinBoxExtractFrame")->setEnabled(control<QCheckBox>("checkBoxExtractFrame")->isChecked());
}

void ZunOptionsDlg::slot_apply() {
  // Without a checked button softwareLevel keeps its value.
  for (int i = 0; i < 3; ++i)
    if (control<QRadioButton>(kLevels[i])->isChecked()) softwareLevel = i + 1;
  for (const FlagBinding& b : kFlags) *b.value = control<QCheckBox>(b.control)->isChecked();
  for (const NumberBinding& b : kNumbers) *b.value = control<QSpinBox>(b.control)->value();
  BayerInterMethod = bayerGroup_->checkedId();
  ResizeInterMethod = resizeGroup_->checkedId();
  lengthUnit = control<QComboBox>("comboBox_uint")->currentIndex();
  lineProfileBar = control<QRadioButton>("radioButtonBar")->isChecked();
  // Comes last, so that code reacting to the accepted dialog finds all the new values in place.
  accept();
}

void ZunOptionsDlg::slot_cancel() { reject(); }
