// The workbench document on the simulated Camera Link board: board opening,
// a continuous grab through the frame callbacks and the processing thread,
// the stop worker and the watchdog.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <opencv2/imgcodecs.hpp>

#include "GrabcoreParams.h"
#include "configuration_files.h"
#include "grabstudio_doc.h"
#include "sim/cl/board.h"
#include "sim/host/device_host.h"
#include "test_support.h"
#include "win32/file.h"
#include "win32/registry.h"

namespace grabstudio {
namespace {

using test::NoticeRecorder;
constexpr unsigned kGrabbing = 0x10000063u;
constexpr unsigned kCountedGrabWaits = 0x1000000Eu;

// The main frame's side of the camera-status check: the signals are good
// while the pixel clock is present.
class MainFrame : public NoticeRecorder {
 public:
  const std::atomic<int>* cameraStatus = nullptr;
  intptr_t Send(unsigned message, uintptr_t wParam, intptr_t lParam) override {
    Post(message, wParam, lParam);
    return message == WM_CHECK_CAMERA_STATUS && cameraStatus && !(*cameraStatus & 1) ? 0 : 1;
  }
};

// A main frame whose window thread is the test's: a synchronous notice waits
// until the test pumps it, as the window system's cross-thread send does.
class WindowThreadFrame : public MainFrame {
 public:
  intptr_t Send(unsigned message, uintptr_t wParam, intptr_t lParam) override {
    std::unique_lock guard(lock_);
    ++pending_;
    changed_.notify_all();
    changed_.wait(guard, [&] { return answered_ >= pending_; });
    guard.unlock();
    return MainFrame::Send(message, wParam, lParam);
  }
  // The window thread answers what is waiting.
  void Pump() {
    std::lock_guard guard(lock_);
    answered_ = pending_;
    changed_.notify_all();
  }
  bool WaitForPending() {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, std::chrono::seconds(30), [&] { return pending_ > answered_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int pending_ = 0, answered_ = 0;
};

// Each case runs in a process of its own with its own folder for the
// cross-process board locks (a child process it starts inherits it).
void UseBoards() {
  setenv("VORN_SIM_FILE", (std::string(VORN_GS_TEST_DIR) + "/workbench_boards.sim").c_str(), 1);
  if (getenv("VORN_GS_CHILD")) return;
  const char* base = getenv("VORN_RUNTIME_DIR");
  setenv("VORN_RUNTIME_DIR", (std::string(base ? base : "/tmp") + "/case-" + std::to_string(getpid())).c_str(), 1);
}

sim::cl::Board* SimBoard() {
  win32::EnsureDeviceHostStarted();
  return static_cast<sim::cl::Board*>(sim::host::DeviceHost::Instance().Boards("cl").front());
}

// Every wait is for an event that comes: the bound only ends a failing case,
// and leaves a sanitizer build on a loaded machine all the time it needs.
bool WaitFor(const std::function<bool()>& done, int ms = 60000) {
  for (int i = 0; i < ms && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

bool HasText(NoticeRecorder& pane, const std::string& text) {
  for (const std::string& t : pane.Texts())
    if (t == text) return true;
  return false;
}

class GrabDocument : public ::testing::Test {
 protected:
  void SetUp() override { UseBoards(); }

  // A document whose board is set to the simulated camera's frames.
  std::unique_ptr<CGrabstudioDoc> Open() {
    auto doc = std::make_unique<CGrabstudioDoc>(app);
    doc->mainFrame = &frame;
    doc->outputPane = &pane;
    doc->imageWindow = &imageWindow;
    doc->stopSettleMs = 0;
    frame.cameraStatus = &doc->cameraStatus;
    GeneralSettings& g = doc->General();
    g.imageType = 0, g.pixelBits = 8, g.scanType = 1, g.bayerEnabled = false, g.bayerPattern = 0;
    ImageFormatSettings& f = doc->Format();
    f.width = 256, f.height = 64, f.channels = 1;
    doc->PrepareAcquisition();
    EXPECT_TRUE(VornSetInfo(doc->board, VRN_FRAME_BUFFER_COUNT, 4));
    return doc;
  }

  WorkbenchState app;
  MainFrame frame;
  NoticeRecorder pane;
  NoticeRecorder imageWindow;
};

TEST_F(GrabDocument, OpensTheFirstBoardAndReadsItsSettings) {
  CGrabstudioDoc doc(app);
  ASSERT_NE(doc.board, VORN_INVALID_HANDLE);
  EXPECT_EQ(doc.boardIndex, 0);
  EXPECT_EQ(doc.boardType, 2);
  EXPECT_TRUE(app.boardOpened);
  EXPECT_FALSE(app.isCoaXPressBoard);
  int width = 0;
  ASSERT_TRUE(VornGetInfo(doc.board, VRN_IMAGE_WIDTH, &width));
  EXPECT_EQ(doc.Format().width, width);
  // The serial port's user COM number, as the port manager records it.
  const win32::DWORD com = 7;
  ASSERT_EQ(win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio\\PCIE0", "ComUserNumber",
                                   win32::REG_DWORD, &com, sizeof(com)),
            win32::ERROR_SUCCESS);
  EXPECT_EQ(doc.GetBoardComNumber(0), 7);
  EXPECT_EQ(doc.GetBoardComNumber(42), 0);
}

TEST_F(GrabDocument, CountsEveryFrameAndShowsAboutEveryFourth) {
  auto doc = Open();
  ASSERT_TRUE(app.imageMemoryReady);
  doc->RegisterBoardCallbacks();
  ASSERT_TRUE(doc->grab.StartProcessing());
  ASSERT_TRUE(VornSetInfo(doc->board, kCountedGrabWaits, 0));
  ASSERT_TRUE(VornStartGrab(doc->board, 100));  // one second at 100 frames/s; returns when done
  ASSERT_TRUE(WaitFor([&] { return doc->grab.framesGrabbed >= 100; }));
  EXPECT_EQ(doc->StopGrabThreadProc(), 1);
  EXPECT_EQ(doc->grab.framesGrabbed, 100);
  // Frames closer than 30 ms to the last examined one skip the ring: of
  // frames 10 ms apart about every fourth is shown (the frame at its end too).
  const int shown = imageWindow.Count(WM_PAINT) - 1;
  EXPECT_GE(shown, 5);
  EXPECT_LE(shown, 34);
  EXPECT_TRUE(HasText(pane, "Grab Stop\n"));
  EXPECT_FALSE(doc->callbacksRegistered);
  EXPECT_EQ(frame.Count(WM_RESTART_STATUS_POLL), 1);
  // The callbacks are gone: a further grab reaches the document no more.
  ASSERT_TRUE(VornStartGrab(doc->board, 3));
  EXPECT_EQ(doc->grab.framesGrabbed, 100);
}

// While the saver has frames to save, every frame reaches it (and the ring),
// whatever the display's accept rule. A run of more frames than the grab
// brings waits for them until the grab is stopped, and the stop ends it.
TEST_F(GrabDocument, SavingTakesEveryFrame) {
  struct Case {
    int run, grabbed;
  };
  for (const Case c : {Case{20, 20}, Case{30, 10}}) {
    SCOPED_TRACE(::testing::Message() << c.run << " to save, " << c.grabbed << " grabbed");
    auto doc = Open();
    // More buffers than frames: the board never comes back to a buffer in
    // this grab, so each frame stays where the callback looks for it however
    // late the callback runs.
    ASSERT_TRUE(VornSetInfo(doc->board, VRN_FRAME_BUFFER_COUNT, 24));
    test::FakeProbe probe;
    doc->saver.probe = &probe;
    const std::string dir = test::ScratchDir().string();
    doc->saver.Start(c.run, 0, 8, 1, dir + "/frame", "zqi", 256, 64);
    doc->RegisterBoardCallbacks();
    ASSERT_TRUE(VornSetInfo(doc->board, kCountedGrabWaits, 0));
    ASSERT_TRUE(VornStartGrab(doc->board, c.grabbed));
    ASSERT_TRUE(WaitFor([&] { return doc->grab.framesGrabbed >= c.grabbed; }));
    // Bounded: a frame that never reached the saver would keep it waiting.
    EXPECT_TRUE(WaitFor([&] { return doc->saver.savedCount() + doc->saver.droppedCount() >= c.grabbed; }, 60000));
    if (c.run == c.grabbed)
      EXPECT_TRUE(WaitFor([&] { return !doc->saver.running(); })) << "the run ends by itself with all its frames";
    else
      EXPECT_TRUE(doc->saver.running()) << "the run waits for the frames still to come";
    EXPECT_EQ(doc->StopGrabThreadProc(), 1);
    EXPECT_TRUE(WaitFor([&] { return !doc->saver.running(); })) << "the stop ends the run";
    doc->saver.Wait();
    EXPECT_EQ(doc->saver.savedCount(), c.grabbed);
    EXPECT_EQ(doc->saver.droppedCount(), 0);
  }
}

// Save Image Sequence sets the options of the next run while one saves (the
// command is enabled during a grab): the running one writes its files as it
// started, and the next run takes the new options.
TEST_F(GrabDocument, SavingRunKeepsItsOptions) {
  auto doc = Open();
  test::FakeProbe probe;
  doc->saver.probe = &probe;
  const std::string dir = test::ScratchDir().string();
  const auto frame = test::RandomBytes(8 * 4 * 2, 7);
  auto run = [&](const std::string& name, bool eightBitNext) {
    doc->saver.Start(3, 0, 16, 1, dir + "/" + name, "png", 8, 4);
    doc->saver.to8Bit = eightBitNext, doc->saver.lsbShift = 4;
    for (int i = 0; i < 3; ++i) doc->saver.Push(frame.data(), static_cast<uint32_t>(frame.size()), false);
    EXPECT_TRUE(WaitFor([&] { return !doc->saver.running(); }));
    doc->saver.Wait();
    EXPECT_EQ(doc->saver.savedCount(), 3);
  };
  auto depth = [&](const std::string& file) { return cv::imread(dir + "/" + file, cv::IMREAD_UNCHANGED).depth(); };
  doc->saver.to8Bit = false;
  run("wide", true);
  for (const char* file : {"wide-0000.png", "wide-0001.png", "wide-0002.png"}) EXPECT_EQ(depth(file), CV_16U) << file;
  run("narrow", false);
  EXPECT_EQ(depth("narrow-0000.png"), CV_8U);
}

TEST_F(GrabDocument, OneShotGrabFillsTheFrameImage) {
  auto doc = Open();
  doc->grabOnceIdle = 0;
  EXPECT_EQ(doc->GrabThreadProc(), 1);
  EXPECT_EQ(doc->grabOnceIdle, 1);
  EXPECT_EQ(doc->grab.framesGrabbed, 1);
  EXPECT_TRUE(HasText(pane, "Grab (1 Shot) completed\n"));
  EXPECT_EQ(frame.Count(WM_UPDATE_FRAME_COUNT), 1);
  EXPECT_GE(sim::cl::CheckFrame(doc->rawImage->data, 256 * 64), 0) << "an intact frame";
}

TEST_F(GrabDocument, WatchdogStopsAGrabWhoseCameraWentQuiet) {
  auto doc = Open();
  doc->RegisterBoardCallbacks();
  ASSERT_TRUE(doc->grab.StartProcessing());
  ASSERT_TRUE(VornStartGrab(doc->board, 0));
  doc->StartWatchDog();
  ASSERT_TRUE(WaitFor([&] { return doc->grab.framesGrabbed >= 5; }));
  EXPECT_EQ(doc->grab.lastStatus & 1, 1) << "good signals are kept";
  // The camera stops sending and its pixel clock goes.
  sim::cl::Board* board = SimBoard();
  board->SetStalled(true);
  board->SetCameraPresent(0, false);
  ASSERT_TRUE(WaitFor([&] { return HasText(pane, "Board signal abnormal.Grab Stop\n"); }));
  doc->JoinWatchDog();
  EXPECT_FALSE(doc->callbacksRegistered);
  EXPECT_EQ(doc->stopIdle, 1);
  EXPECT_EQ(doc->watchdogRun, 0);
  int grabbing = 1;
  EXPECT_TRUE(VornGetInfo(doc->board, kGrabbing, &grabbing));
  EXPECT_EQ(grabbing, 0);
  // The stop command afterwards runs normally.
  board->SetCameraPresent(0, true);
  board->SetStalled(false);
  EXPECT_EQ(doc->StopGrabThreadProc(), 1);
}

// Closing while a one-shot grab waits for a frame that does not come (the
// camera is quiet, the time-out a minute): the document ends the grab and
// waits for its worker before it goes.
TEST_F(GrabDocument, ClosingEndsAWaitingOneShotGrab) {
  auto doc = Open();
  ASSERT_TRUE(VornSetInfo(doc->board, VRN_TIME_OUT, 60000));
  SimBoard()->SetStalled(true);
  SimBoard()->SetCameraPresent(0, false);
  doc->grabOnceIdle = 0;
  ASSERT_TRUE(doc->StartGrabOnce());
  ASSERT_TRUE(WaitFor([&] {
    int grabbing = 0;
    return VornGetInfo(doc->board, kGrabbing, &grabbing) && grabbing == 1;
  }));
  doc.reset();
  // The worker wrote its last line before the document went (the library
  // reports the ended counted grab as aborted or as done).
  EXPECT_TRUE(HasText(pane, "Grab Abort!") || HasText(pane, "Grab (1 Shot) completed\n"));
  SimBoard()->SetCameraPresent(0, true);
  SimBoard()->SetStalled(false);
}

// Closing while the watchdog waits for the window thread to answer its
// camera-status check: the window thread answers while it waits for the
// watchdog, and both end.
TEST_F(GrabDocument, ClosingWhileTheWatchdogReports) {
  WindowThreadFrame windowFrame;
  auto doc = Open();
  doc->mainFrame = &windowFrame;
  windowFrame.cameraStatus = &doc->cameraStatus;
  doc->RegisterBoardCallbacks();
  ASSERT_TRUE(doc->grab.StartProcessing());
  ASSERT_TRUE(VornStartGrab(doc->board, 0));
  doc->StartWatchDog();
  ASSERT_TRUE(windowFrame.WaitForPending());
  doc->watchdogRun = 0;
  doc->EndWorkers([&] { windowFrame.Pump(); });
  EXPECT_GE(windowFrame.Count(WM_CHECK_CAMERA_STATUS), 1);
  // Once the close began no notice starts a worker: a time-out's stop, a
  // grab's watchdog or a one-shot grab handled in the closing pumps.
  EXPECT_FALSE(doc->ClaimStop());
  EXPECT_FALSE(doc->StartStopGrab());
  EXPECT_FALSE(doc->StartGrabOnce());
  doc->StartWatchDog();
  EXPECT_EQ(doc->watchdogRun, 0);
  EXPECT_EQ(doc->StopGrabThreadProc(), 1);
  doc->mainFrame = &frame;
}

// A grab time-out and the watchdog's abnormal signal at once: one of them
// claims the stop, the other leaves it.
TEST_F(GrabDocument, OneStopWhenTheWatchdogAndATimeOutMeet) {
  auto doc = Open();
  doc->RegisterBoardCallbacks();
  ASSERT_TRUE(doc->grab.StartProcessing());
  ASSERT_TRUE(VornStartGrab(doc->board, 0));
  doc->StartWatchDog();
  ASSERT_TRUE(WaitFor([&] { return doc->grab.framesGrabbed >= 3; }));
  sim::cl::Board* board = SimBoard();
  board->SetStalled(true);
  board->SetCameraPresent(0, false);
  // The main frame's time-out notice, as it handles it.
  bool timeoutStopped = false;
  while (!timeoutStopped && doc->watchdogRun) {
    if (doc->ClaimStop()) {
      doc->grab.StopProcessing();
      ASSERT_TRUE(doc->StartStopGrab());
      timeoutStopped = true;
    }
  }
  doc->EndWorkers();
  int stops = 0;
  for (const std::string& t : pane.Texts()) stops += t == "Grab Stop\n" || t == "Board signal abnormal.Grab Stop\n";
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(doc->stopIdle, 1);
  EXPECT_FALSE(doc->callbacksRegistered);
  board->SetCameraPresent(0, true);
  board->SetStalled(false);
}

TEST_F(GrabDocument, ConfigurationFileOnTheCommandLineIsApplied) {
  auto doc = Open();
  const std::string dir = getenv("VORN_DATA_DIR") ? getenv("VORN_DATA_DIR") : "/tmp";
  std::filesystem::create_directories(dir);
  const std::string saved = dir + "/small.trcf";
  EXPECT_EQ(SaveConfigurationFile(*doc, saved), "Save configuration successful!");
  ASSERT_TRUE(VornSetInfo(doc->board, VRN_IMAGE_WIDTH, 128));
  doc->ReadBoardParameters();
  ASSERT_EQ(doc->Format().width, 128);
  EXPECT_EQ(OpenCommandLineFile(*doc, saved), "The configuration file was loaded successfully.\n");
  EXPECT_EQ(doc->Format().width, 256);
  EXPECT_EQ(doc->configPath, saved);

  const std::string bad = dir + "/bad.trcf";
  std::FILE* f = std::fopen(bad.c_str(), "w");
  std::fputs("not a configuration", f);
  std::fclose(f);
  EXPECT_EQ(OpenCommandLineFile(*doc, bad),
            "The selected configuration file is not the latest version.Please select other file.\n");
  doc->configModified = true;
  EXPECT_EQ(LoadConfigurationFile(*doc, bad),
            "The selected configuration file is not the latest version or the configuration parameter is "
            "invalid.Please select other configuration file.\n");
  EXPECT_TRUE(doc->configModified);
  EXPECT_EQ(doc->Format().width, 256) << "a failed load leaves the model as it was";
  EXPECT_EQ(OpenCommandLineFile(*doc, dir + "/a.trcf.bak"), "This software does not support opening this type of file.\n");
}

// A board held by another process is passed over: the document opens the
// next one, and the refusal of the first is not left in the last error.
TEST_F(GrabDocument, PassesOverABoardHeldByAnotherProcess) {
  VORN_BOARD_HANDLE held = VornOpen(2, 0);
  ASSERT_NE(held, VORN_INVALID_HANDLE);
  fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    setenv("VORN_GS_CHILD", "1", 1);
    execl("/proc/self/exe", "child", "--gtest_filter=GrabDocument.OpenBesideAnotherProcess",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = -1;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  VornClose(held);
}

TEST_F(GrabDocument, OpenBesideAnotherProcess) {
  if (!getenv("VORN_GS_CHILD")) GTEST_SKIP() << "runs as the other process of the case above";
  CGrabstudioDoc doc(app);
  EXPECT_EQ(doc.boardIndex, 1);
  VORN_LAST_ERROR e{};
  VornGetLastError(&e, 0);
  EXPECT_NE(e.status, VORN_STATUS_BOARD_IN_USE);
}

}  // namespace
}  // namespace grabstudio
