// The IO Control, Advanced Control, Integration, Software Trigger and Strobe
// pages: the board's inputs and outputs and the pulses it generates.
#include <algorithm>
#include <cmath>

#include "ConfigurationPages.h"
#include "page_rules.h"

namespace grabstudio {

namespace {
constexpr char kWidthRefused[] =
    "The pulse width must be greater than 1 and less than the pulse period !";
constexpr char kPeriodRefused[] = "The pulse period must be greater than the pulse width !";

// Formats the range tip of a limit of the table ("%d~%d", "%u~%u" or "%.2f~%.2f").
CString LimitTip(const char* page, UINT id, const char* style) {
  const EditLimit* l = FindEditLimit(page, id);
  CString tip;
  if (!l) return tip;
  if (style[0] == 'f')
    tip.Format("%.2f~%.2f", l->low, l->high);
  else if (style[0] == 'u')
    tip.Format("%u~%u", static_cast<unsigned>(l->low), static_cast<unsigned>(l->high));
  else
    tip.Format("%d~%d", static_cast<int>(l->low), static_cast<int>(l->high));
  return tip;
}
}  // namespace

const char* SoftwareTriggerWidthRefusal(unsigned width, unsigned period, int syncMode) {
  if (syncMode == 0) return nullptr;
  return width > 0 && width < period ? nullptr : kWidthRefused;
}
const char* SoftwareTriggerPeriodRefusal(unsigned width, unsigned period) {
  return period >= width + 1 ? nullptr : kPeriodRefused;
}

// ---- IO Control --------------------------------------------------------------------

namespace {
enum : UINT {
  IDC_GI1_MODE = 1020,
  IDC_GI1_POLARITY = 1023,
  IDC_GI1_WIDTH = 1246,
  IDC_GI2_MODE = 1024,
  IDC_GI2_POLARITY = 1026,
  IDC_GI2_WIDTH = 1247,
  IDC_MULTIPLY = 1022,
  IDC_CHANNEL = 1021,
  IDC_DIVISION = 1241,
  IDC_QUAD = 1027,
  IDC_ENC_WIDTH = 1248,
  IDC_DIRECTION = 1025,
  IDC_REVERSE = 1419,
  IDC_COMP_LIMIT = 1249,
  IDC_DUTY_TYPE = 1028,
  IDC_DUTY_WIDTH = 1250,
  IDC_FREQUENCY = 1244,
  IDC_CC1 = 1016,
  IDC_CC2 = 1017,
  IDC_CC3 = 1018,
  IDC_CC4 = 1019,
  IDC_SIGNAL = 1008,
  IDC_PROTECT = 1009,
  IDC_INTERVAL = 1242,
  IDC_TRIGGER_FRAME = 1252,
  IDC_CC_FRAME = 1253,
  IDC_CC1_LABEL = 1254,
};
}  // namespace

BEGIN_MESSAGE_MAP(CPageIOControlConfiguration, CConfigurationPage)
ON_CBN_SELCHANGE(IDC_GI1_MODE, OnInputMode1)
ON_CBN_SELCHANGE(IDC_GI2_MODE, OnInputMode2)
ON_CONTROL_RANGE(CBN_SELCHANGE, IDC_GI1_POLARITY, IDC_GI1_POLARITY, OnList)
ON_CONTROL_RANGE(CBN_SELCHANGE, IDC_GI2_POLARITY, IDC_GI2_POLARITY, OnList)
ON_CONTROL_RANGE(CBN_SELCHANGE, IDC_CHANNEL, IDC_CHANNEL, OnList)
ON_CONTROL_RANGE(CBN_SELCHANGE, IDC_DUTY_TYPE, IDC_DUTY_TYPE, OnList)
ON_CONTROL_RANGE(CBN_SELCHANGE, IDC_CC2, IDC_CC2, OnList)
ON_CONTROL_RANGE(CBN_SELCHANGE, IDC_CC3, IDC_CC3, OnList)
ON_CONTROL_RANGE(CBN_SELCHANGE, IDC_CC4, IDC_CC4, OnList)
ON_CBN_SELCHANGE(IDC_MULTIPLY, OnMultiply)
ON_CBN_SELCHANGE(IDC_QUAD, OnQuadSource)
ON_CBN_SELCHANGE(IDC_DIRECTION, OnDirection)
ON_BN_CLICKED(IDC_REVERSE, OnCompensation)
ON_CBN_SELCHANGE(IDC_PROTECT, OnProtectMode)
ON_CBN_SELCHANGE(IDC_SIGNAL, OnSignal)
ON_CBN_SELCHANGE(IDC_CC1, OnCc1)
ON_CONTROL_RANGE(EN_KILLFOCUS, 1241, 1250, OnEdit)
END_MESSAGE_MAP()

BOOL CPageIOControlConfiguration::OnInitDialog() {
  if (!InitPage()) return FALSE;
  ConfigurationModel& m = *model;
  // The group frames' rectangles of the template, before the CC1 rule below
  // resizes the "CC Output" frame on a CoaXPress board.
  GetDlgItem(IDC_TRIGGER_FRAME)->GetWindowRect(&triggerFrame_);
  ScreenToClient(&triggerFrame_);
  GetDlgItem(IDC_CC_FRAME)->GetWindowRect(&ccFrame_);
  ScreenToClient(&ccFrame_);
  for (GeneralInputSetting& in : m.inputs) in.minWidthNs = std::max(in.minWidthNs, 50);
  Fill(IDC_GI1_MODE, {"Edge Sensitive", "Level Sensitive"});
  Fill(IDC_GI2_MODE, {"Edge Sensitive", "Level Sensitive"});
  Select(IDC_GI1_MODE, m.inputs[0].triggerMode);
  Select(IDC_GI2_MODE, m.inputs[1].triggerMode);
  PolarityList(IDC_GI1_POLARITY, m.inputs[0].triggerMode);
  PolarityList(IDC_GI2_POLARITY, m.inputs[1].triggerMode);
  Select(IDC_GI1_POLARITY, m.inputs[0].polarity);
  Select(IDC_GI2_POLARITY, m.inputs[1].polarity);
  ShowNumber(IDC_GI1_WIDTH, m.inputs[0].minWidthNs);
  ShowNumber(IDC_GI2_WIDTH, m.inputs[1].minWidthNs);
  Fill(IDC_QUAD, {"Double Channel", "Single Channel"});
  Fill(IDC_DIRECTION, {"Both", "Forward", "Backward"});
  Fill(IDC_DUTY_TYPE, {"Rising", "Falling"});
  Fill(IDC_SIGNAL, {"Shaft Encoder 1"});
  Fill(IDC_PROTECT, {"No Protection", "Delete", "Memorize"});
  Select(IDC_SIGNAL, m.shaftEncoderIndex);
  MultiplyList();
  ShowEncoder();
  ShowNumber(IDC_FREQUENCY, static_cast<long long>(m.integrationFrequencyHz));
  Cc1Rule();
  Select(IDC_CC1, m.boardFamily == 2 ? m.cxpTriggerSelector : m.cc1Source);
  for (UINT id : {IDC_CC2, IDC_CC3, IDC_CC4})
    Fill(id, {"Not Use", "Integration Signal1", "Integration Signal2", "All Low", "All High",
              "Software Trigger", "General Input1", "General Input2", "Board Sync1", "Board Sync2",
              "Strobe"});
  Select(IDC_CC2, m.cc2Source);
  Select(IDC_CC3, m.cc3Source);
  Select(IDC_CC4, m.cc4Source);
  SetupScroll(m.pageContentHeight, true);
  return TRUE;
}

// The fields of the encoder `shaftEncoderIndex` names; on the page only, a
// negative division shows as 0 and a minimum width below 50 as 50.
void CPageIOControlConfiguration::ShowEncoder() {
  const ConfigurationModel& m = *model;
  Select(IDC_PROTECT, m.shaftEncoderProtectMode);
  ShowNumber(IDC_DIVISION, std::max(m.shaftEncoderDivision, 0));
  ShowNumber(IDC_ENC_WIDTH, std::max(m.shaftEncoderMinWidthNs, 50));
  Select(IDC_QUAD, m.shaftEncoderQuadSource);
  Select(IDC_DIRECTION, m.shaftEncoderValidDirection);
  CheckDlgButton(IDC_REVERSE, m.shaftEncoderReverseCompensation);
  ShowNumber(IDC_COMP_LIMIT, m.shaftEncoderCompensationLimit);
  Select(IDC_DUTY_TYPE, m.shaftEncoderDutyType);
  ShowNumber(IDC_DUTY_WIDTH, m.shaftEncoderDutyWidth);
  ShowDecimal(IDC_INTERVAL, m.shaftEncoderMinInterval);
  Select(IDC_MULTIPLY, m.shaftEncoderMultiply);
  ChannelList();
  Enable(IDC_INTERVAL, m.shaftEncoderProtectMode != 0);
}

void CPageIOControlConfiguration::OnSignal() {
  model->shaftEncoderIndex = std::max(Selected(IDC_SIGNAL), 0);
  ShowEncoder();
  DirectionRule();
}

BOOL CPageIOControlConfiguration::OnSetActive() {
  if (model && m_hWnd) {
    ChannelList();
    MultiplyList();
    DirectionRule();
    Cc1Rule();
  }
  return CConfigurationPage::OnSetActive();
}

void CPageIOControlConfiguration::PolarityList(UINT list, int mode) {
  const int former = Selected(list);
  if (mode == 1)
    Fill(list, {"High", "Low"});
  else
    Fill(list, {"Rising", "Falling"});
  Select(list, former);
}

void CPageIOControlConfiguration::OnInputMode1() {
  model->inputs[0].triggerMode = std::max(Selected(IDC_GI1_MODE), 0);
  PolarityList(IDC_GI1_POLARITY, model->inputs[0].triggerMode);
}
void CPageIOControlConfiguration::OnInputMode2() {
  model->inputs[1].triggerMode = std::max(Selected(IDC_GI2_MODE), 0);
  PolarityList(IDC_GI2_POLARITY, model->inputs[1].triggerMode);
}

void CPageIOControlConfiguration::ChannelList() {
  const int multiply = Selected(IDC_MULTIPLY);
  auto* channel = static_cast<CComboBox*>(GetDlgItem(IDC_CHANNEL));
  channel->ResetContent();
  if (multiply < 0) return;
  if (multiply >= 2 && model->shaftEncoderQuadSource == 0) {
    channel->AddString("A & B");
    channel->SetCurSel(0);
    return;
  }
  channel->AddString("A");
  channel->AddString("B");
  channel->SetCurSel(model->shaftEncoderChannel);
}

void CPageIOControlConfiguration::MultiplyList() {
  int index = Selected(IDC_MULTIPLY);
  if (model->boardFamily == 2)
    Fill(IDC_MULTIPLY, {"1", "2", "4"});
  else
    Fill(IDC_MULTIPLY, {"1", "2", "4", "8", "16", "32"});
  const int count = static_cast<CComboBox*>(GetDlgItem(IDC_MULTIPLY))->GetCount();
  if (index >= count) index = 0;
  if (index >= 0) {
    Select(IDC_MULTIPLY, index);
    model->shaftEncoderMultiply = index;
  }
  ChannelList();
}

void CPageIOControlConfiguration::OnMultiply() {
  model->shaftEncoderMultiply = std::max(Selected(IDC_MULTIPLY), 0);
  ChannelList();
}

void CPageIOControlConfiguration::OnQuadSource() {
  model->shaftEncoderQuadSource = std::max(Selected(IDC_QUAD), 0);
  ChannelList();
}

void CPageIOControlConfiguration::DirectionRule() {
  const int direction = Selected(IDC_DIRECTION);
  if (direction == 0)
    Enable(IDC_REVERSE, false);
  else if (direction > 0)
    Enable(IDC_REVERSE, true);
  CompensationRule();
}

void CPageIOControlConfiguration::CompensationRule() {
  model->shaftEncoderReverseCompensation = IsDlgButtonChecked(IDC_REVERSE) ? 1 : 0;
  Enable(IDC_COMP_LIMIT,
         GetDlgItem(IDC_REVERSE)->IsWindowEnabled() && IsDlgButtonChecked(IDC_REVERSE));
}

void CPageIOControlConfiguration::OnDirection() {
  model->shaftEncoderValidDirection = std::max(Selected(IDC_DIRECTION), 0);
  DirectionRule();
}
void CPageIOControlConfiguration::OnCompensation() { CompensationRule(); }

void CPageIOControlConfiguration::OnProtectMode() {
  model->shaftEncoderProtectMode = std::max(Selected(IDC_PROTECT), 0);
  Enable(IDC_INTERVAL, model->shaftEncoderProtectMode != 0);
}

void CPageIOControlConfiguration::Cc1Rule() {
  ConfigurationModel& m = *model;
  int index = Selected(IDC_CC1);
  if (index < 0) index = m.boardFamily == 2 ? m.cxpTriggerSelector : m.cc1Source;
  const bool cxp = m.boardFamily == 2;
  if (cxp) {
    Fill(IDC_CC1, {"No Use", "Integration Signal1", "Integration Signal2"});
    SetDlgItemText(IDC_CC_FRAME, "Cxp Trigger Selector");
    SetDlgItemText(IDC_CC1_LABEL, "Cxp Trigger");
    if (index > 2) index = 0;
    GetDlgItem(IDC_CC_FRAME)
        ->MoveWindow(ccFrame_.left, ccFrame_.top, ccFrame_.Width(), triggerFrame_.Height());
  } else if (m.extendedFirmware) {
    Fill(IDC_CC1, {"No Use", "Integration Signal1", "Integration Signal2", "All Low", "All High",
                   "Software Trigger", "General Input1", "General Input2", "Board Sync1",
                   "Board Sync2", "Strobe"});
  } else {
    Fill(IDC_CC1, {"No Use", "Integration Signal1", "Integration Signal2", "All Low", "All High",
                   "Software Trigger"});
    if (index > 5) index = 0;
  }
  if (!cxp) {
    SetDlgItemText(IDC_CC_FRAME, "CC Output");
    SetDlgItemText(IDC_CC1_LABEL, "CC1");
    if (!ccFrame_.IsRectEmpty()) GetDlgItem(IDC_CC_FRAME)->MoveWindow(&ccFrame_);
  }
  for (UINT id : {UINT{IDC_CC2}, UINT{IDC_CC3}, UINT{IDC_CC4}, 1255u, 1256u, 1257u}) Show(id, !cxp);
  Select(IDC_CC1, index);
  (cxp ? m.cxpTriggerSelector : m.cc1Source) = index;
}

void CPageIOControlConfiguration::OnCc1() {
  const int index = std::max(Selected(IDC_CC1), 0);
  (model->boardFamily == 2 ? model->cxpTriggerSelector : model->cc1Source) = index;
}

// Each list stores only its own field, so that one showing no entry keeps its
// value while another changes.
void CPageIOControlConfiguration::OnList(UINT id) {
  ConfigurationModel& m = *model;
  const int index = std::max(Selected(id), 0);
  switch (id) {
    case IDC_GI1_POLARITY: m.inputs[0].polarity = index; break;
    case IDC_GI2_POLARITY: m.inputs[1].polarity = index; break;
    case IDC_CHANNEL:
      if (Selected(id) >= 0 && static_cast<CComboBox*>(GetDlgItem(IDC_CHANNEL))->GetCount() == 2)
        m.shaftEncoderChannel = index;
      break;
    case IDC_DUTY_TYPE: m.shaftEncoderDutyType = index; break;
    case IDC_CC2: m.cc2Source = index; break;
    case IDC_CC3: m.cc3Source = index; break;
    case IDC_CC4: m.cc4Source = index; break;
    default: break;
  }
}

void CPageIOControlConfiguration::OnEdit(UINT id) {
  if (Ignored()) return;
  const EditLimit* limit = FindEditLimit("IO Control", id);
  if (!limit) return;
  ConfigurationModel& m = *model;
  int* whole = nullptr;
  double* decimal = nullptr;
  bool shown = true;  // the stored value is shown again
  switch (id) {
    case IDC_GI1_WIDTH:
      whole = &m.inputs[0].minWidthNs;
      break;
    case IDC_GI2_WIDTH:
      whole = &m.inputs[1].minWidthNs;
      break;
    case IDC_ENC_WIDTH:
      whole = &m.shaftEncoderMinWidthNs;
      break;
    case IDC_DIVISION:
      whole = &m.shaftEncoderDivision;
      break;
    case IDC_COMP_LIMIT:
      whole = &m.shaftEncoderCompensationLimit, shown = false;
      break;
    case IDC_DUTY_WIDTH:
      whole = &m.shaftEncoderDutyWidth, shown = false;
      break;
    case IDC_FREQUENCY:
      decimal = &m.integrationFrequencyHz;
      break;
    case IDC_INTERVAL:
      decimal = &m.shaftEncoderMinInterval;
      break;
    default:
      return;
  }
  const double typed = Decimal(id);
  const double former = whole ? *whole : *decimal;
  const double value = ApplyEditLimit(*limit, id == IDC_INTERVAL ? typed : std::floor(typed), former);
  if (whole) *whole = static_cast<int>(value);
  else *decimal = value;
  // A typed value that was not kept shows the stored one again.
  if (!shown && std::isfinite(typed)) return;
  if (id == IDC_INTERVAL) ShowDecimal(id, value);
  else ShowNumber(id, static_cast<long long>(value));
}

CString CPageIOControlConfiguration::RangeTip(UINT id) const {
  return LimitTip("IO Control", id, id == IDC_INTERVAL || id == IDC_FREQUENCY ? "f" : "d");
}

// ---- Advanced Control --------------------------------------------------------------

namespace {
enum : UINT {
  IDC_OUT1_SOURCE = 1243,
  IDC_OUT1_POLARITY = 1015,
  IDC_OUT2_SOURCE = 1244,
  IDC_OUT2_POLARITY = 1016,
  IDC_SYNC1_SOURCE = 1011,
  IDC_SYNC1_MODE = 1025,
  IDC_SYNC2_SOURCE = 1012,
  IDC_SYNC2_MODE = 1026,
};
}

BEGIN_MESSAGE_MAP(CPageIOAdvancedConfiguration, CConfigurationPage)
ON_CONTROL_RANGE(CBN_SELCHANGE, 1011, 1244, OnSelection)
END_MESSAGE_MAP()

BOOL CPageIOAdvancedConfiguration::OnInitDialog() {
  if (!InitPage()) return FALSE;
  const ConfigurationModel& m = *model;
  for (UINT id : {IDC_OUT1_SOURCE, IDC_OUT2_SOURCE})
    Fill(id,
         {"Internal Trigger", "General Input 1", "General Input 2", "Shaft Encoder 1",
          "Integration Signal 1", "Integration Signal 2", "Strobe Signal 1", "Software Trigger"});
  for (UINT id : {IDC_OUT1_POLARITY, IDC_OUT2_POLARITY})
    Fill(id, {"Same to Source", "Opposite to Source"});
  for (UINT id : {IDC_SYNC1_MODE, IDC_SYNC2_MODE}) Fill(id, {"Edge Sensitive", "Level Sensitive"});
  SourceLists();
  Select(IDC_SYNC1_SOURCE, m.boardSync1Source);
  Select(IDC_SYNC2_SOURCE, m.boardSync2Source);
  Select(IDC_SYNC1_MODE, m.boardSync1TriggerMode);
  Select(IDC_SYNC2_MODE, m.boardSync2TriggerMode);
  Select(IDC_OUT1_SOURCE, m.output1Source);
  Select(IDC_OUT2_SOURCE, m.output2Source);
  Select(IDC_OUT1_POLARITY, m.output1Polarity);
  Select(IDC_OUT2_POLARITY, m.output2Polarity);
  SetupScroll(m.pageContentHeight, true);
  return TRUE;
}

BOOL CPageIOAdvancedConfiguration::OnSetActive() {
  if (!model || !m_hWnd) return CConfigurationPage::OnSetActive();
  ConfigurationModel& m = *model;
  for (UINT id : {IDC_OUT2_SOURCE, IDC_OUT2_POLARITY, IDC_SYNC2_SOURCE, IDC_SYNC2_MODE})
    Enable(id, true);
  const bool in1 = m.triggerSource == 3 || m.integrationSourceIndex == 4 ||
                   m.strobeSourceIndex == 4 || m.cc1Source == 8 || m.cc2Source == 8 ||
                   m.cc3Source == 8 || m.cc4Source == 8;
  const bool in2 = m.triggerSource == 4 || m.integrationSourceIndex == 5 ||
                   m.strobeSourceIndex == 5 || m.cc1Source == 9 || m.cc2Source == 9 ||
                   m.cc3Source == 9 || m.cc4Source == 9;
  struct Line {
    UINT source, mode;
    int &modelSource, &modelMode;
  } lines[2] = {{IDC_SYNC1_SOURCE, IDC_SYNC1_MODE, m.boardSync1Source, m.boardSync1TriggerMode},
                {IDC_SYNC2_SOURCE, IDC_SYNC2_MODE, m.boardSync2Source, m.boardSync2TriggerMode}};
  auto asInput = [&](Line& l, bool input) {
    Enable(l.source, !input);
    Enable(l.mode, input);
    if (input) {
      // No selection, so that the source-list rule stores nothing back.
      Select(l.source, -1);
      Select(l.mode, l.modelMode);
      l.modelSource = l.modelMode = 0;
    } else {
      Select(l.source, l.modelSource);
      Select(l.mode, -1);
    }
  };
  if (m.extendedFirmware) {
    asInput(lines[0], in1);
    asInput(lines[1], in2);
  } else {
    asInput(lines[0], in1 || in2);
    asInput(lines[1], in1 || in2);
  }
  SourceLists();
  if (env && env->app && env->app->fpgaFirmwareType == 3)
    for (UINT id : {IDC_OUT2_SOURCE, IDC_OUT2_POLARITY, IDC_SYNC2_SOURCE, IDC_SYNC2_MODE})
      Enable(id, false);
  return CConfigurationPage::OnSetActive();
}

void CPageIOAdvancedConfiguration::SourceLists() {
  ConfigurationModel& m = *model;
  const bool cxp = m.boardFamily == 2;
  for (UINT id : {1030u, 1031u, 1032u, 1033u, 1034u, 1035u, 1011u, 1012u, 1025u, 1026u})
    Show(id, !cxp);
  if (cxp) return;
  const int former[2] = {Selected(IDC_SYNC1_SOURCE), Selected(IDC_SYNC2_SOURCE)};
  const UINT lists[2] = {IDC_SYNC1_SOURCE, IDC_SYNC2_SOURCE};
  for (int i = 0; i < 2; ++i) {
    Fill(lists[i],
         {"Not Use", "Internal Trigger", "General Input 1", "General Input 2", "Shaft Encoder 1",
          "Integration Signal 1", "Integration Signal 2", "Strobe Signal 1"});
    if (m.extendedFirmware)
      static_cast<CComboBox*>(GetDlgItem(static_cast<int>(lists[i])))
          ->AddString(i == 0 ? "Board Sync 2" : "Board Sync 1");
    Select(lists[i], former[i]);
  }
  if (former[0] >= 0) m.boardSync1Source = former[0];
  if (former[1] >= 0) m.boardSync2Source = former[1];
}

void CPageIOAdvancedConfiguration::OnSelection(UINT id) {
  ConfigurationModel& m = *model;
  const int index = Selected(id);
  switch (id) {
    case IDC_OUT1_SOURCE:
      if (index >= 0) m.output1Source = index;
      break;
    case IDC_OUT2_SOURCE:
      if (index >= 0) m.output2Source = index;
      break;
    case IDC_OUT1_POLARITY:
      if (index >= 0) m.output1Polarity = index;
      break;
    case IDC_OUT2_POLARITY:
      if (index >= 0) m.output2Polarity = index;
      break;
    case IDC_SYNC1_SOURCE:
      if (index >= 0) m.boardSync1Source = index;
      break;
    case IDC_SYNC2_SOURCE:
      if (index >= 0) m.boardSync2Source = index;
      break;
    case IDC_SYNC1_MODE:
      if (index >= 0) m.boardSync1TriggerMode = index;
      break;
    case IDC_SYNC2_MODE:
      if (index >= 0) m.boardSync2TriggerMode = index;
      break;
    default:
      break;
  }
}

// ---- pulse pages -------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPulsePage, CConfigurationPage)
ON_WM_DESTROY()
END_MESSAGE_MAP()

void CPulsePage::PlacePicture(UINT bitmapId, UINT legendFrame) {
  if (picture_) picture_->DestroyWindow();
  CRect frame;
  GetDlgItem(static_cast<int>(legendFrame))->GetWindowRect(&frame);
  ScreenToClient(&frame);
  picture_ = Picture(bitmapId, 1236, CPoint(frame.left + 10, frame.top + 20), bitmap_);
  pictureId = bitmapId;
}

void CPulsePage::OnDestroy() {
  if (picture_) picture_->DestroyWindow();
  picture_.reset();
  CConfigurationPage::OnDestroy();
}

// ---- Integration -------------------------------------------------------------------

namespace {
enum : UINT {
  IDC_INT_SOURCE = 1013,
  IDC_INT_METHOD = 1246,
  IDC_INT_METHOD_LABEL = 1351,
  IDC_INT_POL1 = 1255,
  IDC_INT_POL2 = 1256,
  IDC_INT_POL1_LABEL = 1271,
  IDC_INT_POL2_LABEL = 1272,
  IDC_INT_LEGEND = 1257,
};
constexpr UINT kIntParams[4] = {1251, 1252, 1253, 1254};
constexpr UINT kIntLabels[4] = {1247, 1248, 1249, 1250};

UINT IntegrationPicture(int method, int pol1, int pol2) {
  switch (method) {
    case 0:
      return pol1 == 1 ? 444 : 443;
    case 1:
      return pol1 == 1 ? 446 : 445;
    case 2: {
      static const UINT pictures[2][2] = {{447, 449}, {450, 451}};
      return pictures[pol1 == 1][pol2 == 1];
    }
    case 3:
      return pol1 == 1 ? 483 : 482;
    default:
      return 444;
  }
}
}  // namespace

BEGIN_MESSAGE_MAP(CPageAdvancedIOIntegration, CPulsePage)
ON_CBN_SELCHANGE(IDC_INT_SOURCE, OnSource)
ON_CBN_SELCHANGE(IDC_INT_METHOD, OnMethod)
ON_CBN_SELCHANGE(IDC_INT_POL1, OnPolarity1)
ON_CBN_SELCHANGE(IDC_INT_POL2, OnPolarity2)
ON_CONTROL_RANGE(EN_KILLFOCUS, 1251, 1254, OnParam)
END_MESSAGE_MAP()

BOOL CPageAdvancedIOIntegration::OnInitDialog() {
  if (!InitPage()) return FALSE;
  if (CoaXPress() && model->integrationSourceIndex == 6) model->integrationSourceIndex = 4;
  MethodList();
  SourceList();
  SetupScroll(model->pageContentHeight, true);
  return TRUE;
}

BOOL CPageAdvancedIOIntegration::OnSetActive() {
  if (model && m_hWnd) {
    SourceList();
    MethodList();
    MethodRefresh();
  }
  return CPulsePage::OnSetActive();
}

void CPageAdvancedIOIntegration::SourceList() {
  int index = Selected(IDC_INT_SOURCE);
  if (index < 0) index = model->integrationSourceIndex;
  if (CoaXPress()) {
    Fill(IDC_INT_SOURCE, {"Internal Trigger", "General Input 1", "General Input 2",
                          "Shaft Encoder 1", "Software Trigger"});
    if (index > 4) index = 0;
  } else {
    Fill(IDC_INT_SOURCE, {"Internal Trigger", "General Input 1", "General Input 2",
                          "Shaft Encoder 1", "Board Sync 1", "Board Sync 2", "Software Trigger"});
  }
  Select(IDC_INT_SOURCE, index);
  model->integrationSourceIndex = index;
  MethodRefresh();
}

void CPageAdvancedIOIntegration::MethodList() {
  const int count = CoaXPress() ? 5 : 4;
  Fill(IDC_INT_METHOD, {"Method 1", "Method 2", "Method 3", "Method 4"});
  if (count == 5) static_cast<CComboBox*>(GetDlgItem(IDC_INT_METHOD))->AddString("Method 5");
  if (model->integrationMethod >= count || model->integrationMethod < 0)
    model->integrationMethod = 0;
  Select(IDC_INT_METHOD, model->integrationMethod);
}

void CPageAdvancedIOIntegration::OnSource() {
  model->integrationSourceIndex = std::max(Selected(IDC_INT_SOURCE), 0);
  MethodRefresh();
}

void CPageAdvancedIOIntegration::OnMethod() {
  model->integrationMethod = std::max(Selected(IDC_INT_METHOD), 0);
  MethodRefresh();
}

void CPageAdvancedIOIntegration::MethodRefresh() {
  const PulseMethod& p = Method();
  for (int j = 0; j < 4; ++j)
    ShowNumber(kIntParams[j], static_cast<unsigned>(p.params[static_cast<size_t>(j)].value));
  PolarityAndParams();
  if (!CoaXPress()) Invalidate();
}

void CPageAdvancedIOIntegration::PolarityAndParams() {
  const int m = model->integrationMethod;
  const PulseMethod& p = Method();
  if (CoaXPress() && m == 4) {
    SetDlgItemText(IDC_INT_POL1_LABEL, "Signal 1 Polarity");
    Fill(IDC_INT_POL1, {"High", "Low"});
    SetDlgItemText(IDC_INT_POL2_LABEL, "Sync Mode");
    Fill(IDC_INT_POL2, {"Enable", "Disable"});
    Enable(kIntParams[2], p.polarity2 != 0);
  } else {
    Enable(kIntParams[2], true);
    Show(IDC_INT_METHOD, true);
    Show(IDC_INT_METHOD_LABEL, true);
    if (m == 3)
      Fill(IDC_INT_POL1, {"Same to Source", "Opposite to Source"});
    else
      Fill(IDC_INT_POL1, {"High", "Low"});
    SetDlgItemText(IDC_INT_POL2_LABEL, "Signal 2 Polarity");
    Fill(IDC_INT_POL2, {"High", "Low"});
  }
  Show(IDC_INT_POL1, p.polarity1Used);
  Show(IDC_INT_POL1_LABEL, p.polarity1Used);
  Show(IDC_INT_POL2, p.polarity2Used);
  Show(IDC_INT_POL2_LABEL, p.polarity2Used);
  Select(IDC_INT_POL1, p.polarity1Used ? p.polarity1 : -1);
  Select(IDC_INT_POL2, p.polarity2Used ? p.polarity2 : -1);
  for (int j = 0; j < 4; ++j) {
    const PulseParam& param = p.params[static_cast<size_t>(j)];
    SetDlgItemText(static_cast<int>(kIntLabels[j]), param.label.c_str());
    Show(kIntLabels[j], param.used);
    Show(kIntParams[j], param.used);
  }
  PlacePicture(IntegrationPicture(m, p.polarity1, p.polarity2), IDC_INT_LEGEND);
}

void CPageAdvancedIOIntegration::OnPolarity1() {
  Method().polarity1 = std::max(Selected(IDC_INT_POL1), 0);
  PolarityAndParams();
}

void CPageAdvancedIOIntegration::OnPolarity2() {
  PulseMethod& p = Method();
  p.polarity2 = std::max(Selected(IDC_INT_POL2), 0);
  if (CoaXPress() && model->integrationMethod == 4 &&
      static_cast<unsigned>(p.params[2].value) <= static_cast<unsigned>(p.params[1].value)) {
    Message(kWidthRefused);
    p.polarity2 = 0;
  }
  PolarityAndParams();
}

void CPageAdvancedIOIntegration::OnParam(UINT id) {
  if (Ignored()) return;
  const int j = static_cast<int>(id - kIntParams[0]);
  PulseMethod& p = Method();
  const unsigned value = static_cast<unsigned>(Number(id));
  const bool method5 = CoaXPress() && model->integrationMethod == 4;
  const unsigned width = static_cast<unsigned>(p.params[1].value),
                 period = static_cast<unsigned>(p.params[2].value);
  if (j == 0) {
    p.params[0].value = static_cast<int>(std::min(value, 1073741823u));
  } else if (method5 && j == 1 && SoftwareTriggerWidthRefusal(value, period, p.polarity2)) {
    Message(kWidthRefused);
  } else if (method5 && j == 2 && SoftwareTriggerPeriodRefusal(width, value)) {
    Message(kPeriodRefused);
  } else {
    p.params[static_cast<size_t>(j)].value = static_cast<int>(value);
  }
  ShowNumber(id, static_cast<unsigned>(p.params[static_cast<size_t>(j)].value));
}

CString CPageAdvancedIOIntegration::RangeTip(UINT id) const {
  CString tip;
  if (id == kIntParams[0])
    tip = LimitTip("Integration", id, "u");
  else if (id >= kIntParams[1] && id <= kIntParams[3])
    tip.Format("%u~%u", 0u, 4294967295u);
  return tip;
}

// ---- Software Trigger --------------------------------------------------------------

namespace {
enum : UINT {
  IDC_SW_POLARITY = 1437,
  IDC_SW_SYNC = 1438,
  IDC_SW_DELAY = 1439,
  IDC_SW_WIDTH = 1245,
  IDC_SW_PERIOD = 1441,
  IDC_SW_COUNT = 1440,
  IDC_SW_LEGEND = 1442,
};
}

BEGIN_MESSAGE_MAP(CPageAdvancedIOSoftwareTrigger, CPulsePage)
ON_CBN_SELCHANGE(IDC_SW_POLARITY, OnPolarity)
ON_CBN_SELCHANGE(IDC_SW_SYNC, OnSyncMode)
ON_EN_KILLFOCUS(IDC_SW_DELAY, OnDelay)
ON_EN_KILLFOCUS(IDC_SW_WIDTH, OnWidth)
ON_EN_KILLFOCUS(IDC_SW_PERIOD, OnPeriod)
ON_EN_KILLFOCUS(IDC_SW_COUNT, OnCount)
END_MESSAGE_MAP()

BOOL CPageAdvancedIOSoftwareTrigger::OnInitDialog() {
  if (!InitPage()) return FALSE;
  PulseMethod& t = Trigger();
  if (t.polarity2 != 0 && t.params[2].value <= t.params[1].value)
    t.params[2].value = t.params[1].value + 1;
  Fill(IDC_SW_POLARITY, {"High", "Low"});
  Fill(IDC_SW_SYNC, {"Enable", "Disable"});
  ShowValues();
  SetupScroll(model->pageContentHeight, true);
  return TRUE;
}

void CPageAdvancedIOSoftwareTrigger::ShowValues() {
  const PulseMethod& t = Trigger();
  Select(IDC_SW_POLARITY, t.polarity1);
  Select(IDC_SW_SYNC, t.polarity2);
  ShowNumber(IDC_SW_DELAY, t.params[0].value);
  ShowNumber(IDC_SW_WIDTH, t.params[1].value);
  ShowNumber(IDC_SW_PERIOD, t.params[2].value);
  ShowNumber(IDC_SW_COUNT, t.params[3].value);
}

void CPageAdvancedIOSoftwareTrigger::Refresh() {
  const PulseMethod& t = Trigger();
  const bool many = t.params[3].value > 1;
  PlacePicture(t.polarity1 == 1 ? (many ? 489 : 488) : (many ? 487 : 486), IDC_SW_LEGEND);
  Enable(IDC_SW_PERIOD, t.polarity2 != 0);
}

BOOL CPageAdvancedIOSoftwareTrigger::OnSetActive() {
  if (model && m_hWnd) {
    ShowValues();
    Refresh();
  }
  return CPulsePage::OnSetActive();
}

void CPageAdvancedIOSoftwareTrigger::OnPolarity() {
  Trigger().polarity1 = std::max(Selected(IDC_SW_POLARITY), 0);
  Refresh();
}

void CPageAdvancedIOSoftwareTrigger::OnSyncMode() {
  PulseMethod& t = Trigger();
  t.polarity2 = std::max(Selected(IDC_SW_SYNC), 0);
  if (static_cast<unsigned>(t.params[1].value) >= static_cast<unsigned>(t.params[2].value)) {
    Message(kWidthRefused);
    t.polarity2 = 0;
    Select(IDC_SW_SYNC, 0);
  }
  Refresh();
}

void CPageAdvancedIOSoftwareTrigger::OnDelay() {
  if (Ignored()) return;
  Trigger().params[0].value =
      static_cast<int>(std::clamp<long long>(Number(IDC_SW_DELAY), 0, 1073741823));
  ShowNumber(IDC_SW_DELAY, Trigger().params[0].value);
}

void CPageAdvancedIOSoftwareTrigger::OnWidth() {
  if (Ignored()) return;
  PulseMethod& t = Trigger();
  const unsigned width = static_cast<unsigned>(Number(IDC_SW_WIDTH));
  if (SoftwareTriggerWidthRefusal(width, static_cast<unsigned>(t.params[2].value), t.polarity2))
    Message(kWidthRefused);
  else
    t.params[1].value = static_cast<int>(width);
  ShowNumber(IDC_SW_WIDTH, t.params[1].value);
}

void CPageAdvancedIOSoftwareTrigger::OnPeriod() {
  if (Ignored()) return;
  PulseMethod& t = Trigger();
  const unsigned period = static_cast<unsigned>(Number(IDC_SW_PERIOD));
  if (SoftwareTriggerPeriodRefusal(static_cast<unsigned>(t.params[1].value), period))
    Message(kPeriodRefused);
  else
    t.params[2].value = static_cast<int>(period);
  ShowNumber(IDC_SW_PERIOD, t.params[2].value);
}

void CPageAdvancedIOSoftwareTrigger::OnCount() {
  if (Ignored()) return;
  Trigger().params[3].value = static_cast<int>(std::max<long long>(Number(IDC_SW_COUNT), 1));
  ShowNumber(IDC_SW_COUNT, Trigger().params[3].value);
  Refresh();
}

CString CPageAdvancedIOSoftwareTrigger::RangeTip(UINT id) const {
  const PulseMethod& t = model->pulseMethods[4];
  CString tip;
  if (id == IDC_SW_DELAY)
    tip.Format("%u~%u", 0u, 4294967295u);
  else if (id == IDC_SW_COUNT)
    tip.Format("%u~%u", 1u, 4294967295u);
  else if (t.polarity2 != 0 && id == IDC_SW_WIDTH)
    tip.Format("%u~%u", 1u, static_cast<unsigned>(t.params[2].value) - 1);
  else if (t.polarity2 != 0 && id == IDC_SW_PERIOD)
    tip.Format("%u~%u", static_cast<unsigned>(t.params[1].value) + 1, 48806446u);
  return tip;
}

// ---- Strobe ------------------------------------------------------------------------

namespace {
enum : UINT {
  IDC_ST_SOURCE = 1014,
  IDC_ST_METHOD = 1258,
  IDC_ST_POLARITY = 1259,
  IDC_ST_POLARITY_LABEL = 1273,
  IDC_ST_LEGEND = 1268
};
constexpr UINT kStParams[4] = {1264, 1265, 1266, 1267};
constexpr UINT kStLabels[4] = {1260, 1261, 1262, 1263};
}  // namespace

BEGIN_MESSAGE_MAP(CPageAdvancedIOStrobeConfiguration, CPulsePage)
ON_CBN_SELCHANGE(IDC_ST_SOURCE, OnSource)
ON_CBN_SELCHANGE(IDC_ST_METHOD, OnMethod)
ON_CBN_SELCHANGE(IDC_ST_POLARITY, OnPolarity)
ON_CONTROL_RANGE(EN_KILLFOCUS, 1264, 1267, OnParam)
END_MESSAGE_MAP()

BOOL CPageAdvancedIOStrobeConfiguration::OnInitDialog() {
  if (!InitPage()) return FALSE;
  Fill(IDC_ST_METHOD, {"Method 1", "Method 2", "Method 3"});
  Fill(IDC_ST_POLARITY, {"High", "Low"});
  Select(IDC_ST_METHOD, model->strobeMethod);
  SourceList();
  Rules();
  SetupScroll(model->pageContentHeight, true);
  return TRUE;
}

BOOL CPageAdvancedIOStrobeConfiguration::OnSetActive() {
  if (model && m_hWnd) {
    Rules();
    SourceList();
  }
  return CPulsePage::OnSetActive();
}

void CPageAdvancedIOStrobeConfiguration::SourceList() {
  int index = Selected(IDC_ST_SOURCE);
  if (index < 0) index = model->strobeSourceIndex;
  if (model->boardFamily == 2) {
    Fill(IDC_ST_SOURCE,
         {"Internal Trigger", "General Input 1", "General Input 2", "Shaft Encoder 1"});
    if (index > 3) index = 3;
  } else {
    Fill(IDC_ST_SOURCE, {"Internal Trigger", "General Input 1", "General Input 2",
                         "Shaft Encoder 1", "Board Sync 1", "Board Sync 2", "Frame Transfer End",
                         "Software Trigger", "Frame Transfer Start"});
  }
  Select(IDC_ST_SOURCE, index);
  model->strobeSourceIndex = index;
}

void CPageAdvancedIOStrobeConfiguration::Rules() {
  const StrobeMethod& s = Method();
  Show(IDC_ST_POLARITY, s.polarityUsed);
  Show(IDC_ST_POLARITY_LABEL, s.polarityUsed);
  Select(IDC_ST_POLARITY, s.polarityUsed ? s.polarity : -1);
  for (int j = 0; j < 4; ++j) {
    const StrobeParam& p = s.params[static_cast<size_t>(j)];
    SetDlgItemText(static_cast<int>(kStLabels[j]), p.used ? p.label.c_str() : "0");
    Show(kStLabels[j], p.used);
    Show(kStParams[j], p.used);
    ShowDecimal(kStParams[j], p.value);
  }
  static const UINT high[3] = {453, 455, 457}, low[3] = {454, 456, 458};
  const int m = model->strobeMethod;
  PlacePicture(m >= 0 && m < 3 ? (s.polarity == 1 ? low[m] : high[m]) : 454, IDC_ST_LEGEND);
}

void CPageAdvancedIOStrobeConfiguration::OnSource() {
  model->strobeSourceIndex = std::max(Selected(IDC_ST_SOURCE), 0);
}

void CPageAdvancedIOStrobeConfiguration::OnMethod() {
  const int s = Selected(IDC_ST_METHOD);
  if (s < 0 || s == model->strobeMethod) return;
  model->strobeMethod = s;
  Rules();
}

void CPageAdvancedIOStrobeConfiguration::OnPolarity() {
  Method().polarity = std::max(Selected(IDC_ST_POLARITY), 0);
  Rules();
}

void CPageAdvancedIOStrobeConfiguration::OnParam(UINT id) {
  if (Ignored()) return;
  const EditLimit* limit = FindEditLimit("Strobe", id);
  if (!limit) return;
  StrobeParam& param = Method().params[id - kStParams[0]];
  const double value = ApplyEditLimit(*limit, Decimal(id), param.value);
  param.value = value;
  ShowDecimal(id, value);
}

CString CPageAdvancedIOStrobeConfiguration::RangeTip(UINT id) const {
  return LimitTip("Strobe", id, "f");
}

}  // namespace grabstudio
