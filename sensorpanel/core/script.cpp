#include "script.h"
#include <mfc/edit_selection.h>
#include <mfc/script_input.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSocketNotifier>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unistd.h>

#include <mfckit/BaseMessageBox.h>

#include "EncryptedDlg.h"
#include "FirmwareDlgs.h"
#include "FirmwareMenu.h"
#include "MolbCameraControlDlg.h"
#include "SetProcessDlg.h"
#include "MolbCameraScanDlg.h"
#include "SensorpanelApp.h"
#include "SensorpanelDlg.h"
#include "language.h"
#include "camera_config.h"
#include "menu_table.h"
#include "model_table.h"
#include "page_table.h"
#include "protocol.h"
#include "resource.h"

using namespace sensorpanel;

namespace {

CSensorpanelDlg* g_dialog = nullptr;
bool g_answerYes = false;
std::string g_boxShot;  // where the next message box is photographed

std::string OneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

void Report(const char* what, CWnd* w) {
  CRect rc;
  w->GetWindowRect(&rc);
  std::printf("%s %d %d %d %d\n", what, int(rc.left), int(rc.top), rc.Width(), rc.Height());
}

CMolbCameraScanDlg* g_scan = nullptr;
bool g_running = false;  // a command runs (its waits pump messages)

// What the main dialog showed while the commands after "watch" ran (their
// waits pump messages, so the ticks come in between; the idle time between
// commands does not count): the worst state seen.
// With "watch cancel" the progress window's Cancel is pressed once it shows.
struct Watch {
  std::unique_ptr<QTimer> timer;
  int ticks = 0, enabled = 0, idle = 0, polling = 0, progress = 0;
  std::string caption;
  bool cancel = false;
  // Ticks with the load window shown, of those with the main dialog enabled,
  // the window's caption and the highest position its bar showed.
  int loading = 0, loadingEnabled = 0, loadPos = 0;
  std::string loadCaption;
};
Watch g_watch;

void WatchTick(CSensorpanelDlg& dlg) {
  if (!g_running) return;
  ++g_watch.ticks;
  if (dlg.IsWindowEnabled()) ++g_watch.enabled;
  if (!dlg.m_bBusy) ++g_watch.idle;
  if (dlg.m_bAllowTemperaturePoll) ++g_watch.polling;
  if (CLoadDataDlg* load = dlg.m_pLoadDataDlg.get(); load->IsWindowVisible()) {
    ++g_watch.loading;
    if (dlg.IsWindowEnabled()) ++g_watch.loadingEnabled;
    g_watch.loadCaption = load->m_strTitle.str();
    g_watch.loadPos = std::max(g_watch.loadPos, load->m_progress.m_nPos);
  }
  CSetProcessDlg* progress = dlg.m_pSetProcessDlg.get();
  if (!progress->IsWindowVisible()) return;
  ++g_watch.progress;
  g_watch.caption = progress->m_strTitle.str();
  if (g_watch.cancel) {
    g_watch.cancel = false;
    progress->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
  }
}

// The stand-in is the page CreatePage gives for a class that no page registers
// (its template id is no mark: a real page may share it).
bool IsStandIn(const CCameraPage& page) {
  static const std::type_index standIn = [] {
    std::unique_ptr<CCameraPage> unregistered = CreatePage("");
    return std::type_index(typeid(*unregistered));
  }();
  return std::type_index(typeid(page)) == standIn;
}

// Opens the camera on the port as the scan's choice opens it, without a scan
// of the machine's ports; the answer is the type recognised (0: none).
// forcedType > 0 stands for the type of a model the model table does not name.
void OpenCamera(CSensorpanelDlg& dlg, const std::string& port, int baud, int forcedType) {
  CMolbCameraConfig* channel = theApp.m_pCameraConfig.get();
  // No temperature poll while the port changes, as while the scan dialog is up.
  dlg.m_bAllowTemperaturePoll = false;
  struct Resume {
    CSensorpanelDlg& dlg;
    ~Resume() { dlg.m_bAllowTemperaturePoll = true; }
  } resume{dlg};
  bool open;
  {
    std::lock_guard<std::recursive_mutex> lock(theApp.m_csReply);  // a poll in flight ends first
    if (channel->IsOpen()) channel->Close();
    open = channel->Open(port, baud);
  }
  std::string listing, model;
  for (int attempt = 0; open && attempt < 3 && listing.empty(); ++attempt)
    for (const char* command : {"list", "inf"}) {
      dlg.CCommandService::QueryChannel(command, 2000, &listing);
      if (HasKey(listing, "Type")) break;
      listing.clear();
    }
  KeyValue(listing, "Type", &model);
  CameraModel recognized = RecognizeCameraModel(model);
  if (forcedType > 0 && !listing.empty()) recognized = {forcedType, -1};
  std::printf("opened %d\n", recognized.type);
  if (recognized.type == 0) return;
  theApp.m_strScanListing = listing;
  theApp.m_strPortName = port;
  theApp.m_nBaudRate = baud;
  theApp.m_nCameraType = recognized.type;
  theApp.m_nSensorMode = recognized.sensorMode < 0 ? 0 : recognized.sensorMode;
  theApp.m_strCameraModel = model;
  dlg.ShowOpenedCamera();
}

// The shown page read from the kept listing again: the keys it read (with
// whether the listing held them) and the state of its controls.
void FillShownPage(CSensorpanelDlg& dlg) {
  CCameraPage* page = dlg.ShownPage();
  if (!page) return;
  std::map<std::string, bool> read;
  dlg.m_pReadKeys = &read;
  page->ReadCameraParams(0);
  dlg.m_pReadKeys = nullptr;
  for (const auto& [key, found] : read) std::printf("read.%s %d\n", key.c_str(), found ? 1 : 0);
  // Shown controls that leave the tab control's display area, where the user
  // cannot reach them.
  CRect area;
  dlg.m_tabPages.GetClientRect(&area);
  dlg.m_tabPages.AdjustRect(FALSE, &area);
  dlg.m_tabPages.ClientToScreen(&area);
  int n = 0, outside = 0;
  for (CWnd* child = page->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    CRect rc;
    child->GetWindowRect(&rc);
    if (child->IsWindowVisible() && (rc.left < area.left || rc.top < area.top || rc.right > area.right ||
                                     rc.bottom > area.bottom))
      ++outside;
    const CString kind = child->GetClassNameString();
    CString text;
    child->GetWindowText(text);
    const int checked = kind == "Button" ? static_cast<int>(page->IsDlgButtonChecked(child->GetDlgCtrlID())) : 0;
    std::printf("ctl%d %d %d %s %s\n", n++, child->IsWindowVisible() ? 1 : 0, checked, kind.GetString(),
                OneLine(text.str()).c_str());
  }
  std::printf("outside %d\n", outside);
  // Shown radio buttons and check boxes narrower than the toolkit needs for
  // their mark and text: the text is cut.
  int clipped = 0;
  for (CWnd* child = page->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    const UINT type = child->GetStyle() & BS_TYPEMASK;
    const bool marked = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                        type == BS_3STATE || type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON;
    if (!child->IsWindowVisible() || child->GetClassNameString() != "Button" || !marked) continue;
    const QWidget* widget = child->GetClientWidget();
    CString text;
    child->GetWindowText(text);
    if (!widget || text.IsEmpty()) continue;
    const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    const QStyle* style = widget->style();
    const int mark = style->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth,
                                        nullptr, widget) +
                     style->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing,
                                        nullptr, widget);
    if (mark + widget->fontMetrics().horizontalAdvance(QString::fromStdString(text.str())) > widget->width()) {
      std::printf("clip%d %s\n", clipped++, OneLine(text.str()).c_str());
    }
  }
  std::printf("clipped %d\n", clipped);
  // Shown controls that cross the frame of a shown group box: a control
  // stands either inside a group or clear of it.
  auto isGroupBox = [](CWnd* w) {
    return w->GetClassNameString() == "Button" && (w->GetStyle() & 0xF) == BS_GROUPBOX;
  };
  int straddling = 0;
  for (CWnd* box = page->GetWindow(GW_CHILD); box; box = box->GetWindow(GW_HWNDNEXT)) {
    if (!box->IsWindowVisible() || !isGroupBox(box)) continue;
    CRect frame;
    box->GetWindowRect(&frame);
    for (CWnd* child = page->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
      if (!child->IsWindowVisible() || isGroupBox(child)) continue;
      CRect rc;
      child->GetWindowRect(&rc);
      const bool overlaps = rc.left < frame.right && rc.right > frame.left && rc.top < frame.bottom && rc.bottom > frame.top;
      const bool inside = rc.left >= frame.left && rc.right <= frame.right && rc.top >= frame.top && rc.bottom <= frame.bottom;
      if (overlaps && !inside) ++straddling;
    }
  }
  std::printf("straddling %d\n", straddling);
  // Shown controls, group boxes aside, that lie on one another: one hides
  // part of the other. "overlap<n> <id> <id>" names each pair.
  std::vector<CWnd*> shown;
  for (CWnd* child = page->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
    if (child->IsWindowVisible() && !isGroupBox(child)) shown.push_back(child);
  // A picture may carry texts of its own (its corners, the region's size).
  auto isPicture = [](CWnd* w) {
    // The low five style bits are a static's type.
    return w->GetClassNameString() == "Static" && (w->GetStyle() & 0x1F) == SS_BITMAP;
  };
  auto inside = [](const CRect& inner, const CRect& outer) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top && inner.bottom <= outer.bottom;
  };
  int overlapping = 0;
  for (size_t i = 0; i < shown.size(); ++i)
    for (size_t j = i + 1; j < shown.size(); ++j) {
      CRect a, b;
      shown[i]->GetWindowRect(&a);
      shown[j]->GetWindowRect(&b);
      if ((isPicture(shown[i]) && inside(b, a)) || (isPicture(shown[j]) && inside(a, b))) continue;
      if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
        std::printf("overlap%d %d %d\n", overlapping++, shown[i]->GetDlgCtrlID(), shown[j]->GetDlgCtrlID());
    }
  std::printf("overlapping %d\n", overlapping);
  // The group boxes: "box<n> <shown> <title>".
  n = 0;
  for (CWnd* box = page->GetWindow(GW_CHILD); box; box = box->GetWindow(GW_HWNDNEXT)) {
    if (!isGroupBox(box)) continue;
    CString title;
    box->GetWindowText(title);
    std::printf("box%d %d %s\n", n++, box->IsWindowVisible() ? 1 : 0, OneLine(title.str()).c_str());
  }
}

void Run(const std::string& cmd) {
  CSensorpanelDlg& dlg = *g_dialog;
  const size_t space = cmd.find(' ');
  const std::string verb = cmd.substr(0, space);
  const std::string arg = space == std::string::npos ? "" : cmd.substr(space + 1);
  CString text;
  if (verb == "where") {
    Report("dialog", &dlg);
    Report("tabs", &dlg.m_tabPages);
    Report("status", &dlg.m_stcStatus);
    if (CCameraPage* page = dlg.ShownPage()) Report("page", page);
    if (g_scan) Report("scan", g_scan);
    if (dlg.m_pToolWnd) Report("terminal", dlg.m_pToolWnd);
    if (CEncryptedDlg::Current()) Report("lock", CEncryptedDlg::Current());
  } else if (verb == "tabrect" || verb == "menurect") {
    // "tabrect <i>" / "menurect <i>": the screen rectangle of tab i's title or
    // of menu bar entry i, where a user clicks it.
    const int i = std::atoi(arg.c_str());
    QRect r;
    QWidget* owner = nullptr;
    if (verb == "tabrect") {
      QWidget* tabs = dlg.m_tabPages.GetClientWidget();
      auto* bar = qobject_cast<QTabBar*>(tabs);
      if (!bar && tabs) bar = tabs->findChild<QTabBar*>();
      if (bar && i >= 0 && i < bar->count()) r = bar->tabRect(i), owner = bar;
    } else if (i >= 0 && i < static_cast<int>(dlg.m_menuBarItems.size())) {
      // The dialog draws its menu bar itself, in window coordinates.
      CRect window;
      dlg.GetWindowRect(&window);
      const CRect item = dlg.m_menuBarItems[static_cast<size_t>(i)]->m_rect;
      std::printf("rect %d %d %d %d\n", int(window.left + item.left), int(window.top + item.top), item.Width(),
                  item.Height());
    }
    if (owner) {
      const QPoint at = owner->mapToGlobal(r.topLeft());
      std::printf("rect %d %d %d %d\n", at.x(), at.y(), r.width(), r.height());
    }
  } else if (verb == "ctlrect") {
    // "ctlrect <id>": where the shown page's control lies on the screen,
    // whether it is shown (and checked), and its text.
    if (CCameraPage* page = dlg.ShownPage())
      if (CWnd* control = page->GetDlgItem(std::atoi(arg.c_str()))) {
        Report("rect", control);
        std::printf("shown %d\n", control->IsWindowVisible() ? 1 : 0);
        std::printf("checked %d\n", static_cast<int>(page->IsDlgButtonChecked(control->GetDlgCtrlID())));
        control->GetWindowText(text);
        std::printf("text %s\n", OneLine(text.str()).c_str());
      }
  } else if (verb == "combos") {
    // The shown page's combo boxes: "combo<id> <selected>|<item>|<item>...".
    if (CCameraPage* page = dlg.ShownPage())
      for (CWnd* child = page->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        if (child->GetClassNameString().Find("ComboBox") < 0) continue;
        auto* combo = static_cast<CComboBox*>(child);
        std::string line = std::to_string(combo->GetCurSel());
        for (int i = 0; i < combo->GetCount(); ++i) {
          combo->GetLBText(i, text);
          line += "|" + OneLine(text.str());
        }
        std::printf("combo%d %s\n", child->GetDlgCtrlID(), line.c_str());
      }
  } else if (verb == "dlgrect") {
    // "dlgrect <id>": the same for a control of the main dialog.
    if (CWnd* control = dlg.GetDlgItem(std::atoi(arg.c_str()))) {
      Report("rect", control);
      std::printf("shown %d\n", control->IsWindowVisible() ? 1 : 0);
    }
  } else if (verb == "scanrect" && g_scan) {
    // "scanrect <id>": the same for a control of the scan dialog, with its check state.
    if (CWnd* control = g_scan->GetDlgItem(std::atoi(arg.c_str()))) {
      Report("rect", control);
      std::printf("checked %u\n", g_scan->IsDlgButtonChecked(std::atoi(arg.c_str())));
    }
  } else if (verb == "processrect") {
    // "processrect": the progress window's Cancel, and whether the window shows.
    CSetProcessDlg* progress = dlg.m_pSetProcessDlg.get();
    if (CWnd* cancel = progress->GetDlgItem(IDCANCEL)) Report("rect", cancel);
    Report("window", progress);
    std::printf("shown %d\n", progress->IsWindowVisible() ? 1 : 0);
  } else if (verb == "listrows") {
    // "listrows <id>": the rows of a list control of the shown page, as its
    // owner gives their texts, and the first row in view.
    CCameraPage* page = dlg.ShownPage();
    CWnd* control = page ? page->GetDlgItem(std::atoi(arg.c_str())) : nullptr;
    if (control && control->GetClassNameString() == "SysListView32") {
      auto* list = static_cast<CListCtrl*>(control);
      std::printf("rows %d\n", list->GetItemCount());
      std::printf("top %d\n", list->GetTopIndex());
      for (int i = 0; i < list->GetItemCount(); ++i) {
        std::printf("row%d %s|%s|%s\n", i, list->GetItemText(i, 1).GetString(), list->GetItemText(i, 2).GetString(),
                    list->GetItemText(i, 3).GetString());
        // Where its last column is drawn on the screen.
        CRect cell;
        if (list->GetSubItemRect(i, 3, 0 /* the bounds */, cell)) {
          list->ClientToScreen(&cell);
          std::printf("cell%d %d %d %d %d\n", i, int(cell.left), int(cell.top), cell.Width(), cell.Height());
        }
      }
    }
  } else if (verb == "pickfile") {
    // "pickfile <path>": the next file dialog chooses that file, as a user does.
    CFileDialog::SetHook([path = arg](QFileDialog& dialog, CFileDialog&) {
      dialog.selectFile(QString::fromStdString(path));
      CFileDialog::SetHook(nullptr);
      return static_cast<int>(IDOK);
    });
  } else if (verb == "sysmenu") {
    // The system menu's entries: "<id> <text>", a separator as "0 -".
    if (CMenu* system = dlg.GetSystemMenu(FALSE))
      for (UINT i = 0; i < system->GetMenuItemCount(); ++i) {
        CString entry;
        system->GetMenuString(i, entry, MF_BYPOSITION);
        std::printf("item%u %u %s\n", i, system->GetMenuItemID(static_cast<int>(i)),
                    entry.IsEmpty() ? "-" : entry.GetString());
      }
  } else if (verb == "about") {
    // "about <png>": the about box as its initialisation fills it, photographed,
    // with whether its icon shows.
    CAboutDlg about(&dlg);
    about.Create(IDD_ABOUTBOX, &dlg);
    about.ShowWindow(SW_SHOW);
    PumpMessages();
    QWidget* window = about.GetClientWidget()->window();
    window->grab().save(QString::fromStdString(arg), "PNG");
    std::printf("caption %s\n", about.m_strTitle.GetString());
    about.GetDlgItemText(1802, text);
    std::printf("notice %s\n", text.GetString());
    const QLabel* icon = qobject_cast<const QLabel*>(about.GetDlgItem(IDC_ABOUT_ICON)->GetClientWidget());
    std::printf("icon %d\n", icon && !icon->pixmap(Qt::ReturnByValue).isNull() ? 1 : 0);
    about.DestroyWindow();
  } else if (verb == "start-up") {
    // What the start-up read: the title, the icon (1: not the program's own),
    // the logo's place, the install version flag, the scan's probe choice and
    // the dialog font's size.
    std::printf("title %s\n", dlg.m_strTitle.str().c_str());
    std::printf("branded-icon %d\n", dlg.GetIcon(TRUE) != theApp.LoadIcon(IDR_MAINFRAME) ? 1 : 0);
    Report("logo", &dlg.m_picLogo);
    std::printf("high-install %d\nsync-probe %d\n", theApp.m_bHighInstallVersion ? 1 : 0, theApp.m_bSyncProbe ? 1 : 0);
    std::string related;
    for (const std::string& port : theApp.m_listRelatedPorts) related += (related.empty() ? "" : ",") + port;
    std::printf("related-ports %s\n", related.c_str());
    std::printf("language %d\nsettings-locked %d\n", g_LanguageTable.m_nLanguage, theApp.m_bSettingsLocked ? 1 : 0);
    LOGFONT lf{};
    theApp.m_fontDialog.GetLogFont(&lf);
    std::printf("font-size %d\n", static_cast<int>(lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight));
  } else if (verb == "scan") {
    dlg.PostMessage(WM_COMMAND, ID_CAMERA_SCAN);
  } else if (verb == "rows" && g_scan) {
    std::printf("done %d\n", g_scan->m_bRoundDone ? 1 : 0);
    for (int r = 0; r < g_scan->m_listPorts.GetItemCount(); ++r)
      std::printf("row%d %s | %s | %s | %s\n", r, g_scan->m_listPorts.GetItemText(r, 0).GetString(),
                  g_scan->m_listPorts.GetItemText(r, 1).GetString(), g_scan->m_listPorts.GetItemText(r, 2).GetString(),
                  g_scan->m_listPorts.GetItemText(r, 3).GetString());
  } else if (verb == "scancell" && g_scan) {
    // "scancell <row> <column>": where that cell of the table lies on the
    // screen, and the editors that show over the table (in-place or the
    // view's own, and drop-down lists).
    int row = 0, column = 0;
    std::sscanf(arg.c_str(), "%d %d", &row, &column);
    CRect cell;
    if (g_scan->m_listPorts.GetCellRect(row, column, cell)) {
      g_scan->m_listPorts.ClientToScreen(&cell);
      std::printf("rect %d %d %d %d\n", int(cell.left), int(cell.top), cell.Width(), cell.Height());
    }
    int editors = 0;
    if (QWidget* table = g_scan->m_listPorts.GetClientWidget())
      for (QWidget* child : table->window()->findChildren<QWidget*>())
        if (child->isVisible() && (qobject_cast<QLineEdit*>(child) || qobject_cast<QComboBox*>(child))) ++editors;
    if (QWidget* popup = QApplication::activePopupWidget()) editors += popup->isVisible() ? 1 : 0;
    std::printf("editors %d\n", editors);
  } else if (verb == "check" && g_scan) {
    g_scan->SetChecked(std::atoi(arg.c_str()), arg.find(" 0") == std::string::npos);
  } else if (verb == "probe" && g_scan) {
    g_scan->OnProbe();
  } else if (verb == "pick" && g_scan) {
    int row = std::atoi(arg.c_str());
    g_scan->m_listPorts.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    g_scan->m_listPorts.SetSelectionMark(row);
    g_scan->IdentifyCameraModel();
  } else if (verb == "dblclick" && g_scan) {
    // "dblclick <row> <column>": the list's double-click notification on that cell.
    int row = 0, column = 0;
    std::sscanf(arg.c_str(), "%d %d", &row, &column);
    g_scan->m_listPorts.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    g_scan->m_listPorts.SetSelectionMark(row);
    NMITEMACTIVATE item{};
    item.hdr.hwndFrom = g_scan->m_listPorts.m_hWnd;
    item.hdr.idFrom = static_cast<UINT_PTR>(g_scan->m_listPorts.GetDlgCtrlID());
    item.hdr.code = NM_DBLCLK;
    item.iItem = row;
    item.iSubItem = column;
    g_scan->SendMessage(WM_NOTIFY, item.hdr.idFrom, reinterpret_cast<LPARAM>(&item));
    std::printf("scanning %d\n", g_scan ? 1 : 0);
  } else if (verb == "scan-cancel" && g_scan) {
    g_scan->OnCancel();
  } else if (verb == "tabs") {
    std::printf("type %d\n", theApp.m_nCameraType.load());
    std::string titles;
    for (const TabPage& tab : TabsOfType(theApp.m_nCameraType, theApp.m_strCameraModel, theApp.m_nSensorMode))
      if (!tab.title.empty()) titles += (titles.empty() ? "" : ";") + g_LanguageTable.Translate(tab.title);
    std::printf("tabcount %d\ntabtitles %s\ntabsel %d\n", dlg.m_tabPages.GetItemCount(), titles.c_str(),
                dlg.m_tabPages.GetCurSel());
    if (CCameraPage* page = dlg.ShownPage()) {
      std::printf("page %s\n", page->m_strPageClass.c_str());
      std::printf("standin %d\n", IsStandIn(*page) ? 1 : 0);
    }
    std::printf("visible %d\nmenu %u\n", dlg.m_tabPages.IsWindowVisible() ? 1 : 0, dlg.m_nMenuID);
    std::printf("title %s\n", dlg.m_strTitle.GetString());
  } else if (verb == "select") {
    dlg.m_tabPages.SetCurSel(std::atoi(arg.c_str()));
    LRESULT r = 0;
    dlg.OnTabSelChange(nullptr, &r);
  } else if (verb == "open") {
    // "open <port> <baud> [type]"
    std::istringstream words(arg);
    std::string port;
    int baud = 9600, type = 0;
    words >> port >> baud >> type;
    OpenCamera(dlg, port, baud, type);
  } else if (verb == "click") {
    // "click <id>": a button of the shown page pressed; then the user set in use.
    if (CCameraPage* page = dlg.ShownPage())
      page->SendMessage(WM_COMMAND, MAKEWPARAM(std::atoi(arg.c_str()), BN_CLICKED), 0);
    std::printf("userset %d\n", dlg.m_nCurrentUserSet);
  } else if (verb == "texts") {
    // The shown page's controls as they read now, without a new read of the listing.
    if (CCameraPage* page = dlg.ShownPage()) {
      int n = 0;
      for (CWnd* child = page->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        child->GetWindowText(text);
        std::printf("ctl%d %s\n", n++, OneLine(text.str()).c_str());
      }
    }
  } else if (verb == "fill") {
    FillShownPage(dlg);
  } else if (verb == "grab") {
    // "grab <png>": the main dialog as drawn, without the window system's round trip.
    QWidget* window = dlg.GetClientWidget()->window();
    std::printf("grabbed %d\n", window->grab().save(QString::fromStdString(arg), "PNG", 80) ? 1 : 0);
  } else if (verb == "status") {
    // The status line, the rate the port is (re)opened at, the user set in use.
    dlg.m_stcStatus.GetWindowText(text);
    std::printf("status %s\n", OneLine(text.str()).c_str());
    std::printf("baud %d\n", theApp.m_nBaudRate);
    std::printf("userset %d\n", dlg.m_nCurrentUserSet);
  } else if (verb == "text") {
    // "text <id>": a control of the main dialog as shown.
    dlg.GetDlgItemText(std::atoi(arg.c_str()), text);
    std::printf("text %s\n", OneLine(text.str()).c_str());
  } else if (verb == "watch") {
    g_watch = Watch{};
    g_watch.cancel = arg == "cancel";
    g_watch.timer = std::make_unique<QTimer>();
    // "watch turns": a tick at every turn of the event loop, not every 20 ms.
    const int periodMs = arg == "turns" ? 0 : 20;
    QObject::connect(g_watch.timer.get(), &QTimer::timeout, [] {
      if (g_dialog) WatchTick(*g_dialog);
    });
    g_watch.timer->start(periodMs);
  } else if (verb == "watched") {
    g_watch.timer.reset();
    std::printf("watched %d %d %d %d %d\ncaption %s\n", g_watch.ticks, g_watch.enabled, g_watch.idle, g_watch.polling,
                g_watch.progress, g_watch.caption.c_str());
    std::printf("after %d %d %d\n", dlg.IsWindowEnabled() ? 1 : 0, dlg.m_bBusy ? 1 : 0,
                dlg.m_bAllowTemperaturePoll ? 1 : 0);
    std::printf("loading %d %d %d\nloadcaption %s\n", g_watch.loading, g_watch.loadingEnabled, g_watch.loadPos,
                g_watch.loadCaption.c_str());
  } else if (verb == "calibrate") {
    // "calibrate <stepMs> <steps> <command>": a command that reports its steps.
    std::istringstream words(arg);
    int stepMs = 0, steps = 0;
    std::string command;
    words >> stepMs >> steps >> command;
    const bool ok = dlg.SendCommandWithProgress(command.c_str(), stepMs, steps);
    if (g_watch.timer) g_watch.timer->stop();  // what follows is not the command's
    // A mark in the camera's log where the command ended.
    std::string reply;
    dlg.CCommandService::QueryChannel("MARK", 500, &reply);
    std::printf("result %d\n", ok ? 1 : 0);
  } else if (verb == "send") {
    bool ok = dlg.SendCommand(arg.c_str(), 2000, 1);
    std::printf("result %d %d\n", ok ? 1 : 0, dlg.m_nLastError);
  } else if (verb == "save" || verb == "load") {
    dlg.m_strScriptFile = arg;
    if (verb == "save") dlg.SaveParameterFile();
    else dlg.LoadParameterFile();
    dlg.m_strScriptFile.clear();
  } else if (verb == "progress" && dlg.m_pFirmwareMenu) {
    // "progress <percent> <caption>": the transfer progress dialog as it shows.
    const size_t gap = arg.find(' ');
    dlg.m_pFirmwareMenu->BeginProgress(gap == std::string::npos ? "" : arg.substr(gap + 1));
    dlg.m_pFirmwareMenu->SetProgress(std::atoi(arg.c_str()));
  } else if (verb == "conflict") {
    // "conflict <name>|<name>|<text>": the report a page gives, "\n" as a line feed.
    std::vector<CString> names;
    std::string rest = arg;
    for (size_t bar; (bar = rest.find('|')) != std::string::npos; rest.erase(0, bar + 1))
      names.emplace_back(rest.substr(0, bar).c_str());
    for (size_t at; (at = rest.find("\\n")) != std::string::npos;) rest.replace(at, 2, "\n");
    dlg.ShowConflict(rest.c_str(), names);
    std::printf("enabled %d\nreport %d\n", dlg.IsWindowEnabled() ? 1 : 0,
                dlg.m_pParaConflictDlg->GetDlgItem(IDOK)->IsWindowEnabled() ? 1 : 0);
  } else if (verb == "conflict-ok") {
    dlg.m_pParaConflictDlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
    std::printf("enabled %d\n", dlg.IsWindowEnabled() ? 1 : 0);
  } else if (verb == "repower" || verb == "repower-shown") {
    // "repower": the notice an upgrade ends with; both tell whether it shows and where.
    if (verb == "repower" && dlg.m_pFirmwareMenu) dlg.m_pFirmwareMenu->RepowerNotice();
    CFirmwareInforDlg* notice = dlg.m_pFirmwareInforDlg.get();
    const bool shown = notice && notice->m_hWnd && notice->IsWindowVisible();
    std::printf("shown %d\n", shown ? 1 : 0);
    if (shown) {
      Report("rect", notice);
      // Where a user clicks its OK button and its cross, on the screen.
      Report("okrect", notice->GetDlgItem(IDOK));
      CRect window;
      notice->GetWindowRect(&window);
      const CRect cross = notice->m_rcCloseBtn;
      std::printf("crossrect %d %d %d %d\n", int(window.left + cross.left), int(window.top + cross.top), cross.Width(),
                  cross.Height());
    }
  } else if (verb == "progress-end" && dlg.m_pFirmwareMenu) {
    dlg.m_pFirmwareMenu->EndProgress();
  } else if (verb == "post") {
    // A menu command whose dialog stays open for the next commands.
    dlg.PostMessage(WM_COMMAND, static_cast<WPARAM>(std::atoi(arg.c_str())));
  } else if (verb == "lock" && CEncryptedDlg::Current()) {
    CEncryptedDlg::Current()->SetDlgItemText(2553, arg.c_str());
    CEncryptedDlg::Current()->OnOK();
  } else if (verb == "lock-cancel" && CEncryptedDlg::Current()) {
    CEncryptedDlg::Current()->EndDialog(IDCANCEL);
  } else if (verb == "locked") {
    std::printf("locked %d\n", theApp.m_bSettingsLocked ? 1 : 0);
  } else if (verb == "menu") {
    dlg.OnMenuCommand(static_cast<UINT>(std::atoi(arg.c_str())));
  } else if (verb == "answer") {
    g_answerYes = arg == "yes";
  } else if (verb == "msgbox") {
    // "msgbox <style> <text>": the program's message box with those style bits.
    const size_t gap = arg.find(' ');
    const int r = ShowMessageBox(&dlg, gap == std::string::npos ? "" : arg.substr(gap + 1).c_str(), "Information",
                                 static_cast<UINT>(std::strtoul(arg.c_str(), nullptr, 0)));
    std::printf("answered %d\n", r);
  } else if (verb == "boxshot") {
    g_boxShot = arg;
  } else if (verb == "terminal") {
    dlg.OnMenuCommand(ID_CONTROL_TERMINAL);
  } else if (verb == "term" && dlg.m_pToolWnd) {
    dlg.m_pToolWnd->m_comboCommand.SetWindowText(arg.c_str());
    dlg.m_pToolWnd->OnSend();
  } else if (verb == "popups") {
    // The menus that show, each by its entries: "popup<n> <entry>|<entry>...".
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* menu = qobject_cast<QMenu*>(w);
      if (!menu || !menu->isVisible()) continue;
      std::string entries;
      for (QAction* a : menu->actions()) entries += (entries.empty() ? "" : "|") + a->text().toStdString();
      std::printf("popup%d %s\n", n++, entries.c_str());
    }
    std::printf("popups %d\n", n);
  } else if (verb == "menuwindows") {
    // The menu-bar popups that show (the dialog draws their items itself),
    // left to right: "menu<n> x y w h".
    std::vector<QRect> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowType() == Qt::Popup && !qobject_cast<QMenu*>(w)) shown.push_back(w->geometry());
    std::sort(shown.begin(), shown.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
    for (size_t i = 0; i < shown.size(); ++i)
      std::printf("menu%zu %d %d %d %d\n", i, shown[i].x(), shown[i].y(), shown[i].width(), shown[i].height());
    std::printf("menus %zu\n", shown.size());
  } else if (verb == "modalrect") {
    // "modalrect [button text]": where the modal window opened over the main
    // dialog lies on the screen, its owner, and the button of that text.
    QWidget* main = dlg.GetClientWidget()->window();
    for (QWidget* modal : QApplication::topLevelWidgets()) {
      if (modal == main || !modal->isVisible() || modal->windowModality() == Qt::NonModal) continue;
      const QRect r = modal->geometry();
      std::printf("rect %d %d %d %d\n", r.x(), r.y(), r.width(), r.height());
      if (const QWindow* owner = modal->windowHandle() ? modal->windowHandle()->transientParent() : nullptr) {
        const QRect o = owner->geometry();
        std::printf("owner %d %d %d %d\n", o.x(), o.y(), o.width(), o.height());
      }
      for (QAbstractButton* button : modal->findChildren<QAbstractButton*>())
        if (!arg.empty() && button->isVisible() && button->text().toStdString() == arg) {
          const QPoint at = button->mapToGlobal(QPoint(0, 0));
          std::printf("button %d %d %d %d\n", at.x(), at.y(), button->width(), button->height());
        }
    }
  } else if (verb == "term-text" && dlg.m_pToolWnd) {
    // "term-text <text>": text as the poll thread hands it over, "\r" and "\n" escaped.
    std::string t = arg;
    for (const auto& [from, to] : {std::pair{"\\r", "\r"}, std::pair{"\\n", "\n"}})
      for (size_t at; (at = t.find(from)) != std::string::npos;) t.replace(at, 2, to);
    CString text2(t.c_str());
    dlg.m_pToolWnd->SendMessage(WM_TERMINAL_TEXT, 0, reinterpret_cast<LPARAM>(&text2));
  } else if (verb == "term-output" && dlg.m_pToolWnd) {
    std::printf("output %s\n", OneLine(dlg.m_pToolWnd->Output()).c_str());
  } else if (verb == "term-save" && dlg.m_pToolWnd) {
    dlg.m_pToolWnd->m_strScriptFile = arg;
    dlg.m_pToolWnd->OnSave();
  } else if (verb == "term-rclick" && dlg.m_pToolWnd) {
    // "term-rclick <command>": a right click on the output; the menu's items
    // ("-" before a greyed one) are reported and the command chosen (0: none).
    CMolbCameraControlDlg* term = dlg.m_pToolWnd;
    std::string items;
    const UINT choice = static_cast<UINT>(std::atoi(arg.c_str()));
    SetMenuTrackHook([&](CMenu* menu, CPoint, CWnd*) -> UINT {
      for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
        CString text;
        menu->GetMenuString(i, text, MF_BYPOSITION);
        // An owner-drawn item keeps its text in its record.
        if (text.IsEmpty() && (menu->GetMenuState(i, MF_BYPOSITION) & MF_OWNERDRAW))
          if (auto* record = reinterpret_cast<MenuItemData*>(menu->GetItemData(i))) text = record->text;
        const bool greyed = (menu->GetMenuState(i, MF_BYPOSITION) & MF_GRAYED) != 0;
        items += std::string(i ? "|" : "") + (greyed ? "-" : "") + text.str();
      }
      return choice;
    });
    MSG msg{};
    msg.hwnd = term->m_editOutput.m_hWnd;
    msg.message = WM_RBUTTONUP;
    term->PreTranslateMessage(&msg);
    SetMenuTrackHook(nullptr);
    PumpMessages();
    std::printf("menu %s\n", items.c_str());
  } else if (verb == "term-selection" && dlg.m_pToolWnd) {
    int start = 0, end = 0;
    mfc::GetEditSel(dlg.m_pToolWnd->m_editOutput, &start, &end);
    std::printf("selection %d %d\n", start, end);
  } else if (verb == "term-focus-output" && dlg.m_pToolWnd) {
    dlg.m_pToolWnd->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TERMINAL_OUTPUT, EN_SETFOCUS),
                                reinterpret_cast<LPARAM>(dlg.m_pToolWnd->m_editOutput.m_hWnd));
  } else if (verb == "term-key" && dlg.m_pToolWnd) {
    // "term-key up|down" in the command line; reports its text and caret.
    CMolbCameraControlDlg* term = dlg.m_pToolWnd;
    MSG msg{};
    msg.hwnd = term->m_comboCommand.m_hWnd;
    msg.message = WM_KEYDOWN;
    msg.wParam = arg == "up" ? VK_UP : VK_DOWN;
    term->PreTranslateMessage(&msg);
    CString text;
    term->m_comboCommand.GetWindowText(text);
    int start = 0, end = 0;
    mfc::GetComboEditSel(term->m_comboCommand, &start, &end);
    std::printf("command %s\ncaret %d %d\n", text.str().c_str(), start, end);
  } else if (verb == "term-resize" && dlg.m_pToolWnd) {
    // "term-resize <dw> <dh>": the window that much larger; reports every control in client coordinates.
    CMolbCameraControlDlg* term = dlg.m_pToolWnd;
    int dw = 0, dh = 0;
    std::sscanf(arg.c_str(), "%d %d", &dw, &dh);
    CRect rc;
    term->GetWindowRect(&rc);
    term->MoveWindow(rc.left, rc.top, rc.Width() + dw, rc.Height() + dh, TRUE);
    PumpMessages();
    for (UINT id : {IDC_TERMINAL_OUTPUT, IDC_TERMINAL_COMMAND, IDC_TERMINAL_SEND, IDC_SEND_BY_ENTER, IDC_AUTO_ADD_CR,
                    IDC_TERMINAL_SAVE}) {
      CRect r;
      term->GetDlgItem(static_cast<int>(id))->GetWindowRect(&r);
      term->ScreenToClient(&r);
      std::printf("control%u %d %d %d %d\n", id, int(r.left), int(r.top), int(r.right), int(r.bottom));
    }
    CRect client;
    term->GetClientRect(&client);
    std::printf("client %d %d\n", client.Width(), client.Height());
  } else if (verb == "clipboard") {
    std::printf("clipboard %s\n", OneLine(GetClipboardText().str()).c_str());
  } else if (verb == "term-close" && dlg.m_pToolWnd) {
    dlg.m_pToolWnd->OnCancel();
  } else if (verb == "quit") {
    if (g_scan) g_scan->EndDialog(IDCANCEL);
    dlg.EndDialog(IDCANCEL);
  }
  std::printf("ok\n");
  std::fflush(stdout);
}

void Command() {
  static mfc::ScriptInput input;

  if (!input.Fill()) {
    if (g_dialog) g_dialog->EndDialog(IDCANCEL);
    return;
  }
  // A command that waits pumps messages: lines arriving meanwhile wait their turn.
  if (g_running) return;
  g_running = true;
  for (std::string line; g_dialog && input.Next(line);) {
    g_scan = CMolbCameraScanDlg::Current();
    Run(line);
  }
  g_running = false;
}

}  // namespace

ScriptMode::ScriptMode(CSensorpanelDlg& dialog) : input_(new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read)) {
  g_dialog = &dialog;
  QObject::connect(input_.get(), &QSocketNotifier::activated, [] { Command(); });
}

ScriptMode::~ScriptMode() {
  g_watch.timer.reset();
  g_dialog = nullptr;
}

INT_PTR ScriptMode::RunMessageBox(CBaseMessageBox& box) {
  std::printf("msgbox %s | %s\n", OneLine(box.m_strTitle.str()).c_str(), OneLine(box.m_strText.str()).c_str());
  std::fflush(stdout);
  // The box reports itself once its modal loop runs, then takes the answer.
  auto timer = std::make_unique<QTimer>();
  QObject::connect(timer.get(), &QTimer::timeout, [&box, t = timer.get()] {
    if (!box.GetSafeHwnd() || !box.IsWindowVisible()) return;
    t->stop();
    CString yes, no;
    box.m_btnYes.GetWindowText(yes);
    box.m_btnNo.GetWindowText(no);
    std::printf("msgbuttons %s|%s\nmsgicon %d\n", yes.GetString(),
                box.m_btnNo.IsWindowVisible() ? no.GetString() : "-", box.m_nIconKind);
    if (!g_boxShot.empty()) box.GetClientWidget()->window()->grab().save(QString::fromStdString(g_boxShot), "PNG");
    g_boxShot.clear();
    std::fflush(stdout);
    box.EndDialog(g_answerYes || !box.m_bTwoButtons ? IDOK : IDCANCEL);
  });
  timer->start(1);
  return box.DoModal();
}
