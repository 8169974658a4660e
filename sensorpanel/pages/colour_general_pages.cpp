// The General pages of the colour families 38, 40, 41 and 44: line timing
// with limits by model, white balance with its calibration, the Camera Link
// mode and the baud rate; 38, 40 and 41 add the black level and analog gain,
// 38 the pixel clock, 40 the exposure id and double exposure.
#include <cstdlib>

#include "pages_family31_48.h"

namespace sensorpanel {
namespace {

// Builds one control table per form when the pages are registered and serves all four forms with a
// single page class. The table fixes the rows, their default limits and the read order. Around
// each read the page adjusts it: the step before sets lists and limits from the camera's model
// name, and the step after corrects the mode selection and, on form 40, asks the camera again for
// four values. The order of the enumerators is an index into both the class names and the tables,
// so all three must change together.
enum class Form { Cam38, Cam40, Cam41, Cam44 };
enum : UINT { IDC_EXTERNAL_PWM = 1635, IDC_MODE = 1648, IDC_GAIN = 1651, IDC_CLOCK = 1652 };

const char* ClassOf(Form f) {
  static const char* const kClasses[] = {"CCam38_GeneralDlg", "CCam40_GeneralDlg", "CCam41_GeneralDlg",
                                         "CCam44_GeneralDlg"};
  return kClasses[static_cast<int>(f)];
}

// The position of each entry matters: the code lists run parallel to this one, and BeforeRead
// drops index 3 for the models with four modes.
const std::vector<std::string> kModes{"2Tap * 8bit", "2Tap * 10bit", "1Tap * 8bit", "1Tap * 10bit", "3Tap * 8bit"};

PageTable MakeTable(Form form) {
  const bool cam38 = form == Form::Cam38, cam40 = form == Form::Cam40, cam44 = form == Form::Cam44;
  // Timing rows have two names: the upper-case key identifies the row in later calls such as
  // SetDecimalLimits, while the lower-case one is the name it is read under.
  auto timing = [](const char* caption, std::vector<UINT> ids, const char* key, const char* read, double lo, double hi,
                   OnSuccess after) {
    return ReadFrom(DecimalRow(caption, std::move(ids), key, lo, hi, 0.01, "%.3f", 2000, after, 5000), read);
  };
  auto gain = [](const char* caption, std::vector<UINT> ids, const char* key, const char* read) {
    return ReadFrom(EditRow(caption, std::move(ids), key, {256, 4096}, 5000), read);
  };
  Field mode = IndexCombo("Mode:", kModes, IDC_MODE, "clnk", 5000);
  mode.values = {0, 1, 2, 3, 6};  // the last mode is code 6
  Field maxExposure = CheckRow("Maximum Exposure", 1232, "tmax");
  // Period and rate limits mirror each other, since rate = 1,000,000 / period in us: 64000 gives
  // 15.625, and 10 gives 100000. Changing either asks for a new listing, which brings the other up
  // to date.
  std::vector<Field> fields{
      RadioRow("Sync Mode:", {"Free Run", "External Pulse", "External Pwm"}, {1633, 1634, IDC_EXTERNAL_PWM}, "sync"),
      timing("Line Period(us):", {1636, 1637, 1638}, "TPRD", "tprd", cam38 ? 30 : cam44 ? 10 : 40.19, 64000,
             OnSuccess::List),
      timing("Line Rate:", {1646, 1647, 1650}, "LRPS", "lrps", 15.625, cam38 ? 33334 : cam44 ? 100000 : 24876,
             OnSuccess::List),
      timing("Exposure Time(us):", {1639, 1640, 1641}, "TEXP", "texp", cam38 ? 3.5 : cam44 ? 3 : 2.2,
             cam40 || form == Form::Cam41 ? 64000 : 63997, OnSuccess::Store),
      cam44 ? maxExposure : Hidden(maxExposure),
      mode,
      BaudRow(1649, {"4800", "9600", "14400", "19200", "38400", "57600", "115200", "230400", "380400", "460800"}),
      gain("R:", {2644, 2646, 2645}, "WBPR", "wbpr"),
      gain("G:", {2647, 2648, 2649}, "WBPG", "wbpg"),
      gain("B:", {2650, 2651, 2652}, "WBPB", "wbpb"),
      ButtonRow("Init", 2653, "WBCL=0", cam44 ? 10000 : 60000, 5000),
      ButtonRow("Exec", 2654, "WBCL=1", cam44 ? 10000 : 60000, 5000),
      RadioRow("WB Correction:", {"Disable", "Enable"}, {2655, 2656}, "wbcr")};
  // Applies to the WB Correction row, so it must run before any further row is appended.
  fields.back().waitMs = 5000;
  if (!cam44) {
    fields.push_back(EditRow("Black Level:", {2735, 2736, 2737}, "doff", {0, cam38 ? 31 : 1023}, 5000));
    Field analog = IndexCombo("Analog Gain:", cam38 ? std::vector<std::string>{"x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8"}
                                                    : std::vector<std::string>{"x1", "x2"},
                              IDC_GAIN, "angn", 8000, OnSuccess::List);
    // The gain codes start at 1 while list positions start at 0, so x1 at position 0 stands for
    // code 1.
    analog.values = cam38 ? std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8} : std::vector<int>{1, 2};
    fields.push_back(analog);
  }
  // The list stays empty here because its entries depend on the sensor; BeforeRead fills it.
  if (cam38) fields.push_back(IndexCombo("Pixel Clock:", {}, IDC_CLOCK, "pclk", 5000));
  if (cam40) {
    Field id = RadioRow("Exposure Id:", {"Exposure1", "Exposure2"}, {1725, 1726}, "epid", OnSuccess::List, 5000);
    id.waitMs = 6000;
    fields.push_back(id);
    fields.push_back(CheckRow("Double Exposure", 1230, "mexp", OnSuccess::List, 5000));
  }
  // One read order serves all forms, so it also names keys such as pclk and epid for which some
  // forms have no row.
  return PageTable{cam38 ? 409u : cam40 ? 433u : form == Form::Cam41 ? 410u : 368u, std::move(fields),
                   {"angn", "sync", "tprd", "lrps", "texp", "clnk", "tmax", "pclk", "wbcr", "wbpr", "wbpg", "wbpb",
                    "doff", "baud", "epid", "mexp"}};
}

class CColourGeneralPage : public CTablePage {
 public:
  CColourGeneralPage(const PageTable& table, Form form) : CTablePage(table, ClassOf(form)), m_form(form) {}

  BOOL OnInitDialog() override {
    CTablePage::OnInitDialog();
    // The rectangle is kept in client coordinates because MoveWindow expects those for a child
    // control, whereas GetWindowRect returns screen coordinates.
    if (CWnd* pwm = GetDlgItem(IDC_EXTERNAL_PWM)) {
      pwm->GetWindowRect(&m_rcPwm);
      ScreenToClient(&m_rcPwm);
    }
    return TRUE;
  }

  // Chinese labels are wider: "External Pwm" moves 25 pixels left (38, 41).
  void ApplyLanguageFont() override {
    CWnd* pwm = GetDlgItem(IDC_EXTERNAL_PWM);
    if (!pwm || (m_form != Form::Cam38 && m_form != Form::Cam41)) return;
    // Starting from the saved rectangle keeps repeated language changes from adding up. Only the
    // left edge shifts, so the control grows 25 pixels wider and its right edge stays put.
    CRect rc = m_rcPwm;
    if (PageHost() && PageHost()->Language() == 0) rc.left -= 25;
    pwm->MoveWindow(&rc, TRUE);
  }

 protected:
  // With no host the model name is empty, and every test below falls through to its default
  // branch.
  void BeforeRead() override {
    ICameraPageHost* host = PageHost();
    const std::string model = host ? host->CameraModel().str() : "";
    if (m_form == Form::Cam38) {
      // The pixel clocks and their codes differ between the sensors.
      const bool six = model.find("QJ6K") != std::string::npos;
      SetComboItems(IDC_CLOCK, six ? std::vector<std::string>{"80MHz", "75MHz", "70.6MHz", "66.66MHz", "60MHz"}
                                   : std::vector<std::string>{"85MHz", "80.5MHz", "75MHz", "70MHz", "60MHz"});
      // Codes pair with the entries above by position, not by frequency order: code 1 is 70.6MHz
      // in the first list and 70MHz in the second.
      SetComboValues("pclk", six ? std::vector<int>{0, 3, 1, 4, 2} : std::vector<int>{0, 3, 4, 1, 2});
      struct Limits {
        double exposure, period, rate;
      };
      // Limits need the full model name, while the clock list above accepts any name containing
      // QJ6K. The top rate is again the rounded-up reciprocal of the shortest period: 1,000,000 /
      // 16.1 gives 62112.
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
    // A mode code past the list's own is its last entry (44: capped at 4).
    if (host && host->GetParamInt("clnk", &v)) {
      auto* mode = static_cast<CComboBox*>(GetDlgItem(IDC_MODE));
      // With five modes the last index is 4, so code 6 selects entry 4; with four modes it selects
      // entry 3. Smaller codes keep the selection the read made.
      const int last = mode ? mode->GetCount() - 1 : 0;
      if (m_form == Form::Cam44) mode->SetCurSel(std::min(std::max(v, 0), 4));
      else if (v >= last && mode) mode->SetCurSel(last);
    }
    if (m_form == Form::Cam40 && host) {
      // The camera's own answers for these four beat the listing.
      CString reply;
      // A query that fails leaves the listed value in place.
      if (host->QueryChannel("epid", 1000, &reply)) SetFieldValue("epid", std::atoi(reply)), ShowValues();
      for (const char* key : {"texp", "tprd", "lrps"}) {
        if (!host->QueryChannel(key, 1000, &reply)) continue;
        // The camera is asked by the lower-case name, but the timing rows are keyed in upper case.
        std::string upper = key;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Formatting and parsing back rounds the answer to the three decimals the row shows:
        // 12.3456 becomes 12.346.
        SetFieldValue(upper, std::atof(TrimDecimalZeros(FormatDouble("%.3f", Leading(reply.str()))).c_str()));
      }
    }
  }

 private:
  // The number a bare-key reply starts with ("texp=12.5\r>Ok" or "12.5 ...").
  static double Leading(const std::string& reply) {
    // An equals sign counts only before the first carriage return, so one in a trailing line is
    // ignored. For "texp=12.5\r>Ok" parsing starts at offset 5 and stops at the carriage return,
    // giving 12.5.
    const size_t eq = reply.find('=');
    return std::atof(reply.c_str() + (eq != std::string::npos && eq < reply.find('\r') ? eq + 1 : 0));
  }

  const Form m_form;
  CRect m_rcPwm;
};

}  // namespace

void RegisterColourGeneralPages() {
  // The tables are static because the factories below capture them by reference and run after this
  // function has returned.
  static const PageTable tables[] = {MakeTable(Form::Cam38), MakeTable(Form::Cam40), MakeTable(Form::Cam41),
                                     MakeTable(Form::Cam44)};
  for (Form form : {Form::Cam38, Form::Cam40, Form::Cam41, Form::Cam44}) {
    const PageTable& table = tables[static_cast<int>(form)];
    RegisterTablePage(ClassOf(form), table, [&table, form] { return std::make_unique<CColourGeneralPage>(table, form); });
  }
}

}  // namespace sensorpanel
