#include "window_calls.h"

#include "win32_calls.h"

namespace tracelook {

namespace {
constexpr DWORD kErrorInvalidWindowHandle = 1400;
}

std::wstring GetWindowTextString(const mfc::CWnd& window) {
  if (!window.GetSafeHwnd()) throw Win32Error(kErrorInvalidWindowHandle, "GetWindowText");
  // The window layer keeps UTF-8 text: its length counts bytes, so the wide
  // text is as long as its conversion, not as the byte count.
  mfc::CString text;
  window.GetWindowText(text);
  return ToWide(text.GetString());
}

std::wstring GetDlgItemTextString(const mfc::CWnd& dialog, int id) {
  const mfc::CWnd* item = dialog.GetDlgItem(id);
  if (!item) throw Win32Error(kErrorInvalidWindowHandle, "GetDlgItem");
  return GetWindowTextString(*item);
}

}  // namespace tracelook
