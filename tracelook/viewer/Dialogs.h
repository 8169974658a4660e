// The log viewer's two dialogs: the modal settings dialog, which edits a
// copy of the document's settings, and the modeless finder.
#pragma once

#include <mfc/controls.h>

#include <set>
#include <string>

#include "resource.h"
#include "viewer_settings.h"
#include "window_calls.h"

namespace tracelook {

// A dialog of the viewer opens centred over the main window.
void PlaceOverMainWindow(mfc::CWnd& dialog);

class CAboutDlg : public mfc::CDialogEx {
 public:
  CAboutDlg();
  mfc::BOOL OnInitDialog() override;
};

class ViewerGUISetting : public mfc::CDialogEx {
 public:
  explicit ViewerGUISetting(mfc::CWnd* parent = nullptr);
  mfc::BOOL OnInitDialog() override;
  void OnOK() override;
  const ViewerSettings& Settings() const { return settings_; }

 protected:
  void DoDataExchange(mfc::CDataExchange* dx) override;
  afx_msg void OnExcludeEditChange() { EnableAdd(IDC_EXCLUDE_EDIT, IDC_EXCLUDE_ADD); }
  afx_msg void OnIncludeEditChange() { EnableAdd(IDC_INCLUDE_EDIT, IDC_INCLUDE_ADD); }
  afx_msg void OnExcludeSelChange() { GetDlgItem(IDC_EXCLUDE_REMOVE)->EnableWindow(mfc::TRUE); }
  afx_msg void OnIncludeSelChange() { GetDlgItem(IDC_INCLUDE_REMOVE)->EnableWindow(mfc::TRUE); }
  afx_msg void OnExcludeAdd() { AddEntry(IDC_EXCLUDE_EDIT, excludeBox_, settings_.excludeList); }
  afx_msg void OnIncludeAdd() { AddEntry(IDC_INCLUDE_EDIT, includeBox_, settings_.includeList); }
  afx_msg void OnExcludeRemove() { RemoveEntry(excludeBox_, settings_.excludeList); }
  afx_msg void OnIncludeRemove() { RemoveEntry(includeBox_, settings_.includeList); }
  afx_msg void OnLevelCheck();
  afx_msg void OnRestoreDefaults();
  DECLARE_MESSAGE_MAP()

 private:
  void CopyFromDocument();
  void FillControls();
  void EnableAdd(unsigned edit, unsigned button);
  void AddEntry(unsigned edit, mfc::CListBox& box, std::set<std::wstring>& list);
  void RemoveEntry(mfc::CListBox& box, std::set<std::wstring>& list);

  ViewerSettings settings_;
  mfc::CListBox excludeBox_;
  mfc::CListBox includeBox_;
};

class CDlgFinder : public mfc::CDialogEx {
 public:
  CDlgFinder();
  mfc::BOOL OnInitDialog() override;
  // Enter searches forwards and leaves the dialog open; Escape hides it.
  void OnOK() override { OnNext(); }
  void OnCancel() override { ShowWindow(mfc::SW_HIDE); }

 protected:
  afx_msg void OnNext();
  afx_msg void OnPrevious();
  afx_msg void OnClose() { ShowWindow(mfc::SW_HIDE); }
  DECLARE_MESSAGE_MAP()
};

}  // namespace tracelook
