// The TDI flat-field page: the correction and DSNU switches and calibrations,
// the data mode, digital gain, offset and contrast, and the flat-field
// correction points moved between the camera and CSV files.
#include <csv_file.h>

#include "page_data.h"
#include "pages_family31_48.h"

namespace sensorpanel {
namespace {

enum : UINT { IDC_IMPORT = 2781, IDC_EXPORT, IDC_READ, IDC_WRITE, IDC_FFC_ON };

const PageTable& Table() {
  static const PageTable table = [] {
    Field ffc = CheckRow("Flat Field Correction", IDC_FFC_ON, "ffcr");
    Field dsnu = CheckRow("DSNU Correction", 2791, "dsnu");
    ffc.restoreFirst = dsnu.restoreFirst = false;
    // The contrast above the groups; the gain shows 0.01 before a listing.
    return Grouped(
        PageTable{
            403,
            {EditRow("Contrast:", {2798, 2799, 2800}, "ctst", {0, 8191}), dsnu, ActionRow("Start", 2801, "dscl", 4000),
             OnSameRow(ActionRow("Reset", 2802, "dscr", 4000)), ActionRow("Import from File", IDC_IMPORT, "", 0),
             OnSameRow(ActionRow("Export to File", IDC_EXPORT, "", 0)), ActionRow("Read from Camera", IDC_READ, "", 0),
             OnSameRow(ActionRow("Write to Camera", IDC_WRITE, "", 0)), ffc,
             Labelled(ActionRow("Init", 2786, "ffcl=0", 4000), "Flat Field Calibration:"),
             OnSameRow(ActionRow("Calibrate", 2787, "ffcl=1", 60000)),
             RadioRow("", {"Original", "Corrected", "Test Pattern1"}, {2788, 2789, 2790}, "dmod"),
             StartsAt(SpinFocuses(ReadFrom(DecimalRow("Digital Gain:", {2792, 2793, 2794}, "DIGN", 0.01, 8, 0.001, "%.3f"),
                                           "dign")),
                      0.01),
             EditRow("Digital Offset:", {2795, 2796, 2797}, "dios", {-16383, 16383})},
            {"dmod", "ffcr", "dsnu", "dign", "dios", "ctst"}},
        {{"DSNU", {"dsnu", "dscl", "dscr"}},
         {"FFC", {"#2781", "#2782", "#2783", "#2784", "ffcr", "ffcl=0", "ffcl=1"}},
         {"Data Mode", {"dmod"}},
         {"Digital Gain && Offset", {"DIGN", "dios"}}});
  }();
  return table;
}

class CCam47_FFCBlackDlg : public CTablePage {
 public:
  CCam47_FFCBlackDlg() : CTablePage(Table(), "CCam47_FFCBlackDlg") {}

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (HIWORD(wParam) == BN_CLICKED) {
      switch (LOWORD(wParam)) {
        case IDC_READ: return ReadFromCamera(), TRUE;
        case IDC_WRITE: return WriteToCamera(), TRUE;
        case IDC_IMPORT: return ImportFromFile(), TRUE;
        case IDC_EXPORT: return ExportToFile(), TRUE;
      }
    }
    return CTablePage::OnCommand(wParam, lParam);
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_FFC_DATA) return OnFfcPointsReply(*reinterpret_cast<const CString*>(lParam));
    return CTablePage::WindowProc(message, wParam, lParam);
  }

  std::vector<CsvPoint> m_aPoints;

 private:
  LRESULT OnFfcPointsReply(const CString& reply) {
    m_aPoints = ParseFfcReply(reply.str());
    return 0;
  }

  void ReadFromCamera() {
    RestoreUnappliedEdit();
    if (ICameraPageHost* host = PageHost()) host->SendCommand("rffp", 200000, 1);
  }

  void SetCorrection(bool on) {
    CheckDlgButton(IDC_FFC_ON, on ? 1 : 0);
    SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FFC_ON, BN_CLICKED), 0);
  }

  void WriteToCamera() {
    RestoreUnappliedEdit();
    ICameraPageHost* host = PageHost();
    if (!host) return;
    if (m_aPoints.empty()) return ShowPageMessage("No FFC Data", "无平场矫正数据");
    const bool correctionOn = IsDlgButtonChecked(IDC_FFC_ON) != 0;
    const int n = static_cast<int>(m_aPoints.size());
    // The progress window is up from the correction's switch-off on.
    TransferScope scope(host, n);
    // The correction is off while its points change.
    if (correctionOn) SetCorrection(false);
    bool stopped = false;
    Transfer t;
    t.steps = n;
    t.waitMs = 2000;
    t.command = [this](int i) {
      return "wffp=" + std::to_string(m_aPoints[i].first) + "," + std::to_string(m_aPoints[i].second);
    };
    t.onFailure = [this, host, &stopped](int i) {
      const std::string pair = "(" + std::to_string(m_aPoints[i].first) + "," + std::to_string(m_aPoints[i].second) + ")";
      const std::string text =
          host->Language() == 0 ? "写入平场矫正数据 " + pair + " 失败!" : "Write FFC Data " + pair + " Error!";
      const int answer = host->AskFailedStep(text.c_str());
      stopped = answer != 0 && answer != 1;
      return answer == 0 ? StepChoice::Skip : answer == 1 ? StepChoice::SkipAll : StepChoice::Stop;
    };
    // The bar shows the index of the point just written: 0, 33, 66 for three.
    t.progressAt = [](int i) { return i; };
    // A Cancel while the correction was switched off writes no point.
    t.cancelBeforeStep = true;
    const TransferResult result = RunTransfer(host, t);
    // Skipped points do not keep the correction off; a stop or cancel does.
    if (correctionOn && !stopped && result != TransferResult::Cancelled) SetCorrection(true);
  }

  void ImportFromFile() {
    RestoreUnappliedEdit();
    CString path;
    ICameraPageHost* host = PageHost();
    if (!host || !host->ChooseFile(false, "csv", "csv(*.csv)|*.csv||", &path)) return;
    m_aPoints.clear();
    if (!CCsvFile(path.str()).ReadPoints(&m_aPoints).ok) {
      m_aPoints.clear();
      return ShowPageMessage("File format error, please select", "文件格式错误，请重新选择");
    }
    // A file without points reads as a success too: the list is then empty.
    ShowPageMessage("Read FFC Data Success", "读取平场矫正数据成功");
  }

  void ExportToFile() {
    RestoreUnappliedEdit();
    if (m_aPoints.empty()) return ShowPageMessage("No FFC Data", "无平场矫正数据");
    CString path;
    ICameraPageHost* host = PageHost();
    if (!host || !host->ChooseFile(true, "csv", "csv(*.csv)|*.csv||", &path)) return;
    // The page reports nothing of the write, whatever its outcome.
    CCsvFile(path.str()).WritePoints(m_aPoints, m_aPoints.size());
  }
};

}  // namespace

void RegisterCCam47_FFCBlackDlg() {
  RegisterTablePage("CCam47_FFCBlackDlg", Table(), [] { return std::make_unique<CCam47_FFCBlackDlg>(); });
}

}  // namespace sensorpanel
