// The flat-field pages of the area-scan II families (monochrome, colour and
// the older generation) on the flat-field rows and point transfer of the
// first area-scan group's pages.
#pragma once

#include "area_scan_pages.h"
#include "ffc_pages.h"

namespace sensorpanel {

struct AreaFfcLayout {
  UINT idd;
  std::vector<UINT> correction;  // "Disable" and "Enable" radios, or the one check box
  std::vector<UINT> modes;       // data-mode radios, "dmod=0" ..
  std::vector<UINT> gain, offset;
  double gainUpper;              // 15 or 8
  bool twoDecimals;              // "%.2f" stepped by 0.04
  bool sixteenths;               // the camera counts the gain in sixteenths
  Range offsetRange;
  FfcDataIds transfer;
  bool transferHidden;
  UINT init, calibrate;
};

// Correction, calibration, data mode, gain and offset, then the page's own rows.
PageTable AreaFfcTable(const AreaFfcLayout& layout, std::vector<Field> more, std::vector<std::string> moreRead);
// The white balance of three channels (R, G, B) or four (R, G_R, G_B, B).
std::vector<Field> AreaWhiteBalance(bool fourChannels, const std::vector<std::vector<UINT>>& ids, Range range,
                                    UINT init, UINT exec, UINT correction);

class CAreaFfcPage : public CFfcPage {
 public:
  CAreaFfcPage(const PageTable& table, std::string pageClass, const AreaFfcLayout& layout);
};

void RegisterAreaFfcPage(const std::string& pageClass, const PageTable& table, const AreaFfcLayout& layout,
                         PageFactory factory, const std::string& more = {});

}  // namespace sensorpanel
