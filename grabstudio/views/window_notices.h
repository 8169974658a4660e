// A window as the target of the workers' notices: posts go to the window's
// message queue; texts wait in a queue of their own that the window drains on
// its thread (so no sender's buffer is read later, and lines keep their
// order); a paint request becomes an invalidation on the window's thread.
#pragma once

#include <mfc/mfc.h>

#include <deque>
#include <mutex>
#include <string>

#include "notices.h"

namespace grabstudio {

// What a window receives in place of a posted WM_PAINT.
inline constexpr unsigned WM_REPAINT_REQUEST = kWmUser + 0x3F0;

class WindowNotices : public NoticeTarget {
 public:
  explicit WindowNotices(mfc::CWnd* window) : window_(window) {}
  void Post(unsigned message, uintptr_t wParam, intptr_t lParam) override;
  void PostText(unsigned message, std::string text) override;
  intptr_t Send(unsigned message, uintptr_t wParam, intptr_t lParam) override;
  // The oldest text that arrived with `message`; one per notice (user-interface thread).
  bool TakeText(unsigned message, std::string& text);

 private:
  mfc::CWnd* window_;
  std::mutex lock_;
  std::deque<std::pair<unsigned, std::string>> texts_;
};

}  // namespace grabstudio
