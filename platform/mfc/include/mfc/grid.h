// The grid control of the pixel viewer: rows and columns of cells with fixed
// header rows and columns, in virtual mode asking a callback for the text of
// each cell as it is drawn, so a grid of any size holds no cell data. Drawn by
// a QTableView inside the control's window.
#pragma once

#include <mfc/dialog.h>
#include <mfc/wnd.h>

#include <map>
#include <memory>
#include <utility>

namespace mfc {

enum : UINT {
  GVIF_TEXT = 0x1, GVIF_IMAGE = 0x2, GVIF_PARAM = 0x4, GVIF_STATE = 0x8, GVIF_BKCLR = 0x10,
  GVIF_FGCLR = 0x20, GVIF_FORMAT = 0x40, GVIF_FONT = 0x80, GVIF_MARGIN = 0x100, GVIF_ALL = 0x1FF,
};
enum : UINT { GVN_GETDISPINFO = static_cast<UINT>(-150) };

struct GV_ITEM {
  int row = 0, col = 0;
  UINT mask = 0;
  UINT nState = 0;
  DWORD nFormat = 0;
  int iImage = -1;
  COLORREF crBkClr = static_cast<COLORREF>(-1);
  COLORREF crFgClr = static_cast<COLORREF>(-1);
  LPARAM lParam = 0;
  UINT nMargin = 0;
  CString strText;
};

struct GV_DISPINFO {
  NMHDR hdr;
  GV_ITEM item;
};

using GRIDCALLBACK = BOOL (*)(GV_DISPINFO* info, LPARAM param);
// Compares two cells (GV_ITEM pointers) for sorting: < 0, 0, > 0.
using PFNLVCOMPARE = int (*)(LPARAM a, LPARAM b, LPARAM param);

// The look of cells nobody gave their own.
class CGridDefaultCell {
 public:
  void SetBackClr(COLORREF c) { back_ = c; }
  COLORREF GetBackClr() const { return back_; }
  void SetTextClr(COLORREF c) { text_ = c; }
  COLORREF GetTextClr() const { return text_; }
 private:
  COLORREF back_ = RGB(255, 255, 255);
  COLORREF text_ = RGB(0, 0, 0);
};

class CGridCtrl : public CWnd {
 public:
  CGridCtrl();
  ~CGridCtrl() override;
  BOOL Create(const RECT& rc, CWnd* parent, UINT id,
              DWORD style = WS_CHILD | WS_BORDER | WS_TABSTOP | WS_VISIBLE);

  // Sizes include the fixed rows and columns. A count that cannot be held
  // throws std::bad_alloc and leaves the grid as it was.
  BOOL SetRowCount(int rows);
  BOOL SetColumnCount(int cols);
  int GetRowCount() const { return rows_; }
  int GetColumnCount() const { return cols_; }
  BOOL SetFixedRowCount(int rows = 1);
  BOOL SetFixedColumnCount(int cols = 1);
  int GetFixedRowCount() const { return fixedRows_; }
  int GetFixedColumnCount() const { return fixedCols_; }

  void SetVirtualMode(BOOL on);
  BOOL GetVirtualMode() const { return virtual_; }
  void SetCallbackFunc(GRIDCALLBACK callback, LPARAM param);
  void SetCompareFunction(PFNLVCOMPARE compare) { compare_ = compare; }
  static int pfnCellTextCompare(LPARAM a, LPARAM b, LPARAM param);
  static int pfnCellNumericCompare(LPARAM a, LPARAM b, LPARAM param);

  // A cell's text: the callback's in virtual mode, else the stored one.
  CString GetItemText(int row, int col) const;
  BOOL SetItemText(int row, int col, LPCTSTR text);
  CGridDefaultCell* GetDefaultCell(BOOL fixedRow, BOOL fixedCol);
  void SetEditable(BOOL on = TRUE) { editable_ = on; }
  BOOL IsEditable() const { return editable_; }
  void SetColumnWidth(int col, int width);
  int GetColumnWidth(int col) const;
  void SetRowHeight(int row, int height);
  void EnsureVisible(int row, int col);
  void AutoSizeColumns();
  void AutoSize() { AutoSizeColumns(); }
  // Redraws the cells (virtual mode: asks for the visible texts again).
  void Refresh();

 private:
  friend class GridModel;
  BOOL Fill(GV_ITEM& item) const;
  void Reset();
  int rows_ = 0, cols_ = 0, fixedRows_ = 0, fixedCols_ = 0;
  BOOL virtual_ = FALSE, editable_ = TRUE;
  GRIDCALLBACK callback_ = nullptr;
  LPARAM callbackParam_ = 0;
  PFNLVCOMPARE compare_ = nullptr;
  std::map<std::pair<int, int>, CString> texts_;
  CGridDefaultCell cells_[2][2];  // [fixed row][fixed column]
  struct View;
  std::unique_ptr<View> view_;
};

// Binds a template's placeholder control to the grid: the grid takes its
// place, size and id.
void DDX_GridControl(CDataExchange* dx, int id, CGridCtrl& grid);

}  // namespace mfc
