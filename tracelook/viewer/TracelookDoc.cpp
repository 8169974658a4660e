/*
 * Keeps the settings in one member that the constructor fills, and hands loading and saving to
 * free functions.
 */
#include "TracelookDoc.h"

#include <mfc/mfc.h>

#include "win32_calls.h"

namespace tracelook {

IMPLEMENT_DYNCREATE(CTracelookDoc, mfc::CDocument)

CTracelookDoc::CTracelookDoc() { LoadViewerSettings(); }

void CTracelookDoc::LoadViewerSettings(const std::optional<std::wstring>& path) {
  // The qualifier reaches the free function, which the member of the same name would otherwise
  // hide.
  tracelook::LoadViewerSettings(settings_, path);
}

void CTracelookDoc::SaveViewerSettings(const std::optional<std::wstring>& path) {
  if (tracelook::SaveViewerSettings(settings_, path)) return;
  mfc::CString text;
  text.Format("Fail to save ini path<%s>.\n", ToNarrow(path ? *path : DefaultSettingsPath()).c_str());
  mfc::ShowMessageBox(text, "Tracelook", mfc::MB_OK, mfc::AfxGetMainWnd());
}

}  // namespace tracelook
