/*
 * Runs a flat-field page that sends the camera's own calibration commands and also computes
 * correction tables on the PC from raw images. Importing fills one of two images, and the matching
 * "Start" turns it into values that SendTable sends one by one before a save command. Tables also
 * travel between the camera and CSV files through m_points, which WindowProc fills when the
 * camera's reply arrives. The PRNU calculation needs an imported image first and remembers the
 * last region chosen.
 */
#include <csv_file.h>

#include "pages_family05_10.h"
#include "raw_flat_field.h"

namespace sensorpanel {
namespace {

// Both the length of the correction table and the fixed width of a raw image, so each imported
// line must hold 16384 pixels per channel.
constexpr int kTableSize = 16384;
constexpr UINT kPrnuPath = 1005, kDsnuPath = 1006;
constexpr UINT kImportPrnu = 2248, kStartPrnu = 2249, kImportDsnu = 2250, kStartDsnu = 2251, kReadFile = 2252,
               kWriteFile = 2253;
const char* const kCsvFilter = "csv(*.csv)|*.csv||";

// Chinese comes first here, while ShowPageMessage takes the English text first; Say does the swap.
struct Text {
  const char* chinese;
  const char* english;
};
constexpr Text kReadFailed{"读取图像失败！", "Failed to read image !"};
constexpr Text kNoMemory{"申请内存失败！", "Memory application failed！"};
constexpr Text kSizeMismatch{"图像与文件大小不符。", "The specified image does not match the file size."};
constexpr Text kPrnuFailed{"设置PRNU失败！", "Fail to set prnu！"};
constexpr Text kPrnuSaveFailed{"设置prnu失败！", "Fail to set prnu！"};
constexpr Text kDsnuFailed{"设置DSNU失败！", "Fail to set dsnu！"};
constexpr Text kDsnuSaveFailed{"保存DSNU失败！", "Fail to save dsnu！"};
constexpr Text kFileFormat{"文件格式错误，请重新选择", "File format error, please select"};
constexpr Text kFileWriteFailed{"保存文件失败！", "Failed to save the file !"};

const PageTable& Table() {
  static const PageTable table = [] {
    std::vector<Field> fields = {
        Hidden(With(DecimalRow("Digital Gain:", {1674, 1680, 1675}, "dign", 0.01, 8, 0.001, "%.3f"), &Field::stepClamps, true)),
        Hidden(EditRow("Digital Offset:", {1678, 1682, 1683}, "dios", {-1023, 1023})),
        // "ffcr" is listed by newer firmware for the same switch: it wins when both are.
        ReadFrom(RadioRow("Correction:", {"Disable", "Enable"}, {2190, 2191}, "prnu"), "ffcr")};
    for (Field& f : FlatFieldCommonRows()) fields.push_back(std::move(f));
    // Offset and width both move in steps of 16. The largest offset, 16368, leaves room for
    // exactly one 16-pixel step before 16384.
    fields.push_back(Stepped(Aligned(EditRow("Offset:", {2242, 2243, 2244}, "ffcs", {0, 16368}), 16), 16));
    fields.push_back(Stepped(Aligned(EditRow("Width:", {2245, 2246, 2247}, "ffcw", {16, 16384}), 16), 16));
    fields.push_back(Labelled(CommandButton("Init", 2201, "dcal=0", 15000), "Manual:"));
    fields.push_back(OnSameRow(CommandButton("Exec", 2202, "dcal=1", 15000)));
    fields.push_back(RadioRow("Correction:", {"Disable", "Enable"}, {2203, 2204}, "dsnu"));
    fields.push_back(Labelled(CommandButton("Init", 2205, "bcal=0", 15000), "Manual:"));
    fields.push_back(OnSameRow(CommandButton("Exec", 2206, "bcal=1", 15000)));
    // The calibration from raw images: the page's own buttons.
    fields.push_back(PathRow("PRNU Image:", kPrnuPath));
    // The empty command means that the table sends nothing for these buttons; OnCommand acts on
    // their ids.
    fields.push_back(CommandButton("Import Image", kImportPrnu, "", 0));
    fields.push_back(CommandButton("Start", kStartPrnu, "", 0));
    fields.push_back(PathRow("FPN Image:", kDsnuPath));
    fields.push_back(CommandButton("Import Image", kImportDsnu, "", 0));
    fields.push_back(CommandButton("Start", kStartDsnu, "", 0));
    fields.push_back(CommandButton("Read File from Camera", kReadFile, "", 0));
    fields.push_back(CommandButton("Write File to Camera", kWriteFile, "", 0));
    std::vector<std::string> ffc = FlatFieldGroupRows();
    ffc.insert(ffc.end(), {"ffcs", "ffcw", "dcal=0", "dcal=1"});
    // "ffcr" is read although no row has it as its key: the first "Correction:" row takes its
    // value from it.
    return ExchangedDecimals(
        Grouped(PageTable{300, std::move(fields), {"dios", "dign", "prnu", "dsnu", "ffcm", "dref", "ffcs", "ffcw", "ffcr"}},
                {{"FFC", ffc}, {"FPN Correction", {"dsnu", "bcal=0", "bcal=1"}}}));
  }();
  return table;
}

// The DIP page of camera types 29 and 30: the camera's flat-field settings,
// and PRNU and DSNU tables computed here from raw images or moved between
// the camera and a CSV file.
class CCam10_FFCDlg : public CFlatFieldPage {
 public:
  CCam10_FFCDlg() : CFlatFieldPage(Table(), "CCam10_FFCDlg", kFamily05FlatField) {}

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // The page's own buttons must be caught before the base page; other clicks and notifications
    // fall through to it.
    if (HIWORD(wParam) == BN_CLICKED) {
      switch (LOWORD(wParam)) {
        case kImportPrnu:
          Import(false);
          return TRUE;
        case kImportDsnu:
          Import(true);
          return TRUE;
        case kStartPrnu:
          StartPrnu();
          return TRUE;
        case kStartDsnu:
          StartDsnu();
          return TRUE;
        case kReadFile:
          ReadFileFromCamera();
          return TRUE;
        case kWriteFile:
          WriteFileToCamera();
          return TRUE;
        default:
          break;
      }
    }
    return CFlatFieldPage::OnCommand(wParam, lParam);
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The sender must pass a CString pointer in lParam. The reply is parsed at once, so
    // ReadFileFromCamera finds the points in m_points when its SendCommand returns.
    if (message == WM_FFC_DATA) {
      m_points = ffc::ParseTableReply(reinterpret_cast<const CString*>(lParam)->str());
      return 0;
    }
    return CFlatFieldPage::WindowProc(message, wParam, lParam);
  }

 private:
  // The raw-image calibration's messages are Chinese for language 0, else English.
  void Say(const Text& text) { ShowPageMessage(text.english, text.chinese, true); }
  int Language() const {
    ICameraPageHost* host = PageHost();
    return host ? host->Language() : 1;
  }

  void Import(bool dark) {
    ICameraPageHost* host = PageHost();
    CString path;
    if (!host || !host->ChooseFile(false, "Image", "Raw|*.raw||", &path)) return;
    // The path is shown only after a successful load, so the box names the image in memory. A
    // failed or cancelled import leaves both the earlier image and its path.
    if (LoadRawImage(path.str(), dark)) SetDlgItemText(static_cast<int>(dark ? kDsnuPath : kPrnuPath), path);
  }

  // The whole file into the row's image, with the layout the user confirms.
  bool LoadRawImage(const std::string& path, bool dark) {
    ICameraPageHost* host = PageHost();
    std::vector<uint8_t> bytes;
    if (const ffc::FileRead read = ffc::ReadWholeFile(path, &bytes); read != ffc::FileRead::Ok) {
      Say(read == ffc::FileRead::NoMemory ? kNoMemory : kReadFailed);
      return false;
    }
    // The layout dialog starts from 1000 lines, one channel and 8 bits. If it returns false, the
    // import ends without a message.
    int height = 1000, channels = 1, depth = 8;
    if (!host->AskRawLayout(kTableSize, static_cast<long long>(bytes.size()), dark, &height, &channels, &depth))
      return false;
    ffc::RawImage image;
    image.width = kTableSize;
    image.height = height;
    image.channels = channels;
    // A dark image counts as 8 bits deep, whatever depth the dialog returned.
    image.depth = dark ? 8 : depth;
    image.bytes = std::move(bytes);
    // The file must match the layout to the byte: 1000 lines of one channel take 16384000 bytes at
    // 8 bits and 32768000 at 16. The cast comes first so that the whole product is 64-bit; from
    // 131072 lines on, even one 8-bit channel would overflow an int. The size is taken from
    // image.bytes because bytes has been moved from.
    if (static_cast<long long>(image.bytes.size()) !=
        static_cast<long long>(kTableSize) * height * channels * (image.depth / 8)) {
      Say(kSizeMismatch);
      return false;
    }
    (dark ? m_dark : m_bright) = std::move(image);
    return true;
  }

  // CheckMessage takes 1 for the English text and 0 for the Chinese.
  void Report(ffc::Check check) { ShowPageMessage(ffc::CheckMessage(check, 1), ffc::CheckMessage(check, 0), true); }

  void StartPrnu() {
    ICameraPageHost* host = PageHost();
    if (!host) return;
    if (!m_bright.Holds()) return Report(ffc::Check::NoImage);
    // The dialog opens with the last accepted region, at first the whole table. It works on local
    // copies, so cancelling keeps the remembered one.
    int start = m_regionStart, count = m_regionCount;
    if (!host->AskRegion(16, kTableSize, &start, &count)) return;
    m_regionStart = start;
    m_regionCount = count;
    // The page's present choices, applied or not.
    ffc::PrnuSettings s;
    s.tableSize = kTableSize;
    s.start = start;
    s.count = count;
    s.useDref = Shown("ffcm") == 1;
    // With no success flag passed, an empty or unreadable edit counts as 0, here and for the
    // low-pass width.
    s.dref = static_cast<int>(GetDlgItemInt(2198, nullptr, TRUE));
    s.lowPass = IsDlgButtonChecked(2192) != 0;
    s.lowPassWidth = static_cast<int>(GetDlgItemInt(2193, nullptr, TRUE));
    const ffc::Table table = ffc::ComputePrnu(m_bright, s);
    // A failed check is reported before any command goes out, so the camera's table stays
    // untouched.
    if (table.check != ffc::Check::Ok) return Report(table.check);
    SendTable(ffc::TableCommands("seta", table.values, g_nHorizontalScanDir), "sava=1", kPrnuFailed, kPrnuSaveFailed);
  }

  void StartDsnu() {
    // Unlike the PRNU calculation, this one asks for no region and takes no page settings, only
    // the dark image and the table size.
    const ffc::Table table = ffc::ComputeDsnu(m_dark, kTableSize);
    if (table.check != ffc::Check::Ok) return Report(table.check);
    SendTable(ffc::TableCommands("stbu", table.values, g_nHorizontalScanDir), "svbu=0", kDsnuFailed, kDsnuSaveFailed);
  }

  // Entry by entry under the progress dialog, then the save command; the
  // first refused entry stops the transfer, and nothing is saved.
  void SendTable(const std::vector<std::string>& commands, const std::string& save, const Text& failed,
                 const Text& saveFailed) {
    ICameraPageHost* host = PageHost();
    Transfer t;
    t.steps = static_cast<int>(commands.size());
    // The lambda borrows the command list by reference, which holds because RunTransfer uses it
    // within this call.
    t.command = [&commands](int step) { return commands[static_cast<size_t>(step)]; };
    t.save = save;
    t.onFailure = [](int) { return StepChoice::Stop; };
    switch (RunTransfer(host, t)) {
      case TransferResult::Complete:
      // Cancelling is the user's own choice and ends as quietly as success.
      case TransferResult::Cancelled:
        break;
      case TransferResult::Failed:
      case TransferResult::Partial:
        Say(failed);
        break;
      case TransferResult::SaveFailed:
        Say(saveFailed);
        break;
    }
  }

  void ReadFileFromCamera() {
    RestoreUnappliedEdit();
    ICameraPageHost* host = PageHost();
    CString path;
    if (!host || !host->ChooseFile(true, kCsvFilter, kCsvFilter, &path)) return;
    // Emptied before the request, so that points from an earlier transfer cannot end up in the new
    // file.
    m_points.clear();
    // The reply arrives as WM_FFC_DATA inside this call.
    if (!host->SendCommand("gota=1", 300000, 1)) return;
    CWaitCursor wait;
    if (!CCsvFile(path.str()).WritePoints(m_points, m_points.size()).ok) Say(kFileWriteFailed);
  }

  void WriteFileToCamera() {
    RestoreUnappliedEdit();
    ICameraPageHost* host = PageHost();
    CString path;
    if (!host || !host->ChooseFile(false, "csv", kCsvFilter, &path)) return;
    std::vector<CsvPoint> points;
    bool read;
    {
      // The inner block ends the wait cursor before a message or the progress dialog can appear.
      CWaitCursor wait;
      read = CCsvFile(path.str()).ReadPoints(&points).ok;
    }
    // Columns outside the table or gains beyond the largest are refused before anything is sent.
    if (!read || !ffc::PointsFit(points, kTableSize)) return Say(kFileFormat);
    // Replaced only once the file has passed the checks, so a refused file leaves the earlier
    // points in place.
    m_points = points;
    SendTable(ffc::PointCommands("seta", m_points, kTableSize, g_nHorizontalScanDir), "sava=1", kPrnuFailed,
              kPrnuFailed);
  }

  ffc::RawImage m_bright, m_dark;
  int m_regionStart = 0, m_regionCount = kTableSize;
  std::vector<CsvPoint> m_points;  // the last table read from the camera or a file
};

}  // namespace

void RegisterCCam10_FFCDlg() {
  RegisterTablePage("CCam10_FFCDlg", Table(), [] { return std::make_unique<CCam10_FFCDlg>(); });
}

}  // namespace sensorpanel
