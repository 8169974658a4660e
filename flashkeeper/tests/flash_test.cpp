// Updates through the library, the drivers and the simulated boards: an
// 8 MiB image by every flash method ends up in the board's flash file, the
// image switches follow each method's flow, and a flash fault ends the update
// as failed (33), with no success after it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <random>
#include <spawn.h>
#include <sys/wait.h>

#include "flash_clock.h"
#include "flash_env.h"
#include "flashkeeper_app.h"
#include "main_window.h"
#include "win32/process.h"
#include "win32/registry.h"
#include "win32/sync.h"

namespace {

using flashtest::Outcome;

// Global board indices: the Camera Link boards first, then CoaXPress, then 10-GigE Vision.
enum : unsigned {
  kMethod0, kMethod1, kMethod2, kMethod3, kProgramFault, kBusyFault, kUploadLoss, kCounterStall, kFamily15,
  kSwitchFault, kEraseStall,
  kUserImage, kMailbox, kUserImageFault, kMailboxFault, kGigE,
};
constexpr unsigned kClBoards = kUserImage;

const std::vector<flashtest::BoardLine> kBoards = {
    {"cl", "firmware_version = 0x00050A00\nserial = none"},  // 5.10.0: pages of 16-bit words
    {"cl", "firmware_version = 0x0005128C\nserial = none"},  // 5.18.140: chunks and image switch
    {"cl", "firmware_version = 0x00041000\nserial = none"},  // 4.16.0: 16-bit upload
    {"cl", "firmware_version = 0x000A0100\nserial = none"},  // 10.1.0: 32-bit upload with sum
    {"cl", "firmware_version = 0x00050A00\nserial = none\nfault.flash_program = 1"},
    {"cl", "firmware_version = 0x000A0100\nserial = none\nfault.flash_busy = 1"},
    {"cl", "firmware_version = 0x000A0100\nserial = none\nfault.flash_upload = 1"},
    {"cl", "firmware_version = 0x00041000\nserial = none\nfault.flash_counter = 1"},
    {"cl", "firmware_version = 0x000F0000\nserial = none"},
    {"cl", "firmware_version = 0x0005128C\nserial = none\nfault.flash_program = 1"},
    {"cl", "firmware_version = 0x00050A00\nserial = none\nfault.flash_erase_stall = 1"},
    {"cxp", "model = 0x02\nlinks = 1"},                      // mode 1: user image
    {"cxp", "model = 0x03\nfirmware_type = 0\nlinks = 1"},   // mode 2: mailbox
    {"cxp", "model = 0x02\nlinks = 1\nfault.flash_program = 1"},
    {"cxp", "model = 0x03\nfirmware_type = 0\nlinks = 1\nfault.flash_erase = 1"},
    {"nlg", "masters = 1\ndescription = Tarsel GigEVision Frame Grabber"},
};

std::vector<uint8_t> RandomImage(size_t n, unsigned seed) {
  std::vector<uint8_t> v(n);
  std::mt19937 gen(seed);
  for (auto& b : v) b = static_cast<uint8_t>(gen());
  return v;
}

std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = flashtest::CaseDir() + "/" + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return path;
}

// Bytes of a board's flash, by its global index.
std::vector<uint8_t> FlashOf(unsigned board, uint32_t address, uint32_t length) {
  if (board < kClBoards) return flashtest::ClBoard(board)->FlashCopy(address, length);
  if (board == kGigE) return flashtest::NlgBoard(0).FlashCopy(address, length);
  return flashtest::CxpBoard(board - kUserImage).FlashCopy(address, length);
}

// cmp of `length` bytes: the file from `fileSkip`, the flash file from `flashSkip`.
int Cmp(const std::string& flash, const std::string& file, size_t length, size_t flashSkip, size_t fileSkip) {
  const std::string cmd = "cmp -n " + std::to_string(length) + " " + flash + " " + file + " " +
                          std::to_string(flashSkip) + " " + std::to_string(fileSkip);
  return std::system(cmd.c_str());
}

class Flash : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "Flashkeeper";
    static char* argv[] = {name, nullptr};
    app_ = new flashkeeper::FlashkeeperApp(argc, argv);
    flashtest::StartBoards(kBoards);
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
    // The images and flash files of the case (the boards' last save at exit
    // then finds no folder to write to).
    std::error_code ec;
    std::filesystem::remove_all(flashtest::CaseDir(), ec);
  }
  void TearDown() override { flashkeeper::FlashkeeperApp::access().close(); }
  static flashkeeper::FlashkeeperApp* app_;
};
flashkeeper::FlashkeeperApp* Flash::app_ = nullptr;

constexpr size_t k8MiB = 8u << 20;

// Board index per Camera Link method.
class CameraLinkMethod : public Flash, public ::testing::WithParamInterface<int> {};

TEST_P(CameraLinkMethod, WritesTheImageIntoTheFlash) {
  const unsigned board = static_cast<unsigned>(GetParam());
  const auto image = RandomImage(k8MiB, 1 + board);
  const std::string file = WriteFile("fw.trfw", image);
  const Outcome o = flashtest::RunUpdate(board, QString::fromStdString(file));
  EXPECT_TRUE(o.succeeded()) << o.boxes.join("; ").toStdString();
  flashtest::ClBoard(board)->SaveFlash();
  EXPECT_EQ(Cmp(flashtest::FlashFile("cl", board), file, k8MiB, 0, 0), 0);
  // Only the method with an image switch writes the switch page.
  EXPECT_EQ(flashtest::ClBoard(board)->FlashSwitchPage().size(), board == kMethod1 ? 256u : 0u);
}

// What an update wrote is in the board's flash file once the program has
// ended: the case runs the updates in a child process of this test, which
// then exits as a program does, and reads the child's flash files.
TEST_F(Flash, FlashFilesHoldTheUpdatesAfterTheProgramEnds) {
  const struct {
    unsigned board;
    const char* file;  // the board's flash file in the child's folder
    uint32_t at;       // where image byte `from` lies
    size_t from;
  } cases[] = {
      {kMethod3, "flash-cl3.bin", 0, 0},
      {kUserImage, "flash-cxp0.bin", 0x1230100 + 34, 32},
      {kGigE, "flash-nlg0.bin", 0x1230100 + 34, 32},
  };
  constexpr size_t kSize = 64 * 1024;
  if (std::getenv("FLASHKEEPER_FLASH_CHILD")) {
    for (const auto& c : cases)
      if (!flashtest::RunUpdate(c.board, QString::fromStdString(WriteFile("child.trfw", RandomImage(kSize, 30 + c.board))))
               .succeeded())
        std::_Exit(3);
    std::exit(0);  // as the program ends: the boards are powered off
  }
  std::string self = "/proc/self/exe", filter = "--gtest_filter=Flash.FlashFilesHoldTheUpdatesAfterTheProgramEnds";
  char* argv[] = {self.data(), filter.data(), nullptr};
  setenv("FLASHKEEPER_FLASH_CHILD", "1", 1);
  pid_t child = -1;
  ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environ), 0);
  unsetenv("FLASHKEEPER_FLASH_CHILD");
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const std::string folder = flashtest::CaseDir() + "/case-" + std::to_string(child);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::ifstream in(folder + "/" + c.file, std::ios::binary);
    ASSERT_TRUE(in.is_open());
    const std::vector<uint8_t> image = RandomImage(kSize, 30 + c.board);
    std::vector<uint8_t> stored(kSize - c.from + 256);
    in.seekg(c.at);
    in.read(reinterpret_cast<char*>(stored.data()), static_cast<std::streamsize>(stored.size()));
    EXPECT_TRUE(std::equal(image.begin() + static_cast<long>(c.from), image.end(), stored.begin()));
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

// Reverses the bit order of each byte of a little-endian word: the reference
// of the switch page's words.
std::vector<uint8_t> ReversedBytes(unsigned word) {
  std::vector<uint8_t> out;
  for (int b = 0; b < 4; ++b) {
    const uint8_t v = static_cast<uint8_t>(word >> (8 * b));
    uint8_t r = 0;
    for (int k = 0; k < 8; ++k) r |= static_cast<uint8_t>((v >> k & 1) << (7 - k));
    out.push_back(r);
  }
  return out;
}

// The image switch of method 1 comes after the write, whatever the board
// reported of it: one word of status word 148, then 63 of status word 28,
// each byte's bits reversed. A write the board reports bad on every pass
// still ends as failed.
TEST_F(Flash, ImageSwitchPageFollowsTheWriteAndAFailedWriteStaysFailed) {
  const std::string file = WriteFile("switch.trfw", RandomImage(64 * 1024, 10));
  for (unsigned board : {kMethod1, kSwitchFault}) {
    SCOPED_TRACE(board);
    unsigned s0 = 0, s1 = 0;
    {
      VORN_BOARD_HANDLE h = VornOpen(2, board);
      ASSERT_NE(h, VORN_INVALID_HANDLE);
      VornReadRegisterByBar(h, 1, 148, &s0);
      VornReadRegisterByBar(h, 1, 28, &s1);
      VornClose(h);
    }
    const Outcome o = flashtest::RunUpdate(board, QString::fromStdString(file));
    EXPECT_TRUE(o.boxes.isEmpty()) << o.boxes.join("; ").toStdString();
    ASSERT_FALSE(o.finishes.empty());
    EXPECT_EQ(o.finishes.back(), board == kMethod1 ? 1 : 33);
    std::vector<uint8_t> page = ReversedBytes(s0);
    for (int i = 0; i < 63; ++i) {
      const std::vector<uint8_t> w = ReversedBytes(s1);
      page.insert(page.end(), w.begin(), w.end());
    }
    EXPECT_EQ(flashtest::ClBoard(board)->FlashSwitchPage(), page);
  }
}
INSTANTIATE_TEST_SUITE_P(Methods, CameraLinkMethod, ::testing::Values(kMethod0, kMethod1, kMethod2, kMethod3),
                         [](const auto& info) { return "method" + std::to_string(info.param); });

TEST_F(Flash, CoaXPressUserImageLiesBehindTwoErasedBytes) {
  const auto image = RandomImage(k8MiB, 2);
  const std::string file = WriteFile("cxp.trfw", image);
  const Outcome o = flashtest::RunUpdate(kUserImage, QString::fromStdString(file));
  ASSERT_TRUE(o.succeeded()) << o.boxes.join("; ").toStdString();
  EXPECT_EQ(o.statuses.value(0), "Erasing Firmware...");
  EXPECT_EQ(o.progress.back(), std::make_pair(qulonglong{0x196000}, 12u));
  auto& board = flashtest::CxpBoard(0);
  board.SaveFlash();
  // Flash bytes 0 to 33 read 0xFF; flash byte k holds image byte k - 2 above them.
  const auto head = board.FlashCopy(0x1230100, 34);
  EXPECT_EQ(head, std::vector<uint8_t>(34, 0xFF));
  EXPECT_EQ(Cmp(flashtest::FlashFile("cxp", 0), file, k8MiB - 32, 0x1230100 + 34, 32), 0);
}

TEST_F(Flash, MailboxWritesEveryByteBitReversed) {
  const auto image = RandomImage(k8MiB + 3, 3);  // the last word is completed with 0xFF bytes
  const std::string file = WriteFile("mailbox.trfw", image);
  const Outcome o = flashtest::RunUpdate(kMailbox, QString::fromStdString(file));
  ASSERT_TRUE(o.succeeded()) << o.boxes.join("; ").toStdString();
  std::vector<uint8_t> reversed(image.size());
  for (size_t i = 0; i < image.size(); ++i) {
    uint8_t b = image[i], r = 0;
    for (int k = 0; k < 8; ++k) r |= static_cast<uint8_t>((b >> k & 1) << (7 - k));
    reversed[i] = r;
  }
  const std::string reference = WriteFile("mailbox.reversed", reversed);
  auto& board = flashtest::CxpBoard(1);
  board.SaveFlash();
  EXPECT_EQ(Cmp(flashtest::FlashFile("cxp", 1), reference, image.size(), 0x400000, 0), 0);
  EXPECT_EQ(board.FlashCopy(0x400000 + k8MiB + 3, 1), std::vector<uint8_t>{0xFF});
}

// A mailbox erase the board answers with an error ends the update as failed
// before anything is written: the exception's records, oldest first, the
// programming's own last, then its code and status on the standard output.
TEST_F(Flash, MailboxErrorEndsTheUpdateWithTheExceptionsRecords) {
  const std::string file = WriteFile("mailbox_fault.trfw", RandomImage(64 * 1024, 16));
  const std::vector<uint8_t> before = FlashOf(kMailboxFault, 0x400000, 64 * 1024);
  testing::internal::CaptureStdout();
  const Outcome o = flashtest::RunUpdate(kMailboxFault, QString::fromStdString(file));
  std::fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(o.finishes, std::vector<int>{33});
  EXPECT_TRUE(o.boxes.isEmpty()) << o.boxes.join("; ").toStdString();
  EXPECT_EQ(std::count_if(o.progress.begin(), o.progress.end(), [](const auto& p) { return p.second == 11; }), 0);
  EXPECT_EQ(FlashOf(kMailboxFault, 0x400000, 64 * 1024), before);
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(out.substr(at, end - at));
  ASSERT_GE(lines.size(), 2u) << out;
  EXPECT_EQ(lines.back().rfind("Error: ", 0), 0u) << out;
  EXPECT_NE(lines[lines.size() - 2].find("CXPK20MailBoxController::ProgramFlash"), std::string::npos) << out;
}

// The 10-GigE Vision user area ends at 0x1A00000: its largest image is
// 8191998 bytes. A larger one is refused before the erase. A board whose
// version has minor 15 switches to the new image at the end; others do not.
TEST_F(Flash, GigEVisionUserImageFillsItsAreaAndSwitchesByItsVersion) {
  auto& board = flashtest::NlgBoard(0);
  const auto image = RandomImage(8191998, 4);
  const std::string file = WriteFile("nlg.trfw", image);
  const Outcome o = flashtest::RunUpdate(kGigE, QString::fromStdString(file));
  ASSERT_TRUE(o.succeeded()) << o.boxes.join("; ").toStdString();
  board.SaveFlash();
  EXPECT_EQ(Cmp(flashtest::FlashFile("nlg", 0), file, image.size() - 32, 0x1230100 + 34, 32), 0);
  EXPECT_FALSE(board.UserImageSelected());

  const std::vector<uint8_t> beyond(256, 0x5A);
  board.WriteFlash(0x1A00100, beyond);
  const Outcome big = flashtest::RunUpdate(kGigE, QString::fromStdString(WriteFile("big.trfw", RandomImage(k8MiB, 5))));
  EXPECT_TRUE(big.finishes.empty());
  EXPECT_EQ(big.boxes.value(0).section('\n', 0, 0), "Selected file too large!");
  EXPECT_TRUE(big.progress.empty());
  EXPECT_EQ(board.FlashCopy(0x1A00100, 256), beyond);
  EXPECT_FALSE(board.UserImageSelected());

  // Version word 0x12F4 of a board without the identification word reads
  // as 0x120F04: minor 15.
  {
    VORN_BOARD_HANDLE h = VornOpen(2, kGigE);
    ASSERT_NE(h, VORN_INVALID_HANDLE);
    ASSERT_EQ(VornWriteRegisterByBar(h, 2, 136, 0x12F4), 1);
    VornClose(h);
  }
  const Outcome switched = flashtest::RunUpdate(kGigE, QString::fromStdString(WriteFile("small.trfw", RandomImage(4096, 11))));
  EXPECT_TRUE(switched.succeeded()) << switched.boxes.join("; ").toStdString();
  EXPECT_TRUE(board.UserImageSelected());
}

// A fault of the flash ends the update as failed; no success follows, and
// the failure is the window's status text, not a box of its own.
TEST_F(Flash, FlashFaultsEndTheUpdateAsFailed) {
  const std::string file = WriteFile("small.trfw", RandomImage(64 * 1024, 6));
  for (unsigned board : {kProgramFault, kBusyFault}) {
    SCOPED_TRACE(board);
    const Outcome o = flashtest::RunUpdate(board, QString::fromStdString(file));
    ASSERT_FALSE(o.finishes.empty());
    EXPECT_EQ(o.finishes.back(), 33);
    EXPECT_EQ(std::count(o.finishes.begin(), o.finishes.end(), 1), 0);
    EXPECT_TRUE(o.boxes.isEmpty()) << o.boxes.join("; ").toStdString();
  }
}

// An image of 8192 bytes: method 0 writes its 32 pages, reporting B, B + 256
// ... B + 7936 (B = 2 blocks · 1024); method 1 writes 3 chunks of 4096
// bytes, the last one zero, reporting H + 4096, H + 8192, H + 12288
// (H = 1200 / 2 · 1024).
TEST_F(Flash, WritesGoPageByPageOrChunkByChunk) {
  const auto image = RandomImage(8192, 14);
  const std::string file = WriteFile("pages.trfw", image);
  const struct {
    unsigned board;
    std::vector<qulonglong> writes;
  } cases[] = {
      {kMethod0, [] {
         std::vector<qulonglong> v;
         for (qulonglong p = 0; p < 32; ++p) v.push_back(2048 + 256 * p);
         return v;
       }()},
      {kMethod1, {614400 + 4096, 614400 + 8192, 614400 + 12288}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.board);
    const Outcome o = flashtest::RunUpdate(c.board, QString::fromStdString(file));
    EXPECT_TRUE(o.succeeded()) << ::testing::PrintToString(o.finishes);
    std::vector<qulonglong> writes;
    for (const auto& [value, state] : o.progress)
      if (state == 1) writes.push_back(value);
    EXPECT_EQ(writes, c.writes);
    EXPECT_EQ(flashtest::ClBoard(c.board)->FlashCopy(0, 8192), image);
  }
  EXPECT_EQ(flashtest::ClBoard(kMethod1)->FlashCopy(8192, 4096), std::vector<uint8_t>(4096, 0));
}

// Method 0: an erase whose progress counter stops between two polls fails its
// try; after three failed tries the erase is reported (32) and the pages are
// written regardless, the update ending as a success.
TEST_F(Flash, StalledEraseCounterIsReportedAndThePagesAreWrittenRegardless) {
  const auto image = RandomImage(8192, 15);
  const std::string file = WriteFile("stall.trfw", image);
  const Outcome o = flashtest::RunUpdate(kEraseStall, QString::fromStdString(file));
  EXPECT_EQ(o.finishes, (std::vector<int>{32, 1}));
  EXPECT_TRUE(o.boxes.isEmpty()) << o.boxes.join("; ").toStdString();
  std::vector<qulonglong> writes;
  for (const auto& [value, state] : o.progress)
    if (state == 1) writes.push_back(value);
  EXPECT_EQ(writes.size(), 32u);
  EXPECT_EQ(flashtest::ClBoard(kEraseStall)->FlashCopy(0, 8192), image);
}

// Method 3: an upload whose sum the board does not confirm is sent again,
// as state 3, and the image still lands whole. Method 2: a page counter that
// stays 0 while the board reports its programming done ends with the
// "Wait write time is too short" report (state 1), not a success.
TEST_F(Flash, UploadsAreRepeatedAndAStalledCounterIsReported) {
  // Method 3 erases by the image's blocks: large enough for the board's erase.
  const auto image = RandomImage(256 * 1024, 13);
  const std::string file = WriteFile("upload.trfw", image);
  const Outcome resent = flashtest::RunUpdate(kUploadLoss, QString::fromStdString(file));
  EXPECT_TRUE(resent.succeeded()) << ::testing::PrintToString(resent.finishes);
  const auto state = [](const Outcome& o, uint s) {
    return std::count_if(o.progress.begin(), o.progress.end(), [&](const auto& p) { return p.second == s; });
  };
  EXPECT_GT(state(resent, 2), 0);
  EXPECT_GT(state(resent, 3), 0);
  flashtest::ClBoard(kUploadLoss)->SaveFlash();
  EXPECT_EQ(Cmp(flashtest::FlashFile("cl", kUploadLoss), file, image.size(), 0, 0), 0);

  const Outcome stalled = flashtest::RunUpdate(kCounterStall, QString::fromStdString(file));
  EXPECT_EQ(stalled.eraseTimeShort, std::vector<unsigned>{1});
  EXPECT_EQ(std::count(stalled.finishes.begin(), stalled.finishes.end(), 1), 0);
  EXPECT_TRUE(stalled.boxes.isEmpty());
}

// A CoaXPress board whose version cannot be read (here: no board at that
// index any more) starts no update and says so.
TEST_F(Flash, PcieBoardThatCannotBeReadSaysSo) {
  const std::string file = WriteFile("cxp.trfw", RandomImage(4096, 12));
  flashkeeper::FirmwareUpdateThread t;
  QStringList boxes;
  bool started = false;
  QObject::connect(&t, &flashkeeper::FirmwareUpdateThread::signalMessageBoxError, [&](QString s) { boxes << s; });
  QObject::connect(&t, &flashkeeper::FirmwareUpdateThread::signalStartUpdate, [&] { started = true; });
  const flashkeeper::BoardRow row = flashkeeper::readBoardRow(kUserImage);
  t.startUpdate(row.name, 99, row.modelCode.toUpper(), QString::fromStdString(file));
  EXPECT_EQ(boxes, QStringList{"Cannot open frame grabber 99, error: 0x0."});
  EXPECT_FALSE(started);
  EXPECT_FALSE(t.isRunning());
  EXPECT_FALSE(t.updating());
}

TEST_F(Flash, FileChecksBeforeAnyFlashAccess) {
  // Family 15 keeps the 8 MiB limit of mode 0 and has no flash method.
  const Outcome big = flashtest::RunUpdate(kFamily15, QString::fromStdString(WriteFile("x.trfw", RandomImage(9u << 20, 7))));
  EXPECT_EQ(big.boxes, QStringList{"Selected file too large!"});
  const Outcome unknown =
      flashtest::RunUpdate(kFamily15, QString::fromStdString(WriteFile("y.trfw", RandomImage(k8MiB, 8))));
  EXPECT_EQ(unknown.boxes, QStringList{"Unknown firmware version"});
  const Outcome missing = flashtest::RunUpdate(kMethod0, QString::fromStdString(flashtest::CaseDir() + "/none.trfw"));
  EXPECT_EQ(missing.boxes, QStringList{"Failed to open firmware file!"});
  EXPECT_TRUE(missing.finishes.empty());
}

// A file too short to be an image is refused before the board's flash is
// touched, on every family: an empty file everywhere, a file of at most 254
// bytes where the user image is written page by page. Each board first holds
// an image, which the refused file leaves in place. A short file is flashed
// where the method takes it (Camera Link pages, the mailbox).
TEST_F(Flash, FileTooShortForAnImageIsRefusedBeforeTheFlashIsTouched) {
  const QString again = "Restarting this program will not help: please choose a complete firmware file.";
  const QString empty = "Selected file is empty!\n" + again, shortImage = "Selected file too short for a firmware image!\n" + again;
  auto flash = [](unsigned board, uint32_t address) { return FlashOf(board, address, 8192); };
  const struct {
    unsigned board;
    uint32_t image;  // where the image lands in the flash
    size_t size;
    QString refusal;  // empty: the file is flashed
  } cases[] = {
      {kMethod0, 0, 0, empty},          {kMethod1, 0, 0, empty},          {kMethod2, 0, 0, empty},
      {kMethod3, 0, 0, empty},          {kUserImage, 0x1230100, 0, empty}, {kMailbox, 0x400000, 0, empty},
      {kGigE, 0x1230100, 0, empty},     {kUserImage, 0x1230100, 100, shortImage},
      {kUserImage, 0x1230100, 254, shortImage}, {kGigE, 0x1230100, 1, shortImage},
      {kMailbox, 0x400000, 100, {}},    {kMethod0, 0, 6, {}},
      // Method 3 erases only the image's blocks, within the wait it gives them.
      {kMethod3, 0, 6, {}},             {kMethod3, 0, 100 * 1024, {}},
  };
  const std::string full = WriteFile("full.trfw", RandomImage(256 * 1024, 15));
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "board " << c.board << ", " << c.size << " bytes");
    ASSERT_TRUE(flashtest::RunUpdate(c.board, QString::fromStdString(full)).succeeded());
    const std::vector<uint8_t> before = flash(c.board, c.image);
    const std::vector<uint8_t> bytes = RandomImage(c.size, 16);
    const Outcome o = flashtest::RunUpdate(c.board, QString::fromStdString(WriteFile("short.trfw", bytes)));
    if (c.refusal.isEmpty()) {
      EXPECT_TRUE(o.succeeded()) << o.boxes.join("; ").toStdString();
      const std::vector<uint8_t> now = flash(c.board, c.image);
      if (c.board != kMailbox) {  // the mailbox stores each byte bit-reversed
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), now.size()), now.begin()));
      }
      continue;
    }
    EXPECT_EQ(o.boxes.join(" | ").toStdString(), c.refusal.toStdString());
    EXPECT_TRUE(o.finishes.empty()) << ::testing::PrintToString(o.finishes);
    EXPECT_TRUE(o.progress.empty());
    EXPECT_TRUE(o.statuses.isEmpty()) << o.statuses.join("; ").toStdString();
    EXPECT_EQ(flash(c.board, c.image), before);
  }
}

// A file larger than what the board's flash takes is refused before anything
// is erased: the Camera Link flash of 16 MiB, the user image up to its mode's
// last page address, the mailbox image up to the end of the 32 MiB flash.
TEST_F(Flash, FileLargerThanTheFlashIsRefusedBeforeTheErase) {
  const struct {
    unsigned board;
    uint32_t image;  // where an image lies in the flash
    size_t size;
    size_t largest;  // bytes the flash takes
  } cases[] = {
      {kMethod2, 0, 17u << 20, (16u << 20) - 4096},
      {kMethod3, 0, 16u << 20, (16u << 20) - 4096},
      {kUserImage, 0x1230100, 40u << 20, 0x1F00000 - 0x1230100 + 254},  // mode 1
      {kGigE, 0x1230100, 0x1A00000 - 0x1230100 + 255, 0x1A00000 - 0x1230100 + 254},  // mode 3
      {kMailbox, 0x400000, (28u << 20) + 1, 28u << 20},
  };
  const std::string small = WriteFile("small.trfw", RandomImage(64 * 1024, 21));
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "board " << c.board << ", " << c.size << " bytes");
    ASSERT_TRUE(flashtest::RunUpdate(c.board, QString::fromStdString(small)).succeeded());
    auto flash = [&] { return FlashOf(c.board, c.image, 64 * 1024); };
    const std::vector<uint8_t> before = flash();
    const Outcome o =
        flashtest::RunUpdate(c.board, QString::fromStdString(WriteFile("large.trfw", std::vector<uint8_t>(c.size, 0x5A))));
    EXPECT_EQ(o.boxes.join(" | ").toStdString(),
              "Selected file too large!\nThe board's flash takes at most " + std::to_string(c.largest) +
                  " bytes of firmware.");
    EXPECT_TRUE(o.finishes.empty()) << ::testing::PrintToString(o.finishes);
    EXPECT_TRUE(o.progress.empty());
    EXPECT_TRUE(o.statuses.isEmpty()) << o.statuses.join("; ").toStdString();
    EXPECT_EQ(flash(), before);
  }
  std::filesystem::remove(flashtest::CaseDir() + "/large.trfw");
}

TEST_F(Flash, ImageIsPaddedToWholeBlocksExceptInMailboxMode) {
  const std::string file = WriteFile("z.trfw", RandomImage(5000, 9));
  flashkeeper::FirmwareUpdateThread t;
  t.startUpdate(flashkeeper::readBoardRow(kFamily15).name, kFamily15, "0", QString::fromStdString(file));
  EXPECT_EQ(t.paddedSize, 8192u);
  ASSERT_EQ(t.image->size(), 12288u);
  EXPECT_TRUE(std::all_of(t.image->begin() + 5000, t.image->end(), [](uint8_t b) { return b == 0; }));
  const flashkeeper::BoardRow mailbox = flashkeeper::readBoardRow(kMailbox);
  t.startUpdate(mailbox.name, kMailbox, mailbox.modelCode.toUpper(), QString::fromStdString(file));
  t.wait();
  EXPECT_EQ(t.mode, 2);
  EXPECT_EQ(t.paddedSize, 5000u);
}

// At a first start the window shows only when the installation folder holds
// a newer Camera Link firmware than the oldest board of its family, and the
// user takes it.
TEST_F(Flash, FirstStartOffersANewerCameraLinkFirmware) {
  const QString install = QString::fromStdString(flashtest::CaseDir()) + "/install";
  const QString folder = install + "/Firmware/FrameGrabber/CameraLink";
  QDir().mkpath(folder);
  const std::string dir = install.toStdString();
  auto firstStart = [&] {
    win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", "Directory", win32::REG_SZ,
                           dir.c_str(), static_cast<win32::DWORD>(dir.size() + 1));
    win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", "Initialize", win32::REG_SZ, "0", 2);
  };
  firstStart();
  EXPECT_FALSE(flashkeeper::MainWindow().showWindow());  // nothing newer: the window stays hidden

  QFile(folder + "/x_5.11.0.trfw").open(QIODevice::WriteOnly);
  firstStart();
  QString asked;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      asked = box->text();
      for (QAbstractButton* b : box->buttons())
        if (b->text() == "Yes") b->click();
    }
  });
  answer.start(20);
  flashkeeper::MainWindow window;
  EXPECT_EQ(asked, "The current collection card firmware version is not the last version, whether to update?");
  EXPECT_TRUE(window.showWindow());
  EXPECT_EQ(window.findChild<QLineEdit*>("lineEdit_firmwarePath")->text(), folder + "/x_5.11.0.trfw");
}

// A board that another program holds: the user may end the workbench, but
// no program of that name runs here, so the start-up gives up at once.
TEST_F(Flash, HeldBoardOffersToEndTheWorkbenchAndGivesUp) {
  win32::HANDLE held = win32::CreateMutexW(nullptr, win32::FALSE, L"Vorn_Board2_Index0");
  ASSERT_NE(held, nullptr);
  QStringList asked;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || (!asked.isEmpty() && asked.last() == box->text())) return;
    asked << box->text();
    for (QAbstractButton* b : box->buttons())
      if (b->text() == "Yes" || b->text() == "OK" || b->text() == "&OK") b->click();
  });
  answer.start(20);
  std::filesystem::remove(win32::SystemCommandLog());
  EXPECT_FALSE(app_->checkBoardsFree());
  win32::CloseHandle(held);
  EXPECT_EQ(asked, (QStringList{"Camera Link frame grabber has been opened.\nDo you want to close all Grabstudio.exe?",
                                "Camera Link frame grabber has been opened.\nPlease close all devices and restart this program!"}));
  std::ifstream log(win32::SystemCommandLog());
  std::string line;
  std::getline(log, line);
  EXPECT_EQ(line, "taskkill\t/im\tGrabstudio.exe\t/f");
}

// The device host linked into this test serves simulated boards: they take
// VORN_FLASH_TIME_SCALE (0 here).
TEST_F(Flash, SimulatedBoardsTakeTheTimeScale) {
  EXPECT_EQ(flashkeeper::FlashClock::instance().scale(), 0.0);
}

}  // namespace
