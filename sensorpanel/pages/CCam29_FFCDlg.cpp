// The flat-field and DIP page of family 29: PRNU correction, LP filter,
// reference level, the camera's calibration, data mode, digital gain and
// offset, the correction region, PRNU coefficients computed from a raw image
// of an evenly lit scene, and the camera's PRNU coefficient table (8192
// entries) read into and written from a CSV file of (index, value) points,
// in the camera's scan direction.
#include <csv_file.h>

#include "flat_field_page.h"
#include "pages_family26_30.h"
#include "raw_flat_field.h"

namespace sensorpanel {
namespace {

enum : UINT {
  IDC_LP_FILTER = 1003,
  IDC_LP_WIDTH = 1004,
  IDC_DREF = 1009,
  IDC_READ_FILE = 1030,
  IDC_WRITE_FILE = 1031,
  IDC_IMPORT = 1032,
  IDC_START = 1033,
  IDC_IMAGE_PATH = 1034  // the last imported image
};
constexpr int kEntries = 8192;

const PageTable& Table() {
  // "FFC" and "Manual FFC" share the first column, "DIP" has the second.
  static const PageTable table = Grouped(Wrapped(PageTable{
      301,
      {// The correction is listed as "prnu" by older firmware, as "ffcr" by newer; "ffcr" wins.
       ReadFrom(RadioRow("Correction:", {"Disable", "Enable"}, {1001, 1002}, "prnu"), "ffcr"),
       LowPassCheckRow(IDC_LP_FILTER),
       EditRow("Width:", {1004, 1005, 1006}, "lpfw", {1, 255}),
       WaitRadio("Calibration Reference Mode:", {"Disable", "Enable"}, {1007, 1008}, "ffcm", 5000),
       EditRow("DREF:", {1009, 1010, 1011}, "dref", {128, 1023}),
       ActionRow("Init", 1012, "dcal=0", 15000),
       OnSameRow(ActionRow("Exec", 1013, "dcal=1", 15000)),
       RadioRow("Data Mode:", {"Original", "Corrected", "Test Pattern1", "Test Pattern2"}, {1014, 1015, 1016, 1017},
                "dmod"),
       DecimalRow("Digital Gain:", {1018, 1019, 1020}, "dign", 0.01, 8, 0.001, "%.3f"),
       EditRow("Digital Offset:", {1021, 1022, 1023}, "dios", {-1023, 1023}),
       Stepped(Aligned(EditRow("Offset:", {1024, 1025, 1026}, "ffcs", {0, kEntries - 1}), 16), 16),
       Stepped(Aligned(EditRow("Width:", {1027, 1028, 1029}, "ffcw", {1, kEntries}), 16), 16),
       ActionRow("Import Image", IDC_IMPORT, "", 0),
       OnSameRow(ActionRow("Start", IDC_START, "", 0)),
       PathRow("", IDC_IMAGE_PATH),
       ActionRow("Read File from Camera", IDC_READ_FILE, "", 0),
       ActionRow("Write File to Camera", IDC_WRITE_FILE, "", 0)},
      {"dios", "dign", "dmod", "prnu", "ffcm", "dref", "ffcs", "ffcw", "ffcr", "lpfw"}}),
      {{"FFC", {"#1001", "#1003", "#1004", "#1007", "#1009", "dcal=0", "dcal=1"}},
       {"Manual FFC", {"#1032", "#1033", "#1034", "#1030", "#1031"}},
       {"DIP", {"#1014", "#1018", "#1021", "#1024", "#1027"}}});
  return table;
}

class CCam29FfcPage : public CFlatFieldPage {
 public:
  CCam29FfcPage() : CFlatFieldPage(Table(), "CCam29_FFCDlg", {IDC_LP_FILTER, 1004, 1007, 1008, {"dref"}}) {}

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_READ_FILE) return ReadFileFromCamera(), TRUE;
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_WRITE_FILE) return WriteFileToCamera(), TRUE;
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_IMPORT) return ImportImage(), TRUE;
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_START) return StartPrnu(), TRUE;
    return CFlatFieldPage::OnCommand(wParam, lParam);
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_FFC_DATA) return OnFfcDataReceived(*reinterpret_cast<const CString*>(lParam));
    return CFlatFieldPage::WindowProc(message, wParam, lParam);
  }

 private:
  LRESULT OnFfcDataReceived(const CString& reply) {
    m_aPoints = ffc::ParseTableReply(reply.str());
    return 0;
  }

  // The image is held whole, in the layout the user confirms (8192 columns).
  void ImportImage() {
    ICameraPageHost* host = PageHost();
    CString path;
    if (!host || !host->ChooseFile(false, "Image", "Raw|*.raw||", &path)) return;
    std::vector<uint8_t> bytes;
    switch (ffc::ReadWholeFile(path.str(), &bytes)) {
      case ffc::FileRead::Failed: return ShowPageMessage("Failed to read image !", "读取图像失败！");
      case ffc::FileRead::NoMemory: return ShowPageMessage("Memory application failed！", "申请内存失败！");
      case ffc::FileRead::Ok: break;
    }
    int height = 1000, channels = 1, depth = 8;
    if (!host->AskRawLayout(kEntries, static_cast<long long>(bytes.size()), false, &height, &channels, &depth)) return;
    ffc::RawImage image{std::move(bytes), kEntries, height, channels, depth};
    if (!image.Complete())
      return ShowPageMessage("The specified image does not match the file size.", "图像与文件大小不符。");
    m_image = std::move(image);
    SetDlgItemText(IDC_IMAGE_PATH, path);
  }

  // The coefficients of the chosen columns, from the page's present choices
  // (applied or not), entry by entry and then saved.
  void StartPrnu() {
    ICameraPageHost* host = PageHost();
    if (!host) return;
    if (!m_image.Holds()) return ShowPageMessage(ffc::CheckMessage(ffc::Check::NoImage, 1), ffc::CheckMessage(ffc::Check::NoImage, 0));
    int start = m_nRegionStart, count = m_nRegionCount;
    if (!host->AskRegion(16, kEntries, &start, &count)) return;
    m_nRegionStart = start;
    m_nRegionCount = count;
    ffc::PrnuSettings s;
    s.tableSize = kEntries;
    s.start = start;
    s.count = count;
    s.useDref = Shown("ffcm") == 1;
    s.dref = static_cast<int>(GetDlgItemInt(IDC_DREF, nullptr, TRUE));
    s.lowPass = IsDlgButtonChecked(IDC_LP_FILTER) != 0;
    s.lowPassWidth = static_cast<int>(GetDlgItemInt(IDC_LP_WIDTH, nullptr, TRUE));
    const ffc::Table table = ffc::ComputePrnu(m_image, s);
    if (table.check != ffc::Check::Ok) return ShowPageMessage(ffc::CheckMessage(table.check, 1), ffc::CheckMessage(table.check, 0));
    SendPrnu(ffc::TableCommands("seta", table.values, g_nHorizontalScanDir));
  }

  // Entry by entry, then "sava=1"; a table that lost entries is not saved.
  void SendPrnu(const std::vector<std::string>& commands) {
    Transfer t;
    t.steps = static_cast<int>(commands.size());
    t.command = [&commands](int step) { return commands[static_cast<size_t>(step)]; };
    t.save = "sava=1";
    const TransferResult result = RunTransfer(PageHost(), t);
    if (result != TransferResult::Complete && result != TransferResult::Cancelled)
      ShowPageMessage("Fail to set prnu！", "设置PRNU失败！");
  }

  void ReadFileFromCamera() {
    RestoreUnappliedEdit();
    ICameraPageHost* host = PageHost();
    CString path;
    if (!host || !host->ChooseFile(true, "csv", "csv(*.csv)|*.csv||", &path)) return;
    m_aPoints.clear();
    // A refused read writes no file.
    if (!host->SendCommand("gota=1", 300000, 1)) return;
    CWaitCursor wait;
    if (!CCsvFile(path.str()).WritePoints(m_aPoints, m_aPoints.size()).ok)
      ShowPageMessage("Failed to save the file !", "保存文件失败！");
  }

  // Entry x goes to index x + 1, against the scan direction to 8192 - x.
  void WriteFileToCamera() {
    RestoreUnappliedEdit();
    ICameraPageHost* host = PageHost();
    CString path;
    if (!host || !host->ChooseFile(false, "csv", "LUT (*.csv)|*.csv||", &path)) return;
    std::vector<CsvPoint> points;
    if (!CCsvFile(path.str()).ReadPoints(&points).ok || !ffc::PointsFit(points, kEntries))
      return ShowPageMessage("File format error, please select", "文件格式错误，请重新选择");
    SendPrnu(ffc::PointCommands("seta", points, kEntries, g_nHorizontalScanDir));
  }

  std::vector<CsvPoint> m_aPoints;  // the last table read from the camera
  ffc::RawImage m_image;
  int m_nRegionStart = 0, m_nRegionCount = kEntries;
};

}  // namespace

void RegisterCCam29_FFCDlg() {
  RegisterTablePage("CCam29_FFCDlg", Table(), [] { return std::make_unique<CCam29FfcPage>(); });
}

}  // namespace sensorpanel
