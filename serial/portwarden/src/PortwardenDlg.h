// The main dialog: the board list, the board's current port, the number list,
// Apply, Release and the status of the last action.
#pragma once

#include <mfckit/BaseDialogEx.h>

#include "port_manager.h"
#include "resource.h"

class CPortwardenDlg : public CBaseDialogEx {
 public:
  explicit CPortwardenDlg(CWnd* parent = nullptr) : CBaseDialogEx(IDD_PORTWARDEN_DIALOG, parent) {}

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

  // The map entry of list row k, null for no row.
  portwarden::BoardEntry* EntryOfRow(int row);
  void ShowCurrentPort();
  void RefreshPortList();
  void ShowOutcome(const portwarden::Outcome& outcome);

  CListCtrl m_listBoards;
  CComboBox m_comboPorts;
  HICON m_hIcon = nullptr;

  afx_msg void OnApply();
  afx_msg void OnRelease();
  afx_msg void OnBoardClick(NMHDR* hdr, LRESULT* result);
  afx_msg void OnPaint();
  // The icon shown while the minimised dialog is dragged.
  afx_msg LRESULT OnQueryDragIcon(WPARAM, LPARAM);
  static constexpr UINT kQueryDragIcon = 0x0037;  // WM_QUERYDRAGICON

 private:
  DECLARE_MESSAGE_MAP()
};
