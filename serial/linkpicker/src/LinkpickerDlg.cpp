/*
 * Builds and runs the settings dialog, from its in-code templates to the saved modes.
 * RegisterLinkpickerResources has to run before a dialog is constructed, since the constructor
 * loads the icon. OnInitDialog fills the fixed lists, binds the universal library and, on success,
 * has FillPortList add one list entry and one m_modes element per readable port. From then on a
 * shared index ties the two together: the selection handlers read or change m_modes, ShowMode
 * displays a mode, and OnSave writes the modes to the registry.
 */
#include "LinkpickerDlg.h"

#include <algorithm>

#include <QImage>
#include <QPainter>

#include "DetectionSettings.h"
#include "resource.h"

using namespace mfc;
using linkpicker::ReadDetectionMode;
using linkpicker::WriteDetectionMode;

namespace {

// Shared by controls that the code has no need to look up; the labels it hides or rewrites carry
// ids of their own.
constexpr UINT IDC_STATIC = 0xFFFF;

// Detection modes by list position, with their descriptions.
struct ModeText {
  const char* name;
  const char* description;
};
// The position must equal the DetectionMode value, as list index and stored number are converted
// into each other by a plain cast.
constexpr ModeText kModes[] = {
    {"No Detection", "Framescope will not try detect any CameraLink cameras on this COM port."},
    {"GenICam for CameraLink",
     "Framescope tries to detect CameraLink camera currently configured to use the GenCP "
     "communication protocal."},
    {"Molb Standard",
     "Framescope tries to detect CameraLink camera currently configured to use the Molb "
     "communication protocal."},
    {"Automatic Detection",
     "Framescope tries to detect CameraLink cameras on this COM port using both GenCP and Molb "
     "protocols."},
};

QImage ProgramIcon() {
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(30, 110, 210));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(2, 6, 28, 20, 4, 4);
  p.setBrush(Qt::white);
  // The dots at x 8.5, 13.5, 18.5 and 23.5 are centred on 16, the middle of the body.
  for (int i = 0; i < 4; ++i) p.drawEllipse(QPointF(8.5 + i * 5, 16), 1.8, 1.8);
  return icon;
}

}  // namespace

void RegisterLinkpickerResources() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_SETFONT | DS_MODALFRAME;
  t.cx = 250;
  t.cy = 136;
  t.caption = "Linkpicker";
  const DWORD visible = WS_VISIBLE;  // style bits of several kinds are mixed below
  // Without CBS_SORT the entries stay in the order added, which the indexes into m_modes and
  // kModes rely on.
  const DWORD list = visible | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
  t.controls = {
      {ControlKind::Button, "Serial Port Configuration", IDC_STATIC, 7, 7, 236, 100, visible | BS_GROUPBOX},
      {ControlKind::Static, "Physical port", IDC_STATIC, 16, 22, 90, 8, WS_VISIBLE},
      {ControlKind::ComboBox, "", IDC_PHYSICAL_PORT, 110, 20, 125, 12, list},
      {ControlKind::Static, "COM port mapping(optional)", IDC_COM_MAPPING_LABEL, 16, 38, 90, 8, WS_VISIBLE},
      {ControlKind::ComboBox, "", IDC_COM_MAPPING, 110, 36, 125, 12, list},
      {ControlKind::Static, "Molb camera detection", IDC_STATIC, 16, 54, 90, 8, WS_VISIBLE},
      {ControlKind::ComboBox, "", IDC_DETECTION, 110, 52, 125, 12, list},
      {ControlKind::Static, "BaudRate", IDC_BAUDRATE_LABEL, 16, 70, 90, 8, WS_VISIBLE},
      {ControlKind::ComboBox, "", IDC_BAUDRATE, 110, 68, 125, 12, list},
      {ControlKind::Static, "", IDC_DESCRIPTION, 16, 84, 219, 18, WS_VISIBLE},
      {ControlKind::Button, "Save Settings Now", IDC_SAVE, 7, 115, 80, 14, WS_VISIBLE | WS_TABSTOP},
      {ControlKind::Button, "Close", IDC_CLOSE, 193, 115, 50, 14, visible | WS_TABSTOP | BS_DEFPUSHBUTTON},
  };
  RegisterDialog(IDD_LINKPICKER_DIALOG, t);

  DialogTemplate about;
  about.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_MODALFRAME;
  about.cx = 170;
  about.cy = 62;
  about.caption = "About Linkpicker";
  about.controls = {
      {ControlKind::Static, "128", IDC_STATIC, 14, 14, 21, 20, WS_VISIBLE | 0x3 /* SS_ICON */},
      {ControlKind::Static, "Linkpicker V1.1", IDC_STATIC, 42, 14, 114, 8, WS_VISIBLE},
      {ControlKind::Button, "OK", IDOK, 113, 41, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
  };
  RegisterDialog(IDD_ABOUTBOX, about);
  RegisterString(IDS_ABOUTBOX, "About Linkpicker");
  RegisterIcon(IDR_MAINFRAME, ProgramIcon());
}

CLinkpickerDlg::CLinkpickerDlg(CWnd* parent) : CDialogEx(IDD_LINKPICKER_DIALOG, parent) {
  m_hIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : LoadIconResource(IDR_MAINFRAME);
}

void CLinkpickerDlg::DoDataExchange(CDataExchange* dx) {
  CDialogEx::DoDataExchange(dx);
  DDX_Control(dx, IDC_PHYSICAL_PORT, m_cbPort);
  DDX_Control(dx, IDC_COM_MAPPING, m_cbMapping);
  DDX_Control(dx, IDC_DETECTION, m_cbDetection);
  DDX_Control(dx, IDC_BAUDRATE, m_cbBaudRate);
}

BEGIN_MESSAGE_MAP(CLinkpickerDlg, CDialogEx)
  ON_CBN_SELCHANGE(IDC_PHYSICAL_PORT, OnSelchangePort)
  ON_CBN_SELCHANGE(IDC_DETECTION, OnSelchangeDetection)
  ON_BN_CLICKED(IDC_SAVE, OnSave)
  ON_BN_CLICKED(IDC_CLOSE, OnClose)
  ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

BOOL CLinkpickerDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the combo-box members; before it they have
  // no window to act on.
  CDialogEx::OnInitDialog();
  if (CMenu* menu = GetSystemMenu(FALSE)) {
    const CString about = LoadStringResource(IDS_ABOUTBOX);
    if (!about.IsEmpty()) {
      menu->AppendMenu(MF_SEPARATOR);
      menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
    }
  }
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  // The entries the dialog resource carries.
  m_cbMapping.AddString("None");
  for (const ModeText& m : kModes) m_cbDetection.AddString(m.name);
  m_cbBaudRate.AddString("Auto Detect");
  for (CComboBox* box : {&m_cbMapping, &m_cbDetection, &m_cbBaudRate}) box->SetCurSel(-1);
  // The mapping and the baud rate are not offered.
  for (UINT id : {IDC_COM_MAPPING, IDC_COM_MAPPING_LABEL, IDC_BAUDRATE, IDC_BAUDRATE_LABEL}) {
    GetDlgItem(id)->ShowWindow(SW_HIDE);
    GetDlgItem(id)->EnableWindow(FALSE);
  }
  // The member keeps this result even if FillPortList unbinds the library later, so 0 does not
  // promise a filled list.
  m_nBindResult = m_library.Bind();
  if (m_nBindResult == CL_ERR_NO_ERR) FillPortList();
  return TRUE;
}

void CLinkpickerDlg::FillPortList() {
  const auto& fn = m_library.Fn();
  CLUINT32 count = 0;
  if (fn.clGetNumPorts(&count) != CL_ERR_NO_ERR) {
    m_library.Unbind();
    return;
  }
  for (CLUINT32 i = 0; i < count; ++i) {
    char manufacturer[260] = {}, port[260] = {};
    // The sizes carry the buffer capacities into the call, so they are set anew for each port.
    CLUINT32 manufacturerSize = sizeof manufacturer, portSize = sizeof port, version = 0;
    // A port that fails here gets neither an entry nor a mode, which keeps both lists in step: if
    // port 1 of three fails, port 2 lands at index 1.
    if (fn.clGetPortInfo(i, manufacturer, &manufacturerSize, port, &portSize, &version) !=
        CL_ERR_NO_ERR)
      continue;
    CString entry;
    entry.Format("%s#%s", manufacturer, port);
    m_cbPort.AddString(entry);
    m_modes.push_back(ReadDetectionMode(static_cast<LPCTSTR>(entry)));
  }
  for (CComboBox* box : {&m_cbPort, &m_cbMapping, &m_cbBaudRate}) box->SetCurSel(0);
  ShowMode(m_modes.empty() ? -1 : static_cast<int>(m_modes[0]));
  // The drop-down is widened to the widest entry and 10 pixels when that is wider.
  CClientDC dc(&m_cbPort);
  // Text is measured in the box's own font, and the old font goes back before the device context
  // is destroyed.
  CFont* old = dc.SelectObject(m_cbPort.GetFont());
  int widest = 0;
  for (int i = 0; i < m_cbPort.GetCount(); ++i) {
    CString text;
    m_cbPort.GetLBText(i, text);
    widest = std::max(widest, static_cast<int>(dc.GetTextExtent(text).cx));
  }
  dc.SelectObject(old);
  // A widest text of 180 pixels asks for 190; a list already 200 wide stays as it is.
  if (widest + 10 > m_cbPort.GetDroppedWidth()) m_cbPort.SetDroppedWidth(static_cast<UINT>(widest + 10));
}

void CLinkpickerDlg::ShowMode(int mode) {
  // Guards the index into kModes; a mode of -1 or 4 clears both the selection and the description.
  const bool known = mode >= 0 && mode < static_cast<int>(std::size(kModes));
  m_cbDetection.SetCurSel(known ? mode : -1);
  SetDlgItemText(IDC_DESCRIPTION, known ? kModes[mode].description : "");
}

void CLinkpickerDlg::OnSelchangePort() {
  int port = m_cbPort.GetCurSel();
  if (port >= 0 && port < static_cast<int>(m_modes.size())) ShowMode(static_cast<int>(m_modes[port]));
}

void CLinkpickerDlg::OnSelchangeDetection() {
  int mode = m_cbDetection.GetCurSel();
  int port = m_cbPort.GetCurSel();
  // Without a listed port there is nothing to hold the mode for.
  if (port >= 0 && port < static_cast<int>(m_modes.size()) && mode >= 0)
    m_modes[port] = static_cast<DWORD>(mode);
  ShowMode(mode);
}

void CLinkpickerDlg::OnSave() {
  // Writes each listed port, not just the selected one, so a default shown for a port without a
  // stored value becomes a stored value too.
  for (int i = 0; i < m_cbPort.GetCount() && i < static_cast<int>(m_modes.size()); ++i) {
    CString entry;
    m_cbPort.GetLBText(i, entry);
    WriteDetectionMode(static_cast<LPCTSTR>(entry), m_modes[i]);
  }
}

// Handles the IDC_CLOSE button and writes nothing, so mode changes since the last save are lost.
void CLinkpickerDlg::OnClose() { EndDialog(IDCANCEL); }

void CLinkpickerDlg::OnSysCommand(UINT id, LPARAM lParam) {
  // The system uses the low four bits of a WM_SYSCOMMAND id itself, so they are masked off: 0x0013
  // still matches the About command 0x0010.
  if ((id & 0xFFF0) == IDM_ABOUTBOX) {
    CDialogEx about(IDD_ABOUTBOX);
    about.DoModal();
    return;
  }
  // Moving, closing and the other system commands need the default handling.
  CDialogEx::OnSysCommand(id, lParam);
}
