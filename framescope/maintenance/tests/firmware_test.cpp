// The firmware worker against a camera model in the process: files and their
// checks, the update type, and each download method's accesses, with the
// image rebuilt from what the camera received.
#include <gtest/gtest.h>

#include <QFile>

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <random>

#include "FirmwareThread.h"
#include "camera_model.h"

namespace {

// CRC-16/MODBUS of the bytes as Python's crcmod computes it.
uint16_t referenceCrc(const std::vector<uint8_t>& bytes) {
  // The bytes travel to Python through a temporary file. mkstemp replaces the XXXXXX in place, so
  // it needs a writable string of its own, and the final name goes to the command as sys.argv[1].
  const std::string path = QDir::temp().filePath("fs-maint-crc-XXXXXX").toStdString();
  std::string name = path;
  const int fd = mkstemp(name.data());
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  const std::string cmd = "/usr/bin/python3 -c \"import crcmod.predefined,sys; "
                          "print(crcmod.predefined.mkCrcFun('modbus')(open(sys.argv[1],'rb').read()))\" " + name;
  FILE* p = popen(cmd.c_str(), "r");
  // 0x10000 lies one above the largest 16-bit CRC, so it marks "no answer": it stays when popen
  // fails and is set again when no number can be read. The EXPECT_LT below then fails, and the
  // cast returns 0 so that the test runs on.
  unsigned value = 0x10000;
  if (p) {
    if (std::fscanf(p, "%u", &value) != 1) value = 0x10000;
    pclose(p);
  }
  std::remove(name.c_str());
  EXPECT_LT(value, 0x10000u) << "python3-crcmod did not answer";
  return static_cast<uint16_t>(value);
}

// The same seed gives the same bytes on each run, so a failing case can be repeated. Each byte is
// the low byte of one generator draw.
std::vector<uint8_t> randomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> out(n);
  for (auto& b : out) b = static_cast<uint8_t>(gen());
  return out;
}

// Low byte first, the order in which a CRC enters the CRC of itself: 0x1234 becomes {0x34, 0x12}.
std::vector<uint8_t> le16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }

// One emission of signal_update_progress. The fixture appends them in the order they arrive, so
// tests can check both count and order.
struct Progress {
  QString text;
  int value;
  bool show;
};

// Puts a worker on an in-process CameraModel and records what it signals. The connections are
// direct, so the recording lambdas run in whichever thread emits: a test that calls startUpgrade
// must call worker.wait() before it reads messages, progress or exits. The download methods can
// also be called directly, and then all runs in the test's own thread.
class FirmwareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto model = std::make_unique<CameraModel>();
    // The raw pointer is taken before the model moves into the worker, which owns it from then on.
    // A test that installs another model must set camera again in the same way, or it would look
    // at the wrong one.
    camera = model.get();
    worker.setCamera(std::move(model));
    worker.deviceKind = 7;
    worker.cameraModel = "QE12KDC-123KM";
    // Stands in for the question to the user. It counts how often it is asked and gives the answer
    // the test has set in answerYes.
    worker.confirmNameMismatch = [this] {
      ++questions;
      return answerYes;
    };
    QObject::connect(&worker, &FirmwareThread::signal_command_status, &worker,
                     [this](QString text, int) { messages << text; }, Qt::DirectConnection);
    QObject::connect(&worker, &FirmwareThread::signal_update_progress, &worker,
                     [this](QString text, int value, bool show) { progress.push_back({text, value, show}); },
                     Qt::DirectConnection);
    QObject::connect(&worker, &FirmwareThread::signal_exit_thread, &worker, [this](bool ok) { exits.push_back(ok); },
                     Qt::DirectConnection);
  }

  // The stream is a temporary, so the file is flushed and closed before the path is returned.
  // Writing to a name already used replaces the old content, which lets a loop over cases reuse
  // one name.
  QString writeFile(const QString& name, const std::vector<uint8_t>& bytes) {
    const QString path = dir.filePath(name);
    std::ofstream(QFile::encodeName(path).toStdString(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                            static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // A container: marker, header with the name and version ranges, payload, marker.
  static std::vector<uint8_t> container(const std::vector<uint8_t>& payload, const std::string& name = "QE12KDC-123KM",
                                        std::array<uint8_t, 8> ranges = {0, 255, 0, 255, 0, 255, 0, 255}) {
    // The marker fills bytes 0 to 15, the name starts at 16, the ranges take 52 to 59 and the
    // payload starts at 128. With the 16-byte closing marker a container is 144 bytes longer than
    // its payload. A name must stay within 36 bytes, or the ranges would overwrite its end.
    std::vector<uint8_t> out(128, 0);
    std::memcpy(out.data(), "MolbMolbMolbMolb", 16);
    std::memcpy(out.data() + 16, name.data(), name.size());
    // Four pairs of lowest and highest allowed version: MCU protocol, MCU firmware, PCB, FPGA. The
    // version text has another order, with PCB and FPGA first.
    std::copy(ranges.begin(), ranges.end(), out.begin() + 52);
    out.insert(out.end(), payload.begin(), payload.end());
    out.insert(out.end(), out.begin(), out.begin() + 16);
    return out;
  }
  // Hands the image to the download methods without a loader. Both lengths are set to the full
  // size and nothing is padded, so callers pass sizes that are already whole blocks.
  void holdImage(const std::vector<uint8_t>& bytes) {
    worker.imageData = bytes;
    worker.imageLength = worker.imagePaddedLength = static_cast<uint32_t>(bytes.size());
  }
  // The word that ends a download: the image's CRC in the low half, and in the high half the CRC
  // of those two CRC bytes, low byte first. Both come from the Python reference, so a mistake in
  // the worker's own CRC cannot hide here.
  uint32_t expectedUpdateWord(const std::vector<uint8_t>& image) {
    const uint16_t crc = referenceCrc(image);
    return static_cast<uint32_t>(referenceCrc(le16(crc))) << 16 | crc;
  }
  // Picks the values reported under one text, in order of arrival, so that the phases of a
  // download can be checked apart.
  std::vector<int> progressValues(const QString& text) const {
    std::vector<int> out;
    for (const Progress& p : progress)
      if (p.text == text) out.push_back(p.value);
    return out;
  }

  QTemporaryDir dir;
  FirmwareThread worker;
  // Borrowed from the worker, which owns the model.
  CameraModel* camera = nullptr;
  QStringList messages;
  std::vector<Progress> progress;
  std::vector<bool> exits;
  // Counts the calls of confirmNameMismatch, so a test can also show that no question was asked.
  int questions = 0;
  bool answerYes = true;
};

TEST(FirmwareCrc, MatchesCrcmodModbus) {
  // The sizes run from a single byte over the 32-byte packet and the 4096-byte block to 70000,
  // which no longer fits a 16-bit length.
  for (size_t n : {1u, 2u, 32u, 4096u, 70000u}) {
    const auto data = randomBytes(n, static_cast<unsigned>(n));
    EXPECT_EQ(firmwareCrc16Modbus(data.data(), static_cast<int32_t>(n)), referenceCrc(data)) << n << " bytes";
  }
  // With no bytes the start value comes back unchanged, and the null pointer must not be read.
  EXPECT_EQ(firmwareCrc16Modbus(nullptr, 0), 0xFFFF);
  // Continuing from a previous value is the CRC of the joined bytes.
  const auto data = randomBytes(8192, 7);
  // The first half's result is the start value for the second half, which is how a long image can
  // be summed in pieces.
  const uint16_t first = firmwareCrc16(0xFFFF, data.data(), 4096);
  EXPECT_EQ(firmwareCrc16(first, data.data() + 4096, 4096), firmwareCrc16Modbus(data.data(), 8192));
}

TEST(FirmwareText, HexadecimalText) {
  // Reading stops at the first character that is no hexadecimal digit, so "1G" gives 1 in the high
  // digit place of nothing more than 0x10 as listed; an empty text or a bare prefix gives 0.
  const std::pair<const char*, uint64_t> cases[] = {
      {"", 0}, {"0A", 10}, {"0x1F", 31}, {"0X", 0}, {"ff", 255}, {"1G", 0x10}, {"12345678", 0x12345678}};
  for (const auto& [text, value] : cases) EXPECT_EQ(FirmwareThread::hexTextToNumber(text), value) << text;
}

TEST(FirmwareText, CameraVersionText) {
  struct Case {
    const char* text;
    bool ok;
    uint8_t pcb, fpga, mcuProtocol, mcuFirmware;
  };
  // Without separators inside the halves, digits are read in hexadecimal pairs: "0A03-0210" is 0A,
  // 03, 02, 10, thus 10, 3, 2, 16. A leading V and a space are skipped, and the dash may be absent
  // when there are eight digits. Seven digits, with or without a dash, or just one half are
  // refused.
  const Case cases[] = {
      {"0A03-0210", true, 10, 3, 2, 16},   {"V1.2-3.4", true, 1, 2, 3, 4},     {"10203-01002", true, 102, 3, 1, 2},
      {"12345678", true, 0x12, 0x34, 0x56, 0x78}, {"123-4567", false, 32, 32, 32, 32}, {"1234567", false, 32, 32, 32, 32},
      {"v 0A.03-0210", true, 10, 3, 2, 16}, {"0A03-2.10", true, 10, 3, 2, 16}, {"1.2", false, 32, 32, 32, 32},
  };
  for (const Case& c : cases) {
    // For refused texts only the return value is compared; the 32s in those rows merely repeat
    // this preset.
    uint8_t v[4] = {32, 32, 32, 32};
    EXPECT_EQ(FirmwareThread::parseCameraVersion(c.text, &v[0], &v[1], &v[2], &v[3]), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v[0], c.pcb) << c.text;
      EXPECT_EQ(v[1], c.fpga) << c.text;
      EXPECT_EQ(v[2], c.mcuProtocol) << c.text;
      EXPECT_EQ(v[3], c.mcuFirmware) << c.text;
    }
  }
}

TEST_F(FirmwareTest, PlainFilesArePaddedWithTheFillByte) {
  worker.firmwareType = 2;
  worker.fileSuffix = "bin";
  const QString path = writeFile("a.bin", randomBytes(10, 1));
  // With the plain suffix "bin" the loader asks for no marker or version. Ten bytes are filled up
  // to one block of 4096, while imageLength keeps the real size.
  ASSERT_TRUE(worker.loadFirmwareContainer(path, 0xFF));
  EXPECT_EQ(worker.imageLength, 10u);
  EXPECT_EQ(worker.imagePaddedLength, 4096u);
  EXPECT_TRUE(std::all_of(worker.imageData.begin() + 10, worker.imageData.begin() + 4096, [](uint8_t b) { return b == 0xFF; }));
  // The same file through the other loader is padded to a multiple of 256 instead of 4096.
  ASSERT_TRUE(worker.loadPlainFirmware(path, 0xFF));
  EXPECT_EQ(worker.imagePaddedLength, 256u);
  EXPECT_TRUE(messages.isEmpty());
}

// Folders and names with letters outside GB2312 (accents, a Cyrillic
// letter) open like the others.
TEST_F(FirmwareTest, FilesInFoldersWithAccentedNamesOpen) {
  worker.firmwareType = 2;
  worker.fileSuffix = "bin";
  ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromUtf8("Mise à jour ĳ ж")));
  const QString path = writeFile(QString::fromUtf8("Mise à jour ĳ ж/caméra.bin"), randomBytes(10, 1));
  // Shows that the file is really there, so a failure below belongs to the loader and not to the
  // writing.
  ASSERT_TRUE(QFile::exists(path));
  EXPECT_TRUE(worker.loadFirmwareContainer(path, 0xFF)) << messages.join("; ").toStdString();
  EXPECT_EQ(worker.imageLength, 10u);
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(FirmwareTest, ContainerPayloadIsMovedAndPadded) {
  // A container is checked against the camera's version, so the model must supply one. The default
  // ranges of 0 to 255 accept any.
  camera->texts["DeviceVersion"] = "0A03-0210";
  worker.firmwareType = 2;
  worker.fileSuffix = "binx";
  const auto payload = randomBytes(5000, 2);
  // Header and closing marker are dropped and the payload moves to the start of imageData: 5000
  // bytes, padded to two blocks of 4096, thus 8192.
  ASSERT_TRUE(worker.loadFirmwareContainer(writeFile("a.binx", container(payload)), 0x00));
  EXPECT_EQ(worker.imageLength, 5000u);
  EXPECT_EQ(worker.imagePaddedLength, 8192u);
  EXPECT_TRUE(std::equal(payload.begin(), payload.end(), worker.imageData.begin()));
  EXPECT_TRUE(std::all_of(worker.imageData.begin() + 5000, worker.imageData.begin() + 8192, [](uint8_t b) { return b == 0; }));

  // The XML type takes the same file whole.
  worker.firmwareType = 3;
  ASSERT_TRUE(worker.loadFirmwareContainer(writeFile("a.binx", container(payload)), 0x20));
  // Type 3 keeps header and closing marker, so the length is the payload's 5000 plus 144 and the
  // data still begins with the marker.
  EXPECT_EQ(worker.imageLength, 5000u + 144u);
  EXPECT_EQ(0, std::memcmp(worker.imageData.data(), "MolbMolbMolbMolb", 16));
}

TEST_F(FirmwareTest, ContainerChecksRefuseWithTheirMessage) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* version;
    const char* message;  // empty: accepted
  };
  auto badTrailer = container(randomBytes(300, 3));
  // Flips one bit in the last byte, which leaves the opening marker intact and spoils only the
  // closing one.
  badTrailer.back() ^= 1;
  // The camera reports PCB 10, FPGA 3, MCU protocol 2 and MCU firmware 16. Each range row misses
  // by one: a protocol minimum of 3, a firmware maximum of 15, a PCB maximum of 9, an FPGA minimum
  // of 4. The last row sets minimum and maximum to the camera's own values and is accepted, so
  // both bounds are inclusive.
  const Case cases[] = {
      {"trailer differs", badTrailer, "0A03-0210", "Firmware file data format error!"},
      {"shorter than a container", std::vector<uint8_t>(100, 'M'), "0A03-0210", "Firmware file data format error!"},
      {"empty file", {}, "0A03-0210", "Firmware file data format error!"},
      {"version unreadable", container(randomBytes(300, 3)), nullptr, "Failed to get camera firmware version !"},
      {"protocol below", container(randomBytes(300, 3), "QE12KDC-123KM", {3, 9, 0, 255, 0, 255, 0, 255}), "0A03-0210",
       "Camera MCU protocol version is out of range !"},
      {"firmware above", container(randomBytes(300, 3), "QE12KDC-123KM", {0, 9, 0, 15, 0, 255, 0, 255}), "0A03-0210",
       "Camera MCU firmware version is out of range !"},
      {"pcb above", container(randomBytes(300, 3), "QE12KDC-123KM", {0, 9, 0, 255, 0, 9, 0, 255}), "0A03-0210",
       "Camera PCB firmware version is out of range !"},
      {"fpga below", container(randomBytes(300, 3), "QE12KDC-123KM", {0, 9, 0, 255, 0, 255, 4, 255}), "0A03-0210",
       "Camera FPGA firmware version is out of range !"},
      {"exact bounds", container(randomBytes(300, 3), "QE12KDC-123KM", {2, 2, 16, 16, 10, 10, 3, 3}), "0A03-0210", ""},
  };
  worker.firmwareType = 1;
  worker.fileSuffix = "rbzx";
  for (const Case& c : cases) {
    messages.clear();
    // Removes the previous row's version first; otherwise the row without a version would still
    // find one.
    camera->texts.erase("DeviceVersion");
    if (c.version) camera->texts["DeviceVersion"] = c.version;
    const bool ok = worker.loadFirmwareContainer(writeFile("f.rbzx", c.file), 0);
    EXPECT_EQ(ok, *c.message == 0) << c.what;
    // The whole list is compared, so a refused file reports exactly one message and an accepted
    // file none.
    EXPECT_EQ(messages, *c.message ? QStringList{c.message} : QStringList{}) << c.what;
  }
  // The containers carry the fixture's camera name, so neither a refusal nor the accepted file led
  // to a question.
  EXPECT_EQ(questions, 0);
  EXPECT_FALSE(worker.loadFirmwareContainer(dir.filePath("missing.rbzx"), 0));
  EXPECT_EQ(messages.last(), "Failed to open firmware file!");
}

TEST_F(FirmwareTest, AnotherCameraNameAsksFirst) {
  camera->texts["DeviceVersion"] = "0A03-0210";
  worker.firmwareType = 1;
  worker.fileSuffix = "rbzx";
  const QString path = writeFile("f.rbzx", container(randomBytes(300, 4), "OTHER"));
  // Answering no refuses the file without a message, unlike a failed check. The answer is not
  // remembered: loading the same file again asks again, hence two questions at the end.
  answerYes = false;
  EXPECT_FALSE(worker.loadFirmwareContainer(path, 0));
  EXPECT_TRUE(messages.isEmpty());
  answerYes = true;
  EXPECT_TRUE(worker.loadFirmwareContainer(path, 0));
  EXPECT_EQ(questions, 2);
}

// startUpgrade's choice of update type, fill byte and loader.
TEST_F(FirmwareTest, UpdateTypeByKindModelAndFeature) {
  struct Case {
    int kind;
    const char* model;
    std::optional<int64_t> feature;
    int type;
    std::optional<uint32_t> reg6420;
    int64_t updateType;
    const char* message;
  };
  // A readable DeviceFirmwareUpdateType goes before the model name. Its value 7 is turned into 5
  // for firmware type 1 and 6 for type 2, while 9 is kept but refused. Without the feature, kind
  // and name decide: "QE12KDC-123KM" gives 0 for kind 7, yet the longer name containing it gives 2
  // for kind 3. For "qb12kcxp-x" a 2 in register 0x6420 changes type 5 to 4.
  const Case cases[] = {
      {7, "QE12KDC-123KM", {}, 2, {}, 0, ""},
      {7, "Quorvel-7M", {}, 2, {}, 1, ""},
      {3, "QE12KDC-123KM WZ3M6GV-", {}, 2, {}, 2, ""},
      {2, "PLAIN", {}, 2, {}, 3, ""},
      {2, "qb12kcxp-x", {}, 1, {}, 5, ""},
      {2, "qb12kcxp-x", {}, 1, 2u, 4, ""},
      {5, "ANY", {}, 2, {}, 2, ""},
      {7, "ANY", 7, 1, {}, 5, ""},
      {7, "ANY", 7, 2, {}, 6, ""},
      {7, "ANY", 9, 2, {}, 9, "The current device firmware update type is not supported!"},
      {7, "UNLISTED", {}, 2, {}, -1, "The camera does not support firmware update!"},
      {6, "UNLISTED", {}, 2, {}, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " kind " + std::to_string(c.kind));
    // The model is shared by all rows, so features, read rules and register 0x6420 are reset, or
    // one row's setting would decide the next.
    camera->ints.clear();
    camera->readRules.clear();
    if (c.feature) camera->ints["DeviceFirmwareUpdateType"] = *c.feature;
    if (c.reg6420) camera->registers[0x6420] = *c.reg6420; else camera->registers.erase(0x6420);
    worker.deviceKind = c.kind;
    worker.cameraModel = c.model;
    messages.clear();
    exits.clear();
    // A file that fails to open: the choice is made before the file is read.
    worker.startUpgrade(c.type, dir.filePath("none.bin"), "bin");
    // The signals arrive from the worker's thread; the recorded lists and updateType may be read
    // only after it has ended.
    worker.wait();
    EXPECT_EQ(worker.updateType, c.updateType);
    // Rows with an empty message got past the choice of type and so fail at the missing file
    // instead. value(0) yields an empty text when nothing was reported, so the comparison fails
    // without reading past the list.
    EXPECT_EQ(messages.value(0), *c.message ? c.message : "Failed to open firmware file!");
    EXPECT_EQ(exits, std::vector<bool>{false});
  }
}

TEST_F(FirmwareTest, TypeFiveFpgaFileIsDownloadedWholeThroughTheEraseMethod) {
  worker.deviceKind = 7;
  camera->ints["DeviceFirmwareUpdateType"] = 5;
  // Successive reads of the status register: busy once, then erased, then written for each later
  // read.
  camera->readRules[0xF004] = [](int n) { return n == 0 ? 0x10u : n == 1 ? 0x04u : 0x08u; };
  const auto file = container(randomBytes(1000, 5));
  worker.startUpgrade(1, writeFile("f.rbzx", file), "rbzx");
  worker.wait();
  ASSERT_EQ(exits, std::vector<bool>{true}) << messages.join("; ").toStdString();
  auto expected = file;
  // For update type 5 the container goes out with header and closing marker: 1000 + 144 = 1144
  // bytes, filled with 0xFF up to the next multiple of 256, which is 1280.
  expected.resize(1280, 0xFF);
  EXPECT_EQ(camera->bytesTo(0xF000, 0xF001), expected);
  EXPECT_TRUE(worker.imageData.empty());
}

// Each method against the camera model: the rebuilt image, the last write.
TEST_F(FirmwareTest, EveryMethodDeliversTheImage) {
  struct Case {
    const char* name;
    void (FirmwareThread::*method)();
    int64_t updateType;
    uint64_t start, update;
    std::function<std::vector<uint8_t>(const CameraModel&)> rebuild;
  };
  // Packets of 8 dwords followed by their CRC on one data register.
  auto packets = [](uint64_t reg) {
    // The register is captured by value because the returned function is called long after this
    // one has ended.
    return [reg](const CameraModel& c) {
      std::vector<uint8_t> out;
      const auto all = c.bytesTo(reg, reg + 1);
      // A packet is 32 data bytes and a CRC dword, 36 bytes in all, so an image of 8192 bytes
      // arrives as 256 packets. An incomplete packet at the end is left out here and shows up as a
      // difference in the image.
      for (size_t i = 0; i + 36 <= all.size(); i += 36) {
        std::vector<uint8_t> packet(all.begin() + static_cast<long>(i), all.begin() + static_cast<long>(i) + 32);
        uint32_t crc;
        std::memcpy(&crc, all.data() + i + 32, 4);
        // Compares the entire dword, so the upper half above the 16-bit CRC must be zero.
        EXPECT_EQ(crc, firmwareCrc16Modbus(packet.data(), 32));
        out.insert(out.end(), packet.begin(), packet.end());
      }
      return out;
    };
  };
  const Case cases[] = {
      {"register A", &FirmwareThread::downloadRegisterA, 0, 0xA814, 0xA824, packets(0xA820)},
      {"register B", &FirmwareThread::downloadRegisterB, 1, 0xA824, 0xA830, packets(0xA82C)},
      {"address window", &FirmwareThread::downloadAddressWindow, 2, 0xA814, 0xA824,
       [](const CameraModel& c) { return c.bytesTo(0x2000000, 0x3000000); }},
      {"acknowledged", &FirmwareThread::downloadAcknowledged, 3, 0x6400, 0x640C,
       [](const CameraModel& c) { return c.bytesTo(0x6408, 0x6409); }},
      {"block window 256", &FirmwareThread::downloadBlockWindow, 4, 0x6400, 0x640C,
       [](const CameraModel& c) { return c.bytesTo(0x6F00, 0x6F01); }},
      {"block window 128", &FirmwareThread::downloadBlockWindow, 6, 0x6400, 0x640C,
       [](const CameraModel& c) { return c.bytesTo(0x6F00, 0x6F01); }},
      {"USB3 Vision", &FirmwareThread::downloadUsb3Vision, -1, 0x6400, 0x640C, [](const CameraModel& c) {
         std::vector<uint8_t> out;
         for (const auto& b : c.usb3Blocks) out.insert(out.end(), b.begin(), b.end());
         return out;
       }},
  };
  const auto image = randomBytes(8192, 6);
  // Computed once before the loop, since each reference CRC starts a Python process and the image
  // is the same for all rows.
  const uint32_t updateWord = expectedUpdateWord(image);
  // 8192 bytes are two blocks of 4096. The count 2 stands in the low half and the CRC of its two
  // bytes, low byte first, in the high half.
  const uint32_t sizeWord = static_cast<uint32_t>(referenceCrc({2, 0})) << 16 | 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets a fresh model, so its log starts with the method's own first access.
    auto model = std::make_unique<CameraModel>();
    camera = model.get();
    worker.setCamera(std::move(model));
    // The acknowledging camera answers packet n with n + 1.
    camera->onWrite = [this] {
      // The write is already in the log when the hook runs, so the count includes it: after packet
      // 0 the register reads 1.
      if (camera->log.back().address == 0x6410) camera->registers[0x6410] = static_cast<uint32_t>(camera->writesTo(0x6410));
    };
    worker.firmwareType = 2;
    worker.updateType = c.updateType;
    holdImage(image);
    exits.clear();
    messages.clear();
    (worker.*c.method)();
    EXPECT_EQ(exits, std::vector<bool>{true}) << messages.join("; ").toStdString();
    EXPECT_EQ(c.rebuild(*camera), image);
    // The order is fixed: the start word first, the size word in the next register 4 bytes on,
    // then the data, and the update word as the very last access.
    EXPECT_EQ(camera->log.front().address, c.start);
    EXPECT_EQ(camera->log.at(1).address, c.start + 4);
    EXPECT_EQ(camera->log.at(1).dword(), sizeWord);
    const Access& last = camera->log.back();
    // The log holds reads as well as writes, so the last entry must be shown to be a write.
    EXPECT_TRUE(last.write);
    EXPECT_EQ(last.address, c.update);
    EXPECT_EQ(last.dword(), updateWord);
  }
  EXPECT_EQ(camera->registers.at(0x6400), 2u);
}

TEST_F(FirmwareTest, RegisterMethodReportsEachPacketAndWaits) {
  holdImage(randomBytes(8192, 8));
  worker.firmwareType = 2;
  worker.downloadRegisterA();
  const auto values = progressValues("Download Firmware");
  // One report of 0 at the start, one for each of the 8192 / 32 = 256 packets, and one of 100 at
  // the end. The last packet reports 99, so 100 appears only once the data phase is over.
  ASSERT_EQ(values.size(), 1u + 256u + 1u);
  EXPECT_EQ(values.front(), 0);
  EXPECT_EQ(values[256], 99);
  EXPECT_EQ(values.back(), 100);
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
  // MCU files: the upgrading style for 10 s in 10 ms steps.
  const auto upgrading = progressValues("Firmware Upgrading");
  // 10000 ms in steps of 10 ms are 1000 steps, and one more report makes 1001.
  EXPECT_EQ(upgrading.size(), 1001u);
  EXPECT_EQ(upgrading.back(), 100);
  // The total equals the upgrading wait alone, so the packets themselves add no sleep.
  EXPECT_EQ(camera->sleptMs, 10000);
}

TEST_F(FirmwareTest, AcknowledgeThatNeverComesFails) {
  holdImage(randomBytes(4096, 9));
  worker.firmwareType = 2;
  camera->registers[0x6410] = 0;
  // Packet 0 would need the answer 1, but each read gives 0.
  camera->readRules[0x6410] = [](int) { return 0u; };
  worker.downloadAcknowledged();
  EXPECT_EQ(exits, std::vector<bool>{false});
  EXPECT_EQ(messages, QStringList{"Fail to load firmware"});
  // The first packet's 8 dwords are sent five times before the method gives up; no second packet
  // follows.
  EXPECT_EQ(camera->writesTo(0x6408), 5 * 8);
}

TEST_F(FirmwareTest, EraseReportsBusyReadsUpToNinetyNine) {
  holdImage(randomBytes(512, 10));
  worker.firmwareType = 1;
  // Reads 0 to 119 report busy, read 120 reports erased, and later reads report written.
  camera->readRules[0xF004] = [](int n) { return n < 120 ? 0x10u : n == 120 ? 0x04u : 0x08u; };
  worker.downloadEraseStatus();
  EXPECT_EQ(exits, std::vector<bool>{true});
  const auto erasing = progressValues("Erasing Firmware");
  // Each busy read gives one report. The value counts up from 0 and stops at 99, so a long erase
  // never looks finished.
  ASSERT_EQ(erasing.size(), 120u);
  EXPECT_EQ(erasing[0], 0);
  EXPECT_EQ(erasing[2], 2);
  EXPECT_EQ(erasing.back(), 99);
  EXPECT_EQ(camera->log.back().address, 0xF004u);
  // The method closes by writing 0 to the status register, after the last piece is reported
  // written.
  EXPECT_EQ(camera->log.back().dword(), 0u);
}

// A failing access ends the method with its message and a failed end; a
// cancel ends it failed and silent.
TEST_F(FirmwareTest, FailuresAndCancelsEndFailed) {
  struct Case {
    const char* name;
    void (FirmwareThread::*method)();
    uint64_t failAddress;
    int failFrom;
    const char* message;
  };
  // failFrom counts the writes to failAddress from zero, so "erase closing" lets the start word
  // through and fails the second write to 0xF004. The window row fails at 0x2000100, 256 bytes
  // into the window of firmware type 2, so the first piece still arrives.
  const Case cases[] = {
      {"A start", &FirmwareThread::downloadRegisterA, 0xA814, 0, "Fail to Start"},
      {"A size", &FirmwareThread::downloadRegisterA, 0xA818, 0, "Fail to set firmware size"},
      {"A data", &FirmwareThread::downloadRegisterA, 0xA820, 40, "Fail to load firmware"},
      {"A update", &FirmwareThread::downloadRegisterA, 0xA824, 0, "Fail to update firmware"},
      {"window piece", &FirmwareThread::downloadAddressWindow, 0x2000100, 0, "Fail to load firmware"},
      {"block CRC", &FirmwareThread::downloadBlockWindow, 0x6410, 0, "Fail to load firmware"},
      {"ack update", &FirmwareThread::downloadAcknowledged, 0x640C, 0, "Fail to update firmware"},
      {"erase start", &FirmwareThread::downloadEraseStatus, 0xF004, 0, "Fail to start"},
      {"erase data", &FirmwareThread::downloadEraseStatus, 0xF000, 3, "Fail to load firmware"},
      {"erase closing", &FirmwareThread::downloadEraseStatus, 0xF004, 1, "Fail to check update"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto model = std::make_unique<CameraModel>();
    camera = model.get();
    worker.setCamera(std::move(model));
    camera->failWritesAt = {c.failAddress, c.failFrom};
    camera->onWrite = [this] {
      if (camera->log.back().address == 0x6410) camera->registers[0x6410] = static_cast<uint32_t>(camera->writesTo(0x6410));
    };
    // Erased at once and then written, so the erase rows are not held up by the status and reach
    // the write that is meant to fail.
    camera->readRules[0xF004] = [](int n) { return n == 0 ? 0x04u : 0x08u; };
    worker.firmwareType = 2;
    worker.updateType = 4;
    holdImage(randomBytes(8192, 11));
    exits.clear();
    messages.clear();
    (worker.*c.method)();
    EXPECT_EQ(exits, std::vector<bool>{false});
    EXPECT_EQ(messages, QStringList{c.message});
    // Both flags must be down after a failure, as the same worker runs the next row.
    EXPECT_FALSE(worker.downloading);
    EXPECT_FALSE(worker.keepGoing);
  }

  // Cancelled in the data phase: no update word, no message.
  auto model = std::make_unique<CameraModel>();
  camera = model.get();
  worker.setCamera(std::move(model));
  camera->onWrite = [this] {
    // Clears the flag from inside the 100th data write, as a cancel in the middle of the transfer
    // would.
    if (camera->writesTo(0xA820) == 100) worker.keepGoing = false;
  };
  holdImage(randomBytes(8192, 12));
  exits.clear();
  messages.clear();
  worker.downloadRegisterA();
  EXPECT_EQ(exits, std::vector<bool>{false});
  EXPECT_TRUE(messages.isEmpty());
  // Exactly 100 writes: the flag is seen before the next data write, and the method does not
  // finish the image first.
  EXPECT_EQ(camera->writesTo(0xA820), 100);
  EXPECT_EQ(camera->writesTo(0xA824), 0);
}

TEST_F(FirmwareTest, GenCpCameraGetsTheFastLinkFirst) {
  camera->texts["DeviceProtocol"] = "MolbAscii_GenCP v1";
  camera->ints["DeviceFirmwareUpdateType"] = 7;
  worker.startUpgrade(3, writeFile("f.xml", {'<', 'x', '/', '>'}), "xml");
  worker.wait();
  // The protocol text makes the worker raise the serial speed and send a single escape byte, and
  // both happen even though this run then finds no download method.
  EXPECT_EQ(camera->texts["DeviceSerialPortBaudRate"], "Baud_460800");
  EXPECT_EQ(camera->serial, "\x1b");
  // Update type 7 with an XML file has no method: the run ends failed.
  EXPECT_EQ(exits, std::vector<bool>{false});
  EXPECT_EQ(messages, QStringList{"The camera does not support firmware update!"});
}

}  // namespace
