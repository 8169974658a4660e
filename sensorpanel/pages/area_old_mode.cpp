/*
 * Lays out the timing, trigger and strobe rows of a mode page and swaps the timing diagram below
 * them to suit the choices made. The table and the page are both driven by one OldModeLayout. A
 * listing, or an accepted change of sync mode or of either polarity, leads to
 * RefreshTimingPicture, which asks for a picture number and loads it.
 */
#include "area_old_mode.h"

namespace sensorpanel {
namespace {
constexpr UINT kPicture = 1081;
}  // namespace

PageTable OldModeTable(const OldModeLayout& l) {
  return PageTable{
      l.idd,
      {WithConflict(EditRow("Frame Period(t1,us):", {1032, 1036, 1041}, "tprd", {l.framePeriodMinimum, 10000000}),
                    l.periodNote),
       WithConflict(EditRow("Exposure Time(t2,us):", {1056, 1027, 1029}, "texp", {50, 10000000}), l.exposureNote),
       EditRow("Offset(t3,us):", {1030, 1031, 1033}, "tios", {0, 10000}),
       EditRow("Offset(t4,us):", {1026, 1057, 1058}, "soos", {0, 10000}),
       EditRow("Duration(t5,us):", {1034, 1035, 1037}, "sodr", {0, 10000000}),
       ComboRow("Sync Mode:", l.syncNames, 1085, "sync"), ComboRow("Source:", {"CC1", "IO0"}, 1086, "tisc"),
       ComboRow("Polarity:", {"High", "Low"}, 1087, "tipr"), ComboRow("Polarity:", {"High", "Low"}, 1088, "sopr")},
      {"sync", "tisc", "tipr", "sopr", "tios", "soos", "sodr", "texp", "tprd"},
      {},
      false,
      8,  // two columns of groups, the timing picture below them
      {{"Exposure", {"sync", "tprd", "texp"}},
       {"Trigger Input", {"tisc", "tipr", "tios"}},
       {"Strobe Output", {"sopr", "soos", "sodr"}}}};
}

// The height of 80 is an upper bound; PictureBelow cuts it when the rows leave less room.
std::vector<std::string> OldModeExtra(const PageTable& table) { return {PictureBelow(table, kPicture, 307, 80)}; }

// The layout is kept by reference, so it must outlive the page.
COldModePage::COldModePage(const PageTable& table, std::string pageClass, const OldModeLayout& layout)
    : CAreaPage(table, std::move(pageClass)), m_layout(layout) {}

BOOL COldModePage::OnInitDialog() {
  CAreaPage::OnInitDialog();
  // Until a listing: the frame period at its minimum, the exposure at 50.
  for (const auto& [key, v] : {std::pair{"tprd", m_layout.framePeriodMinimum}, std::pair{"texp", 50}}) {
    SetFieldValue(key, v);
  }
  ShowValues();
  return TRUE;
}

void COldModePage::AfterRead() { RefreshTimingPicture(); }

void COldModePage::Accepted(const Field& field) {
  // These three keys are the inputs of OldModeTimingPicture; other fields cannot change the
  // diagram.
  if (field.key == "sync" || field.key == "tipr" || field.key == "sopr") RefreshTimingPicture();
}

void COldModePage::RefreshTimingPicture() {
  const int number = OldModeTimingPicture(Shown("sync"), Shown("tipr"), Shown("sopr"));
  // A negative number leaves the current picture in place.
  if (number >= 0) SetPicture(kPicture, number);
  Invalidate();
}

}  // namespace sensorpanel
