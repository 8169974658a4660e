/*
 * Carries notices to one window, passing strings through a locked queue that TakeText searches by
 * message number.
 */
#include "window_notices.h"

namespace grabstudio {

void WindowNotices::Post(unsigned message, uintptr_t wParam, intptr_t lParam) {
  if (message == WM_PAINT) message = WM_REPAINT_REQUEST;
  window_->PostMessage(message, wParam, lParam);
}

void WindowNotices::PostText(unsigned message, std::string text) {
  std::lock_guard guard(lock_);
  texts_.emplace_back(message, std::move(text));
  // Posted with the lock still held, so messages and texts queue in the same order and the text is
  // in place before its message.
  window_->PostMessage(message, 0, 0);
}

intptr_t WindowNotices::Send(unsigned message, uintptr_t wParam, intptr_t lParam) {
  return window_->SendMessage(message, wParam, lParam);
}

bool WindowNotices::TakeText(unsigned message, std::string& text) {
  std::lock_guard guard(lock_);
  for (auto it = texts_.begin(); it != texts_.end(); ++it)
    if (it->first == message) {
      text = std::move(it->second);
      texts_.erase(it);
      return true;
    }
  return false;
}

}  // namespace grabstudio
