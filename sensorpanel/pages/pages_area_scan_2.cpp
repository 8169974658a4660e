// The area-scan II pages of families 11 to 14, 17 to 20 and 49.
#include "pages.h"

namespace sensorpanel {

// These functions are declared here and not in pages.h, so no shared header checks them against
// their definitions. A definition that takes a parameter or sits outside namespace sensorpanel
// still compiles, and the mismatch shows only as an unresolved symbol when the program is linked.
void RegisterCCam12_ModeDlg();
void RegisterCCam13_GeneralDlg();
void RegisterCCam17_GeneralDlg();
void RegisterCCam18_GeneralDlg();
void RegisterCCam19_GeneralDlg();
void RegisterCCam12_GainOffsetDlg();
void RegisterCCam14_GeneralDlg();
void RegisterCCam14_TapBalanceDlg();
void RegisterCCam20_GeneralDlg();
void RegisterCCam49_GainOffsetDlg();
void RegisterCCam12_IODlg();
void RegisterCCam13_ModeDlg();
void RegisterCCam17_ModeDlg();
void RegisterCCam18_ModeDlg();
void RegisterCCam19_ModeDlg();
void RegisterCCam17_AdvancedDlg();
void RegisterCCam20_HdrDlg();
void RegisterCCam14_BurstDlg();
void RegisterCCam19_AutoExposureDlg();
void RegisterCCam20_AutoExposureDlg();
void RegisterCCam14_TimingDlg();
void RegisterCCam12_ViewDlg();
void RegisterCCam13_ViewDlg();
void RegisterCCam14_ViewDlg();
void RegisterCCam18_ViewDlg();
void RegisterCCam19_ViewDlg();
void RegisterCCam20_ViewDlg();
void RegisterCCam12_FFCBlackDlg();
void RegisterCCam14_FFCDlg();
void RegisterCCam13_FFCBlackDlg();
void RegisterCCam17_FFCBlackDlg();
void RegisterCCam18_FFCBlackDlg();
void RegisterCCam19_FFCBlackDlg();
void RegisterCCam20_FFCBlackDlg();
void RegisterCCam12_FFCDlg();
void RegisterCCam17_FFCDlg();
void RegisterCCam18_FFCDlg();
void RegisterCCam19_FFCDlg();
void RegisterCCam20_FFCDlg();
void RegisterCCam18_OldFFCDlg();
void RegisterCCam49_FFCDlg();
void RegisterCCam18_OldModeDlg();
void RegisterCCam49_ModeDlg();
void RegisterCCam18_OldViewDlg();
void RegisterCCam49_ViewDlg();
void RegisterCCam17_ROIDlg();
void RegisterAreaScanPictures();

// A declaration above registers nothing by itself: a new page needs both its declaration and a
// call here, and forgetting the call gives no compiler or linker error. The explicit calls also
// make the linker keep the object files that define the pages; a page that registered itself from
// a static object could be dropped when linked from a static library. The pictures are registered
// ahead of the page classes. The two auto-exposure pages come last here although they are declared
// among the others, so compare the two lists by name and not by position.
void RegisterAreaScanIIPages() {
  RegisterAreaScanPictures();
  RegisterCCam12_ModeDlg();
  RegisterCCam13_GeneralDlg();
  RegisterCCam17_GeneralDlg();
  RegisterCCam18_GeneralDlg();
  RegisterCCam19_GeneralDlg();
  RegisterCCam12_GainOffsetDlg();
  RegisterCCam14_GeneralDlg();
  RegisterCCam14_TapBalanceDlg();
  RegisterCCam20_GeneralDlg();
  RegisterCCam49_GainOffsetDlg();
  RegisterCCam12_IODlg();
  RegisterCCam13_ModeDlg();
  RegisterCCam17_ModeDlg();
  RegisterCCam18_ModeDlg();
  RegisterCCam19_ModeDlg();
  RegisterCCam17_AdvancedDlg();
  RegisterCCam20_HdrDlg();
  RegisterCCam14_BurstDlg();
  RegisterCCam14_TimingDlg();
  RegisterCCam12_ViewDlg();
  RegisterCCam13_ViewDlg();
  RegisterCCam14_ViewDlg();
  RegisterCCam18_ViewDlg();
  RegisterCCam19_ViewDlg();
  RegisterCCam20_ViewDlg();
  RegisterCCam12_FFCBlackDlg();
  RegisterCCam14_FFCDlg();
  RegisterCCam13_FFCBlackDlg();
  RegisterCCam17_FFCBlackDlg();
  RegisterCCam18_FFCBlackDlg();
  RegisterCCam19_FFCBlackDlg();
  RegisterCCam20_FFCBlackDlg();
  RegisterCCam12_FFCDlg();
  RegisterCCam17_FFCDlg();
  RegisterCCam18_FFCDlg();
  RegisterCCam19_FFCDlg();
  RegisterCCam20_FFCDlg();
  RegisterCCam18_OldFFCDlg();
  RegisterCCam49_FFCDlg();
  RegisterCCam18_OldModeDlg();
  RegisterCCam49_ModeDlg();
  RegisterCCam18_OldViewDlg();
  RegisterCCam49_ViewDlg();
  RegisterCCam17_ROIDlg();
  RegisterCCam19_AutoExposureDlg();
  RegisterCCam20_AutoExposureDlg();
}

}  // namespace sensorpanel
