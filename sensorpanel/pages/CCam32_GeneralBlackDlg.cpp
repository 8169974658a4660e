#include "pages_family31_48.h"

namespace sensorpanel {

// The General pages of families 32 and 33: the monochrome 33 has no vertical
// direction, multi-line gain or vertical factor; the colour 33 no multi-line
// gain, and its vertical factor runs 0.5 to 2.
PageTable Cam32StyleGeneralTable(Cam32Style style) {
  const bool family32 = style == Cam32Style::Cam32, colour = style == Cam32Style::Cam33Colour;
  const RoiBlock roi{{2398, 2399, 2400}, {2401, 2402, 2403}, 2404, "rics", "ricc", 2048, 8, 16, 128, OnSuccess::Store};
  std::vector<Field> fields = RoiRows(roi);
  // The colour page's region Set buttons put back no other edit, and its
  // region spins step by 8 and 16 without rounding the value.
  if (colour)
    for (Field& f : fields) f = StepsUnclamped(With(f, &Field::restoreFirst, false));
  fields.push_back(RadioRow("PGA Gain:", {"x1", "x2", "x4", "x8"}, {2390, 2391, 2392, 1762}, "pagn"));
  fields.back().waitMs = 60000;
  fields.push_back(IndexCombo("Horizontal:", {"Left to Right", "Right to Left"}, 2393, "hdir", 2000));
  if (family32 || colour) {
    fields.push_back(IndexCombo("Vertical:", {"Top to Bottom", "Bottom to Top"}, 2394, "vdir", 2000));
    // The camera keeps the factor times 2048.
    Field factor = colour ? DecimalRow("Vertical Factor:", {2417, 2418, 2419}, "rift", 0.5, 2, 0.002, "%.3f")
                          : DecimalRow("Vertical Factor:", {2417, 2418, 2419}, "rift", 0.154, 1048575, 0.0005, "%.3f");
    factor.scale = 2048;
    factor.stepClamps = true;
    // A step and a Set show the data exchange's own form, which keeps the
    // decimals that "%.3f" would drop (family 32 steps by 0.0005, and a
    // typed 1.0005 is sent as 2049 on both).
    factor.changedFormat = "%.15g";
    fields.push_back(factor);
  }
  if (family32) {
    Field lines =
        IndexCombo("Multi Line Gain:", {"One Line", "Two Line", "Three Line", "Four Line"}, 2462, "mlgn", 2000,
                   OnSuccess::List);
    lines.values = {1, 2, 3, 4};
    lines.listingWins = true;
    fields.push_back(lines);
  }
  // A refused ROI switch stays as the user set it until the next listing; an
  // accepted switch or binning shows what the listing then says.
  for (Field f :
       {With(RefusedStays(CheckRow("ROI", 2510, "sroi", OnSuccess::List, 3000)),
             &Field::listingWins, true),
        TapNumberCombo({"2", "4", "8", "10"}), DataFormatCombo(),
        PixelClockCombo(2407, {"40M", "60M", "71M", "80M", "85M"}),
        With(IndexCombo("Binning Mode:", {"x1", "x2", "x4"}, 2460, "binn", 2000, OnSuccess::List),
             &Field::listingWins, true),
        ProtocolCombo(2461)})
    fields.push_back(f);
  PageTable table{family32 ? 425u : colour ? 424u : 415u, std::move(fields),
                  {"pagn", "hdir", "vdir", "ricc", "rics", "sroi", "clnk", "bits", "pclk", "binn", "clpr", "mlgn",
                   "rift"},
                  RoiPicture(roi)};
  // The binning and multi-line gain lists stand above the boxes.
  if (!colour)
    table.groups = {{"Analog Gain", {"pagn"}},
                    {"Scan Direction", {"hdir", "vdir", "rift"}},
                    {"ROI", {"sroi", "rics", "ricc"}},
                    {"Camera Link", {"clnk", "bits", "pclk", "clpr"}}};
  return table;
}

void RegisterCCam32_GeneralBlackDlg() {
  static const PageTable table = Cam32StyleGeneralTable(Cam32Style::Cam32);
  RegisterPlainTablePage("CCam32_GeneralBlackDlg", table);
}

}  // namespace sensorpanel
