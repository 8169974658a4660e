// The flat-field and DIP page of family 29: PRNU correction, LP filter,
// reference level, the camera's calibration, data mode, digital gain and
// offset, the correction region, and the camera's PRNU coefficient table
// (8192 entries) read into and written from a CSV file of (index, value)
// points, in the camera's scan direction.
#include <csv_file.h>

#include <cstdlib>

#include "flat_field_page.h"
#include "pages_family26_30.h"

namespace sensorpanel {
namespace {

enum : UINT { IDC_LP_FILTER = 1003, IDC_READ_FILE = 1030, IDC_WRITE_FILE = 1031 };
constexpr int kEntries = 8192;

const PageTable& Table() {
  static const PageTable table = Wrapped(PageTable{
      301,
      {// The correction is listed as "prnu" by older firmware, as "ffcr" by newer; "ffcr" wins.
       ReadFrom(RadioRow("Correction:", {"Disable", "Enable"}, {1001, 1002}, "prnu"), "ffcr"),
       CheckRow("Enable LP Filter", IDC_LP_FILTER, ""),
       EditRow("Width:", {1004, 1005, 1006}, "lpfw", {1, 255}),
       WaitRadio("Calibration Reference Mode:", {"Disable", "Enable"}, {1007, 1008}, "ffcm", 5000),
       EditRow("DREF:", {1009, 1010, 1011}, "dref", {128, 1023}),
       ActionRow("Init", 1012, "dcal=0", 15000),
       ActionRow("Exec", 1013, "dcal=1", 15000),
       RadioRow("Data Mode:", {"Original", "Corrected", "Test Pattern1", "Test Pattern2"}, {1014, 1015, 1016, 1017},
                "dmod"),
       DecimalRow("Digital Gain:", {1018, 1019, 1020}, "dign", 0.01, 8, 0.001, "%.3f"),
       EditRow("Digital Offset:", {1021, 1022, 1023}, "dios", {-1023, 1023}),
       Stepped(Aligned(EditRow("Offset:", {1024, 1025, 1026}, "ffcs", {0, kEntries - 1}), 16), 16),
       Stepped(Aligned(EditRow("Width:", {1027, 1028, 1029}, "ffcw", {1, kEntries}), 16), 16),
       ActionRow("Read File from Camera", IDC_READ_FILE, "", 0),
       ActionRow("Write File to Camera", IDC_WRITE_FILE, "", 0)},
      {"dios", "dign", "dmod", "prnu", "ffcm", "dref", "ffcs", "ffcw", "ffcr", "lpfw"}});
  return table;
}

class CCam29FfcPage : public CFlatFieldPage {
 public:
  CCam29FfcPage() : CFlatFieldPage(Table(), "CCam29_FFCDlg", {IDC_LP_FILTER, 1004, 1007, 1008, {"dref"}}) {}

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_READ_FILE) return ReadFileFromCamera(), TRUE;
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_WRITE_FILE) return WriteFileToCamera(), TRUE;
    return CFlatFieldPage::OnCommand(wParam, lParam);
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_FFC_DATA) return OnFfcDataReceived(*reinterpret_cast<const CString*>(lParam));
    return CFlatFieldPage::WindowProc(message, wParam, lParam);
  }

 private:
  // Every reply line of exactly one '=' is a point (index=value).
  LRESULT OnFfcDataReceived(const CString& reply) {
    m_aPoints = ParsePointReply(reply.str(), '=');
    return 0;
  }

  void ReadFileFromCamera() {
    RestoreUnappliedEdit();
    ICameraPageHost* host = PageHost();
    CString path;
    if (!host || !host->ChooseFile(true, "csv", "csv(*.csv)|*.csv||", &path)) return;
    m_aPoints.clear();
    // A refused read writes no file.
    if (!host->SendCommand("gota=1", 300000, 1)) return;
    if (!CCsvFile(path.str()).WritePoints(m_aPoints, m_aPoints.size()).ok)
      ShowPageMessage("File format error, please select", "文件格式错误，请重新选择");
  }

  // Entry x goes to index x + 1; against the scan direction the indices are
  // mirrored (8192 - x), so that both orders cover 1 .. 8192.
  void WriteFileToCamera() {
    RestoreUnappliedEdit();
    ICameraPageHost* host = PageHost();
    CString path;
    if (!host || !host->ChooseFile(false, "csv", "LUT (*.csv)|*.csv||", &path)) return;
    std::vector<CsvPoint> points;
    if (!CCsvFile(path.str()).ReadPoints(&points).ok || points.size() > static_cast<size_t>(kEntries))
      return ShowPageMessage("File format error, please select", "文件格式错误，请重新选择");
    const bool reversed = g_nHorizontalScanDir != 0;
    Transfer t;
    t.steps = static_cast<int>(points.size());
    t.command = [&points, reversed](int i) {
      const int x = points[i].first;
      return "seta=" + std::to_string(reversed ? kEntries - x : x + 1) + "," + std::to_string(points[i].second);
    };
    t.save = "sava=1";
    const TransferResult result = RunTransfer(host, t);
    if (result != TransferResult::Complete && result != TransferResult::Cancelled)
      ShowPageMessage("Fail to set prnu！", "设置PRNU失败！");
  }

  std::vector<CsvPoint> m_aPoints;
};

}  // namespace

void RegisterCCam29_FFCDlg() {
  RegisterTablePage("CCam29_FFCDlg", Table(), [] { return std::make_unique<CCam29FfcPage>(); });
}

}  // namespace sensorpanel
