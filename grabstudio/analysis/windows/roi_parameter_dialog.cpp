/*
 * Edits the table of regions in a list and stores it in the ROI configuration file. OnInitDialog
 * loads the file into m_rois and fills the list from it; from then on edits, additions and
 * removals live in the list alone. OK reads the rows back, checks each against the image size and
 * saves only if all fit, so leaving the dialog any other way keeps the file as it was.
 */
#include "roi_parameter_dialog.h"

#include <cstdio>
#include <cstdlib>

#include "analysis_host.h"
#include "histogram_dialog.h"

namespace grabstudio {

using namespace mfc;

namespace {

constexpr int kListId = 1432;
// The list view's small-icon view style, cleared for the report view.
constexpr DWORD kSmallIconView = 0x0002;
constexpr DWORD kListStyles = static_cast<DWORD>(LVS_EX_GRIDLINES) | static_cast<DWORD>(LVS_EX_CHECKBOXES) |
                              static_cast<DWORD>(LVS_EX_FULLROWSELECT);
const char* const kColumns[4] = {"Start X", "Start Y", "Stop X", "Stop Y"};
// In the order of kColumns, so that one column index serves the heading, the cell and the field.
int32_t analysis::RoiRecord::*const kFields[4] = {&analysis::RoiRecord::StartX, &analysis::RoiRecord::StartY,
                                                  &analysis::RoiRecord::StopX, &analysis::RoiRecord::StopY};

}  // namespace

BEGIN_MESSAGE_MAP(CROIParameterDlg, CBaseDialogEx)
  ON_BN_CLICKED(1090, OnAdd)
  ON_BN_CLICKED(1091, OnRemove)
  ON_BN_CLICKED(IDOK, OnBnClickedOk)
END_MESSAGE_MAP()

CROIParameterDlg::CROIParameterDlg(CWnd* parent)
    : CBaseDialogEx(IDD_ROI_PARAMETER, parent),
      m_strPath(analysis::RoiConfigPath()),
      m_pHost(dynamic_cast<AnalysisHost*>(parent)) {}

CROIParameterDlg::~CROIParameterDlg() = default;

INT_PTR CROIParameterDlg::DoModal() {
  LoadAnalysisTemplates();
  return CBaseDialogEx::DoModal();
}

void CROIParameterDlg::DoDataExchange(CDataExchange* dx) {
  CBaseDialogEx::DoDataExchange(dx);
  DDX_Control(dx, kListId, m_list);
}

void CROIParameterDlg::LoadSave(bool load) {
  if (load)
    m_rois = analysis::LoadRoiTable(m_strPath);
  else
    analysis::SaveRoiTable(m_strPath, m_rois);
}

BOOL CROIParameterDlg::OnInitDialog() {
  // The base call runs the data exchange that binds m_list, so it must come before any use of the
  // list.
  CBaseDialogEx::OnInitDialog();
  if (m_pHost) ApplyDialogFont(*this, *m_pHost);
  SetTitle("ROI Parameter");
  LoadSave(true);
  m_list.SetExtendedStyle(kListStyles);
  m_list.ModifyStyle(kSmallIconView, LVS_REPORT);
  CRect client;
  m_list.GetClientRect(&client);
  for (int c = 0; c < 4; ++c)
    m_list.InsertColumnEx(c, kColumns[c], client.Width() / 4, ListCtrlEx::kEdit, LVCFMT_CENTER,
                          ListCtrlEx::kSortNumber);
  for (size_t i = 0; i < m_rois.size(); ++i) {
    // Inserting creates the row with its first column; the other three are set at the index it
    // returns.
    const int row = m_list.InsertItem(static_cast<int>(i), DecimalText(m_rois[i].*kFields[0]));
    for (int c = 1; c < 4; ++c) m_list.SetItemText(row, c, DecimalText(m_rois[i].*kFields[c]));
  }
  return TRUE;
}

void CROIParameterDlg::OnAdd() {
  int i = m_list.GetSelectionMark();
  // With no row marked the new one goes to the end, otherwise it takes the marked row's place and
  // pushes that one down. Its 0, 0, 100, 100 is not checked against the image until OK.
  if (i < 0) i = m_list.GetItemCount();
  const int row = m_list.InsertItem(i, "0");
  m_list.SetItemText(row, 1, "0");
  m_list.SetItemText(row, 2, "100");
  m_list.SetItemText(row, 3, "100");
}

void CROIParameterDlg::OnRemove() {
  const int i = m_list.GetSelectionMark();
  if (i < 0) {
    ShowToolMessage(this, "Select the row that you want to delete");
    return;
  }
  m_list.DeleteRow(i);
}

void CROIParameterDlg::OnBnClickedOk() {
  const int n = m_list.GetItemCount();
  m_rois.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    analysis::RoiRecord r;
    // Text that is not a number reads as 0.
    for (int c = 0; c < 4; ++c) r.*kFields[c] = std::atoi(m_list.GetItemText(i, c));
    // The first row that does not fit stops the loop with the dialog still open and the file
    // unwritten, so the user can correct it in the list.
    if (!analysis::RoiFits(r, m_nImageWidth, m_nImageHeight)) {
      char text[96];
      std::snprintf(text, sizeof text, "The size setting of ROI%d is not reasonable, please reset", i);
      ShowToolMessage(this, text);
      return;
    }
    m_rois[static_cast<size_t>(i)] = r;
  }
  LoadSave(false);
  CBaseDialogEx::OnOK();
}

}  // namespace grabstudio
