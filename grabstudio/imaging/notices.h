// Notices that the workbench's workers post to the main frame, and the target
// they post to: the main frame's window in the program, a recorder in tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace grabstudio {

inline constexpr unsigned kWmUser = 0x400;
inline constexpr unsigned WM_PAINT = 0x000F;
inline constexpr unsigned WM_MARKER_PIXEL = kWmUser + 1;
inline constexpr unsigned WM_OUTPUT_TEXT = kWmUser + 50;
inline constexpr unsigned WM_UPDATE_RATE = kWmUser + 100;
inline constexpr unsigned WM_UPDATE_MARKER = kWmUser + 102;
inline constexpr unsigned WM_REDRAW_PROFILES = kWmUser + 103;
inline constexpr unsigned WM_GRAB_TIMEOUT = kWmUser + 104;
inline constexpr unsigned WM_CHECK_CAMERA_STATUS = kWmUser + 105;
inline constexpr unsigned WM_FRAME_PROCESSED = kWmUser + 106;
inline constexpr unsigned WM_RESTART_STATUS_POLL = kWmUser + 108;
inline constexpr unsigned WM_ROI_REFRESH = kWmUser + 112;
inline constexpr unsigned WM_UPDATE_FRAME_COUNT = kWmUser + 116;
inline constexpr unsigned WM_FRAME_LOST = kWmUser + 117;
inline constexpr unsigned WM_UPDATE_PCIE_STATE = kWmUser + 118;
inline constexpr unsigned WM_REQUEST_GRAB_STOP = kWmUser + 120;
inline constexpr unsigned WM_CAMERA_POWER = kWmUser + 121;
inline constexpr unsigned WM_PIXEL_CAPTURE_HIT = kWmUser + 130;
inline constexpr unsigned WM_STARTUP_CHECKS = kWmUser + 131;
inline constexpr unsigned WM_PIXEL_CAPTURE_LIST = kWmUser + 140;
inline constexpr unsigned WM_VIDEO_STATUS = kWmUser + 150;
inline constexpr unsigned WM_IMAGE_SAVED = kWmUser + 160;

class NoticeTarget {
 public:
  virtual ~NoticeTarget() = default;
  virtual void Post(unsigned message, uintptr_t wParam, intptr_t lParam) = 0;
  // A text notice: the text travels with the notice, so the sender may reuse
  // or free its own copy at once.
  virtual void PostText(unsigned message, std::string text) = 0;
  // A notice the sender waits for (the camera-status check of the workers);
  // a target that evaluates nothing answers 1.
  virtual intptr_t Send(unsigned message, uintptr_t wParam, intptr_t lParam) {
    Post(message, wParam, lParam);
    return 1;
  }
};

inline void PostNotice(NoticeTarget* target, unsigned message, uintptr_t wParam = 0, intptr_t lParam = 0) {
  if (target) target->Post(message, wParam, lParam);
}

inline void PostOutputText(NoticeTarget* target, std::string text) {
  if (target) target->PostText(WM_OUTPUT_TEXT, std::move(text));
}

// Diagnostics meant for a debugger's output, not for the user.
void DebugTrace(std::string_view text);

}  // namespace grabstudio
