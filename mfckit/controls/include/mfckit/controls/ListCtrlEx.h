// The editable list control: every cell one of six kinds (text, check box,
// radio button, drop-down choice, edit, progress), drawn by the control itself,
// edited in place, sorted by its header, and reported to the parent with
// private messages. The in-place editors exist once per process.
#pragma once

#include <mfc/mfc.h>

#include <map>
#include <utility>
#include <vector>

namespace ListCtrlEx {

using namespace mfc;

// Messages to the parent (wParam the list control, lParam a record that is
// valid while the parent handles the message).
enum : UINT {
  WM_LISTCTRLEX_LBUTTONDOWN = 0x2341,    // CellHit, sent
  WM_LISTCTRLEX_LBUTTONDBLCLK = 0x2342,  // CellHit, posted
  WM_LISTCTRLEX_RBUTTONDOWN = 0x2343,    // CellHit, posted
  WM_LISTCTRLEX_CHECKCHANGED = 0x2344,   // CellState: the new check state
  WM_LISTCTRLEX_CHECKCLICKED = 0x2346,   // CellState: 2 when checked, 0 when not
  WM_LISTCTRLEX_ENDEDIT = 0x2348,        // NMLVDISPINFO; wParam the list's child id
  WM_LISTCTRLEX_BEGINEDIT = 0x2349,      // CellHit
};

enum ColumnKind : int {
  kText = 0,
  kCheckBox = 1,
  kRadio = 2,
  kDropDown = 3,
  kEdit = 4,
  kProgress = 5
};
enum : DWORD { kCellEnabled = 0x1, kCellChecked = 0x2 };
enum : DWORD { kExShowPercent = 0x1, kExSortOnHeaderClick = 0x2 };
enum SortType : int { kSortNone = 0, kSortText = 1, kSortNumber = 2 };

struct CellHit {
  int row = -1, column = -1;
};
struct CellState {
  int row = -1, column = -1, state = 0;
};

struct CellInfo {
  explicit CellInfo(int column = 0) : nGroup(column) {}
  DWORD dwFlags = kCellEnabled;
  int nImage = -1;
  int nGroup;
  std::vector<CString> choices;
  CString strValidChars;
  UINT nPos = 0;
  UINT nMax = 100;
};

struct SortSetting {
  int type = kSortText;
  BOOL ascending = TRUE;
};

// The comparison of two cell texts under a sort type (before the direction).
bool IsNumberText(const CString& text);
int CompareCellTexts(int sortType, const CString& a, const CString& b);

class CListCtrlExSortHead : public CHeaderCtrl {
 public:
  int m_nSortColumn = -1;
  BOOL m_bSortAscending = FALSE;
  void DrawItem(DRAWITEMSTRUCT* dis) override;
  afx_msg void OnCustomDraw(NMHDR* nm, LRESULT* result) {
    (void)nm;
    *result = CDRF_DODEFAULT;
  }
  DECLARE_MESSAGE_MAP()
};

// The one object of an editor class in the process, made on first use.
template <class T>
class ProcessWide {
 public:
  static T* GetInstance() {
    if (!Slot()) Slot() = new T;
    return Slot();
  }
  static void DeleteInstance() {
    delete Slot();
    Slot() = nullptr;
  }

 private:
  static T*& Slot() {
    static T* instance = nullptr;
    return instance;
  }
};

// Ends an editor's run: the parent list gets the result (the initial text
// after Escape, else the editor's text), and the editor window closes.
void EndInPlaceEdit(CWnd* editor, UINT editorId, int row, int column, BOOL escaped,
                    const CString& initText);

class CInPlaceEdit : public CEdit, public ProcessWide<CInPlaceEdit> {
 public:
  enum : UINT { kId = 1000001 };
  ~CInPlaceEdit() override;
  BOOL ShowEditCtrl(DWORD style, const RECT& rc, CWnd* parent, int row, int column,
                    const CString& validChars, const CString& text);

  int m_nRow = -1, m_nCol = -1;
  CString m_strValidChars;
  CString m_strInitText;
  BOOL m_bEscape = FALSE;

  BOOL PreTranslateMessage(MSG* msg) override;
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  afx_msg LRESULT OnPaste(WPARAM, LPARAM);
  afx_msg void OnKillFocus(CWnd* next);
  DECLARE_MESSAGE_MAP()

 private:
  friend class ProcessWide<CInPlaceEdit>;
  CInPlaceEdit() = default;
};

class CInPlaceCombo : public CComboBox, public ProcessWide<CInPlaceCombo> {
 public:
  enum : UINT { kId = 1000002 };
  ~CInPlaceCombo() override;
  BOOL ShowComboCtrl(DWORD style, const RECT& rc, CWnd* parent, int row, int column,
                     const std::vector<CString>& choices, const CString& text, int preselect);

  int m_nRow = -1, m_nCol = -1;
  CString m_strInitText;
  std::vector<CString> m_choices;
  BOOL m_bEscape = FALSE;

  BOOL PreTranslateMessage(MSG* msg) override;
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnCloseUp();
  afx_msg void OnKillFocus(CWnd* next);
  DECLARE_MESSAGE_MAP()

 private:
  friend class ProcessWide<CInPlaceCombo>;
  CInPlaceCombo() = default;
};

// Sends the parent list the end-of-edit notification of an editor.
void NotifyEndEdit(CWnd* editor, UINT editorId, int row, int column, const CString& text);

class CListCtrlEx : public CListCtrl {
 public:
  CListCtrlEx() = default;
  ~CListCtrlEx() override;

  int InsertColumnEx(int column, LPCTSTR heading, int width, int kind, int format = LVCFMT_LEFT,
                     int sortType = kSortText, int subItem = -1);
  CellInfo& GetCell(int row, int column);
  void SetCheck(int row, int column, BOOL check);
  int GetColumnKind(int column);
  BOOL DeleteRow(int row);
  CellHit HitTestCell(CPoint point) const;
  BOOL GetCellRect(int row, int column, CRect& rc) const;
  void BeginCellEdit(int kind, int row, int column);
  void ShowInPlaceCombo(int row, int column);
  void ShowInPlaceEdit(int row, int column);

  std::map<std::pair<int, int>, CellInfo> m_cells;
  std::map<int, int> m_columnKinds;
  DWORD m_editStyle = 448;
  DWORD m_comboStyle = 0x508008C3;
  int m_nImageListKind = 0;
  DWORD m_dwExFlags = 0;
  std::map<int, SortSetting> m_sortSettings;
  CListCtrlExSortHead m_header;
  int m_nRowHeight = 0;

  void PreSubclassWindow() override;
  void DrawItem(DRAWITEMSTRUCT* dis) override;
  virtual void MeasureItem(MEASUREITEMSTRUCT* mis);

  afx_msg void OnCustomDraw(NMHDR* nm, LRESULT* result);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnRButtonDown(UINT flags, CPoint point);
  afx_msg void OnBeginLabelEdit(NMHDR* nm, LRESULT* result);
  afx_msg void OnEndLabelEdit(NMHDR* nm, LRESULT* result);
  afx_msg void OnColumnClick(NMHDR* nm, LRESULT* result);
  afx_msg void OnDestroy();
  afx_msg void OnMeasureItem(int id, MEASUREITEMSTRUCT* mis);
  DECLARE_MESSAGE_MAP()

 protected:
  void DrawCell(CDC* dc, const CString& text, const CRect& rc, BOOL selected, int row, int column);

 private:
  bool ValidCell(int row, int column) const;
  // The cell's text and rectangle for an editor, after telling the parent;
  // false when there is no such cell.
  bool PrepareInPlaceEdit(int row, int column, CString& text, CRect& rc);
  void RedrawCell(int row, int column);
  CellHit m_dblClickHit, m_rightClickHit;  // the posted messages' records
};

}  // namespace ListCtrlEx
