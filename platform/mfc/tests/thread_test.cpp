/*
 * Checks that windows can be used from threads other than the one that made them. Worker threads
 * post, send or call control methods, while the test's thread owns the windows and runs their
 * handlers from PumpMessages. Handlers therefore record into plain members without locks, and the
 * tests read worker results after a join. A blocked sender needs the owner to pump or to destroy
 * the window, so joining it before either would hang. The last test applies the same rule to
 * device notices, from registration through arrival and removal to unregistering.
 */
#include <mfc/devnotify.h>
#include <mfc/mfc.h>

#include <gtest/gtest.h>

#include <QTimer>

#include <string>
#include <thread>
#include <vector>

using namespace mfc;

namespace {

// Run alone (as the ThreadSanitizer stage does) the test still needs Qt's
// offscreen platform.
const bool kOffscreen = [] {
  // Runs during static initialization, before a test creates the application, because Qt reads the
  // variable at that point. A non-empty setting from outside is kept.
  const char* p = std::getenv("QT_QPA_PLATFORM");
  return (p && *p) || setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0;
}();

const UINT WM_SAMPLE = WM_USER + 20;
// The number is assigned at run time, so the message map refers to this variable through
// ON_REGISTERED_MESSAGE instead of using a constant.
const UINT kNamed = RegisterWindowMessage("Vorn.Test.Notice");

// Records what reaches the window and on which thread. OnSample's result encodes both parameters,
// so a sender can tell that its own call was answered.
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
    // Stops the timer from inside its own handler on the third tick, so the count stays at 3.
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
  // 4 senders with 500 messages each make the 2000 entries expected below.
  constexpr int kThreads = 4, kEach = 500;
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t)
    senders.emplace_back([&, t] {
      // The sender number t is captured by value because the loop changes it while threads are
      // starting. A failed ASSERT here leaves just this lambda, not the test.
      for (int i = 0; i < kEach; ++i) ASSERT_TRUE(sink.PostMessage(WM_SAMPLE, t, i));
    });
  // Joining before any pumping shows that PostMessage does not wait for the owner.
  for (auto& s : senders) s.join();
  EXPECT_TRUE(sink.got.empty());  // posted messages wait for the owning thread's queue
  PumpMessages();
  ASSERT_EQ(sink.got.size(), static_cast<size_t>(kThreads * kEach));
  std::vector<int> next(kThreads, 0);
  // Order is promised per sender, not between senders: (2,0), (0,0), (2,1) passes, while (2,1)
  // before (2,0) fails.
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
    // Blocks until the owner's thread pumps and runs OnSample, which returns 7 * 1000 + 8 = 7008.
    // The loop below has to keep pumping until done is set; a join in its place would never
    // return.
    result = sink.SendMessage(WM_SAMPLE, 7, 8);
    done = true;
  });
  while (!done) PumpMessages();
  sender.join();
  EXPECT_EQ(result, 7008);
  EXPECT_EQ(sink.handlerThread, std::this_thread::get_id());
  // Sent from the owning thread, so the handler runs without a pump and returns the first count,
  // 1.
  EXPECT_EQ(sink.SendMessage(kNamed), 1);
  EXPECT_EQ(RegisterWindowMessage("Vorn.Test.Notice"), kNamed);
  // Registered messages are numbered from 0xC000 up, clear of the WM_USER range that WM_SAMPLE
  // uses.
  EXPECT_GE(kNamed, 0xC000u);
  sink.DestroyWindow();
}

TEST(Messages, TimersTickUntilKilled) {
  EnsureApplication();
  Sink sink;
  ASSERT_TRUE(sink.Create(nullptr, "sink", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  // The timer id requested is also the id returned, and OnTimer tests for that same 3.
  ASSERT_EQ(sink.SetTimer(3, 1, nullptr), 3u);
  while (sink.timerTicks < 3) PumpMessages();
  EXPECT_FALSE(sink.KillTimer(3));  // the handler killed it
  sink.DestroyWindow();
}

// The control ids run from 1 to 6 and must match the numerals in the template below.
enum : UINT {
  kWorkerDlg = 720,
  IDC_EDIT = 1,
  IDC_PROGRESS,
  IDC_SLIDER,
  IDC_CHECK,
  IDC_LABEL,
  IDC_SPIN
};

// A worker thread drives the controls of a dialog while the owner's thread
// runs its message loop, as the configuration program's progress and
// temperature threads do.
TEST(Threads, WorkerSetsControlsThroughTheOwnersThread) {
  EnsureApplication();
  LoadDialogTemplates(R"(
720 DIALOGEX 0, 0, 200, 100
STYLE WS_POPUP
BEGIN
    EDITTEXT 1, 5, 5, 60, 12
    CONTROL "", 2, "msctls_progress32", 0, 5, 20, 100, 10
    CONTROL "", 3, "msctls_trackbar32", 0, 5, 35, 100, 15
    AUTOCHECKBOX "Cooling", 4, 5, 55, 60, 10
    LTEXT "", 5, 5, 70, 100, 10
    CONTROL "", 6, "msctls_updown32", 0, 110, 5, 10, 12
END
)");
  CDialog dlg(kWorkerDlg);
  ASSERT_TRUE(dlg.Create(kWorkerDlg));
  CEdit edit;
  CProgressCtrl progress;
  CSliderCtrl slider;
  CButton check;
  CStatic label;
  CSpinButtonCtrl spin;
  // The wrappers are attached on the owner's thread before the worker starts, so the worker finds
  // them ready.
  edit.SubclassDlgItem(IDC_EDIT, &dlg);
  progress.SubclassDlgItem(IDC_PROGRESS, &dlg);
  slider.SubclassDlgItem(IDC_SLIDER, &dlg);
  check.SubclassDlgItem(IDC_CHECK, &dlg);
  label.SubclassDlgItem(IDC_LABEL, &dlg);
  spin.SubclassDlgItem(IDC_SPIN, &dlg);
  constexpr int kSteps = 200;
  std::atomic<bool> done{false};
  std::vector<int> readBack;
  std::thread worker([&] {
    for (int i = 1; i <= kSteps; ++i) {
      CString t;
      t.Format("%d C", i);
      edit.SetWindowText(t);
      dlg.SetDlgItemText(IDC_LABEL, t);
      progress.SetRange32(0, kSteps);
      progress.SetPos(i);
      // The range is widened before the position is set, so i / 2 lies inside it; the last step
      // gives a range of 0 to 200 and position 100.
      slider.SetRange(0, i);
      slider.SetPos(i / 2);
      spin.SetRange32(-i, i);
      spin.SetPos32(-i);
      check.SetCheck(i % 2);
      dlg.CheckDlgButton(IDC_CHECK, i % 2);
      // The last step decides the final state: 200 % 3 is 2, so the edit ends enabled, and 200 % 2
      // is 0, so the check box ends clear.
      dlg.GetDlgItem(IDC_EDIT)->EnableWindow(i % 3 != 0);
      // Reads back the position set in this same step, which shows that each call completes before
      // the next. Just the worker touches the vector until the join.
      readBack.push_back(progress.GetPos());
    }
    done = true;
  });
  while (!done) PumpMessages();
  worker.join();
  CString text;
  edit.GetWindowText(text);
  EXPECT_EQ(text, "200 C");
  label.GetWindowText(text);
  EXPECT_EQ(text, "200 C");
  EXPECT_EQ(progress.GetPos(), kSteps);
  EXPECT_EQ(slider.GetRangeMax(), kSteps);
  EXPECT_EQ(slider.GetPos(), kSteps / 2);
  int lo = 0, hi = 0;
  spin.GetRange32(lo, hi);
  EXPECT_EQ(lo, -kSteps);
  EXPECT_EQ(spin.GetPos32(), -kSteps);
  EXPECT_EQ(check.GetCheck(), 0);
  EXPECT_TRUE(edit.IsWindowEnabled());
  ASSERT_EQ(readBack.size(), static_cast<size_t>(kSteps));
  for (int i = 0; i < kSteps; ++i) EXPECT_EQ(readBack[i], i + 1);
}

// A worker waiting on a window that goes away is released.
TEST(Threads, CallToADestroyedWindowReturns) {
  EnsureApplication();
  Sink sink;
  ASSERT_TRUE(sink.Create(nullptr, "sink", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  std::atomic<bool> started{false};
  // Starts at a value that neither accepted outcome produces, so a call that never stored its
  // result would be noticed.
  LRESULT r = -1;
  std::thread sender([&] {
    started = true;
    r = sink.SendMessage(WM_SAMPLE, 1, 2);
  });
  while (!started) std::this_thread::yield();
  // Give the call time to be queued, then destroy before running it.
  for (int i = 0; i < 1000 && sink.got.empty(); ++i)
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  // Must come before the join: nothing pumps here, so destroying the window is what releases the
  // sender.
  sink.DestroyWindow();
  sender.join();
  // 1002 is OnSample's answer for the parameters 1 and 2.
  EXPECT_TRUE(r == 0 || r == 1002);  // dropped, or run before the window went
}

// ---- device-change notices ----------------------------------------------------------

constexpr GUID kWatched = {0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};
constexpr GUID kUnwatched = {0x01020304, 0x0506, 0x0708, {1, 2, 3, 4, 5, 6, 7, 8}};

// Registers for kWatched while being created and stores each notice with its thread, so the test
// can check content, order and thread afterwards.
struct DeviceSink : CWnd {
  struct Notice {
    WPARAM event;
    DWORD type;
    GUID classGuid;
    std::string name;
    bool onOwnThread;
  };
  std::vector<Notice> notices;
  // Set on the constructing thread, which is also the one that creates the window in the test.
  std::thread::id owner = std::this_thread::get_id();
  HDEVNOTIFY handle = nullptr;
  // Registers as it is created, as the workbench's view does.
  afx_msg int OnCreate(CREATESTRUCT*) {
    DEV_BROADCAST_DEVICEINTERFACE filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = kWatched;
    handle = RegisterDeviceNotification(GetSafeHwnd(), &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    // Zero lets window creation continue; -1 would make it fail.
    return 0;
  }
  LRESULT OnDeviceChange(WPARAM event, LPARAM lp) {
    const auto* b = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE*>(lp);
    // The name is copied into a std::string, so the record does not depend on the message's memory
    // after the handler returns.
    notices.push_back({event, b->dbcc_devicetype, b->dbcc_classguid, b->dbcc_name,
                       std::this_thread::get_id() == owner});
    // The structure ends in a variable-length name, so its size is the offset of the name plus the
    // characters and the terminating zero; a 30-character name adds 31.
    EXPECT_EQ(b->dbcc_size, offsetof(DEV_BROADCAST_DEVICEINTERFACE, dbcc_name) + notices.back().name.size() + 1);
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(DeviceSink, CWnd)
  ON_WM_CREATE()
  ON_MESSAGE(WM_DEVICECHANGE, OnDeviceChange)
END_MESSAGE_MAP()

// A window registered for an interface class hears each interface of that
// class arrive and leave, in its own thread, whichever thread made the
// change; after unregistering it hears nothing, not even a notice on its way.
TEST(DeviceNotices, ArrivalAndRemovalOfTheRegisteredClassReachTheWindow) {
  EnsureApplication();
  DeviceSink sink;
  ASSERT_TRUE(sink.CreateEx(0, nullptr, "devices", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  HDEVNOTIFY handle = sink.handle;
  ASSERT_NE(handle, nullptr);
  // Only a device-interface filter for a window registers.
  DEV_BROADCAST_DEVICEINTERFACE filter{};
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  filter.dbcc_classguid = kWatched;
  // Each refused call differs from a valid one in a single value: here the flags, below the device
  // type.
  EXPECT_EQ(RegisterDeviceNotification(sink.GetSafeHwnd(), &filter, 1), nullptr);
  filter.dbcc_devicetype = 2;
  EXPECT_EQ(RegisterDeviceNotification(sink.GetSafeHwnd(), &filter, DEVICE_NOTIFY_WINDOW_HANDLE), nullptr);

  // The device arrives from a thread of its own, as the device host's do.
  win32::DeviceNodeId node = 0;
  std::string path;
  std::thread([&] {
    node = win32::RegisterDeviceNode({"Camera", "", "USB\\VID_0001&PID_0002\\7", nullptr});
    // Registered ahead of the watched interface, so a missing class filter would put a wrong
    // notice first in the list.
    win32::RegisterDeviceInterface(node, kUnwatched, nullptr);
    path = win32::RegisterDeviceInterface(node, kWatched, nullptr);
  }).join();
  // The number of pumps is bounded so that a lost notice fails the count check below instead of
  // hanging the test.
  for (int i = 0; i < 500 && sink.notices.empty(); ++i) PumpMessages();
  // Removed from the test's own thread, whereas the arrival came from another, so both origins are
  // covered.
  win32::RemoveDeviceNode(node);
  for (int i = 0; i < 500 && sink.notices.size() < 2; ++i) PumpMessages();
  ASSERT_EQ(sink.notices.size(), 2u);
  const WPARAM events[] = {DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE};
  for (int i = 0; i < 2; ++i) {
    const DeviceSink::Notice& n = sink.notices[i];
    EXPECT_EQ(n.event, events[i]);
    EXPECT_EQ(n.type, DBT_DEVTYP_DEVICEINTERFACE);
    EXPECT_TRUE(n.classGuid == kWatched);
    EXPECT_EQ(n.name, path);
    EXPECT_TRUE(n.onOwnThread);
  }

  // A change already queued for the window when it unregisters is dropped.
  node = win32::RegisterDeviceNode({"Camera", "", "USB\\VID_0001&PID_0002\\8", nullptr});
  win32::RegisterDeviceInterface(node, kWatched, nullptr);
  // No pump has run since the interface was registered, so its arrival notice is still undelivered
  // at this point.
  EXPECT_TRUE(UnregisterDeviceNotification(handle));
  win32::RemoveDeviceNode(node);
  // Gives a stale arrival or removal notice the chance to show up; the count must stay at the 2
  // from the first device.
  PumpMessages();
  EXPECT_EQ(sink.notices.size(), 2u);
  sink.DestroyWindow();
}

}  // namespace
