/*
 * Builds the controls of a flat-field dialog and moves the camera's two correction tables to and
 * from a CSV file. MakeTable describes the rows, and CFfcDataPage handles the clicks on rows that
 * carry no command. Export collects 32 camera rows in memory and then writes the file; import
 * reads the whole file first and then sends table A and, if that was stored, table B. Both
 * operations go through GoOnAfterFailure and share m_bSkipAll, so each clears the flag before its
 * first command.
 */
#include "ffc_data_page.h"

#include <csv_file.h>

#include <cstdio>
#include <cstdlib>

#include "pages_family26_30.h"

namespace sensorpanel {
namespace {

enum : UINT {
  IDC_LP_FILTER = 1727,
  IDC_LINE_C = 1170,
  IDC_LINE_R = 1171,
  IDC_LINE_G = 1172,
  IDC_LINE_B = 1173,
  IDC_LINE_RGB = 1174,
  IDC_INIT = 1750,
  IDC_EXEC = 1751,
  IDC_LOAD = 1752,
  IDC_SAVE = 1753,
  IDC_EXPORT = 1754,
  IDC_IMPORT = 1755,
};
// A camera column is one line of the file, so kColumns takes the file's line count. kPerCommand
// must divide it evenly, otherwise the last columns of a row would never be written.
constexpr int kRows = 16, kColumns = static_cast<int>(kCsvTableRows), kPerCommand = 32;
constexpr int kCommandsPerRow = kColumns / kPerCommand;  // 260

// A check box of the page's own (no command), found by its name.
Field LineCheck(const char* caption, UINT id, const char* name) { return ReadFrom(CheckRow(caption, id, ""), name); }

// The dialog id stays 0 here, and FfcDataTable fills it in for each family. Rows with an empty
// command, such as Init or Export, are answered by CFfcDataPage::OnCommand.
PageTable MakeTable() {
  Field dataMode = ComboRow("Data Mode:", {"Original", "Corrected", "Test Pattern1", "Test Pattern2"}, 1984, "dmod");
  dataMode.waitMs = 5000;
  Field selector = ComboRow("Selector:", {"1", "2", "3", "4", "5", "6", "7"}, 1985, "sffc");
  selector.values = {1, 2, 3, 4, 5, 6, 7};
  return ExchangedDecimals(PageTable{
      0,
      {WaitRadio("Correction:", {"Disable", "Enable"}, {1725, 1726}, "ffcr", 5000),
       LowPassCheckRow(IDC_LP_FILTER),
       EditRow("Width:", {1728, 1730, 1729}, "lpfw", {1, 255}),
       WaitRadio("Calibration Reference Mode:", {"Disable", "Enable"}, {1015, 1016}, "ffcm", 5000),
       EditRow("REF_R:", {1731, 1732, 1740}, "refr", {128, 1023}),
       EditRow("REF_G:", {1721, 1011, 1741}, "refg", {128, 1023}),
       EditRow("REF_B:", {1718, 1010, 1742}, "refb", {128, 1023}),
       Hidden(EditRow("REF_C:", {1723, 1014, 1743}, "refc", {128, 1023})),
       // One row: "Line Select:" and its boxes.
       Labelled(LineCheck("RGB", IDC_LINE_RGB, "line rgb"), "Line Select:"),
       OnSameRow(LineCheck("R", IDC_LINE_R, "line r")),
       OnSameRow(LineCheck("G", IDC_LINE_G, "line g")),
       OnSameRow(LineCheck("B", IDC_LINE_B, "line b")),
       Hidden(LineCheck("C", IDC_LINE_C, "line c")),
       ActionRow("Init", IDC_INIT, "", 20000),
       ActionRow("Exec", IDC_EXEC, "", 30000),
       dataMode,
       With(DecimalRow("Digital Gain:", {1736, 1621, 1744}, "dign", 0.01, 8, 0.001, "%.3f", 5000), &Field::stepClamps, true),
       EditRow("Digital Offset:", {1623, 1624, 1745}, "dios", {-1023, 1023}, 5000),
       Stepped(Aligned(EditRow("Offset:", {2473, 2474, 2475}, "ffcs", {0, 8304}), 16), 16),
       Stepped(Aligned(EditRow("Width:", {2476, 2477, 2478}, "ffcw", {16, 8320}), 16), 16),
       selector,
       ActionRow("Load FFC", IDC_LOAD, "", 8000),
       ActionRow("Save FFC", IDC_SAVE, "", 8000),
       ActionRow("Export FFC Data", IDC_EXPORT, "", 0),
       ActionRow("Import FFC Data", IDC_IMPORT, "", 0)},
      {"ffcr", "lpfw", "ffcm", "refr", "refg", "refb", "refc", "dmod", "dios", "dign", "ffcs", "ffcw", "sffc"}});
}

// Both numbers are passed even when the format uses one; the surplus one is ignored. Text beyond
// 95 bytes is cut.
std::string Format(const char* format, int a, int b = 0) {
  char text[96];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

class CFfcDataPage : public CFlatFieldPage {
 public:
  // The empty reference list makes FlatFieldRules add no enable rule, so the REF rows are not tied
  // to the calibration reference mode there.
  CFfcDataPage(const PageTable& table, bool family28)
      : CFlatFieldPage(table, family28 ? "CCam28_FFCDlg" : "CCam27_FFCDlg", {IDC_LP_FILTER, 1728, 1015, 1016, {}}),
        m_bRetry(family28) {}

  void ReadCameraParams(int opened) override {
    CFlatFieldPage::ReadCameraParams(opened);
    // The line boxes have no camera value to show, so a read with the camera open puts them back
    // to R, G and B. A choice made by the user does not outlive that read.
    if (!opened) return;
    for (UINT id : {IDC_LINE_RGB, IDC_LINE_R, IDC_LINE_G, IDC_LINE_B}) SetCheckState(id, true);
    SetCheckState(IDC_LINE_C, false);
  }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) != BN_CLICKED) return CFlatFieldPage::OnCommand(wParam, lParam);
    switch (id) {
      case IDC_INIT: return Calibrate(false), TRUE;
      case IDC_EXEC: return Calibrate(true), TRUE;
      case IDC_LOAD: return SendLocked("lffc"), TRUE;
      case IDC_SAVE:  // storing the tables needs no password
        RestoreUnappliedEdit();
        if (ICameraPageHost* host = PageHost()) host->SendCommand("effc", 8000, 1);
        return TRUE;
      case IDC_EXPORT: return ExportFfcData(), TRUE;
      case IDC_IMPORT: return ImportFfcData(), TRUE;
    }
    // The base class handles the click first, and the boxes are matched to each other only
    // afterwards, from the states Shown then reports.
    const BOOL handled = CFlatFieldPage::OnCommand(wParam, lParam);
    // "RGB" sets the three colour lines; they check "RGB" when all are checked.
    if (id == IDC_LINE_RGB) {
      // Clearing "RGB" clears all three lines, while clearing only G clears "RGB" and leaves R and
      // B checked.
      for (UINT line : {IDC_LINE_R, IDC_LINE_G, IDC_LINE_B}) SetCheckState(line, Shown("line rgb") != 0);
    } else if (id == IDC_LINE_R || id == IDC_LINE_G || id == IDC_LINE_B) {
      SetCheckState(IDC_LINE_RGB, Shown("line r") && Shown("line g") && Shown("line b"));
    }
    return handled;
  }

 private:
  // Calibrations and the camera-side sets (loaded or stored) need the
  // settings password while the settings are locked.
  bool Unlocked() {
    // False also when there is no host, so a caller that got true may use PageHost() without
    // testing it again.
    ICameraPageHost* host = PageHost();
    return host && host->SettingsUnlocked();
  }
  void SendLocked(const char* command) {
    RestoreUnappliedEdit();
    if (Unlocked()) PageHost()->SendCommand(command, 8000, 1);
  }
  void Calibrate(bool execute) {
    RestoreUnappliedEdit();
    if (!Unlocked()) return;
    // Each line is one bit: R 1, G 2, B 4, C 8. With R and B checked the mask is 5, and Exec sends
    // "FFCL=5,1"; with no box checked Init sends "FFCL=0,0".
    const int mask = Shown("line r") + 2 * Shown("line g") + 4 * Shown("line b") + 8 * Shown("line c");
    char command[32];
    std::snprintf(command, sizeof command, "FFCL=%X,%d", mask, execute ? 1 : 0);
    if (execute)
      PageHost()->SendCommandWithProgress(command, 30000, 18);
    else
      PageHost()->SendCommand(command, 20000, 1);
  }

  // A failed step's prompt: false to stop. Once "Skip All" was chosen no
  // prompt is shown again in this operation.
  bool GoOnAfterFailure(const std::string& text) {
    if (m_bSkipAll) return true;
    // Answer 1 skips this failure and all later ones, 2 stops, and any other answer skips this one
    // only.
    const int answer = PageHost()->AskFailedStep(text.c_str());
    if (answer == 1) m_bSkipAll = true;
    return answer != 2;
  }

  // Makes up to three tries for one row. False means either three failures or a cancel, so the
  // caller has to ask TransferCancelled to tell them apart, and values counts only when the result
  // is true.
  bool ReadTableRow(const std::string& command, std::vector<int>* values) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      CString reply;
      if (PageHost()->TransferCancelled()) return false;
      if (PageHost()->QueryChannel(command.c_str(), 60000, &reply)) {
        *values = ParseTableRowReply(reply.str());
        // A reply that was received but does not hold exactly 8320 values counts as a failed try.
        if (values->size() == static_cast<size_t>(kColumns)) return true;
      }
    }
    values->clear();
    return false;
  }

  void ExportFfcData() {
    RestoreUnappliedEdit();
    ICameraPageHost* host = PageHost();
    CString path;
    if (!host || !host->ChooseFile(true, "csv", "csv(*.csv)|*.csv||", &path)) return;
    const bool chinese = host->Language() == 0;
    // All cells start at zero, so a camera row that is skipped leaves a column of zeros in the
    // file.
    std::vector<CsvRow> rows(kCsvTableRows, CsvRow{});
    std::vector<std::string> missing;
    bool stopped = false;
    m_bSkipAll = false;
    {
      // The scope ends with this block, so the progress window does not span the file write and
      // the closing message.
      TransferScope scope(host, 2 * kRows);
      for (int step = 0; step < 2 * kRows && !stopped && !host->TransferCancelled(); ++step) {
        // Steps 0 to 15 read table A and 16 to 31 table B. Step 20 is row 4 of table B, read with
        // "rbix=4,0".
        const bool tableB = step >= kRows;
        const int row = step % kRows;
        std::vector<int> values;
        if (ReadTableRow(tableB ? Format("rbix=%d,%d", row, 0) : Format("raix=%d", row), &values)) {
          // The file is turned round against the camera: a camera row becomes a file column, and
          // the step number is that column.
          for (int c = 0; c < kColumns; ++c) rows[c][static_cast<size_t>(step)] = values[c];
        } else if (!host->TransferCancelled()) {
          const std::string text = tableB ? Format(chinese ? "读取BI数据 (%d) 失败!" : "Read BI Data (%d,%d) Error!", row, 0)
                                          : Format(chinese ? "读取AI数据 (%d ) 失败!" : "Read AI Data (%d) Error!", row);
          stopped = !GoOnAfterFailure(text);
          missing.push_back(Format(tableB ? "B%d" : "A%d", row));
        }
        // The bar stands at the row done: row x 100 / 32 of table A, then (16 + row) x 100 / 32.
        host->SetTransferProgress(step);
      }
    }
    if (stopped || host->TransferCancelled()) return;  // no file
    if (!CCsvValueFile(path.str()).WriteValues(rows).ok) return ShowPageMessage("File write failed", "文件写入失败");
    // A file with skipped rows is never taken for a whole table.
    if (!missing.empty()) {
      std::string list;
      for (const std::string& m : missing) list += (list.empty() ? "" : ", ") + m;
      ShowPageMessage("The file is incomplete: rows " + list + " could not be read and hold 0",
                      "文件不完整：第 " + list + " 行未能读取，以0填充");
    }
  }

  // Writes one table in commands of 32 values and saves it; false ends the import.
  bool WriteTable(const std::vector<CsvRow>& rows, bool tableB) {
    ICameraPageHost* host = PageHost();
    const bool chinese = host->Language() == 0;
    bool stopped = false;
    // tries counts the sends of the step in triedStep. Starting at -1 lets even step 0 be seen as
    // new.
    int tries = 0, triedStep = -1;
    Transfer t;
    // 16 rows of 260 commands make 4160 steps for one table.
    t.steps = kRows * kCommandsPerRow;
    t.waitMs = 15000;
    // Both tables are one run of the import's progress window, counted in values.
    t.progressAt = [tableB](int step) {
      // Step 261 is row 1, column 32, so table A stands at 8320 + 32 = 8352. Table B starts at 16
      // x 8320 = 133120, half of the range set in ImportFfcData.
      return (tableB ? kRows * kColumns : 0) + step / kCommandsPerRow * kColumns + step % kCommandsPerRow * kPerCommand;
    };
    // rows is held by reference and belongs to the caller, so it outlives the transfer.
    t.command = [&rows, tableB](int step) {
      const int row = step / kCommandsPerRow, column = step % kCommandsPerRow * kPerCommand;
      std::string command = Format(tableB ? "wbix=%d,%d" : "waix=%d,%d", row, column);
      for (int c = column; c < column + kPerCommand; ++c)
        command += "," + std::to_string(rows[static_cast<size_t>(c)][static_cast<size_t>(row + (tableB ? kRows : 0))]);
      return command;
    };
    t.onFailure = [&, tableB](int step) {
      // Family 28 tries each command three times before it asks.
      if (m_bRetry && step != triedStep) triedStep = step, tries = 1;
      // The first failure raises tries from 1 to 2 and the second to 3, both asking for a retry;
      // the third goes on to the prompt.
      if (m_bRetry && tries < 3) return ++tries, StepChoice::Retry;
      const int row = step / kCommandsPerRow, column = step % kCommandsPerRow * kPerCommand;
      const std::string text =
          tableB ? Format(chinese ? "写入BI数据 (%d ,%d) 失败!" : "Write BI Data (%d,%d) Error!", row, column)
                 : Format(chinese ? "写入AI数据 (%d ,%d) 失败!" : "Write AI Data (%d,%d) Error!", row, column);
      // "Skip All" is kept in m_bSkipAll and not in the transfer, so a choice made during table A
      // still holds for table B.
      if (GoOnAfterFailure(text)) return StepChoice::Skip;
      stopped = true;
      return StepChoice::Stop;
    };
    const TransferResult result = RunTransfer(host, t);
    // Skipped commands do not keep the table from being stored.
    if (result == TransferResult::Cancelled || stopped || result == TransferResult::Failed) return false;
    const char* save = tableB ? "savb=1" : "sava=1";
    bool saved = false;
    // Only the retrying family repeats the save. A cancel ends the loop, and then no error message
    // is shown.
    for (int attempt = 0; attempt < (m_bRetry ? 3 : 1) && !saved && !host->TransferCancelled(); ++attempt)
      saved = host->SendCommand(save, 15000, 1);
    if (saved) return true;
    if (!host->TransferCancelled())
      tableB ? ShowPageMessage("Write BI Data Error!", "保存BI数据失败!")
             : ShowPageMessage("Write AI Data Error!", "保存AI数据失败!");
    return false;
  }

  void ImportFfcData() {
    RestoreUnappliedEdit();
    ICameraPageHost* host = PageHost();
    CString path;
    if (!host || !host->ChooseFile(false, "csv", "csv(*.csv)|*.csv||", &path)) return;
    std::vector<CsvRow> rows;
    // The line count is checked before anything is sent, so an unsuitable file leaves the camera's
    // tables untouched.
    if (!CCsvValueFile(path.str()).ReadValues(&rows).ok || rows.size() != kCsvTableRows)
      return ShowPageMessage("File read failed", "文件读取失败");
    m_bSkipAll = false;
    // One progress window from the first command of table A to the save of
    // table B: its Cancel stays in reach while a save waits.
    TransferScope scope(host, 2 * kRows * kColumns);
    // Table B is sent only once table A has been written and saved.
    if (WriteTable(rows, false)) WriteTable(rows, true);
  }

  const bool m_bRetry;
  bool m_bSkipAll = false;
};

}  // namespace

std::vector<int> ParseTableRowReply(const std::string& reply) {
  std::vector<int> values;
  for (size_t at = 0;;) {
    // Each pass takes the text from the next "=" to the next CR and goes on behind that CR.
    // "a=12\rb=7\r\r" gives 12 and 7.
    const size_t eq = reply.find('=', at), cr = reply.find('\r', at);
    // A CR that comes before the next "=" means a line without a value, which ends the list. A
    // last line with no CR is dropped, so a cut-off reply comes out short and ReadTableRow tries
    // again.
    if (eq == std::string::npos || cr == std::string::npos || cr < eq) break;
    values.push_back(std::atoi(reply.substr(eq + 1, cr - eq - 1).c_str()));
    at = cr + 1;
  }
  return values;
}

const PageTable& FfcDataTable(bool family28) {
  // Both tables are built once, on the first call, and live until the program ends, so the
  // returned reference stays valid for every page made from it.
  static const PageTable tables[] = {[] {
                                       PageTable t = MakeTable();
                                       t.idd = 370;
                                       return Wrapped(t);
                                     }(),
                                     [] {
                                       PageTable t = MakeTable();
                                       t.idd = 273;
                                       return Wrapped(t);
                                     }()};
  return tables[family28 ? 1 : 0];
}

std::unique_ptr<CCameraPage> MakeFfcDataPage(bool family28) {
  return std::make_unique<CFfcDataPage>(FfcDataTable(family28), family28);
}

}  // namespace sensorpanel
