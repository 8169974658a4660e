#include "family15_16.h"

namespace sensorpanel {

const std::vector<std::string> kBaudRates7 = {"9600", "19200", "38400", "57600", "115200", "230400", "460800"};

std::vector<Field> FfcGroupRows(UINT base, bool referenceRadios) {
  Field ffcr = RadioRow("Correction:", {"Disable", "Enable"}, {base, base + 1}, "ffcr");
  ffcr.waitMs = 10000;
  Field ffcm = RadioRow("Calibration Reference Mode:", {"Disable", "Enable"}, {base + 3, base + 4}, "ffcm");
  ffcm.waitMs = 5000;
  std::vector<Field> rows{ffcr,
                          CheckRow("Enable LP Filter", base + 2, "lpfe"),
                          EditRow("Width:", EditIds(base + 10), "lpfw", {1, 255}),
                          referenceRadios ? ffcm
                                          : ComboRow("Calibration Reference Mode:", {"Disable", "Enable"}, base + 3, "ffcm"),
                          EditRow("DREF:", EditIds(base + 20), "dref", {0, 4095}),
                          // The region's arrows step by 1 from the typed value, then clamp.
                          Stepped(EditRow("Offset:", EditIds(base + 30), "ffcs", {0, 4095}), 1),
                          Stepped(EditRow("Width:", EditIds(base + 40), "ffcw", {1, 4096}), 1)};
  for (Field& f : FfcCalibrationRows(base + 50, base + 51)) rows.push_back(f);
  return rows;
}

std::vector<Field> DipGroupRows(UINT base, std::vector<std::string> dataModes) {
  Field dmod = ComboRow("Data Mode:", std::move(dataModes), base, "dmod");
  dmod.waitMs = 5000;
  Field baud = BaudRow(base + 1, kBaudRates7);
  baud.caption = "BaudRate:";  // the DIP group's own label
  return {dmod,
          baud,
          // The listing after a binning change tells what the camera took.
          With(ComboRow("Horizontal Binning:", {"x1", "x2", "x4"}, base + 2, "binn", OnSuccess::List, 5000),
               &Field::listingWins, true),
          With(ComboRow("Vertical Binning:", {"x1", "x2", "x4"}, base + 3, "biny", OnSuccess::List, 5000),
               &Field::listingWins, true),
          With(DigitalGain256Row(EditIds(base + 10)), &Field::stepClamps, true),
          EditRow("Digital Offset:", EditIds(base + 20), "dios", {-4096, 4095})};
}

std::vector<Field> MultiLineRows(UINT base) {
  Field mlgn = RadioRow("Multi-line Gain:", {"x1", "x2"}, {base, base + 1}, "mlgn");
  Field mlen = With(RadioRow("Multi-line Mode:", {"Disable", "Enable"}, {base + 2, base + 3}, "mlen", OnSuccess::List, 5000),
                    &Field::listingWins, true);
  mlgn.waitMs = mlen.waitMs = 20000;
  return {mlgn, mlen};
}

FieldGroup FfcGroup(std::vector<std::string> more) {
  FieldGroup g{"FFC", {"ffcr", "lpfe", "lpfw", "ffcm", "dref", "ffcs", "ffcw"}};
  g.members.insert(g.members.end(), more.begin(), more.end());
  for (const char* button : {"FFCL=0", "FFCL=1"}) g.members.push_back(button);
  return g;
}

FieldGroup DipGroup() { return {"DIP", {"binn", "biny", "dmod", "baud", "dign", "dios"}}; }

LineScanRules FfcGroupRules(UINT base) {
  LineScanRules rules;
  rules.enables = {{"ffcm", 1, "dref"}};
  rules.lowPass = {base + 2, "lpfe"};
  return rules;
}

namespace {

// ---- General: gains, scan, regions of interest, Camera Link output.
constexpr UINT kPreGain[] = {6000, 6001, 6002, 6003};
constexpr UINT kRoiIndex = 6031, kTapCombo = 6070, kProtocol = 6073;

// The tap list: index -> taps sent, by the family's mono type or any other.
const std::vector<int> kMonoTaps = {2, 4, 8, 10}, kColourTaps = {1, 2, 3, 8, 10};

}  // namespace

PageTable Family15GeneralTable(const Family15GeneralForm& form) {
  Field pagn = RadioRow("Pre_ADC Gain:", {"x1", "x2", "x3", "x4"}, {kPreGain[0], kPreGain[1], kPreGain[2], kPreGain[3]},
                        "pagn");
  pagn.waitMs = form.preGainWaitMs;
  Field offset = EditRow("Analog Offset:", EditIds(6010), "anos", {-4095, 4095});
  Field count = ComboRow("ROI Count:", {"1", "2", "3", "4"}, 6030, "roic");
  count.values = {1, 2, 3, 4};
  // A listed tap count or depth outside the lists leaves the entry shown.
  // An accepted change is stored before the listing that follows it, so the
  // camera's listed value is what the lists and the ROI box show.
  Field bits = With(With(ComboRow("Data Format:", {"8bit", "10bit", "12bit"}, 6071, "bits", OnSuccess::List, 5000),
                         &Field::unlistedClears, false),
                    &Field::listingWins, true);
  bits.values = {8, 10, 12};
  bits.waitMs = 20000;
  const int w = form.minRoiWidth;
  // The regions are sent by Set or Enter only, clamped and on a 16-pixel grid;
  // an arrow steps by 16 within the range from the value shown, which may
  // then stand off the grid until the edit is next clamped.
  return Wrapped(PageTable{
      form.idd,
      {ComboRow("Horizontal:", {"Left to Right", "Right to Left"}, 6020, "hdir"),
       ComboRow("Vertical:", {"Top to Bottom", "Bottom to Top"}, 6021, "vdir"),
       RadioRow("Vertical Control:", {"Internal", "CC3 High", "CC3 Low"}, {6022, 6023, 6024}, "vext"), count,
       // An index past the count is reset by the page after the read.
       With(With(ComboRow("ROI Index:", {"0", "1", "2", "3"}, kRoiIndex, "roin", OnSuccess::List, 3000),
                 &Field::unlistedClears, false),
            &Field::listingWins, true),
       // The region's step is 8 until the first read, 16 from then on.
       StepsUnclamped(Stepped(Aligned(EditRow("Start:", EditIds(6040), "rics", {0, 4096 - w}, 10000), 8), 8)),
       StepsUnclamped(Stepped(Aligned(EditRow("Width:", EditIds(6050), "ricc", {w, 4096}, 10000), 8), 8)),
       // A refused ROI box keeps the click until the next listing.
       With(RefusedStays(CheckRow("ROI", 6060, "sroi", OnSuccess::List, 3000)), &Field::listingWins, true),
       // Items and values follow the camera type (tap table).
       With(With(ComboRow("Tap Number:", {}, kTapCombo, "clnk", OnSuccess::List, 5000), &Field::unlistedClears, false),
            &Field::listingWins, true),
       bits,
       With(ComboRow("Pixel Clock:", {"85M", "80M", "72M", "40M"}, 6072, "pclk", OnSuccess::List, 5000), &Field::listingWins,
            true),
       ComboRow("Protocol:", {"Standard", "General"}, kProtocol, "clpr"),
       // Last, so that the wide radio row starts a column of its own.
       pagn, form.showOffset ? offset : Hidden(offset)},
      {"pagn", "anos", "hdir", "vdir", "vext", "ricc", "rics", "roic", "roin", "sroi", "clnk", "bits", "pclk", "clpr"},
      {2404, "rics", "ricc", 4096},
      false,
      0,
      {{"Analog Gain", {"pagn", "anos"}},
       {"Scan Direction", {"hdir", "vdir", "vext"}},
       {"ROI", {"roic", "roin", "rics", "ricc", "sroi"}},
       {"Camera Link", {"clnk", "bits", "pclk", "clpr"}}}});
}

namespace {

class CFamily15General : public CLineScanPage {
 public:
  CFamily15General(const PageTable& table, Family15GeneralForm form)
      : CLineScanPage(table, form.pageClass), m_form(std::move(form)) {}

  void ReadCameraParams(int opened) override {
    ICameraPageHost* host = PageHost();
    const int type = host ? host->CameraType() : 0;
    const std::vector<int>& taps = type == m_form.monoType ? kMonoTaps : kColourTaps;
    std::vector<std::string> items;
    for (int n : taps) items.push_back(std::to_string(n));
    SetComboItems(kTapCombo, items);
    SetComboValues("clnk", taps);
    for (const char* key : {"rics", "ricc"}) SetEditAlign(key, 16, 16);
    // The index list first holds the listed regions, so that the listed
    // index is taken even when the count grew since the last listing.
    int listed = 0;
    if (host && host->GetParamInt("roic", &listed) && listed > 0) FillRoiIndex(listed);
    CLineScanPage::ReadCameraParams(opened);
    RefillRoiIndex();
    ShowValues();
    const char* captions[] = {"x1", "x2", type == m_form.colourType ? "x3" : "x5", type == m_form.colourType ? "x4" : "x10"};
    for (int i = 0; i < 4; ++i) SetDlgItemText(static_cast<int>(kPreGain[i]), captions[i]);
    if (m_form.protocolByType) ShowField("clpr", type == m_form.colourType);
  }

 protected:
  void AfterAccepted(const Field& field) override {
    // A new count refills the index list; the listing then tells the regions.
    if (field.key == "roic" && RefillRoiIndex()) RefreshListing(3000);
  }

 private:
  // The "ROI Index:" list holds one entry per region; false when it already did.
  bool RefillRoiIndex() {
    const int count = Shown("roic") + 1;
    // An index beyond the regions selects the first.
    if (Shown("roin") >= count) SetFieldValue("roin", 0);
    const bool refill = FillRoiIndex(count);
    ShowValues();
    return refill;
  }
  // "0" .. count - 1 in the list; false when it already held count entries.
  bool FillRoiIndex(int count) {
    auto* combo = static_cast<CComboBox*>(GetDlgItem(kRoiIndex));
    if (!combo || combo->GetCount() == count) return false;
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i) items.push_back(std::to_string(i));
    SetComboItems(kRoiIndex, items);
    return true;
  }

  const Family15GeneralForm m_form;
};

// ---- Advanced: exposure, line trigger, strobe output.
constexpr UINT kMaxLineRate = 6101;

}  // namespace

PageTable Family15AdvancedTable(UINT idd, bool showAll) {
  auto combo = [&](std::string caption, std::vector<std::string> items, UINT id, std::string key, bool shown) {
    Field f = ComboRow(std::move(caption), std::move(items), id, std::move(key));
    f.waitMs = 5000;
    return shown ? f : Hidden(f);
  };
  return ExchangedDecimals(Grouped(PageTable{
      idd,
      {combo("Sync Mode:", {"Free Run", "External Pulse", "External PWM"}, 6100, "sync", true),
       combo("Max Line Rate:", {"68K", "55K"}, kMaxLineRate, "lrcl", showAll),
       // Their arrows move the focus into the edit, and the step is clamped
       // as on leaving it.
       With(SpinFocuses(DecimalRow("Line Period:", EditIds(6110), "tprd", 5, 10000000, 0.1, "%.1f")), &Field::stepClamps, true),
       With(SpinFocuses(DecimalRow("Exposure Time:", EditIds(6120), "texp", 2, 10000000, 0.1, "%.1f")), &Field::stepClamps,
            true),
       CheckRow("Maximum Exposure", 6130, "tmax"), combo("Source:", {"IO0", "CC1"}, 6131, "ftsc", showAll),
       combo("Polarity:", {"Rising", "Falling"}, 6132, "ftpr", true),
       combo("Level:", {"3.3-5V", "6-24V"}, 6133, "ftdl", showAll),
       EditRow("Debounce Period:", EditIds(6140), "ftdp", {0, 10000}),
       combo("Polarity:", {"Positive", "Negative"}, 6150, "sopr", showAll),
       combo("Pull-Up:", {"Internal 3.3V", "External 5~24V"}, 6151, "sopu", showAll)},
      {"sync", "lrcl", "tprd", "texp", "tmax", "ftsc", "ftpr", "ftdl", "ftdp", "sopr", "sopu"}},
                 {{"Exposure", {"sync", "lrcl", "tprd", "texp", "tmax"}},
                  {"Line Trigger", {"ftsc", "ftpr", "ftdl", "ftdp"}},
                  {"Strobe Output", {"sopr", "sopu"}}}));
}

namespace {

class CFamily15Advanced : public CLineScanPage {
 public:
  CFamily15Advanced(const PageTable& table, std::string pageClass, int monoType)
      : CLineScanPage(table, std::move(pageClass)), m_monoType(monoType) {}

  void ReadCameraParams(int opened) override {
    // The line rates follow the camera type; the index means the same.
    const bool mono = PageHost() && PageHost()->CameraType() == m_monoType;
    SetComboItems(kMaxLineRate, mono ? std::vector<std::string>{"200K", "100K"} : std::vector<std::string>{"68K", "55K"});
    CLineScanPage::ReadCameraParams(opened);
  }

 private:
  const int m_monoType;
};

// ---- Colour correction: the 3x3 matrix sent when an element is left changed.
const char* const kMatrixKeys[] = {"clrr", "clrg", "clrb", "clgr", "clgg", "clgb", "clbr", "clbg", "clbb"};

}  // namespace

PageTable ColorCorrectionTable(UINT idd, bool showSaturation) {
  PageTable t{idd, {}, {}};
  // Without a Set: leaving an element sends it when changed, Enter in any case.
  t.fields = PairedColourMatrixRows();
  t.readOrder.assign(std::begin(kMatrixKeys), std::end(kMatrixKeys));
  t.fields.push_back(ComboRow("Color Correction:", {"Factory", "User", "Disable"}, 1984, "sclr"));
  t.fields.push_back(CheckRow("Parity Column Correction", 1231, "pccr"));
  // Saturation travels in 1/128 steps: 128 is 1.0.
  Field satt = Wire(DecimalRow("Saturation Level:", {2505, 2506, 2508}, "satt", 0, 2, 0.001, "%d"), 128);
  satt.shownFormat = "%.3f";
  // Its arrows step the page's value, not the typed text, and clamp it again.
  satt.stepFromShown = satt.stepClamps = true;
  Field dnos = EditRow("Denoise:", {2448, 2449, 2450}, "dnos", {0, 255});
  t.fields.push_back(showSaturation ? satt : Hidden(satt));
  t.fields.push_back(showSaturation ? dnos : Hidden(dnos));
  for (const char* key : {"sclr", "satt", "pccr", "dnos"}) t.readOrder.push_back(key);
  // Saturation and denoise stand above the box.
  std::vector<std::string> box(std::begin(kMatrixKeys), std::end(kMatrixKeys));
  box.insert(box.end(), {"pccr", "sclr"});
  t.groups = {{"Color Correction", box}};
  // Red, red is the active edit until another takes the focus: left first,
  // it is sent unless it is 0.
  return FirstEditActive(std::move(t));
}

void RegisterFamily15General(const Family15GeneralForm& form, const PageTable& table) {
  RegisterTablePage(form.pageClass, table, [&table, form] { return std::make_unique<CFamily15General>(table, form); });
}

void RegisterFamily15Advanced(const std::string& pageClass, const PageTable& table, int monoType) {
  RegisterTablePage(pageClass, table,
                    [&table, pageClass, monoType] { return std::make_unique<CFamily15Advanced>(table, pageClass, monoType); });
}

void RegisterColorCorrection(const std::string& pageClass, const PageTable& table) {
  RegisterLineScanPage(pageClass, table, {});
}

}  // namespace sensorpanel
