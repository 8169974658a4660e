// The camera stream's settings through the Preference and Options dialogs,
// checked where they act: the parameters of the stream the camera library
// opened, the frames the view shows when the fake camera drops packets, the
// reason texts and lost block ids in the output pane and the packet figures
// of the status bar; then again after a restart. The fake camera can say that
// it sends extended data with its frames (its "ExtendDataCount").
// The fixture first: it brings Aravis' headers, which Qt's "signals" keyword would break.
#include "viewer_fixture.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <atomic>

#include "QUIThread.h"

namespace {

// Frames the fake camera has filled, counted on its thread; it sends a
// frame's packets after filling it and before filling the next one. The
// image content does not matter to these cases.
std::atomic<int> g_filled{0};
void countFill(ArvBuffer*, void*, guint32, guint32, ArvPixelFormat) { ++g_filled; }

class StreamSettings : public Viewer {
 protected:
  static void SetUpTestSuite() {
    QFile::remove(QString(qgetenv("XDG_CONFIG_HOME")) + "/VornC/Param.conf");
    const QString dir = QString(qgetenv("VORN_BINARY_DIR")) + "/testroot/framescope_stream_settings_test";
    QDir().mkpath(dir);
    vornctest::FakeCameraDescription() = (dir + "/camera.xml").toStdString();
    ASSERT_TRUE(vornctest::WriteExtendedDataDescription(vornctest::FakeCameraDescription()));
    Viewer::SetUpTestSuite();
  }
  void TearDown() override {
    g_object_set(vornctest::FakeCamera(), "gvsp-lost-ratio", 0.0, nullptr);
    arv_fake_camera_set_fill_pattern(arv_gv_fake_camera_get_fake_camera(vornctest::FakeCamera()), nullptr, nullptr);
    if (g_grabbing) stopGrab();
    setExtendedDataBytes(0);
  }
  static void setExtendedDataBytes(uint32_t bytes) {
    ArvFakeCamera* camera = arv_gv_fake_camera_get_fake_camera(vornctest::FakeCamera());
    ASSERT_TRUE(arv_fake_camera_write_register(camera, vornctest::kExtendDataCountRegister, bytes));
  }
  // Opens the camera, asks for no resends and makes it drop packets, so that
  // every frame comes incomplete.
  void dropPackets() {
    openCamera();
    acceptDialog("actionPreference", "pushButtonOk", "stream/no_resend.png",
                 [](QBaseDialog* d) { number(d, "spinBoxStreamMaxResendCount", 0); });
    g_object_set(vornctest::FakeCamera(), "gvsp-lost-ratio", 0.3, nullptr);
    window->outputPane()->slot_item_clear();
  }
  // The block ids of the output's lines that start with `head`, in order, and
  // where each line stands.
  static QList<QPair<int, qint64>> saidIds(const QString& head) {
    QList<QPair<int, qint64>> ids;
    const QStringList texts = outputTexts();
    for (int i = 0; i < texts.size(); ++i)
      if (texts[i].startsWith(head)) ids.append({i, texts[i].mid(head.size()).section(' ', 0, 0).toLongLong()});
    return ids;
  }
  void SetUp() override {
    // Frames lost in quick succession raise an information box: answered as it comes.
    QObject::connect(&boxes_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QBaseMessageBox*>(QApplication::activeModalWidget())) {
        ++boxesShown_;
        box->slotBtnYes();
      }
    });
    boxes_.start(50);
  }
  // The number the status bar's label shows after its caption ("Lost Packet:12" -> 12).
  static qint64 labelFigure(const char* label) {
    return window->statusLabel(label)->text().section(':', 1).toLongLong();
  }
  static bool said(const QString& text) { return outputTexts().join('\n').contains(text); }
  QTimer boxes_;
  int boxesShown_ = 0;
};

// A Preference value and the stream parameter the camera library must hold.
struct StreamValue {
  const char* spinBox;
  int value;
  uint32_t parameter;
};
constexpr StreamValue kStreamValues[] = {
    {"spinBoxStreamMaxResendCount", 5, ZUN_STREAM_PACKET_RESEND_MAX_COUNT},
    {"spinBoxStreamResendTimeOut", 7, ZUN_STREAM_PACKET_RESEND_TIMEOUT},
    {"spinBoxStearmInterTimeOut", 60, ZUN_STREAM_PACKET_INTER_TIMEOUT},
    {"spinBoxStearmMaxResendPacketCount", 300, ZUN_STREAM_BLOCK_MAX_RESEND_PACKETS},
    {"spinBoxStreamMaxWaitPacketCount", 400, ZUN_STREAM_BLOCK_MAX_WAIT_PACKETS},
    {"spinBoxStreamResendWindowSize", 30, ZUN_STREAM_RESEND_WINDOW_SIZE},
    {"spinBoxStreamDectionImageSaveRate", 25, ZUN_STREAM_DETECTION_SAVE_RATE},
    {"spinBoxStreamDectionImageSaveCount", 900, ZUN_STREAM_DETECTION_SAVE_COUNT},
};

}  // namespace

TEST_F(StreamSettings, ResendAndDetectionValuesReachTheStreamAndOutliveARestart) {
  openCamera();
  acceptDialog("actionPreference", "pushButtonOk", "stream/preference.png", [](QBaseDialog* d) {
    for (const StreamValue& v : kStreamValues) number(d, v.spinBox, v.value);
    auto* folder = d->findChild<QLineEdit*>(QStringLiteral("lineEditStreamDectionImageSavePath"));
    ASSERT_NE(folder, nullptr);
    folder->setText(QString::fromUtf8("/data/检测"));
  });
  const auto expectInForce = [](const char* when) {
    SCOPED_TRACE(when);
    startGrab();
    QUIThread* thread = acquisitionThread();
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->streamParameter(ZUN_STREAM_START_MODE), 0);
    EXPECT_EQ(thread->streamParameter(ZUN_STREAM_TRANSFER_MODE), 2);
    for (const StreamValue& v : kStreamValues) EXPECT_EQ(thread->streamParameter(v.parameter), v.value) << v.spinBox;
    // The folder with a backslash after it, in GB2312 (Python's codec: "检测" is BC EC B2 E2).
    EXPECT_EQ(thread->streamText(ZUN_STREAM_DETECTION_SAVE_PATH), QByteArray("/data/\xbc\xec\xb2\xe2\\"));
    stopGrab();
  };
  expectInForce("accepted");

  ASSERT_TRUE(QTest::qWaitFor([] { return idle(); }, 30000));
  window->close();
  delete window;
  g_closingRequested = false;
  g_appClosing = false;
  // A new process starts with the defaults; only what was stored can come back.
  streamPacketResendMaxCount = 3;
  streamPacketResendTimeout = 4;
  streamPacketInterTimeout = 20;
  streamBlockMaxResendPacketCount = streamBlockMaxWaitPacketCount = 1024;
  streamResendWindowSize = 50;
  streamDectionImageSaveRate = 0;
  streamDectionImageSaveCount = 4000;
  streamDectionImageSavePath = QStringLiteral("C:\\burrDection");
  window = new MainWindow;
  attachPipeline(*window);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  openCamera();
  expectInForce("restarted");
}

// Without resends every frame of a camera that drops packets comes
// incomplete: each is reported with its reason, the packets lost are counted
// in the status bar, and the view shows such frames only when asked to.
TEST_F(StreamSettings, IncompleteFramesAreReportedWithTheirReasonAndShownOnlyWhenAsked) {
  openCamera();
  acceptDialog("actionPreference", "pushButtonOk", "stream/no_resend.png",
               [](QBaseDialog* d) { number(d, "spinBoxStreamMaxResendCount", 0); });
  for (const bool show : {false, true}) {
    SCOPED_TRACE(show ? "shown" : "hidden");
    acceptDialog("actionOptions", "pushButton_apply", "stream/options.png",
                 [show](QBaseDialog* d) { check(d, "checkBoxShowUncompleteFrame", show); });
    g_object_set(vornctest::FakeCamera(), "gvsp-lost-ratio", 0.3, nullptr);
    window->outputPane()->slot_item_clear();
    startGrab();
    ASSERT_TRUE(QTest::qWaitFor([] { return window->acquisition()->frameCount() >= 6; }, 15000));
    (void)QTest::qWaitFor([&] { return labelFigure("lost") > 0 && boxesShown_ > 0 && (!show || acquisitionThread()->displayedCount > 0); }, 15000);  // the status bar's next refresh
    QUIThread* thread = acquisitionThread();
    const uint64_t shown = thread->displayedCount;
    EXPECT_TRUE(said("Receive incomplete frame,Block_Id:")) << outputTexts().join('\n').toStdString();
    // Packets missing after the last resend, or a frame whose end never came.
    EXPECT_TRUE(said("Single frame retransmission packet is too large, exceeding the maximum limit") ||
                said("An inter row timeout occurred"))
        << outputTexts().join('\n').toStdString();
    EXPECT_FALSE(said("Unknown error"));
    // A GigE Vision camera's incomplete frames come without the stream's own loss texts.
    EXPECT_FALSE(said("Frame lost") || said("Image data error")) << outputTexts().join('\n').toStdString();
    EXPECT_GT(labelFigure("lost"), 0) << window->statusLabel("lost")->text().toStdString();
    EXPECT_TRUE(window->statusLabel("lost")->isVisible());
    EXPECT_GT(boxesShown_, 0) << "three incomplete frames within 3 s are announced";
    stopGrab();
    g_object_set(vornctest::FakeCamera(), "gvsp-lost-ratio", 0.0, nullptr);
    if (show)
      EXPECT_GT(shown, 0u);
    else
      EXPECT_EQ(shown, 0u) << "an incomplete frame was shown";
  }
}

// The notice of many lost frames stands alone: further losses while it is
// open only count, and one click answers it.
TEST_F(StreamSettings, OneLostFramesNoticeStandsAtATime) {
  boxes_.stop();
  lossNotice->stop();
  dropPackets();
  int raised = 0, mostOpen = 0, raisedAtOpen = -1;
  bool answered = false, shooting = false;
  // The notice runs its own event loop: it is watched and answered from a timer.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QList<QBaseMessageBox*> open;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QBaseMessageBox*>(w); box && box->isVisible() &&
          box->textLabel()->text().startsWith(QLatin1String("A large number of frames are lost")))
        open << box;
    mostOpen = std::max(mostOpen, static_cast<int>(open.size()));
    if (open.isEmpty()) return;
    if (answered) {  // boxes stacked on the first would hold the case
      for (QBaseMessageBox* box : open) box->slotBtnYes();
      return;
    }
    if (raisedAtOpen < 0) raisedAtOpen = raised;
    if (raised < raisedAtOpen + 2) return;  // two more bursts of losses while it stands
    if (shooting) return;  // the screenshot's wait runs this timer too
    shooting = true;
    shoot("stream/lost_frames_notice.png");
    g_object_set(vornctest::FakeCamera(), "gvsp-lost-ratio", 0.0, nullptr);
    QTest::mouseClick(open.front()->yesButton(), Qt::LeftButton);
    answered = true;
  });
  watch.start(20);
  QUIThread* thread = acquisitionThread();
  ASSERT_NE(thread, nullptr);
  QObject::connect(thread, &QUIThread::signalFrameLost, &watch, [&] { ++raised; });
  startGrab();
  const bool done = QTest::qWaitFor([&] { return answered; }, 30000);
  g_object_set(vornctest::FakeCamera(), "gvsp-lost-ratio", 0.0, nullptr);
  boxes_.start(50);
  lossNotice->start(20);
  stopGrab();
  watch.stop();
  ASSERT_TRUE(done) << raised << " bursts of losses";
  EXPECT_EQ(mostOpen, 1) << raised << " bursts of losses";
}

// While the camera drops every packet its frames are lost whole. The frame
// after them, incomplete like all others, says which block ids never came:
// those between the incomplete frames before and after the gap. (An
// incomplete frame whose leader packet was lost is told with block id 0 and
// takes the place of the next id.)
TEST_F(StreamSettings, FramesLostBetweenIncompleteFramesAreToldByTheirBlockIds) {
  dropPackets();
  startGrab();
  const QString incomplete = "Receive incomplete frame,Block_Id:";
  // A gap is told from the last known id on: at least one frame before it
  // must have come with its leader.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const QList<QPair<int, qint64>> frames = saidIds(incomplete);
        return frames.size() >= 3 && std::any_of(frames.begin(), frames.end(), [](const auto& f) { return f.second != 0; });
      },
      15000))
      << outputTexts().join('\n').toStdString();
  // Two frames filled after the camera starts dropping every packet are lost
  // whole once a third is filled: a wait counted in frames, as a busy
  // machine can hold the camera's thread back for any time.
  arv_fake_camera_set_fill_pattern(arv_gv_fake_camera_get_fake_camera(vornctest::FakeCamera()), countFill, nullptr);
  g_object_set(vornctest::FakeCamera(), "gvsp-lost-ratio", 1.0, nullptr);
  const int filled = g_filled;
  const uint64_t before = window->acquisition()->frameCount();
  ASSERT_TRUE(QTest::qWaitFor([&] { return g_filled >= filled + 3; }, 15000));
  g_object_set(vornctest::FakeCamera(), "gvsp-lost-ratio", 0.3, nullptr);
  const QString gap = "Frame is lost,Block_Id: from ";
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !saidIds(gap).isEmpty() && window->acquisition()->frameCount() >= before + 3; }, 15000))
      << outputTexts().join('\n').toStdString();
  stopGrab();
  shoot("stream/lost_block_ids.png");

  const QStringList texts = outputTexts();
  const std::string all = texts.join('\n').toStdString();
  const QList<QPair<int, qint64>> frames = saidIds(incomplete), gaps = saidIds(gap);
  ASSERT_EQ(gaps.size(), 1) << all;
  EXPECT_EQ(saidIds("Frame is lost,Block_Id:").size(), 1) << "a block id that went back: " << all;
  const int at = gaps[0].first;
  const qint64 from = gaps[0].second, to = texts[at].section(' ', -1).toLongLong();
  EXPECT_LE(from, to) << all;
  // The frame that told the gap comes right after it; before it, the last
  // frame of a known id and those of unknown ids that followed it.
  qint64 lastKnown = -1, unknownSince = 0, next = -1;
  for (const auto& [row, id] : frames) {
    if (row < at && id != 0) lastKnown = id, unknownSince = 0;
    if (row < at && id == 0) ++unknownSince;
    if (row > at && next < 0) next = id;
  }
  EXPECT_EQ(lastKnown + unknownSince + 1, from) << all;
  EXPECT_EQ(next, to + 1) << all;
}

// A camera that sends extended data with its frames gives no usable block
// ids: its incomplete frames are told with block id 0 and no gap is looked for.
TEST_F(StreamSettings, IncompleteFramesWithExtendedDataAreToldWithBlockIdZero) {
  setExtendedDataBytes(3 * 16);  // a header and two detected lines
  dropPackets();
  startGrab();
  const QString incomplete = "Receive incomplete frame,Block_Id:";
  ASSERT_TRUE(QTest::qWaitFor([&] { return saidIds(incomplete).size() >= 5; }, 15000))
      << outputTexts().join('\n').toStdString();
  stopGrab();
  for (const auto& [row, id] : saidIds(incomplete)) EXPECT_EQ(id, 0) << outputTexts()[row].toStdString();
  EXPECT_TRUE(saidIds("Frame is lost,Block_Id:").isEmpty());
}

int main(int argc, char** argv) { return runViewerTests(argc, argv); }
