/*
 * Runs the dialog that binds frame grabber boards to virtual COM ports. The rows are filled once
 * from theApp.m_boards in map order, so EntryOfRow can lead a row number back to its map entry.
 * Apply and Release hand that entry to the port manager, which edits it in place, and ShowOutcome
 * then brings the status, the current port and the number list up to date.
 */
#include "PortwardenDlg.h"

#include <iterator>

#include "PortwardenApp.h"

using namespace portwarden;

BEGIN_MESSAGE_MAP(CPortwardenDlg, CBaseDialogEx)
  ON_BN_CLICKED(IDC_APPLY, OnApply)
  ON_BN_CLICKED(IDC_RELEASE, OnRelease)
  ON_NOTIFY(NM_CLICK, IDC_BOARD_LIST, OnBoardClick)
  ON_WM_PAINT()
  ON_MESSAGE(kQueryDragIcon, OnQueryDragIcon)
END_MESSAGE_MAP()

namespace {
// OnInitDialog sets the dialog font on these ids alone, so a new control must be added here to get
// it.
constexpr UINT kChildren[] = {IDC_BOARD_LIST, IDC_INFORMATION, IDC_CURRENT_LABEL, IDC_CURRENT_COM, IDC_PORT_LABEL,
                              IDC_PORT_LIST,  IDC_APPLY,       IDC_RELEASE,       IDC_STATUS_LABEL, IDC_STATUS};
}

void CPortwardenDlg::DoDataExchange(CDataExchange* dx) {
  CBaseDialogEx::DoDataExchange(dx);
  DDX_Control(dx, IDC_BOARD_LIST, m_listBoards);
  DDX_Control(dx, IDC_PORT_LIST, m_comboPorts);
}

BOOL CPortwardenDlg::OnInitDialog() {
  // Must come first: it runs DoDataExchange, which attaches m_listBoards and m_comboPorts to their
  // windows.
  CBaseDialogEx::OnInitDialog();
  m_hIcon = theApp.LoadIcon(IDR_MAINFRAME);
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  m_listBoards.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  CRect rc;
  m_listBoards.GetClientRect(&rc);
  m_listBoards.InsertColumn(0, "Device Name", LVCFMT_CENTER, rc.Width() / 2);
  m_listBoards.InsertColumn(1, "Version", LVCFMT_CENTER, rc.Width() / 2);
  int row = 0;
  for (const auto& [name, entry] : theApp.m_boards) {
    m_listBoards.InsertItem(row, name.c_str());
    m_listBoards.SetItemText(row, 1, VersionText(theApp.m_names, entry.version).c_str());
    ++row;
  }
  RefreshPortList();
  for (UINT id : kChildren)
    if (CWnd* child = GetDlgItem(static_cast<int>(id))) child->SetFont(&theApp.m_fontDialog);
  SetTitle(theApp.m_names.program.c_str());
  return TRUE;
}

// GetNextItem gives -1 when no row is selected, which ends here as null. The pointer leads into
// the map itself, so what Apply and Release change stays for the next action.
BoardEntry* CPortwardenDlg::EntryOfRow(int row) {
  if (row < 0 || row >= static_cast<int>(theApp.m_boards.size())) return nullptr;
  return &std::next(theApp.m_boards.begin(), row)->second;
}

// Without a selection the field is empty; a board with comNumber 0 reads "Null", one with 5 reads
// "COM5".
void CPortwardenDlg::ShowCurrentPort() {
  BoardEntry* board = EntryOfRow(m_listBoards.GetNextItem(-1, LVNI_SELECTED));
  CString text = "Null";
  if (board && board->comNumber) text.Format("COM%d", board->comNumber);
  SetDlgItemText(IDC_CURRENT_COM, board ? text : CString(""));
}

void CPortwardenDlg::RefreshPortList() {
  m_comboPorts.ResetContent();
  for (const std::string& entry : PortListEntries(theApp.m_hComDB)) m_comboPorts.AddString(entry.c_str());
  m_comboPorts.SetCurSel(-1);  // a refilled list has no number chosen (the window layer selects the first)
}

// Expects the action to have updated the board entry already, since ShowCurrentPort reads the
// number from there.
void CPortwardenDlg::ShowOutcome(const Outcome& outcome) {
  SetDlgItemText(IDC_STATUS, StatusMessage(outcome).c_str());
  ShowCurrentPort();
  RefreshPortList();
  if (outcome.restart &&
      AfxMessageBox("You must restart your computer for the new settings to take effect.\n\n"
                    "Do you want to restart your computer now?",
                    MB_YESNO | MB_ICONQUESTION) == IDYES)
    EndDialog(IDOK);  // the simulated machine starts again with the next program
}

void CPortwardenDlg::OnApply() {
  BoardEntry* board = EntryOfRow(m_listBoards.GetNextItem(-1, LVNI_SELECTED));
  if (!board) {
    SetDlgItemText(IDC_STATUS, StatusMessage({kNoBoardSelected}).c_str());
    return;
  }
  // The choice is read before ShowOutcome refills the list and clears it; -1 stands for no choice.
  ShowOutcome(ApplyBinding(theApp.m_hComDB, *board, m_comboPorts.GetCurSel()));
}

void CPortwardenDlg::OnRelease() {
  BoardEntry* board = EntryOfRow(m_listBoards.GetNextItem(-1, LVNI_SELECTED));
  if (!board) {
    SetDlgItemText(IDC_STATUS, StatusMessage({kNoBoardSelected}).c_str());
    return;
  }
  ShowOutcome(ReleaseBinding(theApp.m_hComDB, *board));
}

void CPortwardenDlg::OnBoardClick(NMHDR*, LRESULT* result) {
  ShowCurrentPort();
  *result = 0;
}

void CPortwardenDlg::OnPaint() {
  if (IsIconic()) {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // Centres the 32-pixel icon, rounding the margin up: a client width of 37 gives (37 - 32 + 1)
    // / 2 = 3.
    dc.DrawIconEx((rc.Width() - 32 + 1) / 2, (rc.Height() - 32 + 1) / 2, m_hIcon, 32, 32, 0, nullptr, 0);
    return;
  }
  CBaseDialogEx::OnPaint();
}

LRESULT CPortwardenDlg::OnQueryDragIcon(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(m_hIcon); }
