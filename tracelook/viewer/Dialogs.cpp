/*
 * Runs the viewer's small dialogs. The settings dialog copies the active document's settings when
 * it opens, lets its handlers change that copy at once, and hands it back only on OK, so Cancel
 * drops the edits. The finder reads its text box anew at each search and passes the text to the
 * active log view. Document and view are looked up through the main window at the time of each
 * call, and a missing one makes the call do nothing.
 */
#include "Dialogs.h"

#include <mfc/mfc.h>

#include "MainFrm.h"
#include "TracelookDoc.h"
#include "TracelookView.h"
#include "resource.h"
#include "win32_calls.h"
#include "window_calls.h"

namespace tracelook {

using namespace mfc;

namespace {

// Null when there is no main window or it is of another class, so callers test the result.
CMainFrame* MainFrame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

CTracelookDoc* ActiveDocument() {
  CMainFrame* frame = MainFrame();
  return frame ? frame->ActiveLogDocument() : nullptr;
}

// The level switches by check box.
struct LevelBox {
  unsigned id;
  // A pointer to member lets FillControls and OnLevelCheck share one table: a new level needs a
  // row here and its message map entry.
  bool ViewerSettings::*flag;
};
constexpr LevelBox kLevelBoxes[] = {
    {IDC_SHOW_FATALS, &ViewerSettings::showFatals},
    {IDC_SHOW_ERRORS, &ViewerSettings::showErrors},
    {IDC_SHOW_WARNINGS, &ViewerSettings::showWarning},
    {IDC_SHOW_INFOS, &ViewerSettings::showInfos},
};

}  // namespace

// Leaves the dialog where it is when the main window has no handle yet, or when the dialog is
// itself the main window.
void PlaceOverMainWindow(CWnd& dialog) {
  if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd && main != &dialog) dialog.CenterWindow(main);
}

// ---- about box -----------------------------------------------------------------

CAboutDlg::CAboutDlg() : CDialogEx(IDD_ABOUTBOX) {}

BOOL CAboutDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  PlaceOverMainWindow(*this);
  return TRUE;
}

// ---- settings dialog ----------------------------------------------------------

BEGIN_MESSAGE_MAP(ViewerGUISetting, CDialogEx)
  ON_EN_CHANGE(IDC_EXCLUDE_EDIT, OnExcludeEditChange)
  ON_EN_CHANGE(IDC_INCLUDE_EDIT, OnIncludeEditChange)
  ON_LBN_SELCHANGE(IDC_EXCLUDE_LIST, OnExcludeSelChange)
  ON_LBN_SELCHANGE(IDC_INCLUDE_LIST, OnIncludeSelChange)
  ON_BN_CLICKED(IDC_EXCLUDE_ADD, OnExcludeAdd)
  ON_BN_CLICKED(IDC_INCLUDE_ADD, OnIncludeAdd)
  ON_BN_CLICKED(IDC_EXCLUDE_REMOVE, OnExcludeRemove)
  ON_BN_CLICKED(IDC_INCLUDE_REMOVE, OnIncludeRemove)
  ON_BN_CLICKED(IDC_SHOW_FATALS, OnLevelCheck)
  ON_BN_CLICKED(IDC_SHOW_ERRORS, OnLevelCheck)
  ON_BN_CLICKED(IDC_SHOW_WARNINGS, OnLevelCheck)
  ON_BN_CLICKED(IDC_SHOW_INFOS, OnLevelCheck)
  ON_BN_CLICKED(IDC_RESTORE_DEFAULTS, OnRestoreDefaults)
END_MESSAGE_MAP()

ViewerGUISetting::ViewerGUISetting(CWnd* parent) : CDialogEx(IDD_VIEWER_GUI_SETTINGS, parent) {}

void ViewerGUISetting::DoDataExchange(CDataExchange* dx) {
  CDialogEx::DoDataExchange(dx);
  DDX_Control(dx, IDC_EXCLUDE_LIST, excludeBox_);
  DDX_Control(dx, IDC_INCLUDE_LIST, includeBox_);
}

BOOL ViewerGUISetting::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the list boxes that FillControls writes to,
  // so it has to come first.
  CDialogEx::OnInitDialog();
  PlaceOverMainWindow(*this);
  CopyFromDocument();
  FillControls();
  return TRUE;
}

void ViewerGUISetting::CopyFromDocument() {
  // Without an active document the copy keeps the values it has.
  if (CTracelookDoc* doc = ActiveDocument()) doc->CopySettingsTo(settings_);
}

void ViewerGUISetting::FillControls() {
  auto fill = [](CListBox& box, const std::set<std::wstring>& list) {
    // Emptied first, because Restore Defaults fills the same boxes again.
    box.ResetContent();
    for (const std::wstring& entry : list) box.AddString(ToNarrow(entry).c_str());
  };
  fill(excludeBox_, settings_.excludeList);
  fill(includeBox_, settings_.includeList);
  for (const LevelBox& b : kLevelBoxes) CheckDlgButton(b.id, settings_.*b.flag ? BST_CHECKED : BST_UNCHECKED);
  // Add waits for text in its edit box, Remove for a selection in its list.
  for (unsigned id : {IDC_EXCLUDE_REMOVE, IDC_INCLUDE_REMOVE, IDC_EXCLUDE_ADD, IDC_INCLUDE_ADD})
    GetDlgItem(id)->EnableWindow(FALSE);
}

void ViewerGUISetting::EnableAdd(unsigned edit, unsigned button) {
  CString text;
  GetDlgItemText(edit, text);
  GetDlgItem(button)->EnableWindow(!text.IsEmpty());
}

void ViewerGUISetting::AddEntry(unsigned edit, CListBox& box, std::set<std::wstring>& list) {
  CString text;
  GetDlgItemText(edit, text);
  std::wstring entry = ToWide(text.GetString());
  // The set decides what is a duplicate, and the box gains a row only when the set gained an
  // entry. Adding "a.cpp" twice gives one row and then the message.
  if (list.insert(entry).second) {
    box.AddString(text);
  } else {
    CString message;
    message.Format("The file name \"%s\" is already present in this list.", text.GetString());
    MessageBox(message, nullptr, MB_OK);  // no caption of its own: the system's default
  }
  SetDlgItemText(edit, "");
}

void ViewerGUISetting::RemoveEntry(CListBox& box, std::set<std::wstring>& list) {
  int selected = box.GetCurSel();
  // Remove stays enabled after a removal, so a second click can arrive with nothing selected.
  if (selected == LB_ERR) return;
  CString text;
  // The row's text is the key into the set, so it is read before the row is deleted.
  box.GetText(selected, text);
  box.DeleteString(static_cast<UINT>(selected));
  list.erase(ToWide(text.GetString()));
}

void ViewerGUISetting::OnLevelCheck() {
  for (const LevelBox& b : kLevelBoxes) settings_.*b.flag = IsDlgButtonChecked(b.id) == BST_CHECKED;
}

void ViewerGUISetting::OnRestoreDefaults() {
  // Goes back to the document's current settings, not to built-in values.
  CopyFromDocument();
  FillControls();
}

void ViewerGUISetting::OnOK() {
  // Stored before the base class ends the modal loop, so the caller of DoModal finds the new
  // settings in the document.
  if (CTracelookDoc* doc = ActiveDocument()) doc->SetSettings(settings_);
  CDialogEx::OnOK();
}

// ---- finder ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgFinder, CDialogEx)
  ON_BN_CLICKED(IDC_SEARCH_NEXT, OnNext)
  ON_BN_CLICKED(IDC_SEARCH_PREVIOUS, OnPrevious)
  ON_WM_CLOSE()
END_MESSAGE_MAP()

CDlgFinder::CDlgFinder() : CDialogEx(IDD_FINDER) {}

BOOL CDlgFinder::OnInitDialog() {
  CDialogEx::OnInitDialog();
  return TRUE;
}

void CDlgFinder::OnNext() {
  CMainFrame* frame = MainFrame();
  if (!frame) return;
  // A Win32Error ends the search without a message and leaves the finder open.
  try {
    std::wstring text = GetDlgItemTextString(*this, IDC_SEARCH_TEXT);
    if (CTracelookView* view = frame->ActiveLogView(); view && !text.empty()) view->SearchForward(text);
  } catch (const Win32Error&) {
  }
}

void CDlgFinder::OnPrevious() {
  CMainFrame* frame = MainFrame();
  if (!frame) return;
  try {
    std::wstring text = GetDlgItemTextString(*this, IDC_SEARCH_TEXT);
    if (CTracelookView* view = frame->ActiveLogView()) view->SearchBackward(text);
  } catch (const Win32Error&) {
  }
}

}  // namespace tracelook
