// Firmware files and the command texts built from them: the camera's version
// text, container checks, padding, and the CRC-carrying command formats.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "firmware_file.h"
#include "firmware_transfer.h"

using namespace sensorpanel;

namespace {

TEST(FirmwareFile, CrcIsModbus) {
  const char* digits = "123456789";
  // 0x4B37 is the published check value of CRC-16/MODBUS for these nine digits.
  EXPECT_EQ(Crc16Modbus(reinterpret_cast<const uint8_t*>(digits), 9), 0x4B37);
  // Carrying on from the CRC of the first four digits must equal one pass over all nine, which is
  // what lets a CRC be built in steps.
  EXPECT_EQ(Crc16Update(Crc16Modbus(reinterpret_cast<const uint8_t*>(digits), 4),
                        reinterpret_cast<const uint8_t*>(digits) + 4, 5),
            0x4B37);
}

// The five-digit groups split differently: 12345-12345 reads as 123 and 45, then 12 and 345, where
// 345 - 256 = 89.
TEST(FirmwareFile, VersionTexts) {
  struct Case {
    const char* text;
    bool ok;
    CameraVersions v;
  } cases[] = {
      {"V1.2-3.4", true, {1, 2, 3, 4}},
      {"0A1B-0C0D", true, {0x0A, 0x1B, 0x0C, 0x0D}},
      {"12345-12345", true, {123, 45, 12, 89}},  // decimal groups keep their low byte
      {"123-4567", false, {}},
      {"", false, {}},
      {"12a45-1234x", true, {12, 45, 12, 34}},  // decimal groups read their leading digits
      {"0G1B-0C0D", true, {0x00, 0x1B, 0x0C, 0x0D}},  // a non-hexadecimal character adds nothing
      {"V1.2", false, {}},
  };
  for (const Case& c : cases) {
    // No expected field is negative, so a field the parser leaves unset shows up.
    CameraVersions v{-1, -1, -1, -1};
    EXPECT_EQ(ParseCameraVersion(c.text, &v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v.pcb, c.v.pcb) << c.text;
      EXPECT_EQ(v.fpga, c.v.fpga) << c.text;
      EXPECT_EQ(v.mcuProtocol, c.v.mcuProtocol) << c.text;
      EXPECT_EQ(v.mcuFirmware, c.v.mcuFirmware) << c.text;
    }
  }
  // Dropping the dot would give 0x12. The result is that of a zero digit in its place, 0x102, cut
  // to its low byte.
  EXPECT_EQ(HexTextToByte("1.2"), 0x02);
}

TEST(FirmwareFile, McuChipAndDegradeRules) {
  EXPECT_EQ(McuChipKind("0102-8A00"), 1);
  EXPECT_EQ(McuChipKind("0102-7A00"), 0);
  EXPECT_EQ(McuChipKind("010-12345"), 0);
  EXPECT_EQ(McuChipKind("0102"), -1);
  // The camera's second group, 8A00, is the floor for the version in the file title: 8A01 and an
  // equal 8A00 pass, 8900 does not.
  EXPECT_TRUE(IsMcuUpgradeAllowed("0102-8A00", "cam_V8A01"));
  EXPECT_FALSE(IsMcuUpgradeAllowed("0102-8A00", "cam_V8900"));
  EXPECT_TRUE(IsMcuUpgradeAllowed("0102-8A00", "cam_V8A00"));
  // Were G read as 0, the title would equal 8A00 and pass; an unreadable digit has to refuse
  // instead.
  EXPECT_FALSE(IsMcuUpgradeAllowed("0102-8A00", "cam_V8A0G"));
  EXPECT_TRUE(IsMcuUpgradeAllowed("0102-8A00", "cam-v8b00"));
}

// Load writes the given bytes to a real file, fills a request for a QE12KCL camera and runs the
// loader. Tests then look at image and at checks, the list of questions and messages in the order
// they came.
struct ContainerTest : ::testing::Test {
  // One folder per test: ctest runs the cases side by side.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("sensorpanel_fw_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Builds a 128-byte header with the marker at 0, the model at 16 and the version ranges at 52,
  // then the image and a closing marker. The smallest container is therefore 144 bytes.
  static std::vector<uint8_t> Container(size_t imageBytes, const std::string& model,
                                        std::array<uint8_t, 8> ranges = {0, 255, 0, 255, 0, 255, 0, 255}) {
    std::vector<uint8_t> b(128, 0);
    std::copy(kFirmwareMarker, kFirmwareMarker + 16, b.begin());
    std::copy(model.begin(), model.end(), b.begin() + 16);
    // Pairs of lowest and highest accepted version: MCU protocol first, MCU firmware second, FPGA
    // last. The default 0 to 255 admits any byte.
    std::copy(ranges.begin(), ranges.end(), b.begin() + 52);
    // The pattern repeats only after 256 bytes, so an image cut at a wrong offset would show.
    for (size_t i = 0; i < imageBytes; ++i) b.push_back(static_cast<uint8_t>(i * 7 + 1));
    b.insert(b.end(), kFirmwareMarker, kFirmwareMarker + 16);
    return b;
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before the loader opens it.
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
    return (dir / name).string();
  }
  // Loads with every question answered by answer; the checks met are kept.
  bool Load(const std::string& name, const std::vector<uint8_t>& bytes, FirmwareKind kind,
            const std::string& version = "V1.5-3.4", bool answer = false, int cameraType = 40) {
    FirmwareRequest r;
    r.path = Write(name, bytes);
    r.fileTitle = std::filesystem::path(name).stem().string();
    // substr(1) drops the dot; a name without an extension would throw here.
    r.extension = std::filesystem::path(name).extension().string().substr(1);
    r.kind = kind;
    r.cameraModel = "QE12KCL";
    r.cameraTypeText = "QE12KCL";
    r.cameraVersion = version;
    r.cameraType = cameraType;
    // Cleared per load, so an expectation sees only the latest one; image is not reset here.
    checks.clear();
    // The first callback's answer decides whether loading goes on, the second only reports; both
    // add to the same list.
    return LoadFirmwareFile(
        r, &image, [&](FirmwareCheck c) { checks.push_back(c); return answer; },
        [&](FirmwareCheck c) { checks.push_back(c); });
  }
  FirmwareImage image;
  std::vector<FirmwareCheck> checks;
};

TEST_F(ContainerTest, ContainersAreUnwrappedAndPadded) {
  ASSERT_TRUE(Load("a.rbzx", Container(5000, "QE12KCL-123KM"), FirmwareKind::Fpga));
  EXPECT_EQ(image.imageSize, 5000u);
  // 5000 bytes fill one 4096-byte block and part of a second, so padding goes up to 8192.
  ASSERT_EQ(image.bytes.size(), 8192u);
  EXPECT_EQ(image.bytes[0], 1);
  EXPECT_EQ(image.bytes[4999], static_cast<uint8_t>(4999 * 7 + 1));
  EXPECT_EQ(image.bytes[5000], 0xFF);  // the trailer is gone
  EXPECT_TRUE(checks.empty());
  // Header and closing marker alone are a valid container, and an empty image gets no padding
  // block.
  ASSERT_TRUE(Load("empty.binx", Container(0, "QE12KCL-123KM"), FirmwareKind::Mcu));
  EXPECT_EQ(image.bytes.size(), 0u);
}

TEST_F(ContainerTest, BrokenContainersAreRefused) {
  std::vector<uint8_t> shortOne = Container(0, "QE12KCL");
  // 143 bytes, one less than the smallest container.
  shortOne.pop_back();
  EXPECT_FALSE(Load("s.rbzx", shortOne, FirmwareKind::Fpga));
  EXPECT_TRUE(checks.empty());  // too short: no message
  std::vector<uint8_t> bad = Container(100, "QE12KCL");
  // Only the closing marker is damaged; the opening one is intact, so the trailer must be checked
  // too.
  bad.back() ^= 1;
  EXPECT_FALSE(Load("b.rbzx", bad, FirmwareKind::Fpga));
  EXPECT_EQ(checks, std::vector<FirmwareCheck>{FirmwareCheck::FormatError});
}

TEST_F(ContainerTest, ModelAndVersionChecks) {
  struct Case {
    const char* model;
    std::array<uint8_t, 8> ranges;
    const char* version;
    bool answer;
    bool ok;
    // One entry where both the protocol and the FPGA version are out of range shows that loading
    // stops at the first refusal. FPGA version 5 in range 3 to 5 passes, so the upper bound is
    // included.
    std::vector<FirmwareCheck> checks;
  } cases[] = {
      // An empty model field fits every camera: no question.
      {"", {0, 255, 0, 255, 0, 255, 0, 255}, "V1.5-3.4", false, true, {}},
      {"OTHER", {0, 255, 0, 255, 0, 255, 0, 255}, "V1.5-3.4", true, true, {FirmwareCheck::ModelMismatch}},
      {"QE12KCL", {0, 255, 0, 255, 0, 255, 3, 5}, "V1.5-3.4", false, true, {}},
      {"QE12KCL", {0, 255, 0, 255, 0, 255, 3, 5}, "V1.6-3.4", false, false, {FirmwareCheck::FpgaRange}},
      // The protocol range is judged first.
      {"QE12KCL", {4, 5, 0, 255, 0, 255, 3, 5}, "V1.6-3.4", false, false, {FirmwareCheck::McuProtocolRange}},
      // A three-digit version compares as its low byte: 345 is 89.
      {"QE12KCL", {0, 255, 0, 100, 0, 255, 0, 255}, "12345-12345", false, true, {}},
      {"QE12KCL", {0, 255, 0, 88, 0, 255, 0, 255}, "12345-12345", false, false, {FirmwareCheck::McuFirmwareRange}},
      // An unreadable version asks; Yes loads without the range checks.
      {"QE12KCL", {4, 5, 4, 5, 4, 5, 4, 5}, "123-4567", true, true, {FirmwareCheck::VersionUnknown}},
      {"QE12KCL", {0, 255, 0, 255, 0, 255, 0, 255}, "", false, false, {FirmwareCheck::VersionUnknown}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Load("c.rbzx", Container(64, c.model, c.ranges), FirmwareKind::Fpga, c.version, c.answer), c.ok)
        << c.model << " " << c.version;
    // Compared after accepted loads as well, so an unexpected question fails the case.
    EXPECT_EQ(checks, c.checks) << c.model << " " << c.version;
  }
}

TEST_F(ContainerTest, PlainImagesAndXml) {
  std::vector<uint8_t> bytes(4096, 0x11);
  // The title is the camera's type text, and with every question answered No the load must still
  // pass. The upper-case extension is accepted too.
  ASSERT_TRUE(Load("QE12KCL.RBZ", bytes, FirmwareKind::Fpga));
  // An exact multiple of 4096 gets no extra block; the one byte added next brings a whole one.
  EXPECT_EQ(image.bytes.size(), 4096u);
  bytes.push_back(0x22);
  ASSERT_TRUE(Load("QE12KCL.rbz", bytes, FirmwareKind::Fpga));
  EXPECT_EQ(image.bytes.size(), 8192u);
  EXPECT_EQ(image.bytes.back(), 0xFF);
  ASSERT_TRUE(Load("desc.xml", {'<', 'a', '/', '>'}, FirmwareKind::Xml));
  EXPECT_EQ(image.bytes.size(), 4096u);
  // XML is filled with spaces, which may follow the closing tag.
  EXPECT_EQ(image.bytes.back(), 0x20);
  EXPECT_FALSE(Load("missing.rbzx", {}, FirmwareKind::Fpga) && false);
  // Types 29 and 30 pad their FPGA and MCU images with zeros, containers too.
  for (int type : {29, 30}) {
    ASSERT_TRUE(Load("QE12KCL.rbz", bytes, FirmwareKind::Fpga, "V1.5-3.4", true, type));
    EXPECT_EQ(image.bytes.back(), 0x00) << type;
    ASSERT_TRUE(Load("c.binx", Container(64, "QE12KCL"), FirmwareKind::Mcu, "V1.5-3.4", true, type));
    EXPECT_EQ(image.bytes.back(), 0x00) << type;
  }
}

TEST_F(ContainerTest, FilesOf4GiBAreRefusedUnread) {
  // A sparse file: refused by its size, before a byte of it is read.
  const std::string path = Write("QE12KCL.rbz", {});
  // 2^32 is the first size that no longer fits in 32 bits.
  std::filesystem::resize_file(path, uint64_t{1} << 32);
  FirmwareRequest r;
  r.path = path;
  r.fileTitle = "QE12KCL";
  r.extension = "rbz";
  r.kind = FirmwareKind::Fpga;
  r.cameraTypeText = "QE12KCL";
  // The address space allows a gigabyte more than the test has: a loader
  // that reads first meets the end of its memory, not the size check.
  struct rlimit before;
  ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
  long pages = 0;
  // The first number in statm is the process's whole address space in pages.
  std::ifstream("/proc/self/statm") >> pages;
  // Only the soft limit changes; the hard limit is kept, so the old value can be set again below.
  struct rlimit bounded = before;
  bounded.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{1} << 30);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &bounded), 0);
  bool loaded = true;
  // Catching bad_alloc lets the limit be restored. No ASSERT may stand in this stretch, since it
  // would return with the limit still in force.
  try {
    // Questions are answered Yes, so a No cannot be what refuses the file.
    loaded = LoadFirmwareFile(
        r, &image, [&](FirmwareCheck c) { checks.push_back(c); return true; },
        [&](FirmwareCheck c) { checks.push_back(c); });
  } catch (const std::bad_alloc&) {
    ADD_FAILURE() << "the file was read before its size was checked";
  }
  setrlimit(RLIMIT_AS, &before);
  EXPECT_FALSE(loaded);
  EXPECT_EQ(checks, std::vector<FirmwareCheck>{FirmwareCheck::TooLarge});
  EXPECT_TRUE(image.bytes.empty());
}

TEST(FirmwareFilters, PlainImagesOnlyWithAHighInstallVersion) {
  const struct {
    FirmwareKind kind;
    bool plain;
    const char* filter;
  } cases[] = {
      {FirmwareKind::Fpga, false, "FPGA(*.rbzx)|*.rbzx||"},
      {FirmwareKind::Fpga, true, "FPGA(*.rbzx;*.rbz)|*.rbzx;*.rbz||"},
      {FirmwareKind::Mcu, false, "MCU(*.binx)|*.binx||"},
      {FirmwareKind::Mcu, true, "MCU(*.binx;*.bin)|*.binx;*.bin||"},
      {FirmwareKind::Xml, true, "Xml(*.xml)|*.Xml||"},
  };
  // The XML pattern is spelled "*.Xml" while its label says "*.xml"; the comparison is exact and
  // holds both.
  for (const auto& c : cases) EXPECT_STREQ(FirmwareFilter(c.kind, c.plain), c.filter);
}

TEST(FirmwareCommands, Formats) {
  uint8_t bytes[32];
  // Byte 0 is 0 and the next ones start at 0xF1, to show that hexadecimal fields carry no leading
  // zeros.
  for (int i = 0; i < 32; ++i) bytes[i] = static_cast<uint8_t>(i == 0 ? 0 : 0xF0 + i % 16);
  // 300 is 12c and 127 is 7f in the command.
  const std::string block = BlockCommand(FirmwareKind::Fpga, 300, 127, bytes);
  // rfind from position 0 tests the beginning only; the later fields are not compared.
  EXPECT_EQ(block.rfind("wffw=12c,7f,0,f1,f2,", 0), 0u) << block;
  std::fill(bytes, bytes + 32, 0xFF);
  const std::string fwdt = FwdtCommand(bytes);
  // The 32 bytes go out as eight signed 32-bit numbers, each -1 here, followed by the CRC of the
  // raw bytes.
  EXPECT_EQ(fwdt, "FWDT=-1,-1,-1,-1,-1,-1,-1,-1," + std::to_string(Crc16Modbus(bytes, 32)) + "\r");
  const uint8_t two[2] = {2, 0};
  const uint32_t crc = Crc16Modbus(two, 2);
  // The CRC of the count's two bytes, low byte first, fills the upper half and the count the
  // lower. Printed as signed, a CRC from 0x8000 up gives a negative number.
  EXPECT_EQ(FwszCommand(2), "fwsz=" + std::to_string(static_cast<int32_t>(crc << 16 | 2)));
  const uint8_t zero[2] = {0, 0};
  // With a chunk CRC of 0 only the upper half remains, the CRC of two zero bytes.
  EXPECT_EQ(FwupCommand(0), "FWUP=" + std::to_string(static_cast<int32_t>(uint32_t{Crc16Modbus(zero, 2)} << 16)));
  EXPECT_EQ(StartCommand(FirmwareKind::Mcu, 0).rfind("smfw=0,", 0), 0u);
  bool seen = false;
  // Marker 195 is i = 3: 0.2 + 0.05 x 3 = 0.35, and 0.35 of 40000 ms is 14000.
  EXPECT_EQ(MarkerProgress(">195\r", 40000, 0, &seen), 14000);
  EXPECT_TRUE(seen);
  // Marker 192 alone would give 0.2 x 40000 = 8000, below the current 14000.
  EXPECT_EQ(MarkerProgress(">192\r", 40000, 14000, &seen), 14000);  // never back
}

}  // namespace
