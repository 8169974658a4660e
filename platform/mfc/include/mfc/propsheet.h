// Property sheets: pages (child dialogs from templates) on a tab control with
// OK, Cancel and Apply, and the pages' activation and apply protocol.
#pragma once

#include <mfc/controls.h>

#include <vector>

namespace mfc {

enum : UINT {
  ID_APPLY_NOW = 0x3021,
  AFX_IDC_TAB_CONTROL = 0x3020,
  ID_WIZBACK = 0x3023,
  ID_WIZNEXT = 0x3024,
  ID_HELP = 0xE146
};
enum : DWORD { PSH_NOAPPLYNOW = 0x80, PSH_HASHELP = 0x200, PSH_PROPTITLE = 0x1 };
enum : UINT {
  PSN_SETACTIVE = static_cast<UINT>(-200),
  PSN_KILLACTIVE = static_cast<UINT>(-201),
  PSN_APPLY = static_cast<UINT>(-202)
};

class CPropertySheet;

class CPropertyPage : public CDialog {
 public:
  explicit CPropertyPage(UINT idTemplate, UINT idCaption = 0);
  // The sheet's protocol; the defaults exchange data and accept.
  virtual BOOL OnSetActive();
  virtual BOOL OnKillActive();  // validates (UpdateData); FALSE keeps the page
  virtual BOOL OnApply();       // calls OnOK; FALSE keeps the sheet open
  virtual void OnReset() {}
  void OnOK() override {}
  void OnCancel() override { OnReset(); }
  virtual BOOL OnQueryCancel() { return TRUE; }
  // Marks the page changed: the sheet enables Apply until it applies.
  void SetModified(BOOL changed = TRUE);
  BOOL IsModified() const { return modified_; }
  CPropertySheet* GetSheet() const { return sheet_; }
  CString m_strCaption;
  BOOL PreTranslateMessage(MSG*) override { return FALSE; }  // the sheet handles the dialog keys

 private:
  friend class CPropertySheet;
  CPropertySheet* sheet_ = nullptr;
  BOOL modified_ = FALSE;
};

class CPropertySheet : public CDialog {
 public:
  explicit CPropertySheet(LPCTSTR caption = "", CWnd* parent = nullptr, UINT selectPage = 0);
  void AddPage(CPropertyPage* page);
  void RemovePage(int index);
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  CPropertyPage* GetPage(int index) const;
  CPropertyPage* GetActivePage() const { return GetPage(active_); }
  int GetActiveIndex() const { return active_; }
  int GetPageIndex(CPropertyPage* page) const;
  BOOL SetActivePage(int index);
  BOOL SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }
  CTabCtrl* GetTabControl() { return &tab_; }
  void SetTitle(LPCTSTR title, UINT style = 0);
  // As if the user pressed a button: IDOK, IDCANCEL or ID_APPLY_NOW.
  BOOL PressButton(int button);
  INT_PTR DoModal() override;
  BOOL Create(CWnd* parent = nullptr, DWORD style = static_cast<DWORD>(-1), DWORD exStyle = 0);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  // Applies every page that was shown; FALSE when one refused.
  BOOL Apply();
  void PageChanged();

  struct {
    DWORD dwFlags = 0;
  } m_psh;

 private:
  DialogTemplate SheetTemplate() const;
  BOOL ShowPage(int index);
  CString caption_;
  std::vector<CPropertyPage*> pages_;
  CTabCtrl tab_;
  int active_ = -1;
  UINT select_ = 0;
};

}  // namespace mfc
