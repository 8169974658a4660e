// The line-scan II pages of families 26 to 30.
#include "pages_family26_30.h"

#include <cstdlib>
#include <cstring>

namespace sensorpanel {

int g_nTdivMode = 0;
bool g_bLampListMode = false, g_bFourLampEnabled = false;

void RegisterCCam26_FFCDlg();
void RegisterCCam26_DipDlg();
void RegisterCCam26_GeneralDlg();
void RegisterCCam26_AdvancedDlg();
void RegisterCCam30_GeneralDlg();
void RegisterCCam30_AdvancedDlg();
void RegisterCCam29_TimeDivisionDlg();
void RegisterCCam29_GeneralDlg();
void RegisterCCam29_AdvancedDlg();
void RegisterCCam29_ViewDlg();
void RegisterCCam29_FFCDlg();
void RegisterCCam27_FFCDlg();
void RegisterCCam28_FFCDlg();
void RegisterCCam27_ColorClbDlg();
void RegisterCCam28_ColorClbDlg();
void RegisterCCam27_GeneralDlg();
void RegisterCCam28_GeneralDlg();
void RegisterCCam28_AdvancedDlg();

Field WaitRadio(std::string caption, std::vector<std::string> options, std::vector<UINT> ids, std::string key,
                int waitMs, OnSuccess after, int listWaitMs) {
  // The last argument is the wait for a listing that follows the command. The wait for the command
  // itself goes onto the field afterwards, so the two stay independent.
  Field f = RadioRow(std::move(caption), std::move(options), std::move(ids), std::move(key), after, listWaitMs);
  f.waitMs = waitMs;
  return f;
}

Field LineScanBaudRow(UINT id) {
  return BaudRow(id, kBaudRates10);
}

double QueriedNumber(const CString& reply) {
  const char* text = reply;
  // Reading starts after the first '=', so "tprd=25.5" and a bare "25.5" both give 25.5. atof
  // ignores what trails the number, such as a line end, and gives 0 where no number stands.
  const char* eq = std::strchr(text, '=');
  return std::atof(eq ? eq + 1 : text);
}

// Pages are registered by explicit calls, so a new page needs both a declaration at the top and a
// call here.
void RegisterFamily26To30Pages() {
  RegisterCCam26_FFCDlg();
  RegisterCCam26_DipDlg();
  RegisterCCam26_GeneralDlg();
  RegisterCCam26_AdvancedDlg();
  RegisterCCam30_GeneralDlg();
  RegisterCCam30_AdvancedDlg();
  RegisterCCam29_TimeDivisionDlg();
  RegisterCCam29_GeneralDlg();
  RegisterCCam29_AdvancedDlg();
  RegisterCCam29_ViewDlg();
  RegisterCCam29_FFCDlg();
  RegisterCCam27_FFCDlg();
  RegisterCCam28_FFCDlg();
  RegisterCCam27_ColorClbDlg();
  RegisterCCam28_ColorClbDlg();
  RegisterCCam27_GeneralDlg();
  RegisterCCam28_GeneralDlg();
  RegisterCCam28_AdvancedDlg();
}

}  // namespace sensorpanel
