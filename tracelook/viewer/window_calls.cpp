#include "window_calls.h"

#include "win32_calls.h"

namespace tracelook {

namespace {
constexpr DWORD kErrorInvalidWindowHandle = 1400;
}

std::wstring GetWindowTextString(const mfc::CWnd& window) {
  if (!window.GetSafeHwnd()) throw Win32Error(kErrorInvalidWindowHandle, "GetWindowText");
  const int length = window.GetWindowTextLength();
  mfc::CString text;
  window.GetWindowText(text);
  std::wstring wide = ToWide(text.GetString());
  wide.resize(static_cast<std::size_t>(length));
  return wide;
}

std::wstring GetDlgItemTextString(const mfc::CWnd& dialog, int id) {
  const mfc::CWnd* item = dialog.GetDlgItem(id);
  if (!item) throw Win32Error(kErrorInvalidWindowHandle, "GetDlgItem");
  return GetWindowTextString(*item);
}

}  // namespace tracelook
