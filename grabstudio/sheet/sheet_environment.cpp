/*
 * Gives dialogs one way to show messages and one shared font; a showMessage hook, when set,
 * replaces the message box and supplies the result.
 */
#include "sheet_environment.h"

namespace grabstudio {

int SheetEnvironment::ShowMessage(mfc::CWnd* parent, const mfc::CString& text) const {
  if (showMessage) return showMessage(parent, text);
  return mfc::ShowMessageBox(text, softwareName, mfc::MB_ICONINFORMATION | mfc::MB_OK, parent);
}

void SheetEnvironment::ApplyFont(mfc::CWnd* wnd) const {
  // Without a created font the controls keep their own.
  if (!dialogFont || !dialogFont->m_hObject || !wnd) return;
  wnd->SendMessageToDescendants(
      mfc::WM_SETFONT, reinterpret_cast<mfc::WPARAM>(dialogFont->m_hObject), mfc::TRUE, mfc::TRUE);
}

}  // namespace grabstudio
