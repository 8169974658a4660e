// The property thread over Aravis' fake GigE Vision camera: the scan lists
// it under its network interface, the open reads every feature kind of its
// description into records, and edited values are written through them; a
// refused write re-reads and shows the camera's value.
// Aravis' headers first: Qt's "signals" keyword would break them.
#include "fake_camera.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <map>

#include "PropertyThread.h"
#include "ViewerGlobals.h"
#include "ZunFrameGrabber.h"

namespace {

// Exercises one PropertyThread per test against the fake camera. SetUp scans and notes where the
// camera was found, Open uses that position to open it, and Write sends edited values, so Open has
// to come before any Write. Each request starts work on the property thread, which answers by
// signals; the tests collect these in spies and run the event loop until they arrive. Values are
// then checked in two places: in the emitted records, which Records gathers by feature name, and
// in the camera itself through g_deviceHandle.
std::map<QString, ZunFeatureStruct> Records(QSignalSpy& spy) {
  std::map<QString, ZunFeatureStruct> out;
  for (const QList<QVariant>& args : spy) {
    const ZunFeatureStruct r = args.at(0).value<ZunFeatureStruct>();
    // A feature sent more than once keeps its last record.
    out[r.name] = r;
  }
  return out;
}

class CameraDevice : public ::testing::Test {
 protected:
  // Runs for each test, as every test has its own fixture and thread. When an assertion fails
  // here, the test body is skipped but TearDown still runs.
  void SetUp() override {
    ASSERT_NE(vornctest::FakeCamera(), nullptr);
    // Selects English, which the message compared in the refusal test depends on.
    LanguageType = 1;
    g_libraryInitialized = ZunManInitialize() == 0;
    // Connected before the scan starts, so that a quick scan cannot finish unnoticed.
    QSignalSpy listed(&thread_, &PropertyThread::signal_detect_cameralist);
    thread_.startScan();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed.count() > 0; }, 20000));
    // openDevice takes the entry's position in the list and the camera's own index, so both are
    // noted.
    for (int e = 0; e < thread_.entries().size(); ++e)
      for (const ZunCameraRecord& c : thread_.entries()[e].cameras)
        if (std::strcmp(c.info.serial, vornctest::kSerial) == 0) {
          entry_ = e;
          camera_ = c.index;
        }
    ASSERT_GE(camera_, 0) << "the scan did not list the fake camera";
  }
  void TearDown() override {
    // The close runs on the thread as well; it must end before the fixture destroys thread_, since
    // a QThread may not be destroyed while running.
    thread_.closeDevice();
    thread_.wait();
  }
  void Open() {
    QSignalSpy done(&thread_, &PropertyThread::signal_load_all_property);
    thread_.openDevice(entry_, camera_);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() > 0; }, 20000));
    ASSERT_TRUE(g_deviceOpen);
  }
  // Writes one edited value and waits for the task's result and its end (the
  // status text of a refusal follows the result).
  bool Write(const QString& name, int kind, const QVariant& value) {
    // A new spy for each write, so the first result it holds belongs to this value.
    QSignalSpy result(&thread_, &PropertyThread::signal_set_devProperty);
    ZunEditedValue e;
    e.kind = kind;
    e.name = name;
    e.value = value;
    thread_.writeCameraFeature(e);
    // EXPECT rather than ASSERT, because a function returning a value cannot use the fatal form.
    // After a timeout the spy is empty and the write counts as failed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.count() > 0; }, 10000));
    thread_.wait();
    return !result.isEmpty() && result.first().at(0).toBool();
  }
  PropertyThread thread_;
  int entry_ = -1;
  int camera_ = -1;
};

}  // namespace

TEST_F(CameraDevice, ScanGroupsTheCameraByItsInterface) {
  const ZunDeviceEntry& e = thread_.entries()[entry_];
  EXPECT_EQ(e.kind, 7);
  EXPECT_EQ(e.label, "GigEVision - lo");
  // Placeholders for interfaces without cameras come before the GigE Vision entries.
  QStringList labels;
  for (const ZunDeviceEntry& x : thread_.entries()) labels << x.label;
  EXPECT_LT(labels.indexOf("PCIe"), labels.indexOf("GigEVision - lo"));
  EXPECT_LT(labels.indexOf("USBVision"), labels.indexOf("GigEVision - lo"));
  // indexOf gives -1 for a label that is not in the list.
  EXPECT_EQ(labels.indexOf("CameraLink - COM"), -1) << "an empty COM entry is removed";
}

TEST_F(CameraDevice, OpenReadsEveryFeatureKindIntoRecords) {
  // The records are sent while the device is opening, before the signal Open waits for, so this
  // spy has to exist first.
  QSignalSpy loaded(&thread_, &PropertyThread::signal_load_devProperty);
  Open();
  const auto records = Records(loaded);
  struct Expected {
    const char* name;
    int type;
    bool editable;
    const char* category;
  };
  // One feature for each kind of editor; the vendor name is the read-only one.
  for (const Expected& x : {Expected{"Width", kEditorSpinBoxLong, true, "ImageFormatControl"},
                            Expected{"PixelFormat", kEditorComboBox, true, "ImageFormatControl"},
                            Expected{"DeviceVendorName", kEditorLineEdit, false, "DeviceControl"},
                            Expected{"AcquisitionStart", kEditorPushButton, true, "AcquisitionControl"},
                            Expected{"ExposureTimeAbs", kEditorDoubleSpinBox, true, "AcquisitionControl"},
                            Expected{"TestRegister", kEditorSpinBoxLong, true, "Debug"}}) {
    SCOPED_TRACE(x.name);
    // Fatal, because at() throws for a name that is not there.
    ASSERT_TRUE(records.count(x.name));
    const ZunFeatureStruct& r = records.at(x.name);
    EXPECT_EQ(r.type, x.type);
    EXPECT_EQ(r.accessMode, x.editable);
    EXPECT_EQ(r.category, x.category);
  }
  const ZunFeatureStruct& width = records.at("Width");
  EXPECT_TRUE(width.hasMinimum && width.hasMaximum && width.hasIncrement);
  EXPECT_EQ(width.value.userType(), QMetaType::LongLong);
  EXPECT_TRUE(records.at("ExposureTimeAbs").hasPrecision);
  EXPECT_TRUE(records.at("PixelFormat").entries.contains("Mono8"));
  EXPECT_EQ(records.at("DeviceVendorName").value.toString(), "Aravis");
  EXPECT_EQ(records.at("AcquisitionStart").value.toString(), "Exec");
  EXPECT_EQ(g_openCameraIndex, camera_);
}

TEST_F(CameraDevice, EditedValuesAreWrittenThroughTheRecords) {
  Open();
  // The variant's type goes with the editor kind: qint64 for whole numbers, double for fractions,
  // the entry's name for a combo box, and for a command the "Exec" text its record carries.
  EXPECT_TRUE(Write("Width", kEditorSpinBoxLong, qint64(320)));
  EXPECT_TRUE(Write("ExposureTimeAbs", kEditorDoubleSpinBox, 1500.0));
  EXPECT_TRUE(Write("PixelFormat", kEditorComboBox, QString("Mono8")));
  EXPECT_TRUE(Write("TestRegister", kEditorSpinBoxLong, qint64(77)));
  EXPECT_TRUE(Write("TriggerSoftware", kEditorPushButton, QString("Exec")));
  // Read straight from the device, past the records, to show that the values reached the camera.
  int64_t v = 0;
  ASSERT_EQ(ZunDevGetInt64(g_deviceHandle, "Width", &v), 0);
  EXPECT_EQ(v, 320);
  ASSERT_EQ(ZunDevGetInt64(g_deviceHandle, "TestRegister", &v), 0);
  EXPECT_EQ(v, 77);
  Write("Width", kEditorSpinBoxLong, qint64(512));
}

TEST_F(CameraDevice, RefusedWriteShowsTheCamerasValueAgain) {
  Open();
  // Sets a known format first, so the value shown after the refusal can be foretold.
  ASSERT_TRUE(Write("PixelFormat", kEditorComboBox, QString("Mono8")));
  // Both spies start after the accepted write and hold only what the refusal sends.
  QSignalSpy updated(&thread_, &PropertyThread::signal_update_devProperty);
  QSignalSpy messages(&thread_, &PropertyThread::signal_command_status);
  // Set by hand: the write below must be what clears it.
  g_imageSwitchPending = true;
  EXPECT_FALSE(Write("PixelFormat", kEditorComboBox, QString("NoSuchFormat")));
  const auto records = Records(updated);
  // Write returns only after the thread has ended, so the re-read record has already been sent.
  ASSERT_TRUE(records.count("PixelFormat"));
  EXPECT_EQ(records.at("PixelFormat").value.toString(), "Mono8");
  EXPECT_FALSE(g_imageSwitchPending) << "a refused image-format write ends the pending switch";
  ASSERT_FALSE(messages.isEmpty());
  EXPECT_TRUE(messages.last().at(0).toString().startsWith("Feature Name: PixelFormat - Module: Feature"));
  EXPECT_EQ(messages.last().at(1).toInt(), 2);
  EXPECT_FALSE(Write("DeviceVendorName", kEditorLineEdit, QString("Other"))) << "read-only";
}

// A held arrow key: each press starts a write from the GUI's events, the next
// ones arriving while the first is still on its way to the camera.
TEST_F(CameraDevice, QuickWritesReachTheCameraInTheOrderMade) {
  Open();
  // All different, so the register's final value tells which write came last.
  const QList<qint64> presses{11, 12, 13, 14, 15, 16};
  // Results are counted on this thread, where the presses run too.
  QEventLoop loop;
  QList<bool> results;
  // With loop as context, the lambda runs on this thread although the signal comes from the
  // property thread, so results needs no lock.
  QObject::connect(&thread_, &PropertyThread::signal_set_devProperty, &loop, [&](bool ok) {
    results << ok;
    if (results.size() == presses.size()) loop.quit();
  });
  // Queues all six presses before the loop runs; each then starts its write without waiting for an
  // earlier result.
  for (qint64 v : presses)
    QMetaObject::invokeMethod(
        &thread_,
        [this, v] {
          ZunEditedValue e;
          e.kind = kEditorSpinBoxLong;
          e.name = "TestRegister";
          e.value = v;
          thread_.writeCameraFeature(e);
        },
        Qt::QueuedConnection);
  // Ends the loop after 20 seconds if a result is missing; the size check below then fails instead
  // of the test hanging.
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  loop.exec();
  ASSERT_EQ(results.size(), presses.size());
  EXPECT_FALSE(results.contains(false));
  // Lets the last task end before the register is read from this thread.
  thread_.wait();
  int64_t v = 0;
  ASSERT_EQ(ZunDevGetInt64(g_deviceHandle, "TestRegister", &v), 0);
  EXPECT_EQ(v, presses.last());
}
