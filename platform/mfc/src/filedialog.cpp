// The file dialog over Qt's own (non-native) file dialog, so that an appended
// template can sit inside it.
#include <mfc/filedialog.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>

#include "host.h"

namespace mfc {

namespace {
CFileDialog::Hook& TheHook() {
  static CFileDialog::Hook hook;
  return hook;
}

// "Text files (*.txt)|*.txt|All files|*.*||" as Qt's name filters.
QStringList NameFilters(const CString& filter) {
  QStringList parts = ToQt(filter).split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QString patterns = QString(parts[i + 1]).replace(';', ' ');
    // Qt reads the patterns from the parentheses: a label that shows them stays.
    out << (parts[i].contains("(" + patterns + ")") ? parts[i] : parts[i] + " (" + patterns + ")");
  }
  return out;
}
}  // namespace

void CFileDialog::SetHook(Hook hook) { TheHook() = std::move(hook); }

CFileDialog::CFileDialog(BOOL openFileDialog, LPCTSTR defExt, LPCTSTR fileName, DWORD flags,
                         LPCTSTR filter, CWnd* parent, DWORD, BOOL)
    : CDialog(0, parent),
      open_(openFileDialog),
      defExt_(defExt ? defExt : ""),
      fileName_(fileName ? fileName : ""),
      filter_(filter ? filter : "") {
  m_ofn.Flags |= flags;
}

INT_PTR CFileDialog::DoModal() {
  EnsureApplication();
  // The appended template below becomes a child of a hidden host, which
  // takes this object's parent: the dialog is placed over the owner named here.
  CWnd* const owner = m_pParentWnd;
  QFileDialog dlg;
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  dlg.setAcceptMode(open_ ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dlg.setFileMode(!open_                                 ? QFileDialog::AnyFile
                  : (m_ofn.Flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles
                                                         : QFileDialog::ExistingFile);
  if (!(m_ofn.Flags & OFN_OVERWRITEPROMPT)) dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
  // Without a title of its own the dialog is "Open" or "Save As"; without an
  // initial folder it starts in the current folder (the program's, when the
  // current one is the root), as the platform's dialogs do.
  dlg.setWindowTitle(m_ofn.lpstrTitle.IsEmpty() ? (open_ ? "Open" : "Save As") : ToQt(m_ofn.lpstrTitle));
  QString start = ToQt(m_ofn.lpstrInitialDir);
  if (start.isEmpty()) start = QDir::currentPath();
  if (QDir(start).isRoot()) start = QCoreApplication::applicationDirPath();
  dlg.setDirectory(start);
  QStringList filters = NameFilters(filter_);
  if (!filters.isEmpty()) {
    dlg.setNameFilters(filters);
    dlg.selectNameFilter(filters.value(static_cast<int>(m_ofn.nFilterIndex) - 1, filters.front()));
  }
  if (!defExt_.IsEmpty()) dlg.setDefaultSuffix(ToQt(defExt_));
  if (!fileName_.IsEmpty()) dlg.selectFile(ToQt(fileName_));
  // The appended template: this object's dialog, a child below the file list.
  CWnd host;
  if ((m_ofn.Flags & OFN_ENABLETEMPLATE) && m_ofn.lpTemplateName) {
    if (const DialogTemplate* t = FindDialog(m_ofn.lpTemplateName)) {
      host.CreateEx(0, nullptr, "", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
      DialogTemplate child = *t;
      child.style = (child.style & ~(WS_POPUP | WS_CAPTION)) | WS_CHILD | WS_VISIBLE;
      child.x = child.y = 0;
      if (CreateIndirect(child, &host)) {
        QWidget* w = m_hWnd->frame;
        CRect rc;
        GetWindowRect(&rc);
        w->setMinimumSize(rc.Width(), rc.Height());
        if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout()))
          grid->addWidget(w, grid->rowCount(), 0, 1, grid->columnCount());
      }
    }
  }
  // The keyboard focus goes to the file name when the dialog opens, so that
  // a name typed at once lands there.
  if (auto* name = dlg.findChild<QLineEdit*>("fileNameEdit")) dlg.setFocusProxy(name);
  // The chosen name is checked by the program before the dialog closes.
  int result = IDCANCEL;
  for (;;) {
    int r = TheHook() ? TheHook()(dlg, *this)
                      : (RunInCaptionedWindow(dlg, owner) == QDialog::Accepted ? IDOK : IDCANCEL);
    chosen_.clear();
    if (r != IDOK) break;
    for (const QString& f : dlg.selectedFiles()) chosen_.push_back(QtToCString(f));
    m_ofn.nFilterIndex = static_cast<DWORD>(filters.indexOf(dlg.selectedNameFilter()) + 1);
    if (chosen_.empty() || !OnFileNameOK()) {
      result = chosen_.empty() ? IDCANCEL : IDOK;
      break;
    }
    if (TheHook()) break;  // a test's choice is not asked again
  }
  if (m_hWnd) {
    m_hWnd->frame->setParent(nullptr);
    DestroyWindow();
  }
  if (host.m_hWnd) host.DestroyWindow();
  if (result != IDOK) chosen_.clear();
  return result;
}

CString CFileDialog::GetPathName() const { return chosen_.empty() ? CString() : chosen_.front(); }
CString CFileDialog::GetFileName() const {
  return QtToCString(QFileInfo(ToQt(GetPathName())).fileName());
}
CString CFileDialog::GetFileExt() const {
  return QtToCString(QFileInfo(ToQt(GetPathName())).suffix());
}
CString CFileDialog::GetFileTitle() const {
  return QtToCString(QFileInfo(ToQt(GetPathName())).completeBaseName());
}
CString CFileDialog::GetFolderPath() const {
  return QtToCString(QFileInfo(ToQt(GetPathName())).absolutePath());
}
POSITION CFileDialog::GetStartPosition() const {
  return chosen_.empty() ? nullptr : reinterpret_cast<POSITION>(uintptr_t{1});
}
CString CFileDialog::GetNextPathName(POSITION& pos) const {
  auto i = static_cast<size_t>(reinterpret_cast<uintptr_t>(pos)) - 1;
  CString name = i < chosen_.size() ? chosen_[i] : CString();
  pos = i + 1 < chosen_.size() ? reinterpret_cast<POSITION>(uintptr_t{i + 2}) : nullptr;
  return name;
}

}  // namespace mfc
