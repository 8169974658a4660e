// The file dialog: open or save, a filter list in the "Text|*.txt|All|*.*||"
// form, and an optional template whose controls are added below the file
// list (the object is that template's dialog, a child of the file dialog).
#pragma once

#include <mfc/collections.h>
#include <mfc/dialog.h>

#include <functional>
#include <vector>

class QFileDialog;

namespace mfc {

enum : DWORD {
  OFN_READONLY = 0x1,
  OFN_OVERWRITEPROMPT = 0x2,
  OFN_HIDEREADONLY = 0x4,
  OFN_NOCHANGEDIR = 0x8,
  OFN_ENABLETEMPLATE = 0x40,
  OFN_ALLOWMULTISELECT = 0x200,
  OFN_PATHMUSTEXIST = 0x800,
  OFN_FILEMUSTEXIST = 0x1000,
  OFN_CREATEPROMPT = 0x2000,
  OFN_EXPLORER = 0x80000,
  OFN_ENABLESIZING = 0x800000,
};

struct OPENFILENAME {
  DWORD Flags = OFN_EXPLORER;
  DWORD nFilterIndex = 1;  // 1-based
  CString lpstrInitialDir;
  CString lpstrTitle;
  UINT lpTemplateName = 0;  // the appended template (with OFN_ENABLETEMPLATE)
};

class CFileDialog : public CDialog {
 public:
  CFileDialog(BOOL openFileDialog, LPCTSTR defExt = nullptr, LPCTSTR fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR filter = nullptr,
              CWnd* parent = nullptr, DWORD size = 0, BOOL vistaStyle = TRUE);
  INT_PTR DoModal() override;
  // The appended template (sets OFN_ENABLETEMPLATE).
  void SetTemplate(UINT id) {
    m_ofn.lpTemplateName = id;
    m_ofn.Flags |= OFN_ENABLETEMPLATE;
  }
  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFileTitle() const;
  CString GetFolderPath() const;
  // Multiple selection: positions over the chosen files.
  POSITION GetStartPosition() const;
  CString GetNextPathName(POSITION& pos) const;
  // Called with the chosen name before the dialog closes; TRUE keeps it open.
  virtual BOOL OnFileNameOK() { return FALSE; }
  OPENFILENAME m_ofn;

  // Tests drive the dialog here instead of a person: the hook gets the Qt
  // dialog (with the template's controls in it) and returns IDOK or IDCANCEL.
  using Hook = std::function<int(QFileDialog& dialog, CFileDialog& self)>;
  static void SetHook(Hook hook);

 private:
  BOOL open_;
  CString defExt_, fileName_, filter_;
  std::vector<CString> chosen_;
};

}  // namespace mfc
