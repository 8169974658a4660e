// The property thread over a simulated CoaXPress board with cameras on two
// links and a 10-GigE Vision board with one: the scan lists the cameras under
// their board's entry with their open records, and opening the second
// CoaXPress camera opens the board model on that link.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "PropertyThread.h"
#include "ViewerGlobals.h"
#include "ZunFeatureStruct.h"
#include "ZunFrameGrabber.h"
#include "board_env.h"

namespace {

class BoardCameraScan : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // In the case's own folder: cases that run at once would read one
    // another's half-written file.
    const std::filesystem::path dir = getenv("VORN_RUNTIME_DIR");
    std::filesystem::create_directories(dir);
    const std::string sim = (dir / "board_camera.sim").string();
    std::ofstream(sim) << "[cxp]\nlinks = 2\nwidth = 640\nheight = 480\n[nlg]\nmasters = 1\n";
    setenv("VORN_SIM_FILE", sim.c_str(), 1);
  }
  void SetUp() override {
    boardtest::BindBoardLibrary();
    LanguageType = 1;
    g_libraryInitialized = ZunManInitialize() == 0;
    QSignalSpy listed(&thread_, &PropertyThread::signal_detect_cameralist);
    thread_.startScan();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed.count() > 0; }, 20000));
  }
  void TearDown() override {
    thread_.closeDevice();
    thread_.wait();
  }
  PropertyThread thread_;
};

TEST_F(BoardCameraScan, TheBoardsCamerasAreListedAndOpenTheBoardOnTheirLink) {
  const int board = boardtest::BoardIndex("CXP");
  ASSERT_GE(board, 0);
  const ZunDeviceEntry* entry = thread_.findEntry(QStringLiteral("CoaXPress - Board #%1").arg(board));
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->cameras.size(), 2);
  for (int link = 0; link < 2; ++link) {
    const ZunCameraRecord& c = entry->cameras[link];
    EXPECT_EQ(c.kind, 2);
    EXPECT_STREQ(c.info.interfaceType, "CoaXPress");
    EXPECT_EQ(c.cxp.words[0], static_cast<uint32_t>(board));
    EXPECT_EQ(c.cxp.words[1], static_cast<uint32_t>(link));
  }

  int entryIndex = -1;
  for (int e = 0; e < thread_.entries().size(); ++e)
    if (&thread_.entries()[e] == entry) entryIndex = e;
  QSignalSpy boardLoaded(&thread_, &PropertyThread::signal_load_all_boardProperty);
  QSignalSpy features(&thread_, &PropertyThread::signal_load_devProperty);
  QSignalSpy done(&thread_, &PropertyThread::signal_load_all_property);
  thread_.openDevice(entryIndex, entry->cameras[1].index);
  ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() > 0; }, 20000));
  EXPECT_TRUE(g_deviceOpen);
  EXPECT_EQ(g_boardLoaded, 0) << "the camera's images come through the board";
  // The camera's features, its image format that of its link.
  QStringList names;
  for (const QList<QVariant>& signal : features) {
    const ZunFeatureStruct r = signal.at(0).value<ZunFeatureStruct>();
    names << r.name;
    if (r.name == QLatin1String("Width")) { EXPECT_EQ(r.value.toLongLong(), 640); }
  }
  for (const char* name : {"Width", "Height", "PixelFormat", "ExposureTime", "Gain", "TestPattern"})
    EXPECT_TRUE(names.contains(QLatin1String(name))) << name;
  ASSERT_NE(currentFrameGrabber, nullptr);
  EXPECT_EQ(currentFrameGrabber->kind(), 2);
  EXPECT_NE(currentFrameGrabber->handle(), VORN_INVALID_HANDLE);
  EXPECT_EQ(boardLoaded.count(), 1);
  EXPECT_EQ(thread_.cxpLinkCount(), 2) << "the second link";
  EXPECT_EQ(g_openEntryIndex, entryIndex);
}

// A camera whose CoaXPress record cannot be read (here: an index the
// library does not have) does not open the board under the chosen entry.
TEST_F(BoardCameraScan, ACameraWithoutItsRecordOpensNoBoard) {
  const int board = boardtest::BoardIndex("CXP");
  ASSERT_GE(board, 0);
  int entryIndex = -1;
  for (int e = 0; e < thread_.entries().size(); ++e)
    if (thread_.entries()[e].label == QStringLiteral("CoaXPress - Board #%1").arg(board)) entryIndex = e;
  ASSERT_GE(entryIndex, 0);
  QSignalSpy messages(&thread_, &PropertyThread::signal_command_status);
  QSignalSpy boardLoaded(&thread_, &PropertyThread::signal_load_all_boardProperty);
  QSignalSpy finished(&thread_, &PropertyThread::signal_thread_exit);
  thread_.openDevice(entryIndex, 99);
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0; }, 20000));
  ASSERT_NE(currentFrameGrabber, nullptr);
  EXPECT_FALSE(currentFrameGrabber->isOpen());
  EXPECT_EQ(boardLoaded.count(), 0);
  EXPECT_EQ(g_openEntryIndex, -1);
  QStringList texts;
  for (const QList<QVariant>& m : messages) texts << m.at(0).toString();
  EXPECT_TRUE(texts.contains(QStringLiteral("Get CXP device info failure"))) << texts.join(" | ").toStdString();
}

// A 10-GigE Vision board is listed by its name, its camera under it.
TEST_F(BoardCameraScan, TheTenGigEBoardsCameraIsListedUnderIt) {
  const int board = boardtest::BoardIndex("GigEVision");
  ASSERT_GE(board, 0) << "no 10-GigE Vision board in the board library";
  const ZunDeviceEntry* entry = thread_.findEntry(QStringLiteral("GigEVision - Board #%1").arg(board));
  ASSERT_NE(entry, nullptr) << "the board has no entry of its own";
  ASSERT_EQ(entry->cameras.size(), 1);
  EXPECT_EQ(entry->cameras[0].kind, 3);
  EXPECT_EQ(entry->cameras[0].kwb.words[0], static_cast<uint32_t>(board));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
