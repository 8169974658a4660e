/*
 * Lists the serial ports and CXP boards, asks each checked one which camera it has, and opens the
 * one the user picks. A round starts in OnProbe, which copies the table into m_records; StartProbe
 * gives a row to a ProbeThread, which writes its result back and posts WM_SCAN_PROBE_DONE;
 * OnProbeDone shows it and starts the next row or ends the round. Worker threads touch the records
 * under m_csTable and leave the controls to the window's thread. IdentifyCameraModel then opens
 * the chosen row on the application's channel and stores the result in theApp.
 */
#include "MolbCameraScanDlg.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "MolbCameraControlDlg.h"
#include "SensorpanelApp.h"
#include "board_com_ports.h"
#include "board_library.h"
#include "board_ports.h"
#include "camera_config.h"
#include "language.h"
#include "model_table.h"
#include "protocol.h"
#include "resource.h"

using namespace sensorpanel;

BEGIN_MESSAGE_MAP(CMolbCameraScanDlg, CBaseDialogEx)
  ON_BN_CLICKED(IDC_PROBE, OnProbe)
  ON_WM_TIMER()
  ON_MESSAGE(WM_SCAN_PROBE, OnAutoProbe)
  ON_MESSAGE(WM_SCAN_PROBE_DONE, OnProbeDone)
  ON_NOTIFY(NM_DBLCLK, IDC_SCAN_TABLE, OnDblClk)
END_MESSAGE_MAP()

namespace {

const char* Unknown() { return Pick("Unknown", "未知"); }

// The order in which a COM port is tried. It holds the same rates as the table's drop-down list,
// but begins with 9600, the rate each row shows at first.
constexpr int kSweep[] = {9600, 4800, 14400, 19200, 38400, 57600, 115200, 230400, 380400, 460800};

CMolbCameraScanDlg* g_current = nullptr;

// Allocated by StartProbe and owned by the thread, which frees it on return.
struct ProbeJob {
  CMolbCameraScanDlg* dialog;
  int row;
};

}  // namespace

CMolbCameraScanDlg::CMolbCameraScanDlg(CWnd* parent) : CBaseDialogEx(IDD_CAMERA_SCAN, parent) {}

CMolbCameraScanDlg* CMolbCameraScanDlg::Current() { return g_current; }

CMolbCameraScanDlg::~CMolbCameraScanDlg() {
  if (g_current == this) g_current = nullptr;
  // Ends the rate sweeps at their next step and keeps OnProbeDone from starting more rows.
  // Messages must be pumped while waiting, because m_nFinished grows in a message handler.
  m_bProbing = false;
  // Probe threads hold the dialog until they report; wait for the last one.
  while (m_nStarted > m_nFinished) {
    PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void CMolbCameraScanDlg::DoDataExchange(CDataExchange* dx) {
  CBaseDialogEx::DoDataExchange(dx);
  DDX_Control(dx, IDC_SCAN_TABLE, m_listPorts);
}

std::string CMolbCameraScanDlg::GetKeyValue(const std::string& reply, const std::string& key) {
  return FirstKeyValue(reply, key);
}

// Fills the table in a fixed order that later code relies on: the board's COM ports, then the
// other COM ports, then the CXP boards. Nothing is probed yet; a timer starts that.
BOOL CMolbCameraScanDlg::OnInitDialog() {
  CBaseDialogEx::OnInitDialog();
  g_current = this;
  sensorpanel::SetDialogFont(this);
  SetTitle(Pick("Camera Scan", "相机扫描"));
  SetDlgItemText(IDC_PROBE, Pick("Probe", "探测"));
  SetDlgItemText(IDC_SYNC_PROBE, Pick("Sync Probe", "同步探测"));
  SetDlgItemText(IDOK, Pick("OK", "确定"));
  SetDlgItemText(IDCANCEL, Pick("Cancel", "取消"));
  CheckDlgButton(IDC_SYNC_PROBE, theApp.m_bSyncProbe ? BST_CHECKED : BST_UNCHECKED);

  m_listPorts.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES);
  CRect rc;
  m_listPorts.GetClientRect(&rc);
  const char* headings[] = {"Port(COM)", "Baud Rate", "Camera Name", "Camera SN"};
  const int kinds[] = {ListCtrlEx::kCheckBox, ListCtrlEx::kDropDown, ListCtrlEx::kText, ListCtrlEx::kText};
  for (int c = 0; c < 4; ++c)
    m_listPorts.InsertColumnEx(c, headings[c], theApp.m_bScanColumnsKept ? theApp.m_nScanColumnWidths[c] : rc.Width() / 4,
                               kinds[c], LVCFMT_LEFT, ListCtrlEx::kSortNone);
  static const char* const kRates[] = {"4800",   "9600",   "14400",  "19200",  "38400",
                                       "57600",  "115200", "230400", "380400", "460800"};

  std::vector<int> channels;
  for (const auto& board : wiremaker::EnumerateBoardPorts()) channels.push_back(board.comNumber);
  std::vector<std::string> ports = BoardComPorts(channels);
  // Rows below this count are the board's own ports. Ports found by the general enumeration are
  // added only if not already listed, so a board port keeps its place at the front.
  m_nBoardRows = static_cast<int>(ports.size());
  for (const std::string& port : CSensorpanelApp::EnumerateComPorts())
    if (std::find(ports.begin(), ports.end(), port) == ports.end()) ports.push_back(port);
  for (size_t i = 0; i < ports.size(); ++i) {
    int row = m_listPorts.InsertItem(static_cast<int>(i), ports[i].c_str());
    m_listPorts.SetItemText(row, 1, "9600");
    m_listPorts.SetItemText(row, 2, Unknown());
    m_listPorts.SetItemText(row, 3, Unknown());
    bool related = std::find(theApp.m_listRelatedPorts.begin(), theApp.m_listRelatedPorts.end(), ports[i]) !=
                   theApp.m_listRelatedPorts.end();
    m_listPorts.GetCell(row, 1).choices.assign(std::begin(kRates), std::end(kRates));
    // Board ports start checked, and so do the ports that were checked when a camera was last
    // opened.
    SetChecked(row, static_cast<int>(i) < m_nBoardRows || related);
  }
  if (theApp.m_bBoardLibraryLoaded) {
    unsigned count = 0;
    Board().GetBoardCount(2, &count);
    int cxp = 0;
    for (unsigned i = 0; i < count; ++i) {
      char name[128] = {};
      unsigned size = sizeof name;
      Board().GetBoardName(2, i, name, &size);
      if (!std::strstr(name, "CXP")) continue;
      std::string port = "CXP" + std::to_string(cxp++);
      // The CXP number counts matching boards, while the map holds the board's real index. If
      // boards 0 and 2 of three have CXP in their names, CXP0 maps to 0 and CXP1 to 2.
      theApp.m_mapCxpPorts[port] = static_cast<int>(i);
      int row = m_listPorts.InsertItem(m_listPorts.GetItemCount(), port.c_str());
      m_listPorts.SetItemText(row, 1, "9600");
      m_listPorts.SetItemText(row, 2, name);
      m_listPorts.SetItemText(row, 3, Unknown());
      m_listPorts.GetCell(row, 1).dwFlags &= ~ListCtrlEx::kCellEnabled;  // a board's UART rate is not chosen
      SetChecked(row, true);
    }
  }
  // A record is found by its row number, so the size is taken after the last row has been
  // inserted.
  m_records.resize(static_cast<size_t>(m_listPorts.GetItemCount()));
  m_probed.assign(m_records.size(), false);
  // Puts the first round off until the dialog handles messages.
  SetTimer(100, 100, nullptr);
  return TRUE;
}

void CMolbCameraScanDlg::KeepColumnWidths() {
  for (int c = 0; c < 4; ++c) theApp.m_nScanColumnWidths[c] = m_listPorts.GetColumnWidth(c);
  theApp.m_bScanColumnsKept = true;
}

void CMolbCameraScanDlg::SetChecked(int row, bool checked) {
  if (row >= 0 && row < m_listPorts.GetItemCount()) m_listPorts.SetCheck(row, 0, checked);
}

bool CMolbCameraScanDlg::IsChecked(int row) {
  return row >= 0 && row < m_listPorts.GetItemCount() && (m_listPorts.GetCell(row, 0).dwFlags & ListCtrlEx::kCellChecked);
}

void CMolbCameraScanDlg::OnTimer(UINT_PTR id) {
  if (id != 100) return;
  // Makes the timer fire once. It is stopped before the message box, whose own message loop would
  // otherwise deliver it again.
  KillTimer(100);
  if (m_listPorts.GetItemCount() > 0) {
    PostMessage(WM_SCAN_PROBE);
  } else {
    sensorpanel::ShowMessageBox(
        this,
        Pick("The CameraLink DLL library does not exist or the DLL Version mismatch\nor the frame grabber does not "
             "work properly, please check frame grabber front-end led status!",
             "相机连接DLL库不存在、DLL版本不匹配或采集卡不正常工作，\n请检查抓帧器前端指示灯状态！"),
        Pick("Information", "信息"), MB_ICONINFORMATION);
  }
}

LRESULT CMolbCameraScanDlg::OnAutoProbe(WPARAM, LPARAM) {
  OnProbe();
  return 0;
}

// Cancel is not in this list: it stays usable during a round and is the way to stop one.
void CMolbCameraScanDlg::EnableControls(BOOL enable) {
  for (UINT id : {UINT(IDOK), UINT(IDC_PROBE), UINT(IDC_SCAN_TABLE), UINT(IDC_SYNC_PROBE)}) GetDlgItem(static_cast<int>(id))->EnableWindow(enable);
  std::string caption = Pick("Camera Scan", "相机扫描");
  SetTitle(enable ? caption.c_str() : (caption + " . . .").c_str());
}

void CMolbCameraScanDlg::ResetRows() {
  for (int row = 0; row < m_listPorts.GetItemCount(); ++row) {
    // CXP rows are passed over and keep the board name and rate they were given.
    if (m_listPorts.GetItemText(row, 0).Find("COM") < 0) continue;
    m_listPorts.SetItemText(row, 1, "9600");
    m_listPorts.SetItemText(row, 2, Unknown());
    m_listPorts.SetItemText(row, 3, Unknown());
  }
}

// Copies records to the table for rows selected in this round; the others keep what they show.
// Touches controls, so it belongs on the window's thread.
void CMolbCameraScanDlg::RefreshRows() {
  std::lock_guard<std::mutex> lock(m_csTable);
  for (size_t row = 0; row < m_records.size(); ++row) {
    const ZunDeviceInfo& r = m_records[row];
    if (!r.selected) continue;
    m_listPorts.SetItemText(static_cast<int>(row), 1, std::to_string(r.baud).c_str());
    m_listPorts.SetItemText(static_cast<int>(row), 2, r.userType.c_str());
    m_listPorts.SetItemText(static_cast<int>(row), 3, r.userSerial.c_str());
  }
}

// Starts a round. Checks, ports and rates are read into the records before ResetRows, which would
// otherwise overwrite the rates the user chose.
void CMolbCameraScanDlg::OnProbe() {
  m_bRoundDone = false;
  EnableControls(FALSE);
  int boardProbes = 0;
  {
    std::lock_guard<std::mutex> lock(m_csTable);
    m_nChecked = 0;
    for (size_t row = 0; row < m_records.size(); ++row) {
      ZunDeviceInfo& r = m_records[row];
      r.selected = IsChecked(static_cast<int>(row)) ? 1 : 0;
      m_nChecked += r.selected;
      if (r.selected && static_cast<int>(row) < m_nBoardRows) ++boardProbes;
      r.port = m_listPorts.GetItemText(static_cast<int>(row), 0).str();
      r.baud = std::atoi(m_listPorts.GetItemText(static_cast<int>(row), 1));
      r.type = r.userType = r.serial = r.userSerial = Unknown();
    }
  }
  // With Sync Probe ticked, all checked rows run together; without it, just the board's ports do.
  // With two board ports and four others checked, that is 6 or 2 at once. Board rows come first,
  // so the loop below reaches them first.
  m_nAtOnce = IsDlgButtonChecked(IDC_SYNC_PROBE) ? m_nChecked : boardProbes;
  ResetRows();
  m_probed.assign(m_records.size(), false);
  m_nStarted = m_nFinished = 0;
  m_bProbing = true;
  int started = 0;
  for (size_t row = 0; row < m_records.size() && started < m_nAtOnce; ++row)
    if (m_records[row].selected) {
      StartProbe(static_cast<int>(row));
      ++started;
    }
  // Nothing is running that could report, so the handler is called by a message whose 1 keeps it
  // from counting a finished probe. It then starts the first checked row, or ends the round if
  // none is checked.
  if (started == 0) PostMessage(WM_SCAN_PROBE_DONE, 1);
}

void CMolbCameraScanDlg::StartProbe(int row) {
  m_probed[static_cast<size_t>(row)] = true;
  ++m_nStarted;
  // The record says so too: a refresh after another row's probe keeps it
  // until this row's own result replaces it.
  {
    std::lock_guard<std::mutex> lock(m_csTable);
    ZunDeviceInfo& r = m_records[static_cast<size_t>(row)];
    r.type = r.userType = Pick("Probing...", "探测...");
    r.serial.clear();
    r.userSerial.clear();
  }
  // A thread that failed to start will not report, so the message is posted for it. Otherwise
  // m_nFinished would stay below m_nStarted and the round would not end.
  if (!AfxBeginThread(ProbeThread, new ProbeJob{this, row})) PostMessage(WM_SCAN_PROBE_DONE);
  RefreshRows();
}

// Works on a copy of the row's record and on a channel of its own, so several rows can be probed
// at once and the table lock is held just for the two copies.
UINT CMolbCameraScanDlg::ProbeThread(void* param) {
  std::unique_ptr<ProbeJob> job(static_cast<ProbeJob*>(param));
  CMolbCameraScanDlg* dlg = job->dialog;
  ZunDeviceInfo record;
  {
    std::lock_guard<std::mutex> lock(dlg->m_csTable);
    record = dlg->m_records[static_cast<size_t>(job->row)];
  }
  CMolbCameraConfig channel(&theApp);
  bool found = false, occupied = false;
  if (record.port.find("COM") != std::string::npos) {
    // A COM port is tried at each rate until a camera answers. Clearing m_bProbing ends the sweep
    // before the next rate, not in the middle of one.
    for (size_t i = 0; i < std::size(kSweep) && dlg->m_bProbing && !found; ++i) {
      if (!channel.Open(record.port, kSweep[i])) {
        if (i == 0 && channel.IsPortInUse()) occupied = true;
        continue;
      }
      for (int attempt = 0; attempt < 3; ++attempt) {
        std::string info, list;
        channel.ProbeInfo(&info);
        channel.ProbeList(&list);
        // A reply without a carriage return counts as no answer at this rate, so the remaining
        // attempts are skipped and the next rate is tried.
        if (info.find('\r') == std::string::npos || list.find('\r') == std::string::npos) break;
        std::string type = GetKeyValue(info, "Type");
        // The rate is right, since both replies were complete, but the type is missing. The same
        // rate is asked up to three times; then i is moved past the table to end the sweep.
        if (type == "Unknown") {
          if (attempt == 2) i = std::size(kSweep);  // a camera that will not tell: no further rates
          continue;
        }
        found = true;
        record.baud = kSweep[i];
        record.type = type;
        // One model is described by the info reply alone, with its serial under SN; the others
        // take the user's type and serial from the list reply and fall back to the info values.
        if (type == "QE9KCL-13KC") {
          record.userType = type;
          record.serial = record.userSerial = GetKeyValue(info, "SN");
        } else {
          record.userType = GetKeyValue(list, "Type");
          if (record.userType == "Unknown") record.userType = type;
          record.serial = GetKeyValue(info, "Serial");
          record.userSerial = GetKeyValue(list, "Serial");
          if (record.userSerial == "Unknown") record.userSerial = record.serial;
        }
        break;
      }
      channel.Close();
    }
  } else if (channel.Open(record.port, record.baud)) {
    // Other ports are asked at the table's one rate, and a single reply holds all four keys. A
    // complete reply without a type is asked for again, up to three times.
    for (int attempt = 0; attempt < 3 && !found; ++attempt) {
      std::string reply;
      channel.ProbeInfo(&reply);
      if (reply.find('\r') == std::string::npos) break;
      std::string type = GetKeyValue(reply, "Type");
      if (type == "Unknown") continue;
      found = true;
      record.type = type;
      record.userType = GetKeyValue(reply, "UserType");
      if (record.userType == "Unknown") record.userType = type;
      record.serial = GetKeyValue(reply, "Serial");
      record.userSerial = GetKeyValue(reply, "UserSerial");
      if (record.userSerial == "Unknown") record.userSerial = record.serial;
    }
    channel.Close();
  }
  if (!found) {
    // This text also lands in record.type, where IdentifyCameraModel looks for it in both
    // languages.
    record.type = record.userType = occupied ? Pick("Port Occupied", "端口冲突") : Unknown();
    record.serial = record.userSerial = Unknown();
  }
  {
    // The result is stored before the message is posted, so the handler's refresh finds it. The
    // dialog still exists here because its destructor waits for this probe to be counted.
    std::lock_guard<std::mutex> lock(dlg->m_csTable);
    dlg->m_records[static_cast<size_t>(job->row)] = record;
  }
  dlg->PostMessage(WM_SCAN_PROBE_DONE);
  return 0;
}

LRESULT CMolbCameraScanDlg::OnProbeDone(WPARAM nothingStarted, LPARAM) {
  if (!nothingStarted) ++m_nFinished;
  RefreshRows();
  // The first batch must finish as a whole. After that one unprobed row is started per message, so
  // the remaining rows run one at a time.
  if (m_nFinished < m_nStarted) return 0;
  if (m_bProbing)
    for (size_t row = 0; row < m_records.size(); ++row)
      if (m_records[row].selected && !m_probed[row]) {
        StartProbe(static_cast<int>(row));
        return 0;
      }
  m_bProbing = false;
  m_bRoundDone = true;
  EnableControls(TRUE);
  return 0;
}

// Tries to open the chosen camera. A recognized one must also answer a query before the dialog
// closes with IDOK; an unrecognized one can be handed to the control terminal.
void CMolbCameraScanDlg::IdentifyCameraModel() {
  if (m_bIdentifying || m_bProbing) return;
  m_bIdentifying = true;
  // Resets the flag on every way out, of which there are several. The flag matters because the
  // message boxes and the terminal below run message loops while this call is still active.
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{m_bIdentifying};
  CMolbCameraConfig* channel = theApp.m_pCameraConfig.get();
  if (channel->IsOpen()) channel->Close();
  // The row last clicked has priority; without one, the first checked row is taken.
  int row = m_listPorts.GetSelectionMark();
  if (row < 0)
    for (int r = 0; r < m_listPorts.GetItemCount() && row < 0; ++r)
      if (IsChecked(r)) row = r;
  const char* caption = Pick("Information", "信息");
  if (row < 0) {
    sensorpanel::ShowMessageBox(this, Pick("Please choose to ask for the opening of the camera!", "请选择需要打开的相机！"),
                                caption, MB_ICONINFORMATION);
    return;
  }
  const std::string port = m_listPorts.GetItemText(row, 0).str();
  const int baud = std::atoi(m_listPorts.GetItemText(row, 1));
  std::string model;
  {
    std::lock_guard<std::mutex> lock(m_csTable);
    // The type the camera reported decides, not the name in the table, which may be the user's
    // own.
    model = m_records[static_cast<size_t>(row)].type;
  }
  const CameraModel recognized = RecognizeCameraModel(model);
  if (recognized.type == 0) {
    const bool unidentified = Contains(model, "Unknown") || Contains(model, "Port Occupied") || model.empty() ||
                              Contains(model, "未知") || Contains(model, "端口冲突");
    const char* question =
        unidentified ? Pick("The camera model is unknown,whether open the serial port assistant?", "相机型号未知，是否打开串口助手?")
                     : Pick("Current software does not support this camera,whether open the serial port assistant?",
                            "当前软件不支持此相机，是否打开串口助手?");
    if (sensorpanel::ShowMessageBox(this, question, caption, MB_YESNO | MB_ICONINFORMATION) != IDYES) return;
    if (!channel->Open(port, baud)) {
      sensorpanel::ShowMessageBox(this, Pick("Camera open failed !", "相机打开失败！"), caption, MB_ICONINFORMATION);
      return;
    }
    // Set before the terminal runs, because with type 0 the terminal closes the channel when it is
    // destroyed.
    theApp.m_nCameraType = 0;
    CMolbCameraControlDlg terminal(this);
    terminal.DoModal();
    return;
  }
  auto failed = [&] {
    channel->Close();
    sensorpanel::ShowMessageBox(this, Pick("Camera open failed !", "相机打开失败！"), caption, MB_ICONINFORMATION);
  };
  if (!channel->Open(port, baud)) return failed();
  std::string listing;
  // Up to three tries: an incomplete exchange gives up at once, while a complete reply without a
  // type is asked for again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::lock_guard<std::recursive_mutex> lock(theApp.m_csReply);
    char* buffer = theApp.m_pReplyBuffer.get();
    std::memset(buffer, 0, kReplyBufferSize);
    int status = channel->SendAndWait(recognized.type == 1 ? "inf" : "list", buffer, 2000);
    if (status != kComplete) break;
    if (Contains(buffer, "Type") || Contains(buffer, "type")) {
      listing = buffer;
      break;
    }
  }
  if (listing.empty()) return failed();
  // The application's settings change from here on, after the camera has answered, so a failed
  // attempt leaves the earlier port, rate and model in place. The channel stays open for the
  // caller.
  theApp.m_strScanListing = listing;
  theApp.m_bSyncProbe = IsDlgButtonChecked(IDC_SYNC_PROBE) == BST_CHECKED;
  theApp.m_listRelatedPorts.clear();
  for (int r = 0; r < m_listPorts.GetItemCount(); ++r)
    if (IsChecked(r)) theApp.m_listRelatedPorts.push_back(m_listPorts.GetItemText(r, 0).str());
  theApp.WriteTableFile();
  theApp.m_strPortName = port;
  theApp.m_nBaudRate = baud;
  theApp.m_nCameraType = recognized.type;
  // A negative mode from the model table is stored as 0.
  theApp.m_nSensorMode = recognized.sensorMode < 0 ? 0 : recognized.sensorMode;
  theApp.m_strCameraModel = model;
  KeepColumnWidths();
  EndDialog(IDOK);
}

// During a round, Cancel ends the round and leaves the dialog open with its COM rows reset;
// pressed when idle, it closes the dialog. The state is noted first because the next line clears
// it.
void CMolbCameraScanDlg::OnCancel() {
  const bool wasIdle = !m_bProbing;
  m_bProbing = false;
  // The running probes report through posted messages, so sleeping without pumping would wait for
  // ever.
  while (m_nFinished < m_nStarted) {
    PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (wasIdle) {
    KeepColumnWidths();
    EndDialog(IDCANCEL);
    return;
  }
  EnableControls(TRUE);
  ResetRows();
}

void CMolbCameraScanDlg::OnDblClk(NMHDR* nm, LRESULT* result) {
  // Only the Camera Name and Camera SN cells open the camera: a double click
  // on the port's check box or the rate's list is theirs.
  const auto* item = reinterpret_cast<const NMITEMACTIVATE*>(nm);
  // OK is disabled during a round, so its state tells whether a camera may be opened now.
  if (item && item->iItem >= 0 && (item->iSubItem == 2 || item->iSubItem == 3) && GetDlgItem(IDOK)->IsWindowEnabled())
    IdentifyCameraModel();
  *result = 0;
}

BOOL CMolbCameraScanDlg::PreTranslateMessage(MSG* msg) {
  // Enter acts on the table at once and is swallowed even when OK is disabled, so it does not
  // reach the dialog's default button.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    if (GetDlgItem(IDOK)->IsWindowEnabled()) IdentifyCameraModel();
    return TRUE;
  }
  return CBaseDialogEx::PreTranslateMessage(msg);
}
