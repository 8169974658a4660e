/*
 * Builds the preference form from one static table of groups, then fills it from the global
 * settings through three lists that pair a control's object name with a settings variable. The
 * same lists carry the values back on Ok, while Cancel leaves the settings as they were. The
 * object name is what ties a list entry to its control, and the lookup result is used directly, so
 * a name must match the table exactly and belong to a widget of the type looked up. Clicking one
 * of the "auto" or "infinite" style check boxes runs updateControls, which enables or disables the
 * number it overrides.
 */
#include "ZunPreferenceDlg.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <limits>

#include "SettingsForm.h"
#include "ViewerSettings.h"

namespace {

// Kept as a double because spin() takes its limits as doubles. A double holds 2147483647 exactly,
// so the limit is not rounded past what the int settings can store.
constexpr double kIntMax = std::numeric_limits<int32_t>::max();

FormItem caption(const char* name, const char* text) { return {"label", name, text, 220, 0, 0}; }
FormItem spin(const char* name, double min, double max) { return {"spin", name, "", 100, min, max}; }
// A label without text, for rows that consist of a check box alone: it stands where the other rows
// have their caption.
FormItem blank(const char* name) { return {"label", name, "", 130, 0, 0}; }

// The table is built on the first call and shared by later dialogs. Its texts are plain literals,
// so it holds no language; the constructor passes tr() along with it. The two packet sizes use
// "dspin" because their settings are unsigned 32-bit values: the upper limit 4294967295 does not
// fit the int of a QSpinBox.
const std::vector<FormGroup>& groups() {
  static const std::vector<FormGroup> g = {
      {"groupBoxDevice_2", "Board",
       {{caption("labelBoardBufferCount", "Buffer Count:"), spin("spinBoxBoardBufferCount", 1, 20),
         {"check", "checkBoxAutoBoardBufferCount", "Auto"}},
        {blank("labelCrc"), {"check", "checkBoxCrcCheck", "Stop Stream When Crc Error Happen"}},
        {blank("labelCxp12"), {"check", "checkBoxCxp12Support", "CoaXPress12 Support"}},
        {blank("labelCommTag"), {"check", "checkBoxCxpCommTagSupport", "CoaXPress Communication Tag Support"}},
        {caption("labelControlPacket", "CoaXPress Control Packet Max Size:"),
         {"dspin", "doubleSpinBoxCoaXpressControlPacketMaxSize", "", 100, 40, 4294967295.0}},
        {caption("labelStreamPacket", "CoaXPress Stream Packet Max Size:"),
         {"dspin", "doubleSpinBoxCoaXpressStreamPacketMaxSize", "", 100, 2048, 16384}}}},
      {"groupBoxDevice", "Camera",
       {{caption("labelCL", "CL Heartbeat Timeout(ms):"), spin("spinBoxCLHeartBeatTimeOut", 500, kIntMax)},
        {caption("labelGV", "GigEvision Heartbeat Timeout(ms):"), spin("spinBoxGVHeartBeatTimeOut", 1000, kIntMax)}}},
      {"groupBox", "Stream",
       {{caption("labelTimeout", "Timeout(ms):"), spin("spinBoxStreamTimeOut", 1, kIntMax),
         {"check", "checkBoxStreamInfinite", "Infinite"}},
        {caption("labelBufferCount", "Buffer Count:"), spin("spinBoxBufferCount", 1, 200), {"check", "checkBoxBufferAuto", "Auto"}},
        {caption("labelResendCount", "Packet Max Resend Count:"), spin("spinBoxStreamMaxResendCount", 0, kIntMax)},
        {caption("labelResendTimeout", "Packet Resend Timeout(ms):"), spin("spinBoxStreamResendTimeOut", 1, kIntMax)},
        {caption("labelInterTimeout", "Packet Inter Timeout(ms):"), spin("spinBoxStearmInterTimeOut", 1, kIntMax)},
        {caption("labelBlockResend", "Block Max Resend Packet Count:"), spin("spinBoxStearmMaxResendPacketCount", 0, kIntMax)},
        {caption("labelBlockWait", "Block Max Wait Packet Count:"), spin("spinBoxStreamMaxWaitPacketCount", 0, kIntMax)},
        {caption("labelSaveCount", "Dection Image Save Count:"), spin("spinBoxStreamDectionImageSaveCount", 1, kIntMax)},
        {caption("labelSaveRate", "Dection Image Save Rate:"), spin("spinBoxStreamDectionImageSaveRate", 0, 100)},
        {caption("labelSavePath", "Dection Image Save Path:"), {"folder", "lineEditStreamDectionImageSavePath", ""}},
        {caption("labelWindow", "Block Resend Window Size:"), spin("spinBoxStreamResendWindowSize", 1, kIntMax)},
        {caption("labelActiveLostPacketRate", "Active Lost Packet Rate:"), spin("spinBoxActiveLostPacketRate", 0, 50),
         {"check", "checkBoxFrequentRetransmissionMode", "Frequent Retransmission Mode"}}}},
      {"groupBoxBuffer", "Image Processing",
       {{caption("labelDenoise", "Denoise Threshold:"), spin("spinBoxDenoiseThreshold", kDenoiseThresholdMin, kDenoiseThresholdMax)}}},
  };
  return g;
}

// Ties a check box to its setting. The pointer refers to the setting itself, so the lists see the
// value current at the time the dialog opens.
struct Flag {
  const char* control;
  bool* value;
};
struct Number {
  const char* control;
  int* value;
};
// A new check box needs an entry here as well as in groups(): without it the box would be shown
// but neither loaded nor saved.
const Flag kFlags[] = {
    {"checkBoxAutoBoardBufferCount", &bAutoBoardBufferCount}, {"checkBoxCrcCheck", &bCrcHappenStopStream},
    {"checkBoxCxp12Support", &bSupportCoaXPress12},           {"checkBoxCxpCommTagSupport", &bSupportCoaXPressCommTag},
    {"checkBoxStreamInfinite", &bStreamInfinite},             {"checkBoxBufferAuto", &bAutoBufferCount},
    {"checkBoxFrequentRetransmissionMode", &bStreamGvFrequentRetransmissionMode},
};
// The limits live in groups(), not here. A spin box forces what it is given into its range, so a
// stored value outside it changes on Ok even if the user touches nothing: a bufferCount of 500
// would be shown and saved as 200.
const Number kNumbers[] = {
    {"spinBoxBoardBufferCount", &boardBufferCount},
    {"spinBoxCLHeartBeatTimeOut", &clHeartbeatTimeOut},
    {"spinBoxGVHeartBeatTimeOut", &gvHeartbeatTimeOut},
    {"spinBoxStreamTimeOut", &streamTimeOut},
    {"spinBoxBufferCount", &bufferCount},
    {"spinBoxStreamMaxResendCount", &streamPacketResendMaxCount},
    {"spinBoxStreamResendTimeOut", &streamPacketResendTimeout},
    {"spinBoxStearmInterTimeOut", &streamPacketInterTimeout},
    {"spinBoxStearmMaxResendPacketCount", &streamBlockMaxResendPacketCount},
    {"spinBoxStreamMaxWaitPacketCount", &streamBlockMaxWaitPacketCount},
    {"spinBoxStreamDectionImageSaveCount", &streamDectionImageSaveCount},
    {"spinBoxStreamDectionImageSaveRate", &streamDectionImageSaveRate},
    {"spinBoxStreamResendWindowSize", &streamResendWindowSize},
    {"spinBoxActiveLostPacketRate", &streamGvActiveLostPacketRate},
    {"spinBoxDenoiseThreshold", &DenoiseThreshold},
};
// Separate from Number because these settings are uint32_t and are edited through a
// QDoubleSpinBox, which needs a conversion in both directions.
struct Size {
  const char* control;
  uint32_t* value;
};
const Size kSizes[] = {{"doubleSpinBoxCoaXpressControlPacketMaxSize", &nCoaxPressControlPacketMaxSize},
                       {"doubleSpinBoxCoaXpressStreamPacketMaxSize", &nCoaxPressStreamPacketMaxSize}};

}  // namespace

ZunPreferenceDlg::ZunPreferenceDlg(QWidget* parent) : QBaseDialog(parent) {
  QDialog* form = contentWidget();
  form->setObjectName(QStringLiteral("ZunPreferenceDlg"));
  form->setWindowTitle(tr("Preference"));
  form->resize(494, 840);
  // Minimum and maximum share the width 494, so the user can change only the height, between 621
  // and 921.
  form->setMinimumSize(494, 621);
  form->setMaximumSize(494, 921);
  auto* column = new QVBoxLayout(form);
  // The controls come into being here. Each control() lookup further down depends on this call
  // having run first.
  buildFormGroups(form, column, groups(), [this](const char* text) { return tr(text); });
  // The path line carries its open button at its right end.
  auto* path = control<QLineEdit>("lineEditStreamDectionImageSavePath");
  // The button is a child of the line edit, not of the form, so it is drawn inside the field and
  // moves with it.
  auto* open = new QPushButton(QIcon(QStringLiteral(":/Image/OpenFile")), QString(), path);
  open->setObjectName(QStringLiteral("pushButtonSavePath"));
  open->setFixedSize(20, 20);
  open->setStyleSheet(QStringLiteral("border:non;background:transparent;"));
  // Without its own cursor the button would inherit the text cursor of the line edit it sits in.
  open->setCursor(Qt::ArrowCursor);
  // The layout belongs to the line edit. The stretch takes up the free width and so pushes the
  // button to the right end, 2 pixels from the edge.
  auto* inside = new QHBoxLayout(path);
  inside->setContentsMargins(0, 0, 2, 0);
  inside->addStretch();
  inside->addWidget(open);
  column->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 20, 0, 0);
  buttons->addStretch();
  auto* ok = new QPushButton(tr("Ok"), form);
  ok->setObjectName(QStringLiteral("pushButtonOk"));
  auto* cancel = new QPushButton(tr("Cancel"), form);
  cancel->setObjectName(QStringLiteral("pushButtonCancel"));
  // Qt makes push buttons in a dialog auto-default. With that turned off, Cancel does not become
  // the default button when it gets the focus, and Return stays with Ok.
  cancel->setAutoDefault(false);
  for (QPushButton* b : {ok, cancel}) {
    b->setFixedWidth(75);
    buttons->addWidget(b);
  }
  column->addLayout(buttons);
  adjustToContent();
  ok->setFocus();

  // The values are loaded before the signals are connected and before updateControls() runs, so
  // the enabled states are worked out from the stored flags.
  for (const Number& n : kNumbers) control<QSpinBox>(n.control)->setValue(*n.value);
  for (const Flag& f : kFlags) control<QCheckBox>(f.control)->setChecked(*f.value);
  for (const Size& s : kSizes) control<QDoubleSpinBox>(s.control)->setValue(static_cast<double>(*s.value));
  path->setText(streamDectionImageSavePath);

  connect(ok, &QPushButton::clicked, this, &ZunPreferenceDlg::slotPushButtonOk);
  connect(cancel, &QPushButton::clicked, this, &ZunPreferenceDlg::slotPushButtonCancel);
  // These connections use clicked, which setChecked() does not emit. A change of a box made by
  // code therefore has to be followed by a call of updateControls().
  connect(control<QCheckBox>("checkBoxStreamInfinite"), &QCheckBox::clicked, this, &ZunPreferenceDlg::slotCheckTimeoutInfinite);
  connect(control<QCheckBox>("checkBoxBufferAuto"), &QCheckBox::clicked, this, &ZunPreferenceDlg::slotCheckBufferAuto);
  connect(control<QCheckBox>("checkBoxAutoBoardBufferCount"), &QCheckBox::clicked, this,
          &ZunPreferenceDlg::slotCheckBoardBufferAuto);
  connect(control<QCheckBox>("checkBoxFrequentRetransmissionMode"), &QCheckBox::clicked, this,
          &ZunPreferenceDlg::slotCheckFrequentRetransmissionMode);
  // The chooser opens at /home, whatever path the field holds. The choice goes only into the
  // field; the setting itself changes on Ok.
  connect(open, &QPushButton::clicked, this, [this, path] {
    const QString dir = QFileDialog::getExistingDirectory(this, tr("Open Directory"), QStringLiteral("/home"),
                                                          QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // A cancelled chooser returns a null string, and the path entered before then stays.
    if (!dir.isNull()) path->setText(dir);
  });
  // The two GigE Vision values of this row are kept but not offered.
  for (const char* hidden : {"labelActiveLostPacketRate", "spinBoxActiveLostPacketRate", "checkBoxFrequentRetransmissionMode"})
    contentWidget()->findChild<QWidget*>(QLatin1String(hidden))->hide();
  // Loading the flags emitted no clicked signal, so the first enabled states have to be set by
  // hand.
  updateControls();
}

// Each spin box is enabled exactly while its check box is clear. A disabled box keeps its number,
// so clearing the check box brings the earlier value back. The states are derived afresh on each
// call, which lets all four slots share this method and makes repeated calls harmless.
void ZunPreferenceDlg::updateControls() {
  control<QSpinBox>("spinBoxStreamTimeOut")->setEnabled(!control<QCheckBox>("checkBoxStreamInfinite")->isChecked());
  control<QSpinBox>("spinBoxBufferCount")->setEnabled(!control<QCheckBox>("checkBoxBufferAuto")->isChecked());
  control<QSpinBox>("spinBoxBoardBufferCount")->setEnabled(!control<QCheckBox>("checkBoxAutoBoardBufferCount")->isChecked());
  // This pair is hidden by the constructor but still exists, because kNumbers and kFlags look both
  // controls up when loading and saving.
  control<QSpinBox>("spinBoxActiveLostPacketRate")
      ->setEnabled(!control<QCheckBox>("checkBoxFrequentRetransmissionMode")->isChecked());
}

// Disabled and hidden controls are saved too: with "Infinite" checked, the time-out number is
// stored beside the flag and is there again next time. The settings are written before accept(),
// so whoever reacts to the accepted dialog already finds the new values.
void ZunPreferenceDlg::slotPushButtonOk() {
  for (const Number& n : kNumbers) *n.value = control<QSpinBox>(n.control)->value();
  for (const Flag& f : kFlags) *f.value = control<QCheckBox>(f.control)->isChecked();
  // The cast drops any fraction. The limits in groups(), 40 to 4294967295 and 2048 to 16384, keep
  // the value within uint32_t, outside of which the conversion would be undefined.
  for (const Size& s : kSizes) *s.value = static_cast<uint32_t>(control<QDoubleSpinBox>(s.control)->value());
  streamDectionImageSavePath = control<QLineEdit>("lineEditStreamDectionImageSavePath")->text();
  accept();
}

// Nothing needs undoing here, since edits live only in the controls until Ok.
void ZunPreferenceDlg::slotPushButtonCancel() { reject(); }
