#include <mfc/mfc.h>

#include <gtest/gtest.h>

#include <QTimer>

#include <thread>
#include <vector>

using namespace mfc;

namespace {

const UINT WM_SAMPLE = WM_USER + 20;
const UINT kNamed = RegisterWindowMessage("Vorn.Test.Notice");

struct Sink : CWnd {
  std::vector<std::pair<int, int>> got;  // (sender, sequence)
  int named = 0;
  int timerTicks = 0;
  std::thread::id handlerThread;
  LRESULT OnSample(WPARAM w, LPARAM l) {
    got.push_back({static_cast<int>(w), static_cast<int>(l)});
    handlerThread = std::this_thread::get_id();
    return static_cast<LRESULT>(w * 1000 + l);
  }
  LRESULT OnNamed(WPARAM, LPARAM) { return ++named; }
  afx_msg void OnTimer(UINT_PTR id) {
    if (id == 3 && ++timerTicks == 3) KillTimer(3);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Sink, CWnd)
  ON_MESSAGE(WM_SAMPLE, OnSample)
  ON_REGISTERED_MESSAGE(kNamed, OnNamed)
  ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(Messages, CrossThreadPostsArriveInOrder) {
  EnsureApplication();
  Sink sink;
  ASSERT_TRUE(sink.Create(nullptr, "sink", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  constexpr int kThreads = 4, kEach = 500;
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t)
    senders.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) ASSERT_TRUE(sink.PostMessage(WM_SAMPLE, t, i));
    });
  for (auto& s : senders) s.join();
  EXPECT_TRUE(sink.got.empty());  // posted messages wait for the owning thread's queue
  PumpMessages();
  ASSERT_EQ(sink.got.size(), static_cast<size_t>(kThreads * kEach));
  std::vector<int> next(kThreads, 0);
  for (auto [t, i] : sink.got) EXPECT_EQ(i, next[t]++) << "sender " << t;
  EXPECT_EQ(sink.handlerThread, std::this_thread::get_id());
  sink.DestroyWindow();
  EXPECT_FALSE(sink.PostMessage(WM_SAMPLE, 0, 0));  // no window, no message
}

TEST(Messages, CrossThreadSendRunsInOwnerAndReturns) {
  EnsureApplication();
  Sink sink;
  ASSERT_TRUE(sink.Create(nullptr, "sink", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  LRESULT result = 0;
  std::atomic<bool> done{false};
  std::thread sender([&] {
    result = sink.SendMessage(WM_SAMPLE, 7, 8);
    done = true;
  });
  while (!done) PumpMessages();
  sender.join();
  EXPECT_EQ(result, 7008);
  EXPECT_EQ(sink.handlerThread, std::this_thread::get_id());
  EXPECT_EQ(sink.SendMessage(kNamed), 1);
  EXPECT_EQ(RegisterWindowMessage("Vorn.Test.Notice"), kNamed);
  EXPECT_GE(kNamed, 0xC000u);
  sink.DestroyWindow();
}

TEST(Messages, TimersTickUntilKilled) {
  EnsureApplication();
  Sink sink;
  ASSERT_TRUE(sink.Create(nullptr, "sink", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  ASSERT_EQ(sink.SetTimer(3, 1, nullptr), 3u);
  while (sink.timerTicks < 3) PumpMessages();
  EXPECT_FALSE(sink.KillTimer(3));  // the handler killed it
  sink.DestroyWindow();
}

}  // namespace
