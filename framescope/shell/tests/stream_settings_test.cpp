// The camera stream's settings through the Preference and Options dialogs,
// checked where they act: the parameters of the stream the camera library
// opened, the frames the view shows when the fake camera drops packets, the
// reason texts in the output pane and the packet figures of the status bar;
// then again after a restart.
// The fixture first: it brings Aravis' headers, which Qt's "signals" keyword would break.
#include "viewer_fixture.h"

#include <QLabel>
#include <QLineEdit>

#include "QUIThread.h"

namespace {

class StreamSettings : public Viewer {
 protected:
  static void SetUpTestSuite() {
    QFile::remove(QString(qgetenv("XDG_CONFIG_HOME")) + "/VornC/Param.conf");
    Viewer::SetUpTestSuite();
  }
  void TearDown() override {
    g_object_set(vornctest::FakeCamera(), "gvsp-lost-ratio", 0.0, nullptr);
    if (g_grabbing) stopGrab();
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
    QTest::qWait(500);  // the status bar's next refresh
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

int main(int argc, char** argv) { return runViewerTests(argc, argv); }
