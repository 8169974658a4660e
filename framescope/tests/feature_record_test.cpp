// Feature records without a device: address texts, board parameter
// conversion, the write starters' value correction, status texts, polling.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <atomic>

#include "DeviceStatus.h"
#include "PollingThread.h"
#include "PropertyThread.h"
#include "ViewerGlobals.h"
#include "ZunFeatureStruct.h"
#include "ZunFrameGrabber.h"

// Checks the functions that turn raw values into editor records and texts, by calling them
// directly and comparing results, and then the polling thread with a clock the test moves by hand.
// No camera or board is opened; board parameters are built in place. LanguageType and
// g_pollingEnabled are globals shared by the whole process, so the cases that change them set them
// again before ending.
TEST(FeatureRecord, AddressTexts) {
  // The highest byte comes first: C0 is 192, A8 is 168, then 1 and 1.
  EXPECT_EQ(ipValueToText(0xC0A80101), "192.168.1.1");
  EXPECT_EQ(macValueToText(0x00112233'44AALL), "00-11-22-33-44-AA");
  EXPECT_EQ(macTextToValue("00-1A-2B-3C-4D-5E"), 0x001A2B3C4D5EULL);
  EXPECT_EQ(ipTextToValue("192.168.1.1"), 0xC0A80101u);
  // Zero stands for a text that cannot be read: too few parts, a part above 255, too many parts,
  // or nothing.
  for (const char* bad : {"192.168.1", "256.1.1.1", "1.2.3.4.5", ""}) EXPECT_EQ(ipTextToValue(bad), 0u) << bad;
  // Five pairs, colons in place of dashes, and a digit that is not hexadecimal.
  for (const char* bad : {"00-1A-2B-3C-4D", "00:1A:2B:3C:4D:5E", "0G-1A-2B-3C-4D-5E"})
    EXPECT_EQ(macTextToValue(bad), 0u) << bad;
}

TEST(FeatureRecord, TravelsInAVariant) {
  ZunFeatureStruct r;
  r.type = kEditorComboBox;
  r.name = "PixelFormat";
  r.entries << "Mono8" << "Mono16";
  QVariant v;
  setFeatureStructVariant(v, r);
  EXPECT_EQ(v.userType(), registerFeatureStructMetaType());
  const ZunFeatureStruct back = v.value<ZunFeatureStruct>();
  EXPECT_EQ(back.name, "PixelFormat");
  EXPECT_EQ(back.entries.size(), 2);
}

TEST(FeatureRecord, BoardParametersConvertByKind) {
  ZunBoardParam version(kParamText, "Version", "VRN_FPGA_VERSION", "General");
  version.paramId = VRN_FPGA_VERSION;
  // One byte for each part: 02, 01 and 03 give 2.1.3.
  version.value = 0x020103;
  ZunFeatureStruct r;
  boardParamToFeature(&version, r);
  EXPECT_EQ(r.type, kEditorLineEdit);
  EXPECT_EQ(r.value.toString(), "2.1.3");
  EXPECT_EQ(r.paramName, "VRN_FPGA_VERSION");

  ZunBoardParam serial(kParamText, "Serial Number", "VRN_FPGA_SERIAL_NUMBER", "General");
  serial.paramId = VRN_FPGA_SERIAL_NUMBER;
  serial.value = 0x1A0B0102;  // 26, 11, 258; no board: no second word
  // The assignment empties the record before the call, so nothing of the previous case remains in
  // it.
  boardParamToFeature(&serial, r = {});
  // The low 16 bits, 258, are padded to four digits: FG, 26, 11, 0258.
  EXPECT_EQ(r.value.toString(), "FG26110258");

  ZunBoardParam scan(kParamEnum, "Scan Type", "VRN_SCAN_TYPE", "General");
  scan.addItem("Linear", false, 0);
  scan.addItem("Area", false, 0);
  // With two items only 0 and 1 can be chosen.
  scan.value = 5;
  boardParamToFeature(&scan, r = {});
  EXPECT_EQ(r.type, kEditorComboBox);
  EXPECT_EQ(r.entries, (QStringList{"Linear", "Area"}));
  EXPECT_FALSE(r.value.isValid()) << "a value beyond the items gives none";

  struct Case {
    int kind;
    int32_t id;
    int editor;
  };
  for (const Case& c : {Case{kParamInteger, 0x10000001, kEditorSpinBox}, Case{kParamInteger2, 0x30000007, kEditorDoubleSpinBox},
                        Case{kParamBool, 0x1000007F, kEditorCheckBox}, Case{kParamEnumButton, 0x10000014, kEditorComboBoxButton},
                        Case{kParamCommand, 0x10000079, kEditorPushButton}}) {
    ZunBoardParam p(c.kind, "P", "VRN_P", "G");
    p.paramId = c.id;
    p.value = 1;
    boardParamToFeature(&p, r = {});
    EXPECT_EQ(r.type, c.editor) << c.kind;
  }
  ZunBoardParam other(9, "X", "X", "G");
  r = {};
  // A marker value that would show any change to the type.
  r.type = 42;
  boardParamToFeature(&other, r);
  EXPECT_EQ(r.type, 42) << "unknown kinds leave the record";
}

TEST(WriteStarter, CorrectsValuesToLimitsAndStep) {
  struct Case {
    int kind;
    QVariant value, min, inc, expected;
  };
  // Steps are counted from the minimum: with minimum 1 and step 4, 18 becomes 17, not 16.
  // Fractions go to the nearest step, 10.26 up to 10.5 and 10.2 down to 10.0, and -3 is raised to
  // the minimum 0.
  for (const Case& c : {Case{kEditorDoubleSpinBox, 10.26, 0.0, 0.5, 10.5}, Case{kEditorDoubleSpinBox, -3.0, 0.0, 0.5, 0.0},
                        Case{kEditorDoubleSpinBox, 10.2, 0.0, 0.5, 10.0}, Case{kEditorSpinBox, 17, 1, 4, 17},
                        Case{kEditorSpinBox, 18, 1, 4, 17}, Case{kEditorSpinBoxLong, qint64(1027), qint64(0), qint64(16), qint64(1024)}}) {
    ZunEditedValue e;
    e.kind = c.kind;
    e.value = c.value;
    e.minimum = c.min;
    e.increment = c.inc;
    e.hasMinimum = e.hasIncrement = true;
    EXPECT_DOUBLE_EQ(PropertyThread::correctedValue(e).toDouble(), c.expected.toDouble()) << c.value.toString().toStdString();
  }
}

TEST(StatusText, ChineseTablesAndEnglishNames) {
  LanguageType = 0;
  // The module stands above bit 20 and the status below it: 0x00100001 is module 1, status 1.
  EXPECT_EQ(cameraStatusText(0x00100001), QString::fromUtf8("模块: 采集模块 - 状态: 无效的句柄"));
  EXPECT_EQ(cameraStatusText(0x00C00000 | 3), QString::fromUtf8("模块: 未知模块 - 状态: 输入缓冲区太小"));
  // Only the status part counts here; it is 0, whatever the module.
  EXPECT_EQ(chineseStatusText(0x00C00000), QString::fromUtf8("成功"));
  EXPECT_EQ(chineseStatusText(45), QString::fromUtf8("未知错误"));
  EXPECT_TRUE(cameraStatusText(0).isEmpty());
  LanguageType = 1;
  EXPECT_EQ(cameraStatusText((ZUN_MODULE_FEATURE << 20) | ZUN_ERR_READ_ONLY), "Module: Feature - Status: ReadOnly");
  LanguageType = 0;
}

// A stop that comes before the new thread has run at all still ends it.
TEST(Polling, AStopRightAfterTheStartEndsTheThread) {
  PollingThread polling;
  // Repeated because the outcome depends on how far the new thread has come when the stop arrives.
  for (int i = 0; i < 200; ++i) {
    polling.startPolling();
    polling.stopPolling(false);
    ASSERT_FALSE(polling.isRunning()) << "round " << i;
  }
}

TEST(Polling, RequestsAFeatureOnceItsTimeHasPassed) {
  // Atomic, as the polling thread reads it while the test changes it.
  std::atomic<qint64> clock{0};
  PollingThread polling;
  polling.setClock([&] { return clock.load(); });
  ZunPollingRecord r;
  r.pollingTime = 1000;
  r.name = "DeviceTemperature";
  polling.addFeature(r);
  QSignalSpy spy(&polling, &PollingThread::signal_update_polling);
  g_pollingEnabled = true;
  polling.startPolling();
  clock = 1000;
  // Gives the thread real time to send a wrong request, and the next line delivers it if it was
  // queued.
  QThread::msleep(50);
  QCoreApplication::processEvents();
  EXPECT_EQ(spy.count(), 0) << "the test is strictly greater";
  clock = 1001;
  ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() > 0; }, 20000));
  // Taking the request out also empties the spy for the next check.
  EXPECT_EQ(spy.takeFirst().at(0).toInt(), 0);
  // The time now runs from the request at 1001: 2001 is exactly 1000 later and not enough, 2002
  // is.
  clock = 2001;
  QThread::msleep(50);
  QCoreApplication::processEvents();
  EXPECT_EQ(spy.count(), 0);
  clock = 2002;
  ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() > 0; }, 20000));
  g_pollingEnabled = false;
  clock = 9000;
  QThread::msleep(50);
  QCoreApplication::processEvents();
  // Drops a request that was already under way when polling was switched off; only later ones
  // would count.
  spy.clear();
  QThread::msleep(50);
  QCoreApplication::processEvents();
  EXPECT_EQ(spy.count(), 0) << "switched off, nothing is requested";
  // False ends the thread but keeps the feature list; true empties the list too.
  polling.stopPolling(false);
  EXPECT_EQ(polling.featureCount(), 1);
  polling.stopPolling(true);
  EXPECT_EQ(polling.featureCount(), 0);
}
