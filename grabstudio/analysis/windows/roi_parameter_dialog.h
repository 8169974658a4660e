// "ROI Parameter": the table of regions the ROI display windows show, edited
// in place in an editable list and kept in the ROI file. The main frame runs
// it modally with the raw frame's size; on IDOK it reads m_rois.
#pragma once

#include <mfckit/BaseDialogEx.h>
#include <mfckit/controls/ListCtrlEx.h>

#include <string>
#include <vector>

#include "roi_table.h"

namespace grabstudio {

inline constexpr mfc::UINT IDD_ROI_PARAMETER = 512;

class CROIParameterDlg : public CBaseDialogEx {
 public:
  explicit CROIParameterDlg(mfc::CWnd* parent = nullptr);
  ~CROIParameterDlg() override;

  // Loads (true) or saves (false) m_rois from or to the ROI file.
  void LoadSave(bool load);

  ListCtrlEx::CListCtrlEx m_list;
  std::vector<analysis::RoiRecord> m_rois;
  int m_nImageWidth = 0, m_nImageHeight = 0;
  // The ROI file (the machine's one by default).
  std::string m_strPath;

  mfc::INT_PTR DoModal() override;
  mfc::BOOL OnInitDialog() override;
  void DoDataExchange(mfc::CDataExchange* dx) override;
  afx_msg void OnAdd();
  afx_msg void OnRemove();
  afx_msg void OnBnClickedOk();

 private:
  DECLARE_MESSAGE_MAP()
};

}  // namespace grabstudio
