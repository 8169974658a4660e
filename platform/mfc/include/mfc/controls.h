// The common controls over Qt widgets. A control made from a dialog template or
// by Create is a child window of a kind; these classes only add typed operations,
// so a pointer from GetDlgItem may be cast to them as the system's code does.
#pragma once

#include <mfc/dialog.h>

#include <memory>
#include <vector>

namespace mfc {

enum : int { BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2 };
enum : int { CB_ERR = -1, LB_ERR = -1 };
enum : int { LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2 };
inline constexpr UINT LVNI_SELECTED = 2, LVIS_SELECTED = 2;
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
  UINT GetState() const;
  void SetState(BOOL highlight);
  HBITMAP SetBitmap(HBITMAP bitmap);
  void SetButtonStyle(UINT style, BOOL redraw = TRUE);
  UINT GetButtonStyle() const { return GetStyle() & 0xFFFF; }
  // An owner-drawn button (BS_OWNERDRAW) draws itself here (reflected WM_DRAWITEM).
  virtual void DrawItem(DRAWITEMSTRUCT*) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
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
  HICON SetIcon(HICON icon);
  // An owner-drawn static (SS_OWNERDRAW) draws itself here (reflected WM_DRAWITEM).
  virtual void DrawItem(DRAWITEMSTRUCT*) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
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
  // The width of the drop-down list: at least the box's own width.
  int SetDroppedWidth(UINT width);
  int GetDroppedWidth() const;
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

// List view items, columns, notifications and custom draw.
enum : UINT {
  LVIF_TEXT = 0x1,
  LVIF_IMAGE = 0x2,
  LVIF_PARAM = 0x4,
  LVIF_STATE = 0x8,
  LVIF_INDENT = 0x10,
  LVIS_FOCUSED = 0x1,
  LVIS_CUT = 0x4,
  LVIS_DROPHILITED = 0x8,
  LVIS_STATEIMAGEMASK = 0xF000,
  LVNI_ALL = 0x0,
  LVNI_FOCUSED = 0x1,
  LVCF_FMT = 0x1,
  LVCF_WIDTH = 0x2,
  LVCF_TEXT = 0x4,
  LVCF_SUBITEM = 0x8,
  LVSIL_NORMAL = 0,
  LVSIL_SMALL = 1,
  LVSIL_STATE = 2,
  LVHT_NOWHERE = 0x1,
  LVHT_ONITEMICON = 0x2,
  LVHT_ONITEMLABEL = 0x4,
  LVHT_ONITEMSTATEICON = 0x8,
  LVHT_ONITEM = 0xE,
  LVHT_ABOVE = 0x8,
  LVHT_BELOW = 0x10,
  LVSICF_NOINVALIDATEALL = 0x1,
  LVSICF_NOSCROLL = 0x2,
  LVM_FIRST = 0x1000,
  LVM_SORTITEMS = LVM_FIRST + 48,
  LVM_SETITEMCOUNT = LVM_FIRST + 47,
  LVM_GETITEMCOUNT = LVM_FIRST + 4,
  ODT_LISTVIEW = 102,
  ODT_HEADER = 100,
  ODT_STATIC = 5,
};
enum : DWORD {
  LVS_OWNERDATA = 0x1000,
  LVS_OWNERDRAWFIXED = 0x400,
  LVS_EDITLABELS = 0x200,
  LVS_NOCOLUMNHEADER = 0x4000,
  LVS_NOSORTHEADER = 0x8000,
  LVS_EX_CHECKBOXES = 0x4,
  LVS_EX_HEADERDRAGDROP = 0x10,
  LVS_EX_DOUBLEBUFFER = 0x10000,
};
inline constexpr UINT
  LVN_FIRST = static_cast<UINT>(-100),
  LVN_ITEMCHANGING = LVN_FIRST - 0,
  LVN_DELETEITEM = LVN_FIRST - 3,
  LVN_DELETEALLITEMS = LVN_FIRST - 4,
  LVN_COLUMNCLICK = LVN_FIRST - 8,
  LVN_BEGINLABELEDIT = LVN_FIRST - 75,
  LVN_ENDLABELEDIT = LVN_FIRST - 76,
  LVN_GETDISPINFO = LVN_FIRST - 77,
  LVN_ODCACHEHINT = LVN_FIRST - 13,
  LVN_KEYDOWN = LVN_FIRST - 55,
  LVN_ITEMACTIVATE = LVN_FIRST - 14,
  NM_CUSTOMDRAW = static_cast<UINT>(-12),
  NM_RDBLCLK = static_cast<UINT>(-6),
  NM_SETFOCUS = static_cast<UINT>(-7),
  NM_KILLFOCUS = static_cast<UINT>(-8),
  HDN_ITEMCLICK = static_cast<UINT>(-302),
  HDN_ENDTRACK = static_cast<UINT>(-307);
// Custom-draw stages and answers.
inline constexpr DWORD
  CDDS_PREPAINT = 0x1,
  CDDS_POSTPAINT = 0x2,
  CDDS_ITEM = 0x10000,
  CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT,
  CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT,
  CDDS_SUBITEM = 0x20000,
  CDRF_DODEFAULT = 0x0,
  CDRF_NEWFONT = 0x2,
  CDRF_SKIPDEFAULT = 0x4,
  CDRF_NOTIFYPOSTPAINT = 0x10,
  CDRF_NOTIFYITEMDRAW = 0x20,
  CDRF_NOTIFYSUBITEMDRAW = 0x20,
  CDIS_SELECTED = 0x1,
  CDIS_FOCUS = 0x10;
inline constexpr COLORREF CLR_DEFAULT = 0xFF000000;

struct LVITEM {
  UINT mask = 0;
  int iItem = 0, iSubItem = 0;
  UINT state = 0, stateMask = 0;
  char* pszText = nullptr;
  int cchTextMax = 0;
  int iImage = -1;
  LPARAM lParam = 0;
  int iIndent = 0;
};
struct LVCOLUMN {
  UINT mask = 0;
  int fmt = LVCFMT_LEFT, cx = 0;
  char* pszText = nullptr;
  int cchTextMax = 0, iSubItem = 0;
};
struct NMLVDISPINFO {
  NMHDR hdr;
  LVITEM item;
};
struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem = -1, iSubItem = 0;
  UINT uNewState = 0, uOldState = 0, uChanged = 0;
  POINT ptAction;
  LPARAM lParam = 0;
  UINT uKeyFlags = 0;
};
struct NMCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage = 0;
  void* hdc = nullptr;  // a CDC*
  RECT rc;
  DWORD_PTR dwItemSpec = 0;
  UINT uItemState = 0;
  LPARAM lItemlParam = 0;
};
struct NMLVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText = CLR_DEFAULT, clrTextBk = CLR_DEFAULT;
  int iSubItem = 0;
};
struct LVHITTESTINFO {
  POINT pt;
  UINT flags = 0;
  int iItem = -1, iSubItem = 0;
};
struct NMLVCACHEHINT {
  NMHDR hdr;
  int iFrom = 0, iTo = 0;
};
using PFNLVCOMPARE = int (*)(LPARAM, LPARAM, LPARAM);

// Images of one size, drawn by index (list rows, header items, tool buttons).
enum : UINT { ILC_MASK = 0x1, ILC_COLOR = 0x0, ILC_COLOR24 = 0x18, ILC_COLOR32 = 0x20 };
enum : UINT { ILD_NORMAL = 0x0, ILD_TRANSPARENT = 0x1 };
class CImageList {
 public:
  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  BOOL DeleteImageList();
  int Add(CBitmap* bitmap, COLORREF mask);  // a strip of images is cut into several
  int Add(HICON icon);
  int GetImageCount() const { return static_cast<int>(images_.size()); }
  BOOL Draw(CDC* dc, int index, POINT at, UINT style) const;
  CSize GetIconSize() const { return size_; }
  const QImage* Image(int index) const;

 private:
  CSize size_;
  std::vector<std::shared_ptr<QImage>> images_;
};

enum : UINT {
  HDI_WIDTH = 0x1,
  HDI_TEXT = 0x2,
  HDI_FORMAT = 0x4,
  HDI_LPARAM = 0x8,
  HDI_IMAGE = 0x20,
  HDF_LEFT = 0x0,
  HDF_RIGHT = 0x1,
  HDF_CENTER = 0x2,
  HDF_OWNERDRAW = 0x8000,
  HDF_STRING = 0x4000,
  HDF_SORTUP = 0x400,
  HDF_SORTDOWN = 0x200,
};
struct HDITEM {
  UINT mask = 0;
  int cxy = 0;
  char* pszText = nullptr;
  int cchTextMax = 0;
  int fmt = 0;
  LPARAM lParam = 0;
  int iImage = 0;
};
struct NMHEADER {
  NMHDR hdr;
  int iItem = -1, iButton = 0;
  HDITEM* pitem = nullptr;
};

// A header control: the column headings of a list or a window of its own.
class CHeaderCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CreateControl(this, ControlKind::Header, style, rc, parent, id);
  }
  int GetItemCount() const;
  int InsertItem(int pos, HDITEM* item);
  BOOL DeleteItem(int pos);
  BOOL GetItem(int pos, HDITEM* item) const;
  BOOL SetItem(int pos, HDITEM* item);
  BOOL GetItemRect(int pos, RECT* rc) const;
  // Owner-drawn items (HDF_OWNERDRAW) are drawn here (reflected WM_DRAWITEM).
  virtual void DrawItem(DRAWITEMSTRUCT*) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

// A list view in report view over Qt's model/view: rows of sub-item texts, or
// with LVS_OWNERDATA only a count whose texts the parent gives on request
// (LVN_GETDISPINFO), so a million rows cost nothing until shown.
class CListCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CreateControl(this, ControlKind::ListView, style, rc, parent, id);
  }
  int InsertColumn(int col, LPCTSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
  int InsertColumn(int col, const LVCOLUMN* column);
  BOOL DeleteColumn(int col);
  int GetColumnCount() const;
  BOOL SetColumnWidth(int col, int width);
  int GetColumnWidth(int col) const;
  int InsertItem(int item, LPCTSTR text);
  int InsertItem(int item, LPCTSTR text, int image);
  int InsertItem(const LVITEM* item);
  BOOL SetItem(const LVITEM* item);
  BOOL GetItem(LVITEM* item) const;
  BOOL SetItemText(int item, int subItem, LPCTSTR text);
  CString GetItemText(int item, int subItem) const;
  BOOL DeleteItem(int item);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  // Owner-data lists: the number of rows (flags LVSICF_*).
  BOOL SetItemCount(int count);
  BOOL SetItemCountEx(int count, DWORD flags = LVSICF_NOINVALIDATEALL);
  BOOL SetItemData(int item, DWORD_PTR data);
  DWORD_PTR GetItemData(int item) const;
  int GetNextItem(int start, int flags) const;
  int GetSelectionMark() const;
  int SetSelectionMark(int item);
  UINT GetSelectedCount() const;
  BOOL SetItemState(int item, UINT state, UINT mask);
  UINT GetItemState(int item, UINT mask) const;
  DWORD SetExtendedStyle(DWORD style);
  DWORD GetExtendedStyle() const;
  BOOL EnsureVisible(int item, BOOL partialOk);
  int GetTopIndex() const;
  int GetCountPerPage() const;
  BOOL GetItemRect(int item, RECT* rc, UINT code) const;
  BOOL GetSubItemRect(int item, int subItem, int code, RECT& rc) const;
  int HitTest(CPoint pt, UINT* flags = nullptr) const;
  int SubItemHitTest(LVHITTESTINFO* info) const;
  // Sorts the rows by the callback on their item data (LVM_SORTITEMS).
  BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data);
  BOOL RedrawItems(int first, int last);
  CImageList* SetImageList(CImageList* list, int kind);
  CImageList* GetImageList(int kind) const;
  CHeaderCtrl* GetHeaderCtrl();
  CEdit* EditLabel(int item);
  BOOL SetTextColor(COLORREF c);
  BOOL SetBkColor(COLORREF c);
  BOOL SetTextBkColor(COLORREF c);
  // Owner-drawn rows (LVS_OWNERDRAWFIXED) are drawn here (reflected WM_DRAWITEM).
  virtual void DrawItem(DRAWITEMSTRUCT*) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  CHeaderCtrl header_;
  CEdit labelEdit_;
};

inline constexpr UINT TCIF_TEXT = 0x0001;
struct TCITEM {
  UINT mask = 0;
  DWORD dwState = 0, dwStateMask = 0;
  char* pszText = nullptr;
  int cchTextMax = 0;
  int iImage = -1;
  LPARAM lParam = 0;
};

class CTabCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CreateControl(this, ControlKind::Tab, style, rc, parent, id);
  }
  int InsertItem(int item, LPCTSTR text);
  BOOL DeleteItem(int item);
  BOOL DeleteAllItems();
  // The item's text (TCIF_TEXT), at most cchTextMax - 1 bytes and a NUL.
  BOOL GetItem(int item, TCITEM* tab) const;
  BOOL SetItem(int item, const TCITEM* tab);
  int GetItemCount() const;
  int GetCurSel() const;
  int SetCurSel(int item);
  // The display area below the tabs, in the control's client coordinates.
  void AdjustRect(BOOL larger, RECT* rc) const;
};

inline constexpr DWORD TTDT_RESHOW = 1, TTDT_AUTOPOP = 2, TTDT_INITIAL = 3;

// Until a tool's mouse messages are relayed to it (RelayEvent), the window
// system shows a tool's text on hover; once they are, the control shows it
// itself: after the initial delay of resting on the tool (the reshow delay
// while a tip was shown), at the cursor, in its colours, and again at once
// on Update.
class CToolTipCtrl : public CWnd {
 public:
  CToolTipCtrl();
  ~CToolTipCtrl() override;
  BOOL Create(CWnd* parent, DWORD style = 0);
  BOOL AddTool(CWnd* wnd, LPCTSTR text, const RECT* rc = nullptr, UINT_PTR id = 0);
  void UpdateTipText(LPCTSTR text, CWnd* wnd, UINT_PTR id = 0);
  void Activate(BOOL active);
  void RelayEvent(MSG* msg);
  void Update();
  int SetMaxTipWidth(int width);
  void SetDelayTime(DWORD duration, int ms);
  int GetDelayTime(DWORD duration) const;
  void SetTipBkColor(COLORREF colour) { back_ = colour; }
  void SetTipTextColor(COLORREF colour) { text_ = colour; }
  COLORREF GetTipBkColor() const { return back_; }
  COLORREF GetTipTextColor() const { return text_; }
  CString GetToolText(CWnd* wnd) const;
  // The tip window is on the screen (tests).
  BOOL IsTipShown() const;

 private:
  void ShowTip();
  void HideTip();
  struct Tip;
  std::unique_ptr<Tip> tip_;
  CWnd* parent_ = nullptr;
  CWnd* tool_ = nullptr;  // the tool whose messages were relayed
  BOOL active_ = TRUE;
  bool relayed_ = false;
  int initial_ = 500, reshow_ = 100, maxWidth_ = -1;
  COLORREF back_ = RGB(255, 255, 225), text_ = RGB(0, 0, 0);
};

// The scroll bar control (SB_CTL): reports to its parent with WM_HSCROLL or
// WM_VSCROLL, its handle in lParam.
class CScrollBar : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CreateControl(this, ControlKind::ScrollBar, style, rc, parent, id);
  }
  BOOL SetScrollInfo(const SCROLLINFO* info, BOOL redraw = TRUE) { return CWnd::SetScrollInfo(SB_CTL, info, redraw); }
  BOOL GetScrollInfo(SCROLLINFO* info, UINT mask = SIF_ALL) const { return CWnd::GetScrollInfo(SB_CTL, info, mask); }
  int SetScrollPos(int pos, BOOL redraw = TRUE) { return CWnd::SetScrollPos(SB_CTL, pos, redraw); }
  int GetScrollPos() const { return CWnd::GetScrollPos(SB_CTL); }
  void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE) { CWnd::SetScrollRange(SB_CTL, minPos, maxPos, redraw); }
  void GetScrollRange(int* minPos, int* maxPos) const { CWnd::GetScrollRange(SB_CTL, minPos, maxPos); }
  int GetScrollLimit() const;
};

}  // namespace mfc
