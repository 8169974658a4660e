// The firmware upgrade of a USB3 Vision camera through the upgrade dialog,
// the camera library and the device host's simulated USB3 Vision cameras
// (a simulation file of the case's own): the blocks the camera took are read
// back from its firmware store, its start, size and update words from its
// memory. The device host is the library the layer loads.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>

#include "FirmwareThread.h"
#include "ViewerGlobals.h"
#include "ZunFirmwareUpgradeDlg.h"
#include "box_answerer.h"
#include "vornc/vornc.h"

namespace {

// The library's own path to the camera; only the waits take no time.
class NoWaits : public CameraAccess {
  void sleepMs(int) override {}
};

std::vector<uint8_t> fileBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray all = f.readAll();
  return {all.begin(), all.end()};
}

class FirmwareOverUsb3 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "firmware_usb3_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
  }
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // A camera with a store of 16 MiB and one whose store holds one block.
    const QString sim = dir_.filePath("usb3.sim");
    std::ofstream(sim.toStdString()) << "[u3v]\nserial = VORNU3VA\nmodel = WZ17MU30-A\nflash_file = "
                                     << dir_.filePath("a.flash").toStdString()
                                     << "\n[u3v]\nserial = VORNU3VB\nmodel = WZ17MU30-B\nflash_bytes = 4096\n"
                                        "flash_file = "
                                     << dir_.filePath("b.flash").toStdString() << "\n";
    setenv("VORN_SIM_FILE", sim.toLocal8Bit().constData(), 1);
    ASSERT_EQ(ZunManInitialize(), 0);
    uint32_t count = 0;
    ASSERT_EQ(ZunManGetDeviceCount(&count), 0);
    for (uint32_t i = 0; i < count; ++i) {
      ZUN_DEVICE_INFO info{};
      if (ZunManGetDeviceInfo(i, &info) == 0) indexes_[info.serial] = {i, info};
    }
    ASSERT_EQ(indexes_.count("VORNU3VA") + indexes_.count("VORNU3VB"), 2u) << "the scan lists both cameras";
  }
  void TearDown() override {
    g_deviceOpen = false;
    g_deviceHandle = nullptr;
    if (device_) {
      EXPECT_EQ(ZunDevClose(device_), 0);
    }
  }
  // Opens the camera as the device panel does: its handle, kind and model name.
  void open(const std::string& serial) {
    if (device_) ZunDevClose(device_);
    device_ = nullptr;
    const auto& [index, info] = indexes_.at(serial);
    EXPECT_STREQ(info.interfaceType, "USB3Vision");
    ZUN_U3V_DEVICE_INFO usb{};
    EXPECT_EQ(ZunManGetU3VDeviceInfo(index, &usb), 0);
    EXPECT_EQ(usb.usbVersion, 3u);
    ASSERT_EQ(ZunDevOpen(index, 4, &device_), 0);
    g_deviceHandle = device_;
    g_deviceOpen = true;
    g_openDeviceKind = 6;
    g_openCameraName = QString::fromLatin1(info.model);
  }
  uint32_t word(uint64_t address) {
    uint32_t value = 0;
    EXPECT_EQ(ZunDevPortRead(device_, &value, address, 4), 0);
    return value;
  }

  QTemporaryDir dir_;
  std::map<std::string, std::pair<uint32_t, ZUN_DEVICE_INFO>> indexes_;
  ZUN_DEVICE device_ = nullptr;
};

// An MCU file to a camera that takes it, to one whose store is too small
// for its second block, and a file that cannot be read: the dialog's box
// says how each ended, and the store holds what the camera took.
TEST_F(FirmwareOverUsb3, TheUpgradeStoresTheImageOrSaysWhyNot) {
  std::vector<uint8_t> image(5000);
  std::mt19937 gen(5000);
  for (auto& b : image) b = static_cast<uint8_t>(gen());
  const QString plain = dir_.filePath("mcu.bin");
  {
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size()));
  }
  auto padded = image;
  padded.resize(8192, 0x00);  // to whole blocks, with the fill byte of a camera without an update type
  // Write-only for every user, the owner included.
  const QString unreadable = dir_.filePath("unreadable.bin");
  ASSERT_TRUE(QFile::link("/proc/sys/vm/drop_caches", unreadable));

  struct Case {
    const char* serial;
    QString file;
    const char* message;  // null: the upgrade ends well
    std::vector<uint8_t> stored;
  };
  const Case cases[] = {
      {"VORNU3VA", plain, nullptr, padded},
      {"VORNU3VB", plain, "Fail to write firmware", {padded.begin(), padded.begin() + 4096}},
      {"VORNU3VA", unreadable, "Failed to open firmware file!", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.serial) + " " + c.file.toStdString());
    if (c.file == unreadable) {
      std::unique_ptr<FILE, int (*)(FILE*)> readable(std::fopen(unreadable.toLocal8Bit().constData(), "rb"), std::fclose);
      if (readable) {
        ADD_FAILURE() << "this machine lets the file be read";
        continue;
      }
    }
    QFile::remove(dir_.filePath("a.flash"));
    open(c.serial);
    ASSERT_FALSE(HasFatalFailure());
    BoxAnswerer boxes;
    ZunFirmwareUpgradeDlg dialog(nullptr, false);
    dialog.worker()->setCamera(std::make_unique<NoWaits>());
    QSignalSpy rescan(&dialog, &ZunFirmwareUpgradeDlg::signal_rescan_devices);
    auto* upgrade = dialog.findChild<QPushButton*>("pushButton_upgrade");
    dialog.findChild<QComboBox*>("comboBox_type")->setCurrentIndex(1);  // MCU
    dialog.findChild<QLineEdit*>("lineEdit_fileName")->setText(c.file);
    dialog.show();
    QTest::mouseClick(upgrade, Qt::LeftButton);
    if (c.message) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts.isEmpty() && upgrade->isEnabled(); }, 10000));
      EXPECT_EQ(boxes.texts, QStringList{c.message});
      EXPECT_EQ(rescan.count(), 0);
    } else {
      ASSERT_TRUE(QTest::qWaitFor([&] { return rescan.count() == 1 || !boxes.texts.isEmpty(); }, 20000));
      EXPECT_EQ(rescan.count(), 1);
      EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("; ").toStdString();
      EXPECT_TRUE(upgrade->isEnabled());
      EXPECT_EQ(dialog.findChild<QProgressBar*>("progressBar")->value(), 100);
    }
    const QString store = dir_.filePath(c.serial == std::string("VORNU3VA") ? "a.flash" : "b.flash");
    EXPECT_EQ(fileBytes(store), c.stored);
    if (c.stored.empty()) continue;
    // The start word is the firmware type, the size word the block count
    // and its CRC; the update word the image's CRC pair, once all blocks went.
    EXPECT_EQ(word(0x6400), 2u);
    const uint8_t blocks[2] = {2, 0};
    EXPECT_EQ(word(0x6404), uint32_t{firmwareCrc16Modbus(blocks, 2)} << 16 | 2);
    const uint16_t crc = firmwareCrc16Modbus(padded.data(), static_cast<int32_t>(padded.size()));
    const uint8_t pair[2] = {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8)};
    EXPECT_EQ(word(0x640C), c.message ? 0u : uint32_t{firmwareCrc16Modbus(pair, 2)} << 16 | crc);
  }
}

}  // namespace
