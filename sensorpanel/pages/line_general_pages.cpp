// The General pages of the line-scan families 36 and 38 to 45: line timing
// with limits by model, the Camera Link mode and the baud rate; the colour
// families 38, 40, 41 and 44 add white balance with its calibration; all but
// 44 and 45 the black level and analog gain; 36 and 38 the pixel clock; 40
// and 42 the exposure id and double exposure, and ask the camera directly.
#include <cstdlib>
#include <set>

#include "pages_family31_48.h"

namespace sensorpanel {
namespace {

enum class Form { Cam38, Cam40, Cam41, Cam44, Cam36, Cam42, Cam43, Cam45 };
enum : UINT { IDC_EXTERNAL_PWM = 1635, IDC_MODE = 1648, IDC_GAIN = 1651, IDC_CLOCK = 1652 };

const char* ClassOf(Form f) {
  static const char* const kClasses[] = {"CCam38_GeneralDlg", "CCam40_GeneralDlg", "CCam41_GeneralDlg",
                                         "CCam44_GeneralDlg", "CCam36_GeneralDlg", "CCam42_GeneralDlg",
                                         "CCam43_GeneralDlg", "CCam45_GeneralDlg"};
  return kClasses[static_cast<int>(f)];
}

const std::vector<std::string> kModes{"2Tap * 8bit", "2Tap * 10bit", "1Tap * 8bit", "1Tap * 10bit", "3Tap * 8bit"};
// The monochrome families' modes are their index (45 has the eighth).
const std::vector<std::string> kTapModes{"2Tap * 8bit",  "4Tap * 8bit",  "8Tap * 8bit",  "10Tap * 8bit",
                                         "2Tap * 10bit", "4Tap * 10bit", "8Tap * 10bit", "4Tap * 12bit"};

bool Colour(Form f) { return f == Form::Cam38 || f == Form::Cam40 || f == Form::Cam41 || f == Form::Cam44; }
// The models of the wide-gain sensors of family 36.
bool EightGains(const std::string& model) {
  static const std::set<std::string> k{"QJ12KCL-123KT", "QJ12KCL-81KT4", "QJ12KCL-139KM", "QJ6KCL-246KM",
                                       "QJ6KCL-66KT4",  "QJ6KCL-89KT",   "QJ6KCL-66KIR4", "QJ6KCL-49KIR4",
                                       "QJ6KCL-49KN4",  "QJ6KCL-89KIR"};
  return k.count(model) != 0;
}
// The pixel clocks of families 36 and 38, whose codes differ from their places.
void SetPixelClocks(CTablePage& page, const std::string& model) {
  const bool six = model.find("QJ6K") != std::string::npos;
  page.SetComboItems(IDC_CLOCK, six ? std::vector<std::string>{"80MHz", "75MHz", "70.6MHz", "66.66MHz", "60MHz"}
                                    : std::vector<std::string>{"85MHz", "80.5MHz", "75MHz", "70MHz", "60MHz"});
  page.SetComboValues("pclk", six ? std::vector<int>{0, 3, 1, 4, 2} : std::vector<int>{0, 3, 4, 1, 2});
}

PageTable MakeTable(Form form) {
  const bool cam38 = form == Form::Cam38, cam40 = form == Form::Cam40, cam44 = form == Form::Cam44;
  const bool cam36 = form == Form::Cam36, cam42 = form == Form::Cam42, cam45 = form == Form::Cam45;
  const bool colour = Colour(form), wide = form == Form::Cam40 || form == Form::Cam41;
  // A step of the timing spins is clamped to the edit's limits again.
  auto timing = [](const char* caption, std::vector<UINT> ids, const char* key, const char* read, double lo, double hi,
                   OnSuccess after) {
    return With(ReadFrom(DecimalRow(caption, std::move(ids), key, lo, hi, 0.01, "%.3f", 2000, after, 5000), read),
                &Field::stepClamps, true);
  };
  auto gain = [](const char* caption, std::vector<UINT> ids, const char* key, const char* read) {
    return ReadFrom(EditRow(caption, std::move(ids), key, {256, 4096}, 5000), read);
  };
  Field mode = IndexCombo("Mode:", colour ? kModes : std::vector<std::string>(kTapModes.begin(), kTapModes.end() - (cam45 ? 0 : 1)),
                          IDC_MODE, "clnk", 5000);
  if (colour) mode.values = {0, 1, 2, 3, 6};  // the last mode is code 6
  // Family 44: a refused mode stays chosen until the next listing.
  if (cam44) mode = RefusedStays(mode);
  Field maxExposure = CheckRow("Maximum Exposure", 1232, "tmax");
  const double periodLow = cam38 ? 30 : wide ? 40.19 : 10;
  const double rateHigh = cam38 ? 33334 : wide ? 24876 : 100000;
  const double exposureLow = cam38 ? 3.5 : wide ? 2.2 : cam36 ? 3.2 : 3;
  const double exposureHigh = wide ? 64000 : 63997;
  Field exposure = timing("Exposure Time(us):", {1639, 1640, 1641}, "TEXP", "texp", exposureLow, exposureHigh,
                          OnSuccess::Store);
  // A typed value keeps to the spin's whole microseconds; the spin's own step stops higher.
  if (cam42 || form == Form::Cam43) exposure = StepFloor(exposure, 3.2);
  if (cam44 || cam45) exposure = StepFloor(exposure, 3.012);
  std::vector<Field> fields{
      RadioRow("Sync Mode:", {"Free Run", "External Pulse", "External Pwm"}, {1633, 1634, IDC_EXTERNAL_PWM}, "sync"),
      timing("Line Period(us):", {1636, 1637, 1638}, "TPRD", "tprd", periodLow, 64000, OnSuccess::List),
      timing("Line Rate:", {1646, 1647, 1650}, "LRPS", "lrps", 15.625, rateHigh, OnSuccess::List),
      exposure,
      cam44 || cam42 || form == Form::Cam43 || cam45 ? maxExposure : Hidden(maxExposure),
      mode,
      BaudRow(1649, {"4800", "9600", "14400", "19200", "38400", "57600", "115200", "230400", "380400", "460800"})};
  if (colour) {
    for (Field f : {gain("R:", {2644, 2646, 2645}, "WBPR", "wbpr"), gain("G:", {2647, 2648, 2649}, "WBPG", "wbpg"),
                    gain("B:", {2650, 2651, 2652}, "WBPB", "wbpb"),
                    ButtonRow("Init", 2653, "WBCL=0", cam44 ? 10000 : 60000, 5000),
                    ButtonRow("Exec", 2654, "WBCL=1", cam44 ? 10000 : 60000, 5000),
                    RadioRow("WB Correction:", {"Disable", "Enable"}, {2655, 2656}, "wbcr")})
      fields.push_back(f);
    fields.back().waitMs = 5000;
  }
  if (!cam44 && !cam45) {
    fields.push_back(EditRow("Black Level:", {2735, 2736, 2737}, "doff", {0, cam38 || cam36 ? 31 : 1023}, 5000));
    if (cam42 || form == Form::Cam43) {
      // Only "x1" and "x2" are offered.
      Field analog = RadioRow("Analog Gain:", {"x1", "x2", "x4", "x8"}, {1642, 1643, 1644, 1645}, "angn", OnSuccess::List, 5000);
      analog.values = {1, 2, 4, 8};
      analog.waitMs = 8000;
      // A listed gain of no button leaves the choice; "x1" until a listing.
      analog.unlistedClears = false;
      analog.startShown = 1;
      // A refused gain button stays selected until the next listing; an
      // accepted one shows what the listing then says.
      fields.push_back(With(RefusedStays(analog), &Field::listingWins, true));
    } else {
      Field analog = IndexCombo("Analog Gain:", cam38 ? std::vector<std::string>{"x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8"}
                                                      : cam36 ? std::vector<std::string>{"x1", "x2", "x3", "x4"}
                                                              : std::vector<std::string>{"x1", "x2"},
                                IDC_GAIN, "angn", cam36 ? 30000 : 8000, OnSuccess::List);
      analog.values = {1, 2, 3, 4, 5, 6, 7, 8};
      if (wide) analog.values = {1, 2};
      // Families 36 and 38: the listed gain less one is the entry, none when
      // there is no such entry; 40 and 41 read theirs after the listing.
      analog.unlistedClears = !wide;
      // A refused gain stays chosen until the next listing; an accepted one
      // shows what the listing then says.
      fields.push_back(With(RefusedStays(analog), &Field::listingWins, true));
    }
  }
  // A clock code past the table names no entry, and none is selected.
  if (cam38 || cam36) fields.push_back(IndexCombo("Pixel Clock:", {}, IDC_CLOCK, "pclk", 5000));
  if (cam40 || cam42) {
    Field id = RadioRow("Exposure Id:", {"Exposure1", "Exposure2"}, {1725, 1726}, "epid", OnSuccess::List, 5000);
    id.waitMs = 6000;
    // A refused exposure id stays selected until the next listing; an
    // accepted id or double exposure shows what the listing then says.
    fields.push_back(With(RefusedStays(id), &Field::listingWins, true));
    fields.push_back(With(CheckRow("Double Exposure", 1230, "mexp", OnSuccess::List, 5000), &Field::listingWins, true));
  }
  static const UINT kIdds[] = {409, 433, 410, 368, 383, 434, 390, 363};
  PageTable table{kIdds[static_cast<int>(form)], std::move(fields),
                  {"angn", "sync", "tprd", "lrps", "texp", "clnk", "tmax", "pclk", "wbcr", "wbpr", "wbpg", "wbpb",
                   "doff", "baud", "epid", "mexp"}};
  if (cam38 || cam40 || cam44 || form == Form::Cam41) {
    // The analog gain and the black level stand above the boxes; family 41
    // gives the black level a box of its own below "Exposure".
    const bool levelBox = form == Form::Cam41;
    table.groups.push_back({"", levelBox ? std::vector<std::string>{"angn"} : std::vector<std::string>{"angn", "doff"}});
    std::vector<std::string> exposureRows = {"sync", "TPRD", "LRPS", "TEXP", "tmax"};
    if (cam40) exposureRows.insert(exposureRows.end(), {"epid", "mexp"});
    table.groups.push_back({"Exposure", exposureRows});
    if (levelBox) table.groups.push_back({"Black Level", {"doff"}});
    if (colour) table.groups.push_back({"White Balance", {"WBPR", "WBPG", "WBPB", "WBCL=0", "WBCL=1", "wbcr"}});
    table.groups.push_back({"CameraLink", cam38 ? std::vector<std::string>{"clnk", "baud", "pclk"}
                                                : std::vector<std::string>{"clnk", "baud"}});
  }
  return table;
}

class CLineGeneralPage : public CTablePage {
 public:
  CLineGeneralPage(const PageTable& table, Form form) : CTablePage(table, ClassOf(form)), m_form(form) {}

  BOOL OnInitDialog() override {
    CTablePage::OnInitDialog();
    if (CWnd* pwm = GetDlgItem(IDC_EXTERNAL_PWM)) {
      pwm->GetWindowRect(&m_rcPwm);
      ScreenToClient(&m_rcPwm);
    }
    // Families 42 and 43 offer the gains x1 and x2 only.
    if (m_form == Form::Cam42 || m_form == Form::Cam43)
      for (int id : {1644, 1645})
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
    return TRUE;
  }

  // Chinese labels are wider: "External Pwm" moves 25 pixels left (38, 41, 45).
  void ApplyLanguageFont() override {
    CWnd* pwm = GetDlgItem(IDC_EXTERNAL_PWM);
    if (!pwm || (m_form != Form::Cam38 && m_form != Form::Cam41 && m_form != Form::Cam45)) return;
    CRect rc = m_rcPwm;
    if (PageHost() && PageHost()->Language() == 0) rc.left -= 25;
    pwm->MoveWindow(&rc, TRUE);
  }

 protected:
  void BeforeRead() override {
    ICameraPageHost* host = PageHost();
    const std::string model = host ? host->CameraModel().str() : "";
    if (m_form == Form::Cam36) {
      SetPixelClocks(*this, model);
      std::vector<std::string> gains;
      for (int g = 1; g <= (EightGains(model) ? 8 : 4); ++g) gains.push_back("x" + std::to_string(g));
      SetComboItems(IDC_GAIN, gains);
      struct Limits {
        double exposure, rateLow, rateHigh, period;
      };
      const Limits l = model == "QJ6KCL-66KT4" || model == "QJ6KCL-66KIR4"  ? Limits{4.5, 15.63, 37500, 26.67}
                       : model == "QJ6KCL-49KIR4" || model == "QJ6KCL-49KN4" ? Limits{4.5, 15.63, 30000, 33.33}
                       : model == "QJ6KCL-89KT" || model == "QJ6KCL-89KIR"   ? Limits{4.5, 15.63, 60000, 16.67}
                       : model == "QJ6KCL-246KM"                             ? Limits{2.0, 15.625, 178572, 6.0}
                                                                             : Limits{3.2, 15.625, 100000, 10.0};
      SetDecimalLimits("TPRD", l.period, 64000);
      SetDecimalLimits("LRPS", l.rateLow, l.rateHigh);
      SetDecimalLimits("TEXP", l.exposure, 63997);
    }
    if (m_form == Form::Cam42 || m_form == Form::Cam43)
      SetSpinRange("doff", {0, model.find("QJ") != std::string::npos ? 31 : 1023});
    if (m_form == Form::Cam38) {
      SetPixelClocks(*this, model);
      struct Limits {
        double exposure, period, rate;
      };
      const Limits l = model == "QJ6KCL-79KC"    ? Limits{4.5, 30, 33334}
                       : model == "QJ12KCL-59KC" ? Limits{3.5, 16.1, 62112}
                                                 : Limits{3.5, 30, 33334};
      SetDecimalLimits("TPRD", l.period, 64000);
      SetDecimalLimits("LRPS", 15.63, l.rate);
      SetDecimalLimits("TEXP", l.exposure, 63997);
    }
    if (m_form == Form::Cam40 || m_form == Form::Cam41) {
      SetSpinRange("doff", {0, model.find("QJ") != std::string::npos ? 31 : 1023});
      // One model has no "1Tap * 10bit"; the last mode is code 6 either way.
      const bool four = model == (m_form == Form::Cam40 ? "QV32KCL-36KC2" : "QV32KCL-36KC");
      std::vector<std::string> modes = kModes;
      if (four) modes.erase(modes.begin() + 3);
      SetComboItems(IDC_MODE, modes);
      SetComboValues("clnk", four ? std::vector<int>{0, 1, 2, 6} : std::vector<int>{0, 1, 2, 3, 6});
    }
  }

  void AfterRead() override {
    ICameraPageHost* host = PageHost();
    int v;
    // A colour mode code past the list's own is its last entry (44: capped at
    // 4); a negative one is an index too, which selects no entry.
    if (Colour(m_form) && host && host->GetParamInt("clnk", &v)) {
      auto* mode = static_cast<CComboBox*>(GetDlgItem(IDC_MODE));
      const int last = mode ? mode->GetCount() - 1 : 0;
      const int index = v < 0 ? -1 : m_form == Form::Cam44 ? std::min(v, 4) : std::min(v, last);
      // The page keeps the mode it shows: a later redraw or refusal shows it again.
      if (mode) {
        SetFieldValue("clnk", index);
        mode->SetCurSel(index);
      }
    }
    // Families 40 and 41 list the gain as twice its entry: 1 and 2 give
    // "x1" and "x2", 3 gives "x2", and from 4 on no entry is chosen.
    if ((m_form == Form::Cam40 || m_form == Form::Cam41) && host && host->GetParamInt("angn", &v)) {
      const int index = (v >> 1) & 15;
      SetFieldValue("angn", index < 2 ? index : -1);
      ShowValues();
    }
    if ((m_form == Form::Cam40 || m_form == Form::Cam42) && host) {
      // The camera's own answers for these four beat the listing.
      CString reply;
      if (host->QueryChannel("epid", 1000, &reply))
        SetFieldValue("epid", static_cast<int>(Leading(reply.str()))), ShowValues();
      const std::vector<const char*> keys = m_form == Form::Cam40 ? std::vector<const char*>{"texp", "tprd", "lrps"}
                                                                  : std::vector<const char*>{"tprd", "texp", "lrps"};
      for (const char* key : keys) {
        if (!host->QueryChannel(key, 1000, &reply)) continue;
        std::string upper = key;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        SetFieldValue(upper, std::atof(TrimDecimalZeros(FormatDouble("%.3f", Leading(reply.str()))).c_str()));
      }
    }
  }

 private:
  // The number a bare-key reply starts with ("texp=12.5\r>Ok" or "12.5 ...").
  static double Leading(const std::string& reply) {
    const size_t eq = reply.find('=');
    return std::atof(reply.c_str() + (eq != std::string::npos && eq < reply.find('\r') ? eq + 1 : 0));
  }

  const Form m_form;
  CRect m_rcPwm;
};

}  // namespace

void RegisterLineGeneralPages() {
  RegisterFormPages<CLineGeneralPage>(Form::Cam45, MakeTable, ClassOf);
}

}  // namespace sensorpanel
