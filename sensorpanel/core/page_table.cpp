/*
 * Holds the page layout of the camera types as text tables and answers which page objects a type
 * shows as tabs, reloads, translates or hands data replies to. A query finds the type's row,
 * splits its text into class names and passes them through ObjectOf, which adds a "#" number where
 * a class has several objects. Tabs first go through Choose, since some depend on the model or
 * sensor mode. The tables lean on one another: ObjectOf reads kRefresh to place a page for a
 * related type, and DataReceiver matches tab titles from kTabs. The tables are constant and no
 * query leaves state that another needs, so calls may come in any order.
 */
#include "page_table.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "protocol.h"

namespace sensorpanel {
namespace {

// Type lists are "3", "19,22", "4-5", "40-43,46,47".
bool InTypes(const std::string& list, int type) {
  // Splits at commas and tests the parts one by one. For "40-43,46,47" and type 46, the part
  // "40-43" gives 40 to 43 and misses, then "46" gives 46 to 46 and hits. An empty list holds no
  // type.
  std::stringstream in(list);
  std::string part;
  while (std::getline(in, part, ',')) {
    size_t dash = part.find('-');
    // Without a dash, substr gets npos as its length and takes the whole part. std::stoi throws on
    // a part that does not start with a number, so a doubled comma in a table would end in an
    // exception, not in a skipped part.
    int lo = std::stoi(part.substr(0, dash));
    // A single number is a range of one: "3" gives lo and hi both 3. Both ends of a range belong
    // to it, so "4-5" holds 4 and 5.
    int hi = dash == std::string::npos ? lo : std::stoi(part.substr(dash + 1));
    if (type >= lo && type <= hi) return true;
  }
  return false;
}

// Tabs: "Title=Page;..." where a page may be "Default|cond:Page|cond:Page",
// cond a comma list of models, or of "mode2" style sensor modes. Title "-"
// is a page without a tab.
struct TabRow {
  // Read by InTypes, so commas and dashes only; the first row that holds a type is the one used,
  // and a type repeated in a later row would have no effect there.
  const char* types;
  // Entries stand in tab order, and PageAtSelection counts them by position. The titles are also
  // keys: DataReceiver looks for "Bad Pixel", "LUT" and "DIP" exactly as spelled here, so renaming
  // such a title cuts its page off from the data replies.
  const char* tabs;
};
// Adjacent string literals are joined without anything between them, so the ";" at the end of a
// continued line is what separates its last entry from the next one. In the rows of types 60 and
// 61 the "-" entry stands last, which keeps the positions of the entries with a title equal to
// their places among the visible tabs.
constexpr TabRow kTabs[] = {
    {"1", "General=CCam30_GeneralDlg;Advanced=CCam30_AdvancedDlg"},
    {"2", "General=CCam24_GeneralDlg;RGB Balance=CCam24_VGAGainDlg;Mono Balance=CCam24_TapBalanceDlg;"
          "Analog Offset=CCam24_AnalogOffsetDlg;Advanced=CCam24_AdvancedDlg;Gamma Correction=CCam24_GammaDlg"},
    {"3", "General=CCam47_GeneralBlackDlg;"
          "Advanced=CCam47_AdvancedDlg|WQF3KCL-69KS,WQF3KCL-49KS:CCam46_AdvancedDlg|WQF640CL-49KS2:CCam48_AdvancedDlg;"
          "LUT=CCamera_LutDlg;Bad Pixel=CCameraSaveBadPixelDlg;DIP=CCam47_FFCBlackDlg;TEC=CCamera_TecDlg"},
    {"4", "General=CCam33_GeneralBlackDlg|QJ5KCL-131KT4:CCam32_GeneralBlackDlg;Advanced=CCam33_AdvancedDlg;"
          "LUT=CCamera_SelectLutDlg;DIP=CCam33_FfcBlackDlg"},
    {"5", "General=CCam33_GeneralDlg;Advanced=CCam33_AdvancedDlg;White Balance=CCam33_WhiteBalanceDlg;"
          "LUT=CCamera_SelectLutDlg;DIP=CCam33_FfcDlg;Color Correction=CCam33_ColorClbDlg"},
    {"6", "General=CCam16_GeneralDlg;Advanced=CCam16_AdvancedDlg;White Balance=CCam16_WhiteBalanceDlg;"
          "LUT=CCamera_SelectLutDlg;DIP=CCam16_FfcDlg;Color Correction=CCam16_ColorClbDlg"},
    {"7", "General=CCam16_GeneralBlackDlg;Advanced=CCam16_AdvancedDlg;LUT=CCamera_SelectLutDlg;"
          "FFC=CCam16_FfcBlackDlg;DIP=CCam16_DipBlackDlg"},
    {"8", "General=CCam15_GeneralDlg;Advanced=CCam15_AdvancedDlg;White Balance=CCam16_WhiteBalanceDlg;"
          "LUT=CCamera_SelectLutDlg;DIP=CCam16_FfcDlg;Color Correction=CCam15_ColorClbDlg"},
    {"9", "General=CCam15_GeneralBlackDlg;Advanced=CCam15_AdvancedDlg;LUT=CCamera_SelectLutDlg;DIP=CCam15_FfcBlackDlg"},
    {"10", "General=CCam31_GeneralBlackDlg;Advanced=CCam31_AdvancedDlg;LUT=CCamera_LutDlg;"
           "Bad Pixel=CCameraSaveBadPixelDlg;DIP=CCam31_FfcBlackDlg"},
    {"11", "General=CCam36_GeneralDlg;View=CCam34_AdvancedDlg;DIP=CCam36_FFCDlg"},
    {"12", "General=CCam29_GeneralDlg;View=CCam29_ViewDlg;Advanced=CCam29_AdvancedDlg;LUT=CCamera_LutDlg;"
           "DIP=CCam29_FFCDlg;Time Division Strobe=CCam29_TimeDivisionDlg"},
    {"13", "General=CCam28_GeneralDlg;Advanced=CCam28_AdvancedDlg;DIP=CCam28_FFCDlg;Color Correction=CCam28_ColorClbDlg"},
    {"14", "General=CCam27_GeneralDlg;Advanced=CCam28_AdvancedDlg;DIP=CCam27_FFCDlg;Color Correction=CCam27_ColorClbDlg"},
    {"15", "General=CCam25_GeneralDlg;Advanced=CCam25_AdvancedDlg;LUT=CCamera_SelectLutDlg;DIP=CCam25_FFCDlg"},
    {"16", "General=CCam26_GeneralDlg;Timing=CCam26_AdvancedDlg;FFC=CCam26_FFCDlg;DIP=CCam26_DipDlg"},
    {"17", "General=CCam45_GeneralDlg;View=CCam45_AdvancedDlg;Advanced=CCam45_CorrectionDlg;LUT=CCamera_LutDlg;"
           "DIP=CCam45_FFCDlg"},
    {"18", "General=CCam44_GeneralDlg;View=CCam44_AdvancedDlg;Advanced=CCam44_CorrectionDlg;LUT=CCamera_LutDlg;"
           "DIP=CCam44_FFCDlg;Color Correction=CCam44_ColorClbDlg"},
    {"19,22", "General=CCam36_GeneralDlg;View=CCam36_AdvancedDlg;Advanced=CCam39_CorrectionDlg;DIP=CCam36_FFCDlg"},
    {"20", "General=CCam36_GeneralDlg;View=CCam36_AdvancedDlg;Advanced=CCam36_CorrectionDlg;DIP=CCam36_FFCDlg"},
    {"21", "General=CCam38_GeneralDlg;"
           "View=CCam35_AdvancedDlg|QJ12KCL-59KC2:CCam37_AdvancedDlg|QJ12KCL-59KC:CCam38_AdvancedDlg;"
           "Advanced=CCam38_CorrectionDlg;DIP=CCam38_FFCDlg;Color Correction=CCam38_ColorClbDlg"},
    {"23", "General=CCam41_GeneralDlg|QV32KCL-36KC2:CCam40_GeneralDlg;"
           "View=CCam41_AdvancedDlg|QV32KCL-36KC2:CCam40_AdvancedDlg;Advanced=CCam38_CorrectionDlg;"
           "LUT=CCamera_LutDlg;DIP=CCam38_FFCDlg;Color Correction=CCam38_ColorClbDlg"},
    {"24", "General=CCam43_GeneralDlg|QV32KCL-83KT4:CCam42_GeneralDlg;View=CCam43_AdvancedDlg;"
           "Advanced=CCam39_CorrectionDlg;DIP=CCam43_FFCDlg"},
    {"25", "General=CCam08_GeneralDlg;Advanced=CCam08_AdvancedDlg"},
    {"26", "General=CCam07_GeneralDlg;Advanced=CCam07_AdvancedDlg"},
    {"27", "General=CCam06_GenenralDlg;Advanced=CCam06_AdvancedDlg;DIP=CCam06_FFCDlg"},
    {"28", "General=CCam05_GenenralDlg;Advanced=CCam05_AdvancedDlg;DIP=CCam05_FFCDlg"},
    {"29", "General=CCam10_GeneralDlg;View=CCam10_ViewDlg;Advanced=CCam10_AdvancedDlg;LUT=CCamera_LutDlg;"
           "DIP=CCam10_FFCDlg"},
    {"30", "General=CCam09_GeneralDlg;View=CCam09_ViewDlg;Advanced=CCam09_AdvancedDlg;LUT=CCamera_LutDlg;"
           "DIP=CCam10_FFCDlg"},
    {"31", "View=CCam02_GeneralDlg;General=CCam02_ViewDlg;LUT=CCamera_LutDlg;Bad Pixel=CCameraBadPixelDlg;"
           "DIP=CCam02_FFCDlg"},
    {"32", "View=CCam02_GeneralDlg;General=CCam02_ViewDlg;LUT=CCamera_LutDlg;Bad Pixel=CCameraBadPixelDlg;"
           "DIP=CCam03_FFCBlackDlg"},
    {"33", "General=CCam49_ViewDlg;Analog=CCam49_GainOffsetDlg;Timing=CCam49_ModeDlg;LUT=CCamera_LutDlg;"
           "Bad Pixel=CCameraBadPixelDlg;DIP=CCam49_FFCDlg"},
    {"34", "General=CCam12_ModeDlg;Image=CCam12_ViewDlg;Gain && Offset=CCam12_GainOffsetDlg;Timing=CCam12_IODlg;"
           "LUT=CCamera_LutDlg;Bad Pixel=CCameraBadPixelDlg;DIP=CCam12_FFCBlackDlg"},
    {"35", "General=CCam12_ModeDlg;Image=CCam12_ViewDlg;Gain && Offset=CCam12_GainOffsetDlg;Timing=CCam12_IODlg;"
           "LUT=CCamera_LutDlg;Bad Pixel=CCameraBadPixelDlg;DIP=CCam12_FFCDlg;TEC=CCamera_TecDlg"},
    {"36", "General=CCam12_ModeDlg;Image=CCam12_ViewDlg;Gain && Offset=CCam12_GainOffsetDlg;Timing=CCam12_IODlg;"
           "LUT=CCamera_LutDlg;Bad Pixel=CCameraBadPixelDlg;DIP=CCam12_FFCBlackDlg;TEC=CCamera_TecDlg"},
    {"37", "General=CCam18_OldViewDlg;Timing=CCam18_OldModeDlg;LUT=CCamera_LutDlg;Bad Pixel=CCameraBadPixelDlg;"
           "DIP=CCam18_OldFFCDlg"},
    {"38", "General=CCam18_GeneralDlg;Timing=CCam18_ModeDlg;View=CCam18_ViewDlg;LUT=CCamera_LutDlg;"
           "Bad Pixel=CCameraBadPixelDlg;DIP=CCam18_FFCDlg"},
    {"39", "General=CCam18_GeneralDlg;Timing=CCam18_ModeDlg;View=CCam18_ViewDlg;LUT=CCamera_LutDlg;"
           "Bad Pixel=CCameraBadPixelDlg;DIP=CCam18_FFCBlackDlg"},
    {"40", "General=CCam17_GeneralDlg;Timing=CCam17_ModeDlg;View=CCam17_ROIDlg;HDR=CCam17_AdvancedDlg;"
           "LUT=CCamera_LutDlg;Bad Pixel=CCameraBadPixelDlg;DIP=CCam17_FFCDlg"},
    {"41", "General=CCam17_GeneralDlg;Timing=CCam17_ModeDlg;View=CCam17_ROIDlg;HDR=CCam17_AdvancedDlg;"
           "LUT=CCamera_LutDlg;Bad Pixel=CCameraBadPixelDlg;DIP=CCam17_FFCBlackDlg"},
    {"42", "General=CCam13_GeneralDlg;Timing=CCam13_ModeDlg;View=CCam13_ViewDlg;HDR=CCam17_AdvancedDlg;"
           "LUT=CCamera_LutDlg;Bad Pixel=CCameraBadPixelDlg;DIP=CCam17_FFCDlg"},
    {"43", "General=CCam13_GeneralDlg;Timing=CCam13_ModeDlg;View=CCam13_ViewDlg;HDR=CCam17_AdvancedDlg;"
           "LUT=CCamera_LutDlg;Bad Pixel=CCameraBadPixelDlg;DIP=CCam13_FFCBlackDlg"},
    {"44", "General=CCam20_GeneralDlg;View=CCam20_ViewDlg;HDR=CCam20_HdrDlg;LUT=CCamera_LutDlg;"
           "Bad Pixel=CCameraSaveBadPixelDlg;DIP=CCam20_FFCDlg"},
    {"45", "General=CCam20_GeneralDlg;View=CCam20_ViewDlg;Auto Exposure=CCam20_AutoExposureDlg;HDR=CCam20_HdrDlg;"
           "LUT=CCamera_LutDlg;Bad Pixel=CCameraSaveBadPixelDlg;DIP=CCam20_FFCBlackDlg"},
    {"46", "General=CCam19_GeneralDlg;Timing=CCam19_ModeDlg;View=CCam19_ViewDlg;Auto Exposure=CCam19_AutoExposureDlg;"
           "LUT=CCamera_SelectGammaLutDlg;Bad Pixel=CCameraBadPixelDlg;DIP=CCam19_FFCDlg"},
    {"47", "General=CCam19_GeneralDlg;Timing=CCam19_ModeDlg;View=CCam19_ViewDlg;Auto Exposure=CCam19_AutoExposureDlg;"
           "LUT=CCamera_SelectGammaLutDlg;Bad Pixel=CCameraBadPixelDlg;DIP=CCam19_FFCBlackDlg"},
    {"48", "General=CCam14_GeneralDlg;Timing=CCam14_TimingDlg;Burst=CCam14_BurstDlg;View=CCam14_ViewDlg;"
           "Tap Balance=CCam14_TapBalanceDlg;LUT=CCamera_SelectLutDlg;Bad Pixel=CCameraBadPixelDlg;"
           "DIP=CCam14_FFCDlg;TEC=CCamera_TecDlg"},
    {"49", "View=CCam21_ViewDlg|mode2,mode3:CCam11_ViewDlg;General=CCam21_GeneralDlg;LUT=CCamera_SelectGammaLutDlg;"
           "Bad Pixel=CCameraBadPixelDlg;DIP=CCam04_FFCDlg;TEC=CCamera_TecDlg"},
    {"50", "View=CCam21_ViewDlg|mode2,mode3:CCam11_ViewDlg;General=CCam21_GeneralDlg;LUT=CCamera_SelectGammaLutDlg;"
           "Bad Pixel=CCameraBadPixelDlg;DIP=CCam04_FFCBlackDlg;TEC=CCamera_TecDlg"},
    {"51", "View=CCam22_ViewDlg;General=CCam22_GeneralDlg;LUT=CCamera_SelectGammaLutDlg;"
           "Bad Pixel=CCameraBadPixelDlg;DIP=CCam22_FFCDlg"},
    {"52", "View=CCam22_ViewDlg;General=CCam22_GeneralDlg;LUT=CCamera_SelectGammaLutDlg;"
           "Bad Pixel=CCameraBadPixelDlg;DIP=CCam22_FFCBlackDlg"},
    {"53", "View=CCam23_ViewDlg;General=CCam23_GeneralDlg;LUT=CCamera_SelectLutDlg;Bad Pixel=CCameraBadPixelDlg;"
           "DIP=CCam23_FFCDlg;TEC=CCam23TecDlg"},
    {"54", "View=CCam01_ViewBayerDlg;General=CCam01_GeneralDlg;LUT=CCamera_LutDlg;"
           "Bad Pixel=CCameraSaveBadPixelDlg;DIP=CCam01_FFCBayerDlg;TEC=CCamera_TecDlg"},
    {"55", "View=CCam01_ViewDlg;General=CCam01_GeneralDlg;LUT=CCamera_LutDlg;Bad Pixel=CCameraSaveBadPixelDlg;"
           "DIP=CCam01_FFCDlg;TEC=CCamera_TecDlg"},
    {"56,58", "View=CCam04_ViewDlg;General=CCam04_GeneralDlg;LUT=CCamera_SelectGammaLutDlg;"
              "Bad Pixel=CCameraBadPixelDlg;DIP=CCam04_FFCDlg;TEC=CCam04TecDlg"},
    {"57,59", "View=CCam04_ViewDlg;General=CCam04_GeneralDlg;LUT=CCamera_SelectGammaLutDlg;"
              "Bad Pixel=CCameraBadPixelDlg;DIP=CCam04_FFCBlackDlg;TEC=CCam04TecDlg"},
    {"60", "General=CCam03_GeneralDlg;View=CCam03_ViewDlg;LUT=CCamera_LutDlg;Bad Pixel=CCameraBadPixelDlg;"
           "DIP=CCam03_FFCDlg;-=CCam04TecDlg"},
    {"61", "General=CCam03_GeneralDlg;View=CCam03_ViewDlg;LUT=CCamera_LutDlg;Bad Pixel=CCameraBadPixelDlg;"
           "DIP=CCam03_FFCBlackDlg;-=CCam04TecDlg"},
};

// A row shared by kRefresh and kTiming, which lets RowOf and ObjectsOfRow serve both. The page
// names are bare classes; the "#" number is added only when the row is read for a given type.
struct ListRow {
  const char* types;
  const char* pages;  // separated by blanks
};
// Like ListRow with a second page list. The rows are cut finer than those of kRefresh in places:
// types 38 and 39 share a refresh row but have a language row each, as one translates
// CCam18_FFCDlg and the other CCam18_FFCBlackDlg.
struct LanguageRow {
  const char* types;
  const char* pages;  // separated by blanks
  // Class names separated by blanks, like pages. An empty text gives no hooks, since Words returns
  // an empty list for it.
  const char* hooks;
};
// A row names the pages of a whole family, shown by the type or not: type 21 reloads
// CCamera_LutDlg although only type 23 of its row has a LUT tab. The type lists here do a second
// job, as ObjectOf takes them as the families, so splitting or merging rows can change the object
// a shared class resolves to. The blank that ends a continued line keeps two class names from
// running together.
constexpr ListRow kRefresh[] = {
    {"1", "CCam30_GeneralDlg CCam30_AdvancedDlg"},
    {"2", "CCam24_GeneralDlg CCam24_TapBalanceDlg CCam24_AdvancedDlg CCam24_VGAGainDlg CCam24_AnalogOffsetDlg "
          "CCam24_GammaDlg"},
    {"3", "CCam47_GeneralBlackDlg CCameraSaveBadPixelDlg CCam47_AdvancedDlg CCam48_AdvancedDlg CCam46_AdvancedDlg "
          "CCamera_LutDlg CCam47_FFCBlackDlg CCamera_TecDlg"},
    {"4-5", "CCam33_GeneralDlg CCam33_GeneralBlackDlg CCam32_GeneralBlackDlg CCam33_AdvancedDlg CCamera_SelectLutDlg "
            "CCam33_FfcBlackDlg CCam33_FfcDlg CCam33_ColorClbDlg CCam33_WhiteBalanceDlg"},
    {"6-9", "CCam16_GeneralDlg CCam16_GeneralBlackDlg CCam16_AdvancedDlg CCam15_GeneralDlg CCam15_GeneralBlackDlg "
            "CCam15_AdvancedDlg CCam16_WhiteBalanceDlg CCamera_SelectLutDlg CCam16_FfcBlackDlg CCam16_DipBlackDlg "
            "CCam16_FfcDlg CCam16_ColorClbDlg CCam15_ColorClbDlg CCam15_FfcBlackDlg"},
    {"10", "CCam31_GeneralBlackDlg CCam31_AdvancedDlg CCamera_LutDlg CCam31_FfcBlackDlg CCameraSaveBadPixelDlg"},
    {"11,19,20,22,24", "CCam36_GeneralDlg CCam43_GeneralDlg CCam42_GeneralDlg CCam43_AdvancedDlg CCam34_AdvancedDlg "
                       "CCam36_AdvancedDlg CCam36_CorrectionDlg CCam39_CorrectionDlg CCam36_FFCDlg CCam43_FFCDlg"},
    {"12", "CCam29_GeneralDlg CCam29_ViewDlg CCam29_AdvancedDlg CCamera_LutDlg CCam29_FFCDlg CCam29_TimeDivisionDlg"},
    {"13-14", "CCam28_GeneralDlg CCam27_GeneralDlg CCam28_AdvancedDlg CCam28_FFCDlg CCam27_FFCDlg CCam28_ColorClbDlg "
              "CCam27_ColorClbDlg"},
    {"15", "CCam25_GeneralDlg CCam25_AdvancedDlg CCamera_SelectLutDlg CCam25_FFCDlg"},
    {"16", "CCam26_GeneralDlg CCam26_AdvancedDlg CCam26_FFCDlg CCam26_DipDlg"},
    {"17", "CCam45_GeneralDlg CCam45_AdvancedDlg CCam45_CorrectionDlg CCamera_LutDlg CCam45_FFCDlg"},
    {"18", "CCam44_GeneralDlg CCam44_AdvancedDlg CCam44_CorrectionDlg CCamera_LutDlg CCam44_FFCDlg CCam44_ColorClbDlg"},
    {"21,23", "CCam38_GeneralDlg CCam35_AdvancedDlg CCam38_AdvancedDlg CCam37_AdvancedDlg CCam41_GeneralDlg "
              "CCam40_GeneralDlg CCam40_AdvancedDlg CCam41_AdvancedDlg CCam44_AdvancedDlg CCam38_CorrectionDlg "
              "CCam38_FFCDlg CCam38_ColorClbDlg CCamera_LutDlg"},
    {"25", "CCam08_GeneralDlg CCam08_AdvancedDlg"},
    {"26", "CCam07_GeneralDlg CCam07_AdvancedDlg"},
    {"27", "CCam06_GenenralDlg CCam06_AdvancedDlg CCam06_FFCDlg"},
    {"28", "CCam05_GenenralDlg CCam05_AdvancedDlg CCam05_FFCDlg"},
    {"29-30", "CCam10_GeneralDlg CCam09_GeneralDlg CCam10_ViewDlg CCam09_ViewDlg CCam10_AdvancedDlg "
              "CCam09_AdvancedDlg CCamera_LutDlg CCam10_FFCDlg"},
    {"31-32,60-61", "CCam03_GeneralDlg CCam03_ViewDlg CCam02_GeneralDlg CCam02_ViewDlg CCamera_LutDlg "
                    "CCameraBadPixelDlg CCam03_FFCDlg CCam02_FFCDlg CCam03_FFCBlackDlg"},
    {"33", "CCam49_ViewDlg CCam49_GainOffsetDlg CCam49_ModeDlg CCameraBadPixelDlg CCam49_FFCDlg CCamera_LutDlg"},
    {"34", "CCam12_ViewDlg CCam12_GainOffsetDlg CCam12_IODlg CCam12_ModeDlg CCameraBadPixelDlg CCam12_FFCBlackDlg "
           "CCamera_LutDlg"},
    {"35", "CCam12_ViewDlg CCam12_GainOffsetDlg CCam12_IODlg CCam12_ModeDlg CCameraBadPixelDlg CCam12_FFCDlg "
           "CCamera_LutDlg CCamera_TecDlg"},
    {"36", "CCam12_ViewDlg CCam12_GainOffsetDlg CCam12_IODlg CCam12_ModeDlg CCameraBadPixelDlg CCam12_FFCBlackDlg "
           "CCamera_LutDlg CCamera_TecDlg"},
    {"37", "CCam18_OldViewDlg CCam18_OldModeDlg CCameraBadPixelDlg CCam18_OldFFCDlg CCamera_LutDlg"},
    {"38-39", "CCam18_ViewDlg CCam18_GeneralDlg CCam18_ModeDlg CCam18_FFCDlg CCam18_FFCBlackDlg CCamera_LutDlg "
              "CCameraBadPixelDlg"},
    {"40-43,46-47", "CCam17_ROIDlg CCam13_ViewDlg CCam17_GeneralDlg CCam13_GeneralDlg CCam17_AdvancedDlg "
                    "CCam17_ModeDlg CCam13_ModeDlg CCam17_FFCDlg CCam13_FFCBlackDlg CCam17_FFCBlackDlg "
                    "CCamera_LutDlg CCameraBadPixelDlg CCam19_GeneralDlg CCam19_ModeDlg CCam19_ViewDlg "
                    "CCam19_AutoExposureDlg CCam19_FFCDlg CCam19_FFCBlackDlg CCamera_SelectGammaLutDlg"},
    {"44-45", "CCam20_ViewDlg CCam20_GeneralDlg CCam20_HdrDlg CCam20_FFCDlg CCam20_FFCBlackDlg CCamera_LutDlg "
              "CCameraSaveBadPixelDlg CCam20_AutoExposureDlg"},
    {"48", "CCam14_ViewDlg CCam14_GeneralDlg CCam14_TapBalanceDlg CCam14_TimingDlg CCam14_BurstDlg CCam14_FFCDlg "
           "CCamera_SelectLutDlg CCameraBadPixelDlg CCamera_TecDlg"},
    {"49-50", "CCam21_ViewDlg CCam11_ViewDlg CCam21_GeneralDlg CCameraBadPixelDlg CCam04_FFCDlg CCam04_FFCBlackDlg "
              "CCamera_SelectGammaLutDlg CCamera_TecDlg"},
    {"51-52", "CCam22_ViewDlg CCam22_GeneralDlg CCameraBadPixelDlg CCam22_FFCBlackDlg CCam22_FFCDlg "
              "CCamera_SelectGammaLutDlg"},
    {"53", "CCam23_ViewDlg CCam23_GeneralDlg CCameraBadPixelDlg CCam23_FFCDlg CCam23TecDlg CCamera_SelectLutDlg"},
    {"54-55", "CCam01_ViewDlg CCam01_ViewBayerDlg CCam01_GeneralDlg CCameraSaveBadPixelDlg CCam01_FFCDlg "
              "CCam01_FFCBayerDlg CCamera_TecDlg CCamera_LutDlg"},
    {"56-59", "CCam04_ViewDlg CCam04_GeneralDlg CCameraBadPixelDlg CCam04_FFCDlg CCam04_FFCBlackDlg "
              "CCamera_SelectGammaLutDlg CCam04TecDlg"},
};

// Types outside these rows have no page to update, and TimingPicturePages returns an empty list
// for them. The last row names the timing pages of three page families, so type 42 gets
// CCam17_ModeDlg and CCam19_ModeDlg besides its own CCam13_ModeDlg.
constexpr ListRow kTiming[] = {
    {"34-36", "CCam12_IODlg"},
    {"38-39", "CCam18_ModeDlg"},
    {"40-43,46,47", "CCam17_ModeDlg CCam13_ModeDlg CCam19_ModeDlg"},
};

// Classes of which the main dialog holds one object per type group.
struct InstanceRow {
  // Must match the class name in the other tables letter for letter. A class missing from
  // kInstances has a single object, named like the class.
  const char* pageClass;
  // Blanks separate groups and commas stay inside a group: "49 56,58" is two groups, the second
  // holding types 56 and 58. A blank typed after a comma would therefore split one group into two.
  const char* groups;  // type lists separated by blanks
};
// Pages whose captions a language switch translates, in order; then the pages
// whose language hook runs (a type may run the hook of a page of its family
// that it does not translate).
constexpr LanguageRow kLanguage[] = {
    {"1",
     "CCam30_GeneralDlg CCam30_AdvancedDlg",
     ""},
    {"2",
     "CCam24_GeneralDlg CCam24_TapBalanceDlg CCam24_AdvancedDlg CCam24_VGAGainDlg "
     "CCam24_AnalogOffsetDlg CCam24_GammaDlg",
     ""},
    {"3",
     "CCam47_GeneralBlackDlg CCam47_AdvancedDlg CCam48_AdvancedDlg CCam46_AdvancedDlg "
     "CCamera_LutDlg CCam47_FFCBlackDlg CCamera_TecDlg CCameraSaveBadPixelDlg",
     "CCameraSaveBadPixelDlg"},
    {"4-5",
     "CCam33_GeneralDlg CCam33_GeneralBlackDlg CCam32_GeneralBlackDlg CCam33_AdvancedDlg "
     "CCamera_SelectLutDlg CCam33_FfcBlackDlg CCam33_FfcDlg CCam33_ColorClbDlg "
     "CCam33_WhiteBalanceDlg",
     ""},
    {"6-9",
     "CCam16_GeneralDlg CCam16_GeneralBlackDlg CCam16_AdvancedDlg CCam15_GeneralDlg "
     "CCam15_GeneralBlackDlg CCam15_AdvancedDlg CCam16_WhiteBalanceDlg CCam16_FfcDlg "
     "CCam16_FfcBlackDlg CCam16_DipBlackDlg CCamera_SelectLutDlg CCam16_ColorClbDlg "
     "CCam15_ColorClbDlg CCam15_FfcBlackDlg",
     ""},
    {"10",
     "CCam31_GeneralBlackDlg CCam31_AdvancedDlg CCam31_FfcBlackDlg CCamera_LutDlg "
     "CCameraSaveBadPixelDlg",
     ""},
    {"11,19,20,22,24",
     "CCam36_GeneralDlg CCam43_GeneralDlg CCam42_GeneralDlg CCam34_AdvancedDlg "
     "CCam36_AdvancedDlg CCam36_CorrectionDlg CCam43_AdvancedDlg CCam39_CorrectionDlg "
     "CCam36_FFCDlg CCam43_FFCDlg",
     "CCam45_GeneralDlg"},
    {"12",
     "CCam29_GeneralDlg CCam29_ViewDlg CCam29_AdvancedDlg CCamera_LutDlg CCam29_FFCDlg "
     "CCam29_TimeDivisionDlg",
     ""},
    {"13-14",
     "CCam28_GeneralDlg CCam27_GeneralDlg CCam28_AdvancedDlg CCam28_FFCDlg CCam27_FFCDlg "
     "CCam28_ColorClbDlg CCam27_ColorClbDlg",
     ""},
    {"15",
     "CCam25_GeneralDlg CCam25_AdvancedDlg CCam25_FFCDlg CCamera_SelectLutDlg",
     ""},
    {"16",
     "CCam26_GeneralDlg CCam26_AdvancedDlg CCam26_FFCDlg CCam26_DipDlg",
     ""},
    {"17",
     "CCam45_GeneralDlg CCam45_AdvancedDlg CCam45_CorrectionDlg CCamera_LutDlg CCam45_FFCDlg",
     "CCam45_GeneralDlg"},
    {"18",
     "CCam44_GeneralDlg CCam44_AdvancedDlg CCam44_CorrectionDlg CCamera_LutDlg CCam44_FFCDlg "
     "CCam44_ColorClbDlg",
     "CCam45_GeneralDlg"},
    {"21,23",
     "CCam38_GeneralDlg CCam41_GeneralDlg CCam40_GeneralDlg CCam35_AdvancedDlg "
     "CCam38_AdvancedDlg CCam37_AdvancedDlg CCam40_AdvancedDlg CCam41_AdvancedDlg "
     "CCam44_AdvancedDlg CCam38_CorrectionDlg CCam38_FFCDlg CCam38_ColorClbDlg CCamera_LutDlg",
     "CCam38_GeneralDlg CCam41_GeneralDlg"},
    {"25",
     "CCam08_GeneralDlg CCam08_AdvancedDlg",
     ""},
    {"26",
     "CCam07_GeneralDlg CCam07_AdvancedDlg",
     ""},
    {"27",
     "CCam06_GenenralDlg CCam06_AdvancedDlg CCam06_FFCDlg",
     ""},
    {"28",
     "CCam05_GenenralDlg CCam05_AdvancedDlg CCam05_FFCDlg",
     ""},
    {"29-30",
     "CCam10_GeneralDlg CCam09_GeneralDlg CCam10_ViewDlg CCam09_ViewDlg CCam10_AdvancedDlg "
     "CCam09_AdvancedDlg CCamera_LutDlg CCam10_FFCDlg",
     ""},
    {"31-32",
     "CCam02_ViewDlg CCam02_GeneralDlg CCameraBadPixelDlg CCam02_FFCDlg CCam03_FFCBlackDlg "
     "CCamera_LutDlg",
     "CCameraBadPixelDlg CCam03_ViewDlg"},
    {"33",
     "CCam49_ViewDlg CCam49_GainOffsetDlg CCam49_ModeDlg CCameraBadPixelDlg CCam49_FFCDlg "
     "CCamera_LutDlg",
     "CCameraBadPixelDlg CCam49_ViewDlg"},
    {"34",
     "CCam12_ViewDlg CCam12_GainOffsetDlg CCam12_IODlg CCam12_ModeDlg CCameraBadPixelDlg "
     "CCam12_FFCBlackDlg CCamera_LutDlg",
     "CCameraBadPixelDlg CCam12_ViewDlg"},
    {"35",
     "CCam12_ViewDlg CCam12_GainOffsetDlg CCam12_IODlg CCam12_ModeDlg CCameraBadPixelDlg "
     "CCam12_FFCDlg CCamera_LutDlg CCamera_TecDlg",
     "CCameraBadPixelDlg CCam12_ViewDlg"},
    {"36",
     "CCam12_ViewDlg CCam12_GainOffsetDlg CCam12_IODlg CCam12_ModeDlg CCameraBadPixelDlg "
     "CCam12_FFCBlackDlg CCamera_LutDlg CCamera_TecDlg",
     "CCameraBadPixelDlg CCam12_ViewDlg"},
    {"37",
     "CCam18_OldViewDlg CCam18_OldModeDlg CCameraBadPixelDlg CCam18_OldFFCDlg CCamera_LutDlg",
     "CCameraBadPixelDlg CCam18_OldViewDlg"},
    {"38",
     "CCam18_ViewDlg CCam18_GeneralDlg CCam18_ModeDlg CCam18_FFCDlg CCamera_LutDlg "
     "CCameraBadPixelDlg",
     "CCameraBadPixelDlg CCam18_ViewDlg"},
    {"39",
     "CCam18_ViewDlg CCam18_GeneralDlg CCam18_ModeDlg CCam18_FFCBlackDlg CCamera_LutDlg "
     "CCameraBadPixelDlg",
     "CCameraBadPixelDlg CCam18_ViewDlg"},
    {"40-43,46-47",
     "CCam17_ROIDlg CCam13_ViewDlg CCam17_GeneralDlg CCam13_GeneralDlg CCam17_AdvancedDlg "
     "CCam17_ModeDlg CCam13_ModeDlg CCam17_FFCDlg CCam13_FFCBlackDlg CCam17_FFCBlackDlg "
     "CCamera_LutDlg CCameraBadPixelDlg CCam19_GeneralDlg CCam19_ModeDlg CCam19_ViewDlg "
     "CCam19_AutoExposureDlg CCam19_FFCDlg CCam19_FFCBlackDlg CCamera_SelectGammaLutDlg",
     "CCameraBadPixelDlg CCam17_AdvancedDlg CCam13_ViewDlg CCam19_ViewDlg"},
    {"44-45",
     "CCam20_GeneralDlg CCam20_ViewDlg CCam20_AutoExposureDlg CCam20_HdrDlg CCam20_FFCDlg "
     "CCam20_FFCBlackDlg CCamera_LutDlg CCameraSaveBadPixelDlg",
     "CCameraSaveBadPixelDlg CCam20_ViewDlg"},
    {"48",
     "CCam14_ViewDlg CCam14_GeneralDlg CCam14_TimingDlg CCam14_TapBalanceDlg CCam14_BurstDlg "
     "CCam14_FFCDlg CCamera_SelectLutDlg CCameraBadPixelDlg CCamera_TecDlg",
     "CCameraBadPixelDlg CCam14_ViewDlg"},
    {"49-50",
     "CCam21_ViewDlg CCam11_ViewDlg CCam21_GeneralDlg CCameraBadPixelDlg CCam04_FFCDlg "
     "CCam04_FFCBlackDlg CCamera_TecDlg CCamera_SelectGammaLutDlg",
     "CCameraBadPixelDlg CCam21_ViewDlg CCam11_ViewDlg"},
    {"51-52",
     "CCam22_ViewDlg CCam22_GeneralDlg CCameraBadPixelDlg CCam22_FFCBlackDlg CCam22_FFCDlg "
     "CCamera_SelectGammaLutDlg",
     "CCameraBadPixelDlg CCam22_ViewDlg"},
    {"53",
     "CCam23_ViewDlg CCam23_GeneralDlg CCameraBadPixelDlg CCam23_FFCDlg CCam23TecDlg "
     "CCamera_SelectLutDlg",
     "CCameraBadPixelDlg CCam23_ViewDlg"},
    {"54-55",
     "CCam01_ViewDlg CCam01_ViewBayerDlg CCam01_GeneralDlg CCameraSaveBadPixelDlg "
     "CCam01_FFCDlg CCam01_FFCBayerDlg CCamera_TecDlg CCamera_LutDlg",
     "CCameraSaveBadPixelDlg CCam01_ViewDlg CCam01_ViewBayerDlg"},
    {"56-59",
     "CCam04_ViewDlg CCam04_GeneralDlg CCameraBadPixelDlg CCam04_FFCDlg CCam04_FFCBlackDlg "
     "CCam04TecDlg CCamera_SelectGammaLutDlg",
     "CCameraBadPixelDlg CCam04_ViewDlg"},
    {"60-61",
     "CCam03_ViewDlg CCam03_GeneralDlg CCameraBadPixelDlg CCam03_FFCDlg CCam03_FFCBlackDlg "
     "CCamera_LutDlg",
     "CCameraBadPixelDlg CCam03_ViewDlg"},
};

// The position of a group, from 0, is its object's number, so type 35 uses CCamera_LutDlg#8
// through "34-36". A group put in the middle renumbers those after it; at the end it leaves
// existing names as they are. Types of one group share one object, as types 3 and 10 do with
// CCameraSaveBadPixelDlg#0.
constexpr InstanceRow kInstances[] = {
    {"CCamera_LutDlg", "3 10 12 17 18 23 29-30 33 34-36 37 38-39 40-43 44-45 54-55 31,32,60,61"},
    {"CCamera_SelectLutDlg", "4-5 6-9 15 48 53"},
    {"CCamera_SelectGammaLutDlg", "46-47 49-50 51-52 56-59"},
    {"CCameraBadPixelDlg", "33 34-36 37 38-39 40-43,46,47 48 49-50 51-52 53 56-59 31,32,60,61"},
    {"CCameraSaveBadPixelDlg", "3,10 44-45 54-55"},
    {"CCamera_TecDlg", "3 35-36 48 49-50 54-55"},
    {"CCam04_FFCDlg", "49 56,58"},
    {"CCam04_FFCBlackDlg", "50 57,59"},
};

// Splits at one separator and drops empty pieces, so doubled or trailing separators do no harm.
// The same helper cuts class lists at blanks, tab rows at ";", page choices at "|" and condition
// lists at ",".
std::vector<std::string> Words(const std::string& text, char sep = ' ') {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string w;
  while (std::getline(in, w, sep))
    if (!w.empty()) out.push_back(w);
  // Empty text yields an empty list, so callers that take the first element must know their text
  // is not empty.
  return out;
}

// First match wins. The result points into the table handed in, so there is nothing to free; null
// means no row holds the type and has to be tested before use. kTabs and kLanguage have other row
// types and repeat this search in their own loops.
const ListRow* RowOf(const ListRow* rows, size_t n, int type) {
  for (size_t i = 0; i < n; ++i)
    if (InTypes(rows[i].types, type)) return &rows[i];
  return nullptr;
}

// The object of a class for a type: the instance whose group holds the type,
// else the one whose group shares a type with the type's refresh row (a type
// also reloads its family's pages that it does not show).
std::string ObjectOf(const std::string& pageClass, int type) {
  // Only the classes listed in kInstances get a number. For the others the loop finds no row and
  // the name comes back unchanged at the end.
  for (const InstanceRow& row : kInstances) {
    if (pageClass != row.pageClass) continue;
    std::vector<std::string> groups = Words(row.groups);
    // A direct hit comes first, so that a type listed in a group gets that group's object whatever
    // its family is. Type 58 finds "56,58" as the second group of CCam04_FFCDlg and gets
    // CCam04_FFCDlg#1.
    for (size_t g = 0; g < groups.size(); ++g)
      if (InTypes(groups[g], type)) return pageClass + "#" + std::to_string(g);
    // Reached when the class has groups but none holds the type, as when a type reloads a page
    // only its relatives show. Type 57 is in no group of CCam04_FFCDlg; its refresh row is
    // "56-59", which shares type 56 with the group "56,58", so the result is CCam04_FFCDlg#1.
    const ListRow* family = RowOf(kRefresh, std::size(kRefresh), type);
    // A null family skips the search. Groups are tried in table order and the first that shares a
    // type wins. The inner loop compares the two lists by trying the types 1 to 61 on both, so a
    // type number above 61 would need this bound raised, and the one in AllPageObjects too.
    for (size_t g = 0; family && g < groups.size(); ++g)
      for (int t = 1; t <= 61; ++t)
        if (InTypes(groups[g], t) && InTypes(family->types, t)) return pageClass + "#" + std::to_string(g);
    // With no shared type the first object is taken. CCamera_TecDlg for type 34 would end here as
    // #0, the object of type 3, because the refresh row of type 34 stands alone; TemperaturePage
    // avoids this by asking for type 35 instead.
    return pageClass + "#0";
  }
  return pageClass;
}

// The page objects of the type's row.
std::vector<std::string> ObjectsOfRow(const ListRow* rows, size_t n, int type) {
  // Keeps the order of the names in the row, so the table decides the order in which callers meet
  // the pages. A type without a row gives an empty list.
  std::vector<std::string> out;
  if (const ListRow* row = RowOf(rows, n, type))
    for (const std::string& c : Words(row->pages)) out.push_back(ObjectOf(c, type));
  return out;
}

// Resolves "Default|cond:Page|..." for the model and sensor mode.
std::string Choose(const std::string& choices, const std::string& model, int sensorMode) {
  // Element 0 is the default and carries no condition; the alternatives start at 1. For type 49
  // the text "CCam21_ViewDlg|mode2,mode3:CCam11_ViewDlg" gives two parts, and sensor mode 3
  // selects CCam11_ViewDlg.
  std::vector<std::string> parts = Words(choices, '|');
  // Alternatives are tried from left to right and the first that fits ends the search, so a
  // narrower condition has to stand before a wider one.
  for (size_t i = 1; i < parts.size(); ++i) {
    size_t colon = parts[i].find(':');
    // The conditions before the colon are joined by "or". A model must equal the condition as a
    // whole, so QJ12KCL-59KC does not match the condition QJ12KCL-59KC2. A condition starting with
    // "mode" is compared by the digits after those four letters; sensor mode -1 becomes "-1",
    // matches neither "2" nor "3" and leaves the default.
    for (const std::string& cond : Words(parts[i].substr(0, colon), ','))
      if (cond == model || (cond.rfind("mode", 0) == 0 && std::to_string(sensorMode) == cond.substr(4)))
        return parts[i].substr(colon + 1);
  }
  // No alternative fitted: the default, or an empty name when the text held nothing.
  return parts.empty() ? std::string() : parts[0];
}

// A tab before the model and sensor mode are applied. The choices stay unresolved because
// TabsOfType needs one of them while AllPageObjects needs them all.
struct RawTab {
  std::string title, choices;
};
// Copies the entries of the type's row in tab order; an unknown type gives an empty list.
std::vector<RawTab> RawTabs(int type) {
  std::vector<RawTab> out;
  for (const TabRow& row : kTabs) {
    if (!InTypes(row.types, type)) continue;
    for (const std::string& entry : Words(row.tabs, ';')) {
      // The first "=" parts title and pages. Titles may hold blanks, as "Bad Pixel" does, so the
      // row is cut at ";" alone and never at blanks.
      size_t eq = entry.find('=');
      out.push_back({entry.substr(0, eq), entry.substr(eq + 1)});
    }
    // Stops at the first row that fits, as RowOf does; reading on would append the tabs of a
    // second row if a type were listed twice.
    break;
  }
  return out;
}

}  // namespace

// Resolves each entry in two steps: Choose picks the class for the model and sensor mode, then
// ObjectOf picks that class's object for the type. The model alone does not lead to a type, so the
// caller passes values that belong together. For type 50 in sensor mode 0 the first tab is "View"
// with CCam21_ViewDlg.
std::vector<TabPage> TabsOfType(int type, const std::string& model, int sensorMode) {
  std::vector<TabPage> tabs;
  // A page without a tab stays in the list with an empty title, so callers that build tabs have to
  // test for it. Dropping it here would lose the page CCam04TecDlg of types 60 and 61.
  for (const RawTab& raw : RawTabs(type))
    tabs.push_back({raw.title == "-" ? "" : raw.title, ObjectOf(Choose(raw.choices, model, sensorMode), type)});
  return tabs;
}

// Builds the list anew on each call, so a changed sensor mode takes effect at once, provided the
// caller passes the new value.
std::string PageAtSelection(int type, int index, const std::string& model, int sensorMode) {
  std::vector<TabPage> tabs = TabsOfType(type, model, sensorMode);
  // The test for a negative index comes before the cast to size_t, which would turn -1 into a huge
  // number. An index outside the list, or a type without tabs, gives an empty name.
  return index >= 0 && index < static_cast<int>(tabs.size()) ? tabs[static_cast<size_t>(index)].page : "";
}

// May name pages the type does not show, and takes no model or sensor mode: for type 3 it returns
// all three Advanced pages, whichever one the model selects as its tab.
std::vector<std::string> RefreshPages(int type) { return ObjectsOfRow(kRefresh, std::size(kRefresh), type); }

// Fills three independent results: the page with the model's own label routine, the pages to
// translate and the pages whose hook runs. The first depends on the model text, the other two on
// the type.
LanguagePages LanguagePagesOfType(int type, const std::string& model) {
  LanguagePages out;
  // Line-mode labels of these models are set by their page's own routine.
  const char* fix = model == "QV32KCL-83KT" || model == "QV32KCL-83KT4" ? "CCam43_AdvancedDlg"
                    : model == "QV32KCL-36KC2"                         ? "CCam40_AdvancedDlg"
                    : model == "QV32KCL-36KC"                          ? "CCam41_AdvancedDlg"
                                                                       : nullptr;
  // For other models modelFix keeps its default value. The test is needed because ObjectOf takes a
  // std::string, which must not be built from a null pointer.
  if (fix) out.modelFix = ObjectOf(fix, type);
  for (const LanguageRow& row : kLanguage) {
    if (!InTypes(row.types, type)) continue;
    // Both lists keep table order, and a page may appear in both: for type 33, CCam49_ViewDlg is
    // translated and has its hook run.
    for (const std::string& c : Words(row.pages)) out.translated.push_back(ObjectOf(c, type));
    // A hook page need not belong to the type's own tabs. Types 31 and 32 run the hook of
    // CCam03_ViewDlg, a page shown by types 60 and 61.
    for (const std::string& c : Words(row.hooks)) out.hooks.push_back(ObjectOf(c, type));
    break;
  }
  return out;
}

// The type decides the class first, then the object. Types 49 and 50 get CCamera_TecDlg#3, and
// type 57 gets plain CCam04TecDlg, which has no groups. An empty name means that no page takes the
// temperature text for this type.
std::string TemperaturePage(int type) {
  const char* pageClass = type == 53                              ? "CCam23TecDlg"
                          : type >= 56 && type <= 59              ? "CCam04TecDlg"
                          : InTypes("33-36,48-50,54-55", type)    ? "CCamera_TecDlg"
                                                                  : nullptr;
  // Types 33 and 34 show no cooler tab: their poll text goes to the cooler
  // object of their family's types 35 and 36.
  const int owner = type == 33 || type == 34 ? 35 : type;
  // Type 33 asks as type 35 and so gets CCamera_TecDlg#1, from the group "35-36". The class was
  // chosen with the real type; only the choice of the object uses the borrowed one. A null class
  // must not reach ObjectOf.
  return pageClass ? ObjectOf(pageClass, owner) : std::string();
}

// The whole family is returned, so a caller has to expect pages that the current type does not
// show as tabs.
std::vector<std::string> TimingPicturePages(int type) { return ObjectsOfRow(kTiming, std::size(kTiming), type); }

// Names the page object a data reply goes to and sets the window message for it. An empty result
// means no receiver, yet the message may have been set by then, so callers must decide by the
// returned name. For an unknown command the message is left untouched. The pointer is written
// without a test and must not be null.
std::string DataReceiver(const std::string& command, int type, const std::string& model, int sensorMode,
                         unsigned* message) {
  // Ties a command to a tab title rather than to a class, so the receiver follows kTabs, including
  // its choices by model and sensor mode.
  struct Route {
    const char* command;
    const char* tab;
    const char* types;
    unsigned message;
  };
  // The type lists narrow the routes further than the tabs do: type 4 has a "DIP" tab but is
  // missing from the "RFFP" list, so its DIP page gets no such reply.
  static constexpr Route kRoutes[] = {
      {"BPLT", "Bad Pixel", "3,10,31-61", kWmBadPixelData},
      {"RLUT", "LUT", "3-10,12,15,17,18,23,29-61", kWmLutData},
      {"RFFP", "DIP", "3,31-61", kWmFfcData},
  };
  for (const Route& r : kRoutes) {
    // The whole command text is compared, so a command with a value after its name does not match
    // these routes.
    if (command != r.command) continue;
    *message = r.message;
    // A known command never falls through to the test for "GOTA=1": whether the type or the tab is
    // missing, it returns an empty name.
    if (!InTypes(r.types, type)) return "";
    // "BPLT" for type 35 passes the type list, finds the tab "Bad Pixel" with CCameraBadPixelDlg
    // and returns CCameraBadPixelDlg#1, since "34-36" is the second group of that class. With two
    // tabs of one title the first would win.
    for (const TabPage& tab : TabsOfType(type, model, sensorMode))
      if (tab.title == r.tab) return tab.page;
    return "";
  }
  // Handled apart from the table because it is bound to types 12, 29 and 30 and names its pages
  // directly. The message is set before the type is tested, so other types leave with the message
  // set and an empty name.
  if (command == "GOTA=1") {
    *message = kWmFfcData;
    if (type == 12) return ObjectOf("CCam29_FFCDlg", type);
    // Types 29 and 30 have separate General, View and Advanced pages but share this flat-field
    // page, and CCam10_FFCDlg has no groups, so both get the same object.
    if (type == 29 || type == 30) return ObjectOf("CCam10_FFCDlg", type);
  }
  return "";
}

// Lists every object the tabs and refresh rows can name, for all models and sensor modes, without
// duplicates. kLanguage, kTiming and the routes are not read, so a page entered only there would
// be missing from the result.
std::vector<std::string> AllPageObjects() {
  std::vector<std::string> out;
  std::set<std::string> seen;
  // The set answers whether a name was met before and the vector keeps the order of first
  // appearance; insert reports true in second only for a new name. Objects are compared by full
  // name, so CCamera_LutDlg#0 and CCamera_LutDlg#1 both stay.
  auto add = [&](const std::string& object) {
    if (seen.insert(object).second) out.push_back(object);
  };
  for (int type = 1; type <= 61; ++type) {
    for (const RawTab& raw : RawTabs(type)) {
      std::vector<std::string> parts = Words(raw.choices, '|');
      // The default has no condition and is taken whole. parts[0] relies on each tab entry in
      // kTabs naming at least one page after its "=".
      add(ObjectOf(parts[0], type));
      // Alternatives lose their condition up to the colon. For type 4,
      // "QJ5KCL-131KT4:CCam32_GeneralBlackDlg" adds CCam32_GeneralBlackDlg, whether or not such a
      // camera is connected.
      for (size_t i = 1; i < parts.size(); ++i) add(ObjectOf(parts[i].substr(parts[i].find(':') + 1), type));
    }
    // Refresh pages follow the tabs of the same type, so a type's own tabs come first in the order
    // unless an earlier type already added them.
    for (const std::string& page : RefreshPages(type)) add(page);
  }
  return out;
}

// Undoes the numbering of ObjectOf: CCamera_LutDlg#8 becomes CCamera_LutDlg. Without a "#", find
// returns npos and the whole name is kept. CreatePage looks up factories by class, so a numbered
// name passed to it would miss the registered page.
std::string PageClass(const std::string& object) { return object.substr(0, object.find('#')); }

// Expects a class name, not an object name. The classes below have no groups in kInstances, so for
// them the two are the same text.
bool TakesOpenedFlag(const std::string& pageClass) {
  // Built once, on the first call, and only read afterwards. Names are matched exactly, so a
  // flat-field page missing from this set gets false.
  static const std::set<std::string> kFlatField = {
      "CCam05_FFCDlg", "CCam26_FFCDlg", "CCam26_DipDlg", "CCam27_FFCDlg", "CCam28_FFCDlg",
      "CCam38_FFCDlg", "CCam44_FFCDlg"};
  return kFlatField.count(pageClass) != 0;
}

}  // namespace sensorpanel
