// The log viewer's only view: a virtual report list of the records that pass
// the level switches and the include and exclude filters.
#pragma once

#include <mfc/docview.h>

#include <string>
#include <utility>
#include <vector>

#include "log_view_model.h"

namespace tracelook {

class CTracelookDoc;

class CTracelookView : public mfc::CListView {
 public:
  DECLARE_DYNCREATE(CTracelookView)
  CTracelookView();

  mfc::BOOL Create(mfc::LPCTSTR className, mfc::LPCTSTR text, mfc::DWORD style, const mfc::RECT& rc,
                   mfc::CWnd* parent, mfc::UINT id, mfc::CCreateContext* context = nullptr) override;
  mfc::BOOL PreTranslateMessage(mfc::MSG* msg) override;
  void OnInitialUpdate() override;
  CTracelookDoc* GetDocument() const;

  // The frame's batch of new records is in: the control's row count follows.
  void AppendRecordRow() { dirty_ = true; }
  void UpdateRowCount();
  // The frame removed every record.
  void ClearRows();
  void RebuildFilterList();
  void RefilterRows();
  void CenterOnRow(int row, bool centred);
  bool SearchForward(const std::wstring& text) { return SearchAndSelect(ToNarrow(text), +1); }
  bool SearchBackward(const std::wstring& text) { return SearchAndSelect(ToNarrow(text), -1); }
  void CopySelectedRows();
  void SelectAllRows();
  void DeselectAllRows();

  // Text and background colours of a row of the level.
  static std::pair<mfc::COLORREF, mfc::COLORREF> RowColours(int level);
  // The widths of the list's columns together, in pixels.
  static int ColumnsWidth();
  const LogViewModel* Model() const { return model_; }

 protected:
  afx_msg void OnGetDispInfo(mfc::NMHDR* nm, mfc::LRESULT* result);
  afx_msg void OnCustomDraw(mfc::NMHDR* nm, mfc::LRESULT* result);
  afx_msg void OnContextMenu(mfc::CWnd* wnd, mfc::CPoint point);
  afx_msg void OnRButtonUp(mfc::UINT flags, mfc::CPoint point);
  afx_msg void OnEditCopy() { CopySelectedRows(); }
  afx_msg void OnEditSelectAll() { SelectAllRows(); }
  afx_msg void OnSaveAllMessages();
  afx_msg void OnClearAll();
  DECLARE_MESSAGE_MAP()

 private:
  struct ColumnInfo {
    bool enabled = true;
    mfc::CString header;
    int width = 0;
    int subItem = 0;
  };
  bool SearchAndSelect(const std::string& text, int direction);
  // Widens the Index column when the shown rows' numbers gain a digit that
  // its width no longer holds; a width the user chose is left otherwise.
  void FitIndexColumn();

  std::vector<ColumnInfo> columns_;
  bool dirty_ = false;
  std::size_t fittedDigits_ = 0;
  std::string displayText_;
  mfc::HACCEL accelerators_ = nullptr;
  LogViewModel* model_ = nullptr;
};

}  // namespace tracelook
