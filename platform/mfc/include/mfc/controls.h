// The common controls over Qt widgets. A control made from a dialog template or
// by Create is a child window of a kind; these classes only add typed operations,
// so a pointer from GetDlgItem may be cast to them as the system's code does.
#pragma once

#include <mfc/dialog.h>

namespace mfc {

enum : int { BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2 };
enum : int { CB_ERR = -1, LB_ERR = -1 };
enum : int { LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2 };
enum : UINT { LVNI_SELECTED = 2, LVIS_SELECTED = 2 };
enum : DWORD { LVS_EX_GRIDLINES = 0x1, LVS_EX_FULLROWSELECT = 0x20 };

struct NMUPDOWN {
  NMHDR hdr;
  int iPos = 0;
  int iDelta = 0;
};

struct NMLISTVIEW {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  UINT uNewState = 0, uOldState = 0, uChanged = 0;
  POINT ptAction;
  LPARAM lParam = 0;
};

// Creates a control window of a kind as a child of parent (what a template does).
BOOL CreateControl(CWnd* wnd, ControlKind kind, DWORD style, const RECT& rc, CWnd* parent,
                   UINT id, LPCTSTR text = "");

class CButton : public CWnd {
 public:
  BOOL Create(LPCTSTR text, DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CreateControl(this, ControlKind::Button, style, rc, parent, id, text);
  }
  int GetCheck() const;
  void SetCheck(int check);
};

class CEdit : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CreateControl(this, ControlKind::Edit, style, rc, parent, id);
  }
  void SetSel(int start, int end, BOOL noScroll = FALSE);
  void SetReadOnly(BOOL readOnly = TRUE);
  void SetLimitText(UINT max);
  void ReplaceSel(LPCTSTR text, BOOL canUndo = FALSE);
};

class CStatic : public CWnd {
 public:
  BOOL Create(LPCTSTR text, DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CreateControl(this, ControlKind::Static, style, rc, parent, id, text);
  }
  HBITMAP SetBitmap(HBITMAP bitmap);
  HBITMAP GetBitmap() const;
};

class CComboBox : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CreateControl(this, ControlKind::ComboBox, style, rc, parent, id);
  }
  int AddString(LPCTSTR text);
  int InsertString(int index, LPCTSTR text);
  int DeleteString(UINT index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  void GetLBText(int index, CString& text) const;
  int FindStringExact(int start, LPCTSTR text) const;
  int SelectString(int start, LPCTSTR text);
  int SetItemData(int index, DWORD_PTR data);
  DWORD_PTR GetItemData(int index) const;
};

class CListBox : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CreateControl(this, ControlKind::ListBox, style, rc, parent, id);
  }
  int AddString(LPCTSTR text);
  int InsertString(int index, LPCTSTR text);
  int DeleteString(UINT index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  void GetText(int index, CString& text) const;
};

class CSpinButtonCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CreateControl(this, ControlKind::Spin, style, rc, parent, id);
  }
  void SetRange(short lower, short upper) { SetRange32(lower, upper); }
  void SetRange32(int lower, int upper);
  void GetRange(int& lower, int& upper) const { GetRange32(lower, upper); }
  void GetRange32(int& lower, int& upper) const;
  int SetPos(int pos) { return SetPos32(pos); }
  int SetPos32(int pos);
  int GetPos() const;  // LOWORD position, HIWORD nonzero when the buddy text is not a number
  int GetPos32(BOOL* error = nullptr) const;
  CWnd* SetBuddy(CWnd* buddy);
  CWnd* GetBuddy() const;
  // One arrow step as the user would click it (+1 up, -1 down).
  void Step(int delta);
};

class CSliderCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CreateControl(this, ControlKind::Slider, style, rc, parent, id);
  }
  void SetRange(int minVal, int maxVal, BOOL redraw = FALSE);
  int GetRangeMin() const;
  int GetRangeMax() const;
  void SetPos(int pos);
  int GetPos() const;
  void SetTicFreq(int freq);
  int SetPageSize(int size);
  int SetLineSize(int size);
};

class CProgressCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CreateControl(this, ControlKind::Progress, style, rc, parent, id);
  }
  void SetRange32(int lower, int upper);
  void SetRange(short lower, short upper) { SetRange32(lower, upper); }
  int SetPos(int pos);
  int GetPos() const;
  int StepIt();
  int SetStep(int step);
 private:
  int step_ = 10;
};

class CListCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CreateControl(this, ControlKind::ListView, style, rc, parent, id);
  }
  int InsertColumn(int col, LPCTSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
  BOOL DeleteColumn(int col);
  int GetColumnCount() const;
  BOOL SetColumnWidth(int col, int width);
  int GetColumnWidth(int col) const;
  int InsertItem(int item, LPCTSTR text);
  BOOL SetItemText(int item, int subItem, LPCTSTR text);
  CString GetItemText(int item, int subItem) const;
  BOOL DeleteItem(int item);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  BOOL SetItemData(int item, DWORD_PTR data);
  DWORD_PTR GetItemData(int item) const;
  int GetNextItem(int start, int flags) const;
  int GetSelectionMark() const;
  BOOL SetItemState(int item, UINT state, UINT mask);
  DWORD SetExtendedStyle(DWORD style);
  BOOL EnsureVisible(int item, BOOL partialOk);
};

class CTabCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CreateControl(this, ControlKind::Tab, style, rc, parent, id);
  }
  int InsertItem(int item, LPCTSTR text);
  BOOL DeleteItem(int item);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  int GetCurSel() const;
  int SetCurSel(int item);
  // The display area below the tabs, in the control's client coordinates.
  void AdjustRect(BOOL larger, RECT* rc) const;
};

class CToolTipCtrl : public CWnd {
 public:
  BOOL Create(CWnd* parent, DWORD style = 0);
  BOOL AddTool(CWnd* wnd, LPCTSTR text, const RECT* rc = nullptr, UINT_PTR id = 0);
  void UpdateTipText(LPCTSTR text, CWnd* wnd, UINT_PTR id = 0);
  void Activate(BOOL active);
  void RelayEvent(MSG*) {}
  int SetMaxTipWidth(int width) { return width; }
  CString GetToolText(CWnd* wnd) const;
 private:
  CWnd* parent_ = nullptr;
  BOOL active_ = TRUE;
};

class CScrollBar : public CWnd {};

}  // namespace mfc
