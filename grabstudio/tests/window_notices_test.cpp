// Notices that workers post to a window reach its handlers on the window's
// thread in the order they were posted, texts with their own copies; a paint
// request becomes a repaint request.
#include "window_notices.h"

#include <gtest/gtest.h>
#include <mfc/mfc.h>

#include <string>
#include <thread>
#include <vector>

namespace grabstudio {
namespace {

using namespace mfc;

class Receiver : public CWnd {
 public:
  WindowNotices notices{this};
  std::vector<std::string> seen;
  std::thread::id thread;
  LRESULT OnText(WPARAM, LPARAM) {
    std::string text;
    if (notices.TakeText(WM_OUTPUT_TEXT, text)) seen.push_back(text);
    return 0;
  }
  LRESULT OnRate(WPARAM w, LPARAM) {
    seen.push_back("rate " + std::to_string(w));
    thread = std::this_thread::get_id();
    return 0;
  }
  LRESULT OnRepaint(WPARAM, LPARAM) {
    seen.push_back("repaint");
    return 0;
  }
  LRESULT OnCheck(WPARAM, LPARAM mode) { return mode == 1 ? 7 : 1; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Receiver, CWnd)
ON_MESSAGE(WM_OUTPUT_TEXT, OnText)
ON_MESSAGE(WM_UPDATE_RATE, OnRate)
ON_MESSAGE(WM_REPAINT_REQUEST, OnRepaint)
ON_MESSAGE(WM_CHECK_CAMERA_STATUS, OnCheck)
END_MESSAGE_MAP()

TEST(WindowNotices, WorkerNoticesArriveInOrderOnTheWindowsThread) {
  EnsureApplication();
  Receiver w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, "notices", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  intptr_t answer = 0;
  std::thread worker([&] {
    std::string reused = "first";
    PostOutputText(&w.notices, reused);
    reused = "second";  // the sender's buffer changes at once
    PostNotice(&w.notices, WM_UPDATE_RATE, 1);
    PostOutputText(&w.notices, reused);
    PostNotice(&w.notices, WM_PAINT);
    answer = w.notices.Send(WM_CHECK_CAMERA_STATUS, 0, 1);  // waits for the window's answer
  });
  while (answer == 0) PumpMessages();
  worker.join();
  for (int i = 0; i < 5; ++i) PumpMessages();
  EXPECT_EQ(answer, 7);
  EXPECT_EQ(w.seen, (std::vector<std::string>{"first", "rate 1", "second", "repaint"}));
  EXPECT_EQ(w.thread, std::this_thread::get_id());
  w.DestroyWindow();
}

}  // namespace
}  // namespace grabstudio
