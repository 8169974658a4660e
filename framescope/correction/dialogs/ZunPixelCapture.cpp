/*
 * Lets the user set up a conditional pixel capture and switch it on and off. Start copies the
 * widgets into the shared pixelCaptureSettings and raises its running flag; Stop and closing the
 * window clear the flag. In the other direction, refresh() derives visibility and enabled state
 * from the checked mode, the channel count and that flag, so a handler changes state first and
 * calls refresh() after. The constant tables supply object names and untranslated texts, and their
 * positions double as ids and array indexes.
 */
#include "ZunPixelCapture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "PixelCapture.h"
#include "QBaseMessageBox.h"
#include "ViewerGlobals.h"

namespace {

// The context is fixed here because the tables hold plain literals; they are looked up again on
// each retranslate(), so a language change needs no new widgets.
QString tr_(const char* text) { return QCoreApplication::translate("ZunPixelCapture", text); }

// Mode buttons in their order on screen, with the capture mode each selects.
constexpr struct {
  const char* name;
  const char* text;
  int id;
} kModes[] = {{"radioButton_point", "Point", CapturePoint},
              {"radioButton_Row", "Row", CaptureRow},
              {"radioButton_Column", "Column", CaptureColumn},
              {"radioButton_Frame", "Frame", CaptureFrame},
              {"radioButton_TestImage", "Test Image", CaptureTestImage}};
// The position is the button id, the testType stored by Start and the row of kUsed, so these must
// keep the same order.
constexpr struct {
  const char* name;
  const char* text;
} kTypes[] = {{"radioButtonHorEqual", "Horizontal Equal"},
              {"radioButtonVerEqual", "Vertical Equal"},
              {"radioButtonSlant", "Slant"}};
// The position in this list is what monoCompare and channelCompare store; reordering it would
// change the meaning of stored settings.
constexpr const char* kCompares[] = {"Equal", "Greater", "Less", "Unequal"};
// Row r belongs to channel index r in channelEnabled, channelCompare and channelValue.
constexpr struct {
  const char* check;
  const char* checkText;
  const char* combo;
  const char* spin;
} kRows[] = {{"checkBox_red", "Equal_R", "comboBox_R", "spinBox_valueR"},
             {"checkBox_green", "Equal_G", "comboBox_G", "spinBox_valueG"},
             {"checkBox_blue", "Equal_B", "comboBox_B", "spinBox_valueB"},
             {"checkBox_clear", "Equal_C", "comboBox_C", "spinBox_valueC"}};
// The order matches the columns of kUsed and the fixed steps_ indexes read in
// slot_start_capture().
constexpr struct {
  const char* name;
  const char* text;
} kSteps[] = {{"spinBoxEqualPixel", "Equal Pixel Number:"},
              {"spinBoxHorAdd", "Horizontal Add Pixel:"},
              {"spinBoxVerAdd", "Vertical Add Pixel:"}};

}  // namespace

ZunPixelCapture::ZunPixelCapture(QWidget* parent) : QBaseDialog(parent) {
  QDialog* form = contentWidget();
  form->setObjectName("ZunPixelCapture");
  form->setFixedSize(500, 500);
  QFont font = form->font();
  font.setPointSize(10);
  form->setFont(font);
  auto* column = new QVBoxLayout(form);

  auto* modeRow = new QHBoxLayout;
  modeLabel_ = new QLabel(form);
  modeRow->addWidget(modeLabel_);
  // All radio buttons share one parent, so without separate groups Qt would make modes and types a
  // single exclusive set, and choosing a type would uncheck the mode.
  modes_ = new QButtonGroup(form);
  for (const auto& m : kModes) {
    auto* b = new QRadioButton(form);
    b->setObjectName(m.name);
    modes_->addButton(b, m.id);
    modeRow->addWidget(b);
  }
  column->addLayout(modeRow);

  auto* typeRow = new QHBoxLayout;
  typeLabel_ = new QLabel(form);
  typeRow->addWidget(typeLabel_);
  types_ = new QButtonGroup(form);
  for (int id = 0; id < 3; ++id) {
    auto* b = new QRadioButton(form);
    b->setObjectName(kTypes[id].name);
    types_->addButton(b, id);
    typeRow->addWidget(b);
  }
  column->addLayout(typeRow);

  auto* pointRow = new QHBoxLayout;
  xValue_ = new QLabel("0", form);
  xValue_->setObjectName("label_xAxis");
  yValue_ = new QLabel("0", form);
  yValue_->setObjectName("label_yAxis");
  xLabel_ = new QLabel(form);
  yLabel_ = new QLabel(form);
  pointRow->addWidget(xLabel_);
  pointRow->addWidget(xValue_);
  pointRow->addWidget(yLabel_);
  pointRow->addWidget(yValue_);
  column->addLayout(pointRow);

  auto* grid = new QGridLayout;
  for (int r = 0; r < 4; ++r) {
    rows_[r].enabled = new QCheckBox(form);
    rows_[r].enabled->setObjectName(kRows[r].check);
    rows_[r].enabled->setChecked(true);
    rows_[r].compare = new QComboBox(form);
    rows_[r].compare->setObjectName(kRows[r].combo);
    rows_[r].value = new QSpinBox(form);
    rows_[r].value->setObjectName(kRows[r].spin);
    rows_[r].value->setRange(0, 65535);
    rows_[r].value->setValue(128);
    grid->addWidget(rows_[r].enabled, r, 0);
    grid->addWidget(rows_[r].compare, r, 1);
    grid->addWidget(rows_[r].value, r, 2);
  }
  column->addLayout(grid);

  auto* stepGrid = new QGridLayout;
  for (int s = 0; s < 3; ++s) {
    steps_[s].label = new QLabel(form);
    steps_[s].value = new QSpinBox(form);
    steps_[s].value->setObjectName(kSteps[s].name);
    steps_[s].value->setRange(0, 65536);
    steps_[s].value->setValue(1);
    stepGrid->addWidget(steps_[s].label, s, 0);
    stepGrid->addWidget(steps_[s].value, s, 1);
  }
  column->addLayout(stepGrid);
  column->addStretch();

  auto* buttons = new QHBoxLayout;
  start_ = new QPushButton(form);
  start_->setObjectName("pushButton_start");
  stop_ = new QPushButton(form);
  stop_->setObjectName("pushButton_stop");
  buttons->addStretch();
  buttons->addWidget(start_);
  buttons->addWidget(stop_);
  column->addLayout(buttons);

  // Fills the comparison boxes, so it has to come before refresh(): selecting an index in an empty
  // combo box has no effect.
  retranslate();
  modes_->button(CapturePoint)->setChecked(true);
  types_->button(HorizontalEqual)->setChecked(true);
  adjustToContent();
  connect(modes_, &QButtonGroup::idClicked, this, &ZunPixelCapture::slotBtnGroupModeClicked);
  connect(types_, &QButtonGroup::idClicked, this, &ZunPixelCapture::slotBtnGroupTypeClicked);
  connect(start_, &QPushButton::clicked, this, &ZunPixelCapture::slot_start_capture);
  connect(stop_, &QPushButton::clicked, this, &ZunPixelCapture::slot_stop_capture);
  // idClicked reports user clicks only, so the two setChecked() calls above do not lead here by
  // themselves and the first layout is requested explicitly.
  refresh();
}

void ZunPixelCapture::retranslate() {
  contentWidget()->setWindowTitle(tr_("Pixel Capture"));
  for (const auto& m : kModes) modes_->button(m.id)->setText(tr_(m.text));
  modeLabel_->setText(tr_("Mode:"));
  typeLabel_->setText(tr_("Type:"));
  xLabel_->setText(tr_("X:"));
  yLabel_->setText(tr_("Y:"));
  for (int id = 0; id < 3; ++id) types_->button(id)->setText(tr_(kTypes[id].text));
  for (int r = 0; r < 4; ++r) {
    rows_[r].enabled->setText(tr_(kRows[r].checkText));
    // clear() loses the selection, so it is saved first. A box showing "Less" keeps index 2 across
    // a language change, while a box still empty reports -1 and starts at 0, "Equal".
    const int index = std::max(rows_[r].compare->currentIndex(), 0);
    rows_[r].compare->clear();
    for (const char* c : kCompares) rows_[r].compare->addItem(tr_(c));
    rows_[r].compare->setCurrentIndex(index);
  }
  for (int s = 0; s < 3; ++s) steps_[s].label->setText(tr_(kSteps[s].text));
  start_->setText(tr_("start"));
  stop_->setText(tr_("stop"));
  setWindowTitle(contentWidget()->windowTitle());
  titleBar()->titleLabel()->setText(contentWidget()->windowTitle());
}

// Unlike the other inputs, the point goes into the settings at once instead of waiting for Start.
// During a run the call is ignored, so both the labels and the stored point stay as they were.
void ZunPixelCapture::setCapturePoint(int x, int y) {
  if (pixelCaptureSettings.running) return;
  xValue_->setText(QString::number(x));
  yValue_->setText(QString::number(y));
  pixelCaptureSettings.captureX = x;
  pixelCaptureSettings.captureY = y;
}

void ZunPixelCapture::updateModeControls() { refresh(); }
void ZunPixelCapture::slotBtnGroupModeClicked(int) { refresh(); }
void ZunPixelCapture::slotBtnGroupTypeClicked(int) { refresh(); }

void ZunPixelCapture::refresh() {
  const bool testImage = modes_->checkedId() == CaptureTestImage;
  showTestImageControls(testImage);
  showChannelControls(!testImage);
  updateEnabledState();
}

// Check boxes and comparisons are loaded from the settings on every call that shows them, not just
// when the channel count changes.
void ZunPixelCapture::showChannelControls(bool show) {
  for (ConditionRow& r : rows_) {
    r.enabled->setVisible(show);
    r.compare->setVisible(show);
    r.value->setVisible(show);
  }
  if (!show) return;
  const PixelCaptureSettings& s = pixelCaptureSettings;
  const int channels = s.channelCount;
  if (channels == 1) rows_[0].compare->setCurrentIndex(s.monoCompare);
  if (channels == 3 || channels == 4)
    for (int c = 0; c < channels; ++c) {
      rows_[c].enabled->setChecked(s.channelEnabled[c]);
      rows_[c].compare->setCurrentIndex(s.channelCompare[c]);
    }
  // Loading the first value only when the channel count changes lets a number typed by the user
  // survive a mode click.
  if (channels != shownChannels_) {
    shownChannels_ = channels;
    rows_[0].value->setValue(channels == 1                    ? s.monoValue
                             : channels == 3 || channels == 4 ? s.channelValue[0]
                                                              : 0);
  }
  // Number of rows shown in full. With 3 channels, rows 0 to 2 appear with their check boxes and
  // row 3 is hidden. With 1, or an unsupported count, this is 0 and only the comparison and value
  // of row 0 remain, without a check box.
  const int complete = channels == 3 || channels == 4 ? channels : 0;
  for (int r = 0; r < 4; ++r) {
    const bool whole = r < complete;
    rows_[r].enabled->setVisible(whole);
    rows_[r].compare->setVisible(whole || r == 0);
    rows_[r].value->setVisible(whole || r == 0);
  }
}

void ZunPixelCapture::showTestImageControls(bool show) {
  typeLabel_->setVisible(show);
  for (QAbstractButton* b : types_->buttons()) b->setVisible(show);
  // The rows the checked pattern uses: equal run, horizontal step, vertical step.
  static constexpr bool kUsed[3][3] = {
      {false, false, true}, {true, true, false}, {false, true, true}};
  // checkedId() is -1 when nothing is checked, which would index before the table. As an example,
  // type 1, "Vertical Equal", shows the equal run and the horizontal step and hides the vertical
  // step.
  const int type = std::max(types_->checkedId(), 0);
  for (int s = 0; s < 3; ++s) {
    steps_[s].label->setVisible(show && kUsed[type][s]);
    steps_[s].value->setVisible(show && kUsed[type][s]);
  }
}

// Hidden widgets are switched too, so they are already in the right state when a mode change
// reveals them. Start and Stop are never enabled together.
void ZunPixelCapture::updateEnabledState() {
  const bool running = pixelCaptureSettings.running;
  for (QAbstractButton* b : modes_->buttons()) b->setEnabled(!running);
  for (QAbstractButton* b : types_->buttons()) b->setEnabled(!running);
  for (ConditionRow& r : rows_) {
    r.enabled->setEnabled(!running);
    r.compare->setEnabled(!running);
    r.value->setEnabled(!running);
  }
  for (StepRow& s : steps_) s.value->setEnabled(!running);
  start_->setEnabled(!running);
  stop_->setEnabled(running);
}

// Without a running acquisition this only shows the message and leaves the settings untouched.
void ZunPixelCapture::slot_start_capture() {
  if (!g_grabbing) {
    QBaseMessageBox::information(nullptr, tr_("Information"),
                                 tr_("Please conduct the collection operation first!"),
                                 QBaseMessageBox::YesOnly, QBaseMessageBox::Yes);
    return;
  }
  PixelCaptureSettings& s = pixelCaptureSettings;
  const int channels = s.channelCount;
  // Mono has its own fields, so a mono run does not overwrite the conditions stored for channel 0
  // of a color image. Any other channel count leaves both sets as they were.
  if (channels == 1) {
    s.monoCompare = rows_[0].compare->currentIndex();
    s.monoValue = rows_[0].value->value();
  } else if (channels == 3 || channels == 4) {
    for (int c = 0; c < channels; ++c) {
      s.channelEnabled[c] = rows_[c].enabled->isChecked();
      s.channelValue[c] = rows_[c].value->value();
      s.channelCompare[c] = rows_[c].compare->currentIndex();
    }
  }
  s.mode = modes_->checkedId();
  s.testType = types_->checkedId();
  s.equalPixelNumber = steps_[0].value->value();
  s.horizontalAdd = steps_[1].value->value();
  s.verticalAdd = steps_[2].value->value();
  s.running = true;  // last: a check that sees it sees the rest
  // Locks the inputs now that running is set; the conditions reloaded on the way are the ones just
  // stored.
  refresh();
}

// Clears only the flag; mode, conditions and steps stay stored.
void ZunPixelCapture::slot_stop_capture() {
  pixelCaptureSettings.running = false;
  refresh();
}

// Closing also ends a run, and the refresh unlocks the inputs in case the same dialog is shown
// again.
void ZunPixelCapture::closeEvent(QCloseEvent* event) {
  pixelCaptureSettings.running = false;
  refresh();
  emit signal_close_widget();
  QBaseDialog::closeEvent(event);
}
