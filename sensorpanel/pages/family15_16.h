// What the pages of families 15 and 16 (camera types 6 to 9) share: the
// General, Advanced and colour correction pages exist for both families with
// one design, told apart by their dialog resource and the camera types they
// test.
#pragma once

#include "linescan_page.h"

namespace sensorpanel {

// The rates of the "BaudRate:" lists of these families.
extern const std::vector<std::string> kBaudRates7;

// The "FFC" group of the flat-field pages at base: correction radios base and
// base + 1, the low-pass box base + 2 with its width at base + 10, the
// reference mode at base + 3 (radios base + 3, base + 4, or a list), DREF at
// base + 20, the region's offset and width at base + 30 and base + 40, Init
// and Exec at base + 50 and base + 51.
std::vector<Field> FfcGroupRows(UINT base, bool referenceRadios);
// Its rules: DREF open only with the reference mode on, the low-pass box.
LineScanRules FfcGroupRules(UINT base);
// The boxes of those rows: "FFC" (with the page's own rows named in `more`,
// before Init and Exec) and "DIP".
FieldGroup FfcGroup(std::vector<std::string> more = {});
FieldGroup DipGroup();

// The "DIP" group at base: data mode base, baud rate base + 1, horizontal and
// vertical binning base + 2 and base + 3 (each asks for a new listing),
// digital gain at base + 10 and offset at base + 20.
std::vector<Field> DipGroupRows(UINT base, std::vector<std::string> dataModes);
// The multi-line gain (radios base, base + 1) and mode (base + 2, base + 3).
std::vector<Field> MultiLineRows(UINT base);

struct Family15GeneralForm {
  std::string pageClass;
  UINT idd;
  int colourType, monoType;
  int minRoiWidth, preGainWaitMs;
  bool showOffset;         // the analog offset row is shown (resource 331 only)
  bool protocolByType;     // the protocol list is shown only for the colour type
};
PageTable Family15GeneralTable(const Family15GeneralForm& form);
void RegisterFamily15General(const Family15GeneralForm& form, const PageTable& table);

// The Advanced page; the family 15 resource hides the line-rate list, the
// trigger source and level and the strobe output.
PageTable Family15AdvancedTable(UINT idd, bool showAll);
void RegisterFamily15Advanced(const std::string& pageClass, const PageTable& table, int monoType);

// The colour correction page; resource 399 hides saturation and denoise.
PageTable ColorCorrectionTable(UINT idd, bool showSaturation);
void RegisterColorCorrection(const std::string& pageClass, const PageTable& table);

}  // namespace sensorpanel
