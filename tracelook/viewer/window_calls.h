// Window calls of the viewer that raise Win32Error when they fail, and the
// scope guard that gives the cursor back after a wait cursor.
#pragma once

#include <mfc/wnd.h>

#include <string>

namespace tracelook {

// The window's text, as long as the length it reported first; a window that
// is gone raises "GetWindowText".
std::wstring GetWindowTextString(const mfc::CWnd& window);

// The text of a dialog's control through GetWindowTextString; a dialog
// without that control raises "GetDlgItem".
std::wstring GetDlgItemTextString(const mfc::CWnd& dialog, int id);

// Sets the saved cursor back at the end of the scope, unless it is null.
class RestoreCursor {
 public:
  explicit RestoreCursor(mfc::HCURSOR saved) : saved_(saved) {}
  ~RestoreCursor() {
    if (saved_) mfc::SetCursor(saved_);
  }
  RestoreCursor(const RestoreCursor&) = delete;
  RestoreCursor& operator=(const RestoreCursor&) = delete;

 private:
  mfc::HCURSOR saved_;
};

}  // namespace tracelook
