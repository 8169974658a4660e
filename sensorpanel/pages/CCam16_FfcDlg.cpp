// Flat-field and DIP page of camera types 6 and 8 (family 16): correction
// with the low-pass filter, calibration reference, region, correction
// channel, the calibration, interleave, parallax, data mode, digital gain
// and offset, baud rate and binning.
#include <cstdlib>

#include "family15_16.h"

namespace sensorpanel {
namespace {

constexpr UINT kFactorEdit = 6360, kFactorSpin = 6361;

const PageTable& Table() {
  static const PageTable t = [] {
    // The interleave factor travels in 1/128 steps: 64 is 0.5.
    Field factor = Wire(DecimalRow("Vertical Factor:", EditIds(kFactorEdit), "rift", 0, 3, 0.001, "%d"), 128);
    factor.shownFormat = "%.3f";
    std::vector<Field> fields = FfcGroupRows(6300, false);
    fields.push_back(ComboRow("Correction Channel:", {"All", "Red", "Green", "Blue"}, 6304, "ffch"));
    for (Field f : {factor, RadioRow("Horizontal Correction:", {"Disable", "Enable"}, {6305, 6306}, "cien"),
                    EditRow("R:", EditIds(6370), "pxcr", {0, 32}), EditRow("G:", EditIds(6380), "pxcg", {0, 32}),
                    EditRow("B:", EditIds(6390), "pxcb", {0, 32})})
      fields.push_back(f);
    for (Field& f : DipGroupRows(6400, {"Original", "Corrected", "Mono Pattern", "Color Pattern"})) fields.push_back(f);
    PageTable table = Wrapped(PageTable{333, fields,
                                        {"dios", "dign", "dmod", "rift", "cien", "ffcm", "dref", "ffcr", "ffch", "binn",
                                         "biny", "lpfw", "baud", "pxcr", "pxcg", "pxcb", "ffcs", "ffcw"}});
    table.groups = {FfcGroup({"ffch"}),
                    {"Interleave", {"rift", "cien"}},
                    {"Parallax Correction Factor", {"pxcr", "pxcg", "pxcb"}},
                    DipGroup()};
    table.rowsPerColumn = 14;  // FFC and Interleave, then Parallax and DIP
    return table;
  }();
  return t;
}

// The factor's arrows move it within 0..1 only, though up to 3 may be typed.
class CCam16_FfcDlg : public CLineScanPage {
 public:
  CCam16_FfcDlg() : CLineScanPage(Table(), "CCam16_FfcDlg", FfcGroupRules(6300)) {}

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    const auto* nm = reinterpret_cast<const NMUPDOWN*>(lParam);
    if (!nm || nm->hdr.code != UDN_DELTAPOS || nm->hdr.idFrom != kFactorSpin)
      return CLineScanPage::OnNotify(wParam, lParam, result);
    CString text;
    GetDlgItemText(kFactorEdit, text);
    double v = std::atof(text);
    if (nm->iDelta < 1)
      v = v <= 0 ? 0 : v - 0.001;
    else
      v = v >= 1 ? 1 : v + 0.001;
    if (v < 0) v = 0;
    SetDlgItemText(kFactorEdit, TrimDecimalZeros(FormatDouble("%.3f", v)).c_str());
    *result = 0;
    return TRUE;
  }
};

}  // namespace

void RegisterCCam16_FfcDlg() {
  RegisterTablePage("CCam16_FfcDlg", Table(), [] { return std::make_unique<CCam16_FfcDlg>(); });
}

}  // namespace sensorpanel
