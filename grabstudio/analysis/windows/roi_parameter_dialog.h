// "ROI Parameter": the table of regions the ROI display windows show, edited
// in place in an editable list and kept in the ROI file. The main frame runs
// it modally with the raw frame's size; on IDOK it reads m_rois.
#pragma once

#include <mfckit/BaseDialogEx.h>
#include <mfckit/controls/ListCtrlEx.h>

#include <string>
#include <vector>

#include "analysis_host.h"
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
  // The workbench whose dialog font the controls take (the parent, when it is one).
  AnalysisHost* m_pHost;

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
