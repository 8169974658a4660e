// The line-scan III and TDI pages of families 31 to 35 and 46 to 48.
#include "pages_family31_48.h"

#include <set>

namespace sensorpanel {

void RegisterCCam46_AdvancedDlg();
void RegisterCCam47_AdvancedDlg();
void RegisterCCam48_AdvancedDlg();
void RegisterCCam47_FFCBlackDlg();
void RegisterCCam31_GeneralBlackDlg();
void RegisterCCam32_GeneralBlackDlg();
void RegisterCCam33_GeneralBlackDlg();
void RegisterCCam47_GeneralBlackDlg();
void RegisterCCam31_AdvancedDlg();
void RegisterCCam33_AdvancedDlg();
void RegisterCCam31_FfcBlackDlg();
void RegisterCCam33_FfcBlackDlg();
void RegisterCCam33_GeneralDlg();
void RegisterCCam33_FfcDlg();
void RegisterCCam33_ColorClbDlg();
void RegisterCCam33_WhiteBalanceDlg();
void RegisterCCam34_AdvancedDlg();
void RegisterCCam35_AdvancedDlg();
void RegisterCCam36_AdvancedDlg();
void RegisterCCam37_AdvancedDlg();
void RegisterCCam38_AdvancedDlg();
void RegisterCCam40_AdvancedDlg();
void RegisterCCam41_AdvancedDlg();
void RegisterCCam43_AdvancedDlg();
void RegisterCCam44_AdvancedDlg();
void RegisterCCam45_AdvancedDlg();
void RegisterRegionFfcPages();  // CCam36, 38, 43, 44 and 45_FFCDlg
void RegisterLineGeneralPages();  // CCam36 and 38 to 45_GeneralDlg
void RegisterLineCorrectionPages();  // the CorrectionDlg and ColorClbDlg pages of 36 to 45

Field IndexCombo(std::string caption, std::vector<std::string> items, UINT id, std::string key, int waitMs,
                 OnSuccess after) {
  // The 5000 is the wait for a listing after the command, which matters when `after` asks for one;
  // waitMs is the wait for the command itself.
  Field f = ComboRow(std::move(caption), std::move(items), id, std::move(key), after, 5000);
  f.waitMs = waitMs;
  return f;
}

PageTable TdiAdvancedTable(TdiAdvanced form) {
  // Cam47 has no flag of its own: it is the form left when both are false, so it takes the last
  // branch of each choice below.
  const bool cam46 = form == TdiAdvanced::Cam46, cam48 = form == TdiAdvanced::Cam48;
  std::vector<Field> fields;
  if (form == TdiAdvanced::Cam47)
    fields.push_back(EditRow("Sharpening Intensity:", {2781, 2782, 2783}, "ladc", {0, 8191}));
  fields.push_back(IndexCombo("Horizontal:", {"Left to Right", "Right to Left"}, 2759, "hdir", 2000));
  // The vertical direction and control, and the TDI group, are not offered on 412.
  Field vertical = IndexCombo("Vertical:", {"Top to Bottom", "Bottom to Top"}, 2760, "vdir", 2000);
  Field control = RadioRow("Vertical Control:", {"Internal", "CC3 High", "CC3 Low"}, {2761, 2762, 2763}, "vext");
  // On Cam46 the row is kept in hidden form instead of being left out, so the fields keep the same
  // order in each form.
  fields.push_back(cam46 ? Hidden(vertical) : vertical);
  fields.push_back(cam46 ? Hidden(control) : control);
  fields.push_back(IndexCombo("Sync Mode:", {"Free Run", "External Pulse", "External PWM"}, 2764, "fsyn", 5000));
  fields.push_back(DecimalRow("Exposure Time:", {2767, 2768, 2769}, "texp", 0.1, 1000000, 0.1, "%.2f"));
  fields.push_back(DecimalRow("Line Period:", {2770, 2771, 2772}, "tprd", 25, 10000000, 0.01, "%.2f"));
  fields.push_back(CheckRow("Maximum Exposure", 2847, "tmax"));
  fields.push_back(IndexCombo("Polarity:", {"Rising", "Falling"}, 2774, "ftpr", 5000));
  fields.push_back(EditRow("Debounce Period:", {2775, 2776, 2777}, "tgdp", {0, 10000}));
  fields.push_back(EditRow("Delay:", {2778, 2780, 2779}, "tftd", {0, 65535}));
  // The camera takes the fine adjustment as "Ldly" and lists it as "ldly".
  Field fine = ReadFrom(DecimalRow("TDI Fine Adjust:", {2834, 2835, 2833}, "Ldly", cam48 ? 0 : -1, cam48 ? 2 : 1,
                                   0.001, "%.3f"),
                        "ldly");
  // The field is known by its sending key "Ldly", which the TDI group below uses, while the list
  // of listing keys has "ldly". The two spellings are not interchangeable.
  fields.push_back(cam46 ? Hidden(fine) : fine);
  if (cam48) fields.push_back(IndexCombo("Line Selection:", {"Sum", "Line1", "Line2"}, 2836, "lmod", 5000));
  const UINT idd = cam46 ? 412 : cam48 ? 427 : 400;
  // The sharpening edit stands above the groups.
  return PageTable{idd,
                   std::move(fields),
                   {"fsyn", "tprd", "texp", "ftpr", "tftd", "tgdp", "ladc", "hdir", "vdir", "vext", "lmod", "ldly",
                    "tmax"},
                   {},
                   false,
                   0,
                   {{"Scan Direction", {"hdir", "vdir", "vext"}},
                    {"Exposure", {"fsyn", "texp", "tprd", "tmax"}},
                    {"Line Trigger", {"ftpr", "tgdp", "tftd"}},
                    {"TDI", {"Ldly", "lmod"}}}};
}

// Both rows come from one lambda, which gives an edit the same step for rounding and for its spin.
// With a start step of 16, a typed 100 becomes 96.
std::vector<Field> RoiRows(const RoiBlock& roi) {
  auto row = [&](const char* caption, const std::vector<UINT>& ids, const std::string& key, Range range, int step) {
    return Stepped(Aligned(EditRow(caption, ids, key, range, 10000, roi.after, 3000), step), step);
  };
  // The start stops at sensorWidth - minWidth so that the narrowest region still fits: a width of
  // 8192 and a minimum of 128 give starts of 0 to 8064 and widths of 128 to 8192.
  return {row("Start:", roi.start, roi.startKey, {0, roi.sensorWidth - roi.minWidth}, roi.startStep),
          row("Width:", roi.width, roi.widthKey, {roi.minWidth, roi.sensorWidth}, roi.widthStep)};
}

RegionPicture RoiPicture(const RoiBlock& roi) { return {roi.picture, roi.startKey, roi.widthKey, roi.sensorWidth}; }

namespace {
// The initializer is positional: after the keys come sensor width, start step, width step and
// smallest width. All four are ints, so a swapped pair would still compile.
const RoiBlock kRoiView{{1664, 1665, 1720}, {1666, 1667, 1716}, 1669, "rics", "ricc", 8192, 16, 128, 128,
                        OnSuccess::Store};
}  // namespace

std::vector<Field> RoiViewRows() {
  std::vector<Field> rows = RoiRows(kRoiView);
  rows.push_back(CheckRow("ROI", 1668, "sroi"));
  return rows;
}

// The picture is built from the same block as the rows, so both use the same keys. enableKey must
// stay equal to the key of the "ROI" check box in RoiViewRows.
RegionPicture RoiViewPicture() {
  RegionPicture picture = RoiPicture(kRoiView);
  picture.enableKey = "sroi";
  return picture;
}

Field UserIdRow() {
  // Sent as typed, spaces included; only what could end the command or start
  // another is refused. An empty or too long ID is told in the program's
  // plain box.
  Field f = ReadFrom(TextRow("User Defined ID:", {1009, 1023}, "URID", "", 16, 5000), "urid");
  // The texts go in pairs, English then Chinese: first for an empty ID, then for one that is too
  // long. The 16 they quote is the limit handed to TextRow above, so change them together.
  f.textMessages = {"Please input user defined id!", "请输入用户自定义ID！",
                    "The maximum length of user defined id is 16 bytes!", "用户自定义ID最大为16字节！", true};
  return f;
}

Field RoiViewUserIdRow() {
  Field f = UserIdRow();
  f.unindexed = true;
  return f;
}

std::vector<Field> HorizontalReadoutRows(std::vector<UINT> speedIds, bool binningLists) {
  Field binning = RadioRow("Horizontal Binning Mode:", {"1x1", "2x1"}, {2381, 2382}, "binn",
                           binningLists ? OnSuccess::List : OnSuccess::Store, 5000);
  // binningLists decides three things together: whether a listing follows, how long the command
  // may take, and whether a refused choice stays clicked.
  binning.waitMs = binningLists ? 6000 : 2000;
  binning.listingWins = true;
  // A refused binning that would have been listed, or a refused high speed
  // mode, stays clicked until the next listing.
  binning.refusedStays = binningLists;
  Field direction = RadioRow("Horizontal Scan Direction:", {"Left to Right", "Right to Left"}, {1660, 1661}, "hdir");
  direction.waitMs = 5000;
  std::vector<Field> rows{binning, direction};
  // An empty speedIds leaves the row out. Otherwise the ids must come as Disable, Enable, because
  // the position in the list is the value sent.
  if (!speedIds.empty()) {
    rows.push_back(RefusedStays(RadioRow("High Speed Mode:", {"Disable", "Enable"}, std::move(speedIds), "hmod", OnSuccess::List, 5000)));
    rows.back().waitMs = 12000;
    rows.back().listingWins = true;  // an accepted mode shows what the listing then says
  }
  return rows;
}

Field LineModeRadios(std::string caption, std::vector<std::string> labels) {
  // The position of an id gives its lmod value, so 2618 stands for 0 and 2617 for 1. Sorting the
  // ids would swap the first two modes; the labels must follow the same order.
  Field f = RadioRow(std::move(caption), std::move(labels), {2618, 2617, 1675, 1676}, "lmod");
  f.waitMs = 5000;
  return f;
}

SensorSize WideSensorByModel(const std::string& model) {
  static const std::set<std::string> k8192{"QJ12KCL-123KT", "QJ12KCL-81KT4", "QJ12KCL-139KM"};
  static const std::set<std::string> k4096{"QJ6KCL-246KM",   "QJ6KCL-66KT4",   "QJ6KCL-89KT", "QJ6KCL-66KIR4",
                                           "QJ6KCL-49KIR4", "QJ6KCL-49KN4", "QJ6KCL-89KIR"};
  // The model must match an entry exactly. Any other name, the empty one included, gets 16384; the
  // smallest width is 128 in each case.
  return {k8192.count(model) ? 8192 : k4096.count(model) ? 4096 : 16384, 128};
}

namespace {

// A table page with two hooks: one fits the region's ranges to the model before the values are
// read, the other corrects the line mode after them.
class CRoiViewPage : public CTablePage {
 public:
  CRoiViewPage(const PageTable& table, std::string pageClass, SensorRule rule)
      : CTablePage(table, std::move(pageClass)), m_rule(rule) {}

 protected:
  void BeforeRead() override {
    if (!m_rule) return;
    // Without a host the rule is asked about an empty model name, so it must have an answer for
    // that too.
    const SensorSize size = m_rule(PageHost() ? PageHost()->CameraModel().str() : std::string());
    SetRegionWidth(size.width);
    // These limits replace the ones RoiRows set from the table's fixed width. For a sensor of 4096
    // with a minimum of 128, starts end at 3968 and widths run from 128 to 4096.
    SetSpinRange("rics", {0, size.width - size.minWidth});
    SetSpinRange("ricc", {size.minWidth, size.width});
  }
  // Family 37's line mode sends 1, 2, 5, 6; a listed 3 or 4 reads back as
  // the item value - 3 ("Line1", "Line2").
  void AfterRead() override {
    ICameraPageHost* host = PageHost();
    for (const Field& f : FieldTable().fields) {
      int v = 0;
      // The value list identifies the one kind of field meant here, so tables with another line
      // mode pass through untouched, as does a listing without lmod or with a value other than 3
      // or 4.
      if (f.key != "lmod" || f.values != std::vector<int>{1, 2, 5, 6} || !host || !host->GetParamInt("lmod", &v) ||
          (v != 3 && v != 4))
        continue;
      // The stored value and the box are both set to the item: 3 gives item 0 and 4 gives item 1.
      // SetCurSel raises no selection-change notification, so the correction isn't taken for a
      // user's choice.
      SetFieldValue("lmod", v - 3);
      if (auto* combo = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(f.ids[0])))) combo->SetCurSel(v - 3);
    }
  }

 private:
  const SensorRule m_rule;
};

}  // namespace

void RegisterRoiViewPage(const std::string& pageClass, const PageTable& table, SensorRule rule) {
  // The factory runs after this function has returned. It holds its own copies of the class name
  // and the rule but only a reference to the table, so the table must outlive the registration.
  RegisterTablePage(pageClass, table, [&table, pageClass, rule] { return std::make_unique<CRoiViewPage>(table, pageClass, rule); });
}

Field TapNumberCombo(std::vector<std::string> items) {
  Field f = With(IndexCombo("Tap Number:", std::move(items), 2405, "clnk", 2000, OnSuccess::List), &Field::listingWins, true);
  // These replace the item index as the value sent: the third item sends clnk=8, not 2. The
  // caller's items must therefore be four, in this order.
  f.values = {2, 4, 8, 10};
  return With(f, &Field::unlistedClears, false);  // a number no entry names leaves the entry as it was
}

// Fifteen significant digits show a listed 0.455 as 0.455, without the rounding tail of its binary
// form that seventeen would bring out.
Field InExchangeForm(Field f) { return With(RestoredAs(std::move(f), "%.3f"), &Field::shownFormat, std::string("%.15g")); }

Field GammaRow() { return InExchangeForm(DecimalRow("Gamma:", {2827, 2828, 2829}, "gama", 0.01, 127, 0.01, "%.2f")); }

Field DataFormatCombo() {
  Field f = With(IndexCombo("Data Format:", {"8bit", "10bit", "12bit"}, 2406, "bits", 20000, OnSuccess::List),
                 &Field::listingWins, true);
  // As with the tap number, the value is sent and not the index: "10bit" goes out as 10.
  f.values = {8, 10, 12};
  return With(f, &Field::unlistedClears, false);
}

Field PixelClockCombo(UINT id, std::vector<std::string> items) {
  // No value list is set here, so the item's index is what is sent, and the order of the caller's
  // items carries meaning.
  return With(IndexCombo("Pixel Clock:", std::move(items), id, "pclk", 2000, OnSuccess::List), &Field::listingWins, true);
}

Field ProtocolCombo(UINT id) { return IndexCombo("Protocol:", {"Standard", "General"}, id, "clpr", 2000); }

// The last three calls each register pages of several families; the others are named for a single
// page class.
void RegisterFamily31To48Pages() {
  RegisterCCam46_AdvancedDlg();
  RegisterCCam47_AdvancedDlg();
  RegisterCCam48_AdvancedDlg();
  RegisterCCam47_FFCBlackDlg();
  RegisterCCam31_GeneralBlackDlg();
  RegisterCCam32_GeneralBlackDlg();
  RegisterCCam33_GeneralBlackDlg();
  RegisterCCam47_GeneralBlackDlg();
  RegisterCCam31_AdvancedDlg();
  RegisterCCam33_AdvancedDlg();
  RegisterCCam31_FfcBlackDlg();
  RegisterCCam33_FfcBlackDlg();
  RegisterCCam33_GeneralDlg();
  RegisterCCam33_FfcDlg();
  RegisterCCam33_ColorClbDlg();
  RegisterCCam33_WhiteBalanceDlg();
  RegisterCCam34_AdvancedDlg();
  RegisterCCam35_AdvancedDlg();
  RegisterCCam36_AdvancedDlg();
  RegisterCCam37_AdvancedDlg();
  RegisterCCam38_AdvancedDlg();
  RegisterCCam40_AdvancedDlg();
  RegisterCCam41_AdvancedDlg();
  RegisterCCam43_AdvancedDlg();
  RegisterCCam44_AdvancedDlg();
  RegisterCCam45_AdvancedDlg();
  RegisterRegionFfcPages();
  RegisterLineGeneralPages();
  RegisterLineCorrectionPages();
}

}  // namespace sensorpanel
