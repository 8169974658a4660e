// The General page of family 29: noise filter, black compensation, the
// analog gain (a pre-ADC gain and an ADC gain code, sent as a pair), analog
// offset, sync mode, line rate, line period and exposure time; period and
// exposure report conflicts.
#include <cmath>
#include <cstdlib>

#include "pages_family26_30.h"

namespace sensorpanel {
namespace {

constexpr UINT kGainIds[] = {1004, 1005, 1006, 1007};
// x1, x2, x4, x8: the pre-ADC gain and the ADC gain code.
constexpr std::pair<int, int> kGains[] = {{0, 132}, {0, 62}, {1, 132}, {1, 62}};

const PageTable& Table() {
  static const PageTable table = ExchangedDecimals(Wrapped([] {
    // The line rate starts unshown, its applied value at the lower limit.
    Field rate = StartsAt(ReadFrom(DecimalRow("Linerate(Hz):", {1014, 1015, 1016}, "lrps", 0.01, 80000, 0.01, "%.2f",
                                              2000, OnSuccess::List, 3000),
                                   "lrps"),
                          0, 0.01);
    rate.restoreFormat = "%.3f";
    Field period = WithConflict(
        SpinFocuses(StartsAt(ReadFrom(DecimalRow("Line Period(us):", {1017, 1018, 1019}, "TPRD", 12.5, 250000000, 0.1, "%.1f",
                                     2000, OnSuccess::List, 3000),
                          "tprd"),
                 10.0)),
        {"Please check: \n\t\t\t\t\t\t 1. Exposure Time settings.\n\t\t\t\t\t\t 2. CamLink Mode && CamLink PixelClock "
         "settings.\n\t\t\t\t\t\t Note:\n\t\t\t\t\t\t 1. Line Period should be at least 3us Larger than Exposure "
         "Time.\n\t\t\t\t\t\t 2. Minimum Line Period Value is limited by CamLink Mode && CamLink PixelClock\n settings.",
         "请检查: \n\t\t\t\t\t\t 1. 曝光时间设置。\n\t\t\t\t\t\t 2. 相机连接模式和像素时钟。\n\t\t\t\t\t\t Note: "
         "\n\t\t\t\t\t\t 1.线周期应至少比曝光时间大3us。\n\t\t\t\t\t\t 2.最小线周期值受相机连接模式和像素时钟设置的限制。",
         {"Exposure Time", "Line Period", "3us", "CamLink Mode && CamLink PixelClock"},
         {"曝光时间", "线周期", "3us", "相机连接模式和像素时钟"}});
    Field exposure = WithConflict(
        SpinFocuses(StartsAt(ReadFrom(DecimalRow("Exposure Time(us):", {1020, 1021, 1022}, "TEXP", 2.5, 250000000, 0.1, "%.1f"),
                          "texp"),
                 10.0)),
        {"PleasePlease check: Line Period settings.\n\t\t\t\t\t\t\t  Note: Exposure Time should be at least 3us Less "
         "than Line Period.",
         "请检查:线周期设置。\n\t\t\t\t\t\t\t 注意:曝光时间应至少比线周期小3us。",
         {"Exposure Time", "Line Period", "3us"},
         {"曝光时间", "线周期", "3us"}});
    Field sync = ComboRow("Sync Mode:",
                          {"Internal", "Pulse External Rising", "Pwm External High", "Pwm External Low",
                           "Pulse External Falling"},
                          1013, "sync");
    sync.waitMs = 5000;
    return PageTable{130,
                     {RadioRow("Noise Filter:", {"Disable", "Enable"}, {1001, 1002}, "mdft"),
                      ReadFrom(EditRow("Black Comp:", {1008, 1009, 1010}, "BCPR", {0, 100}), "bcpr"),
                      // Sent as a pair by the page; its listing keys are "pagn" and "angn".
                      RadioRow("Analog Gain:", {"x1", "x2", "x4", "x8"}, {kGainIds[0], kGainIds[1], kGainIds[2], kGainIds[3]},
                               "analog gain"),
                      ReadFrom(EditRow("Analog Offset:", {1023, 1024, 1025}, "ANOS", {0, 1023}), "anos"), sync, rate,
                      period, exposure},
                     {"mdft", "anos", "sync", "texp", "tprd", "lrps", "bcpr"}};
  }()));
  return table;
}

class CCam29GeneralPage : public CTablePage {
 public:
  CCam29GeneralPage() : CTablePage(Table(), "CCam29_GeneralDlg") {}

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    for (int i = 0; i < 4; ++i)
      if (LOWORD(wParam) == kGainIds[i] && HIWORD(wParam) == BN_CLICKED) return SetAnalogGain(i), TRUE;
    return CTablePage::OnCommand(wParam, lParam);
  }

 protected:
  void AfterRead() override {
    ICameraPageHost* host = PageHost();
    int pagn = -1, angn = -1;
    double rate;
    // The line rate is kept to two decimals.
    if (host && host->GetParamDouble("lrps", &rate))
      SetFieldValue("lrps", std::atof(TrimDecimalZeros(FormatDouble("%.2f", rate)).c_str()));
    if (host && host->GetParamInt("pagn", &pagn) && host->GetParamInt("angn", &angn)) {
      int index = 0;  // any other pair shows x1
      for (int i = 0; i < 4; ++i)
        if (kGains[i] == std::make_pair(pagn, angn)) index = i;
      SetFieldValue("analog gain", index);
    }
    ShowValues();
  }

 private:
  // The ADC code follows only an accepted pre-ADC gain; the choice counts
  // only when both were accepted.
  void SetAnalogGain(int index) {
    RestoreUnappliedEdit();
    ICameraPageHost* host = PageHost();
    if (!host) return;
    const bool ok = host->SendCommand(("PAGN=" + std::to_string(kGains[index].first)).c_str(), 2000, 1) &&
                    host->SendCommand(("ANGN=" + std::to_string(kGains[index].second)).c_str(), 2000, 1);
    if (ok) SetFieldValue("analog gain", index);
    ShowValues();
    static const char* const kX[] = {"x1", "x2", "x4", "x8"};
    const std::string x = kX[index];
    host->SetStatusText(host->Language() == 1
                            ? ("Set Analog Gain " + x + (ok ? " Success" : " Failure")).c_str()
                            : ("设置模拟增益为" + x + (ok ? "成功" : "失败")).c_str());
  }
};

}  // namespace

void RegisterCCam29_GeneralDlg() {
  RegisterTablePage("CCam29_GeneralDlg", Table(), [] { return std::make_unique<CCam29GeneralPage>(); });
}

}  // namespace sensorpanel
