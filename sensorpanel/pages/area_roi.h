// The region page of family 17 and its table of up to eight regions that
// share one column range.
#pragma once

#include <ToolControls.h>

#include <mfckit/controls/ListCtrlEx.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <thread>
#include <string>

#include "area_scan_pages.h"

namespace sensorpanel {

inline std::string RoiNumber(int v) { return std::to_string(v); }
inline constexpr UINT kRoiLayoutLabel = 1294, kRoiParamButton = 1232, kRoiTableDialog = 241, kRoiList = 1001;

// The table of the regions: one row per region, every changed cell sent at
// once and shown as the camera took it. It works on its own copy of the
// record, which goes back to the page when it closes.
class CCam17_ROIParameterDlg : public CDialogEx {
 public:
  CCam17_ROIParameterDlg(CWnd* parent, ICameraPageHost* host, const MultiRoiParams& roi)
      : CDialogEx(kRoiTableDialog, parent), m_pHost(host), m_roi(roi) {}

  void DoDataExchange(CDataExchange* dx) override {
    CDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kRoiList, m_list);
  }
  BOOL OnInitDialog() override {
    CDialogEx::OnInitDialog();
    m_list.SetExtendedStyle(LVS_EX_GRIDLINES);
    m_bReady = true;
    CRect client;
    m_list.GetClientRect(&client);
    const bool chinese = m_pHost && m_pHost->Language() == 0;
    const char* headings[2][6] = {{"ROI", "Start Column", "Column Count", "Start Row", "Row Count", "ROI Count"},
                                  {"感兴趣区", "开始列", "列数", "开始行", "行数", "感兴趣区数"}};
    const int kinds[6] = {ListCtrlEx::kText, ListCtrlEx::kEdit, ListCtrlEx::kEdit,
                          ListCtrlEx::kEdit, ListCtrlEx::kEdit, ListCtrlEx::kDropDown};
    for (int c = 0; c < 6; ++c)
      m_list.InsertColumnEx(c, headings[chinese ? 1 : 0][c], client.Width() / 6, kinds[c], LVCFMT_CENTER,
                            ListCtrlEx::kSortNumber);
    std::vector<CString> counts;
    for (int n = 0; n <= m_roi.maxCount; ++n) counts.emplace_back(RoiNumber(n).c_str());
    for (int r = 0; r < m_roi.maxCount; ++r) {
      m_list.InsertItem(r, RoiNumber(r + 1).c_str());
      ShowRow(r);
      if (r == 0) {
        m_list.GetCell(0, 5).choices = counts;
        m_list.SetItemText(0, 5, RoiNumber(m_roi.count).c_str());
      }
    }
    return TRUE;
  }
  BOOL PreTranslateMessage(MSG* msg) override {
    if ((msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) ||
        msg->message == WM_MOUSEWHEEL)
      return TRUE;
    return CDialogEx::PreTranslateMessage(msg);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == ListCtrlEx::WM_LISTCTRLEX_ENDEDIT) {
      const auto* info = reinterpret_cast<const NMLVDISPINFO*>(lParam);
      if (info) CellEdited(info->item.iItem, info->item.iSubItem, info->item.pszText ? info->item.pszText : "");
      return 0;
    }
    return CDialogEx::WindowProc(message, wParam, lParam);
  }
  // The table never closes in the middle of a cell change.
  BOOL DestroyWindow() override {
    while (!m_bReady) mfc::PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return CDialogEx::DestroyWindow();
  }

  // A cell's new text: its leading number (0 when it starts with none) is
  // sent when it differs from the kept value; the camera decides.
  void CellEdited(int row, int column, const std::string& text) {
    if (row < 0 || row >= m_roi.maxCount) return;
    m_bReady = false;
    const long leading = std::strtol(text.c_str(), nullptr, 10);
    const int value = static_cast<int>(std::clamp<long>(leading, INT_MIN, INT_MAX));
    char command[32];
    auto send = [&](int* kept, const char* format, int region) {
      if (value != *kept) {
        if (region > 0) std::snprintf(command, sizeof command, format, region, value);
        else std::snprintf(command, sizeof command, format, value);
        if (m_pHost && m_pHost->SendCommand(command, 2000, 1)) *kept = value;
      }
    };
    switch (column) {
      case 1:
      case 2: {
        int* kept = column == 1 ? &m_roi.columnStart : &m_roi.columnCount;
        send(kept, column == 1 ? "r1cs=%d" : "r1cc=%d", 0);
        for (int r = 0; r < m_roi.maxCount; ++r) m_list.SetItemText(r, column, RoiNumber(*kept).c_str());
        break;
      }
      case 3:
      case 4: {
        int* kept = column == 3 ? &m_roi.rowStart[row] : &m_roi.rowCount[row];
        send(kept, column == 3 ? "r%drs=%d" : "r%drc=%d", row + 1);
        m_list.SetItemText(row, column, RoiNumber(*kept).c_str());
        break;
      }
      case 5:
        if (row == 0) {
          send(&m_roi.count, "SROI=%d", 0);
          m_list.SetItemText(0, 5, RoiNumber(m_roi.count).c_str());
        }
        break;
      default:
        break;
    }
    m_bReady = true;
  }
  std::string CellText(int row, int column) { return std::string(m_list.GetItemText(row, column)); }
  const MultiRoiParams& Record() const { return m_roi; }

 private:
  void ShowRow(int r) {
    m_list.SetItemText(r, 1, RoiNumber(m_roi.columnStart).c_str());
    m_list.SetItemText(r, 2, RoiNumber(m_roi.columnCount).c_str());
    m_list.SetItemText(r, 3, RoiNumber(m_roi.rowStart[r]).c_str());
    m_list.SetItemText(r, 4, RoiNumber(m_roi.rowCount[r]).c_str());
  }
  ICameraPageHost* m_pHost;
  MultiRoiParams m_roi;
  ListCtrlEx::CListCtrlEx m_list;
  bool m_bReady = true;
};


// The region page of family 17: the layout as text, flip and subsampling,
// and the table of the regions. Enter applies nothing here.
class CCam17_ROIDlg : public CAreaPage {
 public:
  explicit CCam17_ROIDlg(const PageTable& table) : CAreaPage(table, "CCam17_ROIDlg") {}
  // The layout text: large yellow letters on grey, wrapped and centred.
  BOOL OnInitDialog() override {
    CAreaPage::OnInitDialog();
    m_layout.SubclassDlgItem(kRoiLayoutLabel, this);
    m_layout.PreSubclassWindow();
    m_layout.m_clrBack = RGB(125, 125, 125);
    m_layout.m_clrText = RGB(255, 255, 0);
    CreateProgramFont(18, &m_layout.m_font);
    PlaceCombosBelowLayout();
    m_layout.Invalidate();
    m_layout.UpdateWindow();
    return TRUE;
  }
  // The flip and subsampling rows (combos and their labels) lie below the
  // layout text, which fills the upper part of the page beside its button.
  void PlaceCombosBelowLayout() {
    CRect label;
    m_layout.GetWindowRect(&label);
    ScreenToClient(&label);
    std::vector<std::pair<CWnd*, CRect>> rows;
    int top = label.bottom;
    for (CWnd* w = GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT)) {
      if (w->GetDlgCtrlID() == static_cast<int>(kRoiLayoutLabel) ||
          w->GetDlgCtrlID() == static_cast<int>(kRoiParamButton))
        continue;
      CRect r;
      w->GetWindowRect(&r);
      ScreenToClient(&r);
      top = std::min(top, static_cast<int>(r.top));
      rows.emplace_back(w, r);
    }
    const int d = label.bottom + 8 - top;
    for (auto& [w, r] : rows) w->MoveWindow(r.left, r.top + d, r.Width(), r.Height());
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == kRoiParamButton && HIWORD(wParam) == BN_CLICKED) {
      OpenTable();
      return TRUE;
    }
    return CAreaPage::OnCommand(wParam, lParam);
  }
  void ReadCameraParams(int opened) override {
    ICameraPageHost* host = PageHost();
    auto read = [&](const std::string& key, int* field) {
      if (host) host->GetParamInt(key.c_str(), field);
    };
    read("sroi", &m_roi.count);
    read("r1cs", &m_roi.columnStart);
    read("r1cc", &m_roi.columnCount);
    for (int i = 0; i < 8; ++i) {
      read("r" + std::to_string(i + 1) + "rs", &m_roi.rowStart[i]);
      read("r" + std::to_string(i + 1) + "rc", &m_roi.rowCount[i]);
    }
    UpdateRoiText();
    CAreaPage::ReadCameraParams(opened);
  }
  const MultiRoiParams& Record() const { return m_roi; }

  // Tests drive the table here instead of a person: called once it is up.
  static std::function<void(CCam17_ROIParameterDlg&)>& TableDriver() {
    static std::function<void(CCam17_ROIParameterDlg&)> driver;
    return driver;
  }

 private:
  void UpdateRoiText() {
    ICameraPageHost* host = PageHost();
    SetDlgItemText(static_cast<int>(kRoiLayoutLabel), RoiLayoutText(m_roi, host ? host->CameraType() : 0).c_str());
  }
  // Every value the camera took while the table was open stays, however it was closed.
  void OpenTable() {
    CCam17_ROIParameterDlg table(this, PageHost(), m_roi);
    if (TableDriver()) {
      table.Create(kRoiTableDialog, this);
      TableDriver()(table);
      table.DestroyWindow();
    } else {
      table.DoModal();
    }
    m_roi = table.Record();
    UpdateRoiText();
  }
  MultiRoiParams m_roi;
  CMultilineStatic m_layout;
};

}  // namespace sensorpanel
