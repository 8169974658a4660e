// The property thread over a fake camera of the test's own, its feature load
// stopped by a close after the first feature: the open task sends nothing
// more (no device events to register, no completed tree, no completed open),
// so a closed camera's tree cannot come back. The sanitizer build runs it.
// Aravis' headers first: Qt's "signals" keyword would break them.
#include "fake_camera.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "PropertyThread.h"
#include "ViewerGlobals.h"
#include "ZunFrameGrabber.h"

namespace {

constexpr const char* kSerial = "VORNIL5";

TEST(InterruptedLoad, AStoppedOpenSendsNothingAfterIt) {
  ArvGvFakeCamera* camera = arv_gv_fake_camera_new("lo", kSerial);
  ASSERT_NE(camera, nullptr);
  LanguageType = 1;
  g_libraryInitialized = ZunManInitialize() == 0;
  PropertyThread thread;
  thread.startScan();
  thread.wait();
  int entry = -1, index = -1;
  for (int e = 0; e < thread.entries().size(); ++e)
    for (const ZunCameraRecord& c : thread.entries()[e].cameras)
      if (std::strcmp(c.info.serial, kSerial) == 0) {
        entry = e;
        index = c.index;
      }
  ASSERT_GE(index, 0) << "the fake camera is not listed";

  // The first feature record holds the load until the close has stopped it.
  std::atomic<int> records{0}, events{0}, tree{0}, opened{0};
  std::atomic<bool> first{false};
  QObject::connect(&thread, &PropertyThread::signal_load_devProperty, &thread, [&](QVariant) {
    if (records++ != 0) return;
    first = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (thread.loading() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }, Qt::DirectConnection);
  QObject::connect(&thread, &PropertyThread::signal_devRegesiter_List, &thread, [&](QStringList) { ++events; },
                   Qt::DirectConnection);
  QObject::connect(&thread, &PropertyThread::signal_load_all_devProperty, &thread, [&] { ++tree; },
                   Qt::DirectConnection);
  QObject::connect(&thread, &PropertyThread::signal_load_all_property, &thread, [&] { ++opened; },
                   Qt::DirectConnection);
  thread.openDevice(entry, index);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!first && thread.isRunning() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(first) << "no feature was loaded";
  thread.stopLoading();
  EXPECT_EQ(records, 1) << "features after the stop";
  EXPECT_EQ(events, 0) << "device events registered for a load that was stopped";
  EXPECT_EQ(tree, 0) << "the tree of a stopped load completed";
  EXPECT_EQ(opened, 0) << "a stopped open reported as done";
  // The close's end seen by polling, as the viewer's own waits see it; the
  // thread is then destroyed with what the close left.
  thread.closeDevice();
  const auto closed = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (thread.isRunning() && std::chrono::steady_clock::now() < closed)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_FALSE(thread.isRunning()) << "the close did not end";
  EXPECT_FALSE(g_deviceOpen);
  g_object_unref(camera);
}

}  // namespace
