/*
 * Builds the rows and tables of several flat-field dialogs and runs the page that moves flat-field
 * points between camera, memory and file. FfcCommonRows joins the shared rows in a fixed order,
 * FfcTable flattens row groups into one table, and GroupedFfcTable adds the data buttons and the
 * boxes. In CFfcPage the points live in m_ffcData: an import or a WM_FFC_DATA message replaces
 * them, and export and write send out what is held. A write may switch the correction off for its
 * duration.
 */
#include "ffc_pages.h"

#include <cstdio>
#include <sstream>

namespace sensorpanel {

Field FfcSwitchRadios(std::vector<UINT> ids) {
  return RadioRow("Flat Field Correction:", {"Disable", "Enable"}, std::move(ids), "ffcr");
}

Field FfcSwitchCheck(UINT id) {
  Field f = CheckRow("Flat Field Correction", id, "ffcr");
  f.waitMs = 4000;
  f.restoreFirst = false;
  return f;
}

std::vector<Field> FfcCalibration(UINT init, UINT exec, int execWaitMs,
                                  const std::string& execCaption) {
  Field i = ButtonRow("Init", init, "ffcl=0", 4000, 0),
        e = ButtonRow(execCaption, exec, "ffcl=1", execWaitMs, 0);
  i.label = "Flat Field Calibration:";
  // A calibration is not followed by a listing.
  i.after = e.after = OnSuccess::Store;
  return {i, OnSameRow(e)};
}

Field FfcDataModes(std::vector<UINT> ids, int waitMs, const std::string& pattern2) {
  std::vector<std::string> names = {"Original", "Corrected", pattern2, "Test Pattern2",
                                    "Test Pattern3"};
  // The number of ids decides how many modes are offered: three ids drop the last two names. More
  // than five would add radios without a caption.
  names.resize(ids.size());
  Field f = RadioRow("Data Mode:", std::move(names), std::move(ids), "dmod");
  f.waitMs = waitMs;
  return f;
}

Field FfcGain(std::vector<UINT> ids, const std::string& key, int waitMs, OnSuccess after) {
  Field f =
      DecimalRow("Digital Gain:", std::move(ids), key, 0.01, 8, 0.001, "%.3f", waitMs, after, 5000);
  // The value is read back under "dign" whatever key it is sent with, so a page that sends "DIGN"
  // needs the separate read key.
  if (key != "dign") f.readKey = "dign";
  return f;
}

Field FfcOffset(std::vector<UINT> ids, Range range, int waitMs) {
  return EditRow("Digital Offset:", std::move(ids), "dios", range, waitMs);
}

std::vector<Field> WhiteBalance(const std::vector<WbField>& fields, Range range, UINT init,
                                UINT exec, UINT correction, std::array<int, 3> waitsMs,
                                int refreshMs) {
  std::vector<Field> rows;
  for (const WbField& w : fields) {
    Field f = EditRow(w.caption, w.ids, w.key, range);
    std::string lower = w.key;
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A key sent as "WBPR" is read back as "wbpr"; a key already in lower case needs no read key.
    if (lower != w.key) f.readKey = lower;
    rows.push_back(f);
  }
  // Init and Exec are followed by a listing, so every page shows the new values.
  rows.push_back(ButtonRow("Init", init, "WBCL=0", waitsMs[0], refreshMs));
  rows.push_back(OnSameRow(ButtonRow("Exec", exec, "WBCL=1", waitsMs[1], refreshMs)));
  Field c = CheckRow("Correction", correction, "wbcr");
  c.waitMs = waitsMs[2];
  c.restoreFirst = false;
  rows.push_back(OnSameRow(c));
  return rows;
}

std::vector<Field> FfcList(UINT check, UINT table, std::vector<UINT> list, UINT reset) {
  Field c = CheckRow("Flat Field List", check, "ffle");
  c.waitMs = 5000;
  c.restoreFirst = false;
  Field t = ComboRow("Flat Field Table:", {"1", "2", "3", "4", "5", "6", "7", "8"}, table, "sfft");
  t.values = {1, 2, 3, 4, 5, 6, 7, 8};
  // "sfft=0" names no table and selects none.
  t.waitMs = 5000;
  Field r = ButtonRow("Reset", reset, "FFLR", 5000, 0);
  r.after = OnSuccess::Store;
  return {c, OnSameRow(r), t,
          EditRow("Flat Field List:", std::move(list), "fflt", {1, 88888888}, 5000)};
}

std::vector<Field> FfcCommonRows(const FfcCommon& c) {
  std::vector<Field> rows{c.switchRow};
  for (Field& f : FfcCalibration(c.init, c.exec, c.execWaitMs, c.execCaption)) rows.push_back(f);
  rows.push_back(FfcDataModes(c.modes, c.modeWaitMs, c.pattern2));
  Field gain = FfcGain(c.gain, c.gainKey, 2000, c.gainAfter);
  gain.startShown = gain.startApplied = c.gainStart;
  gain.spinFocus = c.gainSpinFocus;
  rows.push_back(gain);
  rows.push_back(FfcOffset(c.offset, c.offsetRange, 2000));
  // The last three rows must be data mode, gain and offset, as pushed above. With the switch, Init
  // and Exec before them they are rows 3 to 5, so a row added after the offset would shift the
  // extra time to the wrong ones.
  if (c.extraTime)
    for (size_t i = rows.size() - 3; i < rows.size(); ++i) rows[i] = WithExtraTime(rows[i]);
  return rows;
}

// The values are matched to FfcCommon's members by position, so a member inserted there has to be
// inserted here and in the two functions below. The members after offsetRange keep their defaults.
FfcCommon Cam04Common() {
  return {FfcSwitchRadios({1969, 1970}),
          1971,
          1972,
          180000,
          {1973, 1974, 1975, 1976, 1983},
          4000,
          {1977, 1978, 1979},
          "dign",
          OnSuccess::Store,
          {1980, 1981, 1982},
          {-4095, 4095}};
}

FfcCommon Cam22Common() {
  return {FfcSwitchRadios({2579, 2580}),
          2581,
          2582,
          60000,
          {2583, 2584, 2585, 2586, 2587},
          4000,
          {2588, 2589, 2590},
          "dign",
          OnSuccess::Store,
          {2591, 2592, 2593},
          {-4095, 4095}};
}

// The key "DIGN" makes FfcGain set "dign" as its read key. The members with defaults are set by
// name afterwards, which avoids repeating pattern2 and execCaption.
FfcCommon Cam0203Common(UINT switchCheck, OnSuccess gainAfter) {
  FfcCommon c{FfcSwitchCheck(switchCheck),
          2106,
          2107,
          60000,
          {2108, 2109, 2110, 2111, 2135},
          2000,
          {2112, 2113, 2114},
          "DIGN",
          gainAfter,
          {2115, 2116, 2117},
          {-4095, 4095}};
  c.extraTime = true;
  c.gainStart = 0.01;
  c.gainSpinFocus = true;
  return c;
}

PageTable FfcTable(UINT idd, std::vector<std::string> readOrder,
                   std::vector<std::vector<Field>> groups) {
  PageTable t{idd, {}, std::move(readOrder)};
  // Groups are joined in the order given, which is the order of the rows in the table.
  for (auto& g : groups) t.fields.insert(t.fields.end(), g.begin(), g.end());
  return t;
}

PageTable GroupedFfcTable(PageTable table, const FfcDataIds& ids, bool hidden) {
  // The data buttons two by two, handled by the page itself (no command):
  // a row of two fits a column of a page in two columns.
  bool second = false;
  for (const auto& [id, caption] :
       {std::pair{ids.import, "Import from File"}, std::pair{ids.exportTo, "Export to File"},
        std::pair{ids.read, "Read from Camera"}, std::pair{ids.write, "Write to Camera"}}) {
    Field f = ActionRow(caption, id, "", 0);
    f.hidden = hidden;
    // second flips with each button, so Import and Export share one row and Read and Write the
    // next.
    table.fields.push_back(second ? OnSameRow(f) : f);
    second = !second;
  }
  // Pages of more rows go on in a second column, fourteen rows each: the
  // white-balance box stays whole beside the data mode and gain boxes.
  table.rowsPerColumn = 14;
  // The data buttons have no command to be named by, so their box lists them as "#" and the id:
  // 1234 becomes "#1234".
  auto button = [](UINT id) { return "#" + std::to_string(id); };
  // One list serves pages with different rows, which is why both "dign" and "DIGN" and both
  // spellings of the white-balance keys appear. The doubled ampersand is drawn as a single one.
  table.groups = {
      {"FFC", {button(ids.import), button(ids.exportTo), button(ids.read), button(ids.write)}},
      {"Data Mode", {"dmod"}},
      {"Digital Gain && Offset", {"dign", "DIGN", "dios"}},
      {"White Balance",
       {"WBPR", "WBPG", "WBPB", "wbpr", "wbpg", "wbpb", "wpbl", "WPRD", "WPGR", "WPGB", "WPBL", "WBCL=0", "WBCL=1",
        "wbcr"}},
      {"Invert Image", {"invt"}},
      {"Black Level Correction", {"bcal=0", "bcal=1"}},
      {"VFPN Calibration", {"vclb=0", "vclb=1"}},
  };
  return table;
}

void CFfcPage::Inform(const char* english, const char* chinese) { InformUser(PageHost(), english, chinese); }

// Clicks on the four data buttons end here and do not reach CTablePage. An edit that was not
// applied is restored before the points are touched.
BOOL CFfcPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED &&
      (id == m_ids.import || id == m_ids.exportTo || id == m_ids.read || id == m_ids.write)) {
    RestoreUnappliedEdit();
    if (id == m_ids.import)
      ImportFromFile();
    else if (id == m_ids.exportTo)
      ExportToFile();
    else if (id == m_ids.read)
      ReadFromCamera();
    else
      WriteToCamera();
    return TRUE;
  }
  return CTablePage::OnCommand(wParam, lParam);
}

LRESULT CFfcPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // lParam points to the reply text, which is copied before it is parsed. Without a pointer the
  // old points stay; with one they are replaced by whatever the parser returns, even nothing.
  if (message == WM_FFC_DATA) {
    if (const auto* reply = reinterpret_cast<const CString*>(lParam))
      m_ffcData = ParseFfcReply(std::string(*reply));
    return 0;
  }
  return CTablePage::WindowProc(message, wParam, lParam);
}

// The file's points in place of the list: a file without points reads as a
// success and leaves the list empty, one that cannot be read empties it too.
void CFfcPage::ImportFromFile() {
  std::vector<IntPair> points;
  const PointFileResult read = ImportPoints(PageHost(), &points);
  // A cancelled choice leaves the points already held as they are.
  if (read == PointFileResult::Cancelled) return;
  m_ffcData = std::move(points);
  if (read == PointFileResult::Unreadable) Inform("File format error, please select", "文件格式错误，请重新选择");
  else Inform("Read FFC Data Success", "读取平场矫正数据成功");
}

void CFfcPage::ExportToFile() {
  if (m_ffcData.empty()) {
    Inform("No FFC Data", "无平场矫正数据");
    return;
  }
  // The page reports nothing of the write, whatever its outcome.
  ExportPoints(PageHost(), m_ffcData);
}

void CFfcPage::ReadFromCamera() {
  // The reply arrives as WM_FFC_DATA before SendCommand returns.
  if (ICameraPageHost* host = PageHost()) host->SendCommand("rffp", 200000, 1);
}

// Works by sending the page the same click message a user would cause. SendMessage returns only
// after the handler has run, so the correction has been dealt with before WriteToCamera goes on.
// The control must exist in the dialog, since its window is used directly.
void CFfcPage::SetCorrection(bool on) {
  // The ids are 0 until SwitchWithRadios is called, so a nonzero first id marks a page with
  // radios.
  if (m_switchRadios[0]) {  // the radio's own handler
    const UINT id = m_switchRadios[on ? 1 : 0];
    SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<int>(id), BN_CLICKED),
                reinterpret_cast<LPARAM>(GetDlgItem(static_cast<int>(id))->m_hWnd));
    return;
  }
  // The click message does not change the box by itself, so the new state is set before the
  // handler runs.
  CheckDlgButton(static_cast<int>(m_switchCheck), on ? 1 : 0);
  SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<int>(m_switchCheck), BN_CLICKED),
              reinterpret_cast<LPARAM>(GetDlgItem(static_cast<int>(m_switchCheck))->m_hWnd));
}

void CFfcPage::WriteToCamera() {
  ICameraPageHost* host = PageHost();
  if (!host) return;
  if (m_ffcData.empty()) {
    Inform("No FFC Data", "无平场矫正数据");
    return;
  }
  // Pages with the correction check box switch it off for the write.
  const bool wasOn = m_switchRadios[0] ? Shown("ffcr") != 0
                                       : m_switchCheck && IsDlgButtonChecked(static_cast<int>(m_switchCheck));
  // The progress window is up from the correction's switch-off on.
  TransferScope scope(host, static_cast<int>(m_ffcData.size()));
  // wasOn was read before this, so only a correction that was on is switched off and later
  // restored. A page with neither radios nor a check box has wasOn false.
  if (wasOn) SetCorrection(false);
  Transfer t;
  // The count is taken once, while each command reads m_ffcData afresh, so the points must not
  // change before RunTransfer returns.
  t.steps = static_cast<int>(m_ffcData.size());
  t.waitMs = 2000;
  t.progressAt = [](int i) { return i; };  // the share of points before the one written
  t.cancelBeforeStep = true;
  t.command = [this](int i) {
    char text[48];
    // The point (12, 340) is sent as "wffp=12,340". Two ints of full length need 29 bytes with the
    // terminator, so the text is not cut.
    std::snprintf(text, sizeof text, "wffp=%d,%d", m_ffcData[static_cast<size_t>(i)].first,
                  m_ffcData[static_cast<size_t>(i)].second);
    return std::string(text);
  };
  bool stopped = false;  // by Stop or Cancel; skipped points do not stop
  t.onFailure = [&](int i) {
    const IntPair& p = m_ffcData[static_cast<size_t>(i)];
    char text[96];
    std::snprintf(
        text, sizeof text,
        host->Language() == 0 ? "写入平场矫正数据 (%d,%d) 失败!" : "Write FFC Data (%d,%d) Error!",
        p.first, p.second);
    // 0 skips the point, 1 skips it and later refused ones, and any other answer stops.
    const int choice = host->AskFailedStep(text, m_bPromptOverPage ? this : nullptr);
    if (choice != 0 && choice != 1) stopped = true;
    return choice == 0 ? StepChoice::Skip : choice == 1 ? StepChoice::SkipAll : StepChoice::Stop;
  };
  const TransferResult result = RunTransfer(host, t);
  // Without this a cancelled transfer would turn the correction back on with only part of the
  // points written.
  if (result == TransferResult::Cancelled || result == TransferResult::Failed) stopped = true;
  // After a stop or a cancel the correction stays off.
  if (wasOn && !stopped) SetCorrection(true);
}

void CCam04FfcPage::UpdateFfcControlsEnabled() {
  ICameraPageHost* host = PageHost();
  // Without a host the type is 0, which leaves the controls enabled. The sensor mode is asked for
  // only with types 49 and 50.
  const int type = host ? host->CameraType() : 0;
  const bool enabled = !((type == 49 || type == 50) && host->SensorMode() == 1);
  // The range takes in the correction radios 1969 and 1970 and the calibration buttons 1971 and
  // 1972 of Cam04Common. Ids the dialog does not have are passed over.
  for (int id = 1965; id <= 1972; ++id)
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(enabled);
}

}  // namespace sensorpanel
