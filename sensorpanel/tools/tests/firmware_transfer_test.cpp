// Firmware transfers against the simulated camera on a pty: the command log
// of each protocol (CRCs recomputed by python3-crcmod), the image the camera
// rebuilt, the upgrade waits on a virtual clock, and the reconnect after an
// MCU upgrade.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "camera_config.h"
#include "camera_fixture.h"
#include "service_fixture.h"
#include "command_dictionary.h"
#include "command_service.h"
#include "firmware_transfer.h"
#include "language.h"
#include "protocol.h"

using namespace sensorpanel;
using sensorpanel::test::PtyCamera;
using sensorpanel::test::TypeFile;

namespace {

using Service = sensorpanel::test::RecordingService;

// The windows, recorded, on a virtual clock that runs ten times faster than
// the empty 100 ms reads.
struct Ui : IFirmwareUi {
  std::vector<std::string> asked, told, statuses, captions;
  std::vector<int> progress, countdown;
  bool answer = false;
  int repower = 0;
  int64_t clock = 0;
  std::function<void()> onProgress, onTimedBegin;
  // The timed bar: "begin <expected ms>" and "end", each with the last
  // command the camera had received then.
  std::vector<std::string> timed;
  std::function<std::string()> lastCommand;
  void BeginTimedProgress(int ms) override {
    timed.push_back("begin " + std::to_string(ms) + " " + lastCommand());
    if (onTimedBegin) onTimedBegin();
  }
  void EndTimedProgress() override { timed.push_back("end " + lastCommand()); }
  std::function<void()> onAsk;
  bool AskYesNo(const std::string& text) override {
    asked.push_back(text);
    if (onAsk) onAsk();
    return answer;
  }
  void Inform(const std::string& text) override { told.push_back(text); }
  void Status(const std::string& text, int) override { statuses.push_back(text); }
  void BeginProgress(const std::string& caption) override { captions.push_back(caption); }
  void SetProgress(int percent) override {
    progress.push_back(percent);
    if (onProgress) onProgress();
  }
  void EndProgress() override {}
  void Countdown(int ms) override { countdown.push_back(ms); }
  void RepowerNotice() override { ++repower; }
  int64_t NowMs() override { return clock; }
  void Pause(int ms) override { clock += ms; }
  void Pump() override { clock += 1000; }  // faster than real time
};

struct FirmwareTest : ::testing::Test {
  void SetUp() override {
    g_LanguageTable.m_nLanguage = 1;
    camera = std::make_unique<PtyCamera>(TypeFile("family04"), 43, 9600);
    camera->camera.SetLogFile("");
    app.m_pCameraConfig = CreateCameraConfig("QE12KCL-123KM", &app);
    app.m_pReplyBuffer.reset(new char[kReplyBufferSize]());
    app.m_nCameraType = 56;
    app.m_strPortName = camera->Port();
    app.m_nBaudRate = 9600;
    BuildCommandDictionary(56, "WWZ213MCL-9C", 1, &app.m_mapCommandText);
    ASSERT_TRUE(app.m_pCameraConfig->Open(app.m_strPortName, app.m_nBaudRate));
    ui.lastCommand = [this] {
      const std::vector<std::string> log = camera->camera.CommandLog();
      return log.empty() ? std::string("-") : log.back().substr(0, log.back().find('='));
    };
  }
  void TearDown() override {
    if (app.m_pCameraConfig) app.m_pCameraConfig->Close();
  }
  static FirmwareImage Image(size_t size, uint8_t fill = 0xFF) {
    FirmwareImage image;
    image.imageSize = size;
    for (size_t i = 0; i < size; ++i) image.bytes.push_back(static_cast<uint8_t>((i * 131) >> 3));
    image.bytes.resize((size + 4095) / 4096 * 4096, fill);
    return image;
  }
  // The camera's log checked line by line by an independent CRC.
  void CheckLog(const FirmwareImage& image, const std::string& protocol) {
    const std::filesystem::path dir = std::filesystem::path(std::getenv("VORN_BINARY_DIR")) / "testroot" /
                                      "sensorpanel_firmware_test";
    std::filesystem::create_directories(dir);
    {
      std::ofstream log(dir / "log.txt");
      for (const std::string& line : camera->camera.CommandLog())
        if (!line.empty()) log << line << "\n";
      std::ofstream(dir / "image.bin", std::ios::binary)
          .write(reinterpret_cast<const char*>(image.bytes.data()), static_cast<std::streamsize>(image.bytes.size()));
    }
    const std::string command = "/usr/bin/python3 " + std::string(std::getenv("VORN_SOURCE_DIR")) +
                                "/sensorpanel/tools/tests/firmware_log.py " + protocol + " " +
                                (dir / "log.txt").string() + " " + (dir / "image.bin").string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }

  SensorpanelState app;
  std::unique_ptr<PtyCamera> camera;
  Ui ui;
};

TEST_F(FirmwareTest, BlockDownloadAndMarkerUpgradeOfFpga) {
  Service service(app);
  CFirmwareTransfer transfer(service, app, ui);
  const FirmwareImage image = Image(5000);
  FirmwareRecord record;
  ASSERT_EQ(transfer.Download(FirmwareKind::Fpga, image, &record), TransferEnd::Complete);
  EXPECT_TRUE(record.ready);
  EXPECT_EQ(camera->camera.FirmwareImage('F'), image.bytes);
  EXPECT_EQ(ui.captions, (std::vector<std::string>{"Preparing Download", "Download Firmware..."}));
  // 2 blocks: the bar runs over 2 x 15 + 10000 ms while the start command waits.
  EXPECT_EQ(ui.timed, (std::vector<std::string>{"begin 10030 -", "end sffw"}));
  EXPECT_EQ(ui.progress.back(), 99);
  ASSERT_EQ(transfer.Upgrade(FirmwareKind::Fpga, record), TransferEnd::Complete);
  EXPECT_TRUE(camera->camera.FirmwareFlashed('F'));
  EXPECT_EQ(ui.statuses.back(), "Firmware Upgrading Success");
  EXPECT_EQ(ui.repower, 1);
  CheckLog(image, "block");
}

TEST_F(FirmwareTest, FwdtDownloadAndUpgradeOfTypes29And30) {
  Service service(app);
  CFirmwareTransfer transfer(service, app, ui);
  const FirmwareImage image = Image(4096);
  FirmwareRecord record;
  ASSERT_EQ(transfer.DownloadFwdt(true, image, &record), TransferEnd::Complete);
  EXPECT_EQ(camera->camera.FirmwareImage('F'), image.bytes);
  // The timed bar covers the size command (1 block: 1 x 15 + 2000 ms).
  EXPECT_EQ(ui.timed, (std::vector<std::string>{"begin 2015 fwin", "end fwsz"}));
  ASSERT_EQ(transfer.Upgrade(FirmwareKind::Fpga, record, false, true), TransferEnd::Complete);
  EXPECT_TRUE(camera->camera.FirmwareFlashed('F'));
  CheckLog(image, "fwdt");
}

// A Cancel that comes as the camera answers "fwin" sends neither the size nor
// any data line, and tells of no failure.
TEST_F(FirmwareTest, FwdtCancelledAfterTheOpenSendsNoSize) {
  Service service(app);
  CFirmwareTransfer transfer(service, app, ui);
  ui.onTimedBegin = [this] { app.m_bCancel = true; };
  FirmwareRecord record;
  EXPECT_EQ(transfer.DownloadFwdt(true, Image(4096), &record), TransferEnd::Cancelled);
  EXPECT_FALSE(record.ready);
  const std::vector<std::string> log = camera->camera.CommandLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "fwin=1");
  EXPECT_TRUE(ui.told.empty());
}

// A block line the camera refuses three times is offered again: Yes sends
// the same line once more and the download goes on (the progress window's
// Cancel then ends it); No stops it at once. Neither image can be flashed.
TEST_F(FirmwareTest, ARefusedBlockIsOfferedAgain) {
  for (const bool again : {true, false}) {
    SCOPED_TRACE(again ? "Yes" : "No");
    Service service(app);
    CFirmwareTransfer transfer(service, app, ui);
    ui.asked.clear();
    const FirmwareImage image = Image(4096);
    const std::string second = BlockCommand(FirmwareKind::Mcu, 0, 1, image.bytes.data() + 32);
    camera->camera.SetSwitches({.refuse = {Upper(second)}});
    ui.answer = again;
    // The camera takes the line from the second offer on.
    ui.onAsk = [this] { camera->camera.SetSwitches({}); };
    ui.onProgress = [this] {
      if (!ui.asked.empty()) app.m_bCancel = true;
    };
    const size_t before = camera->camera.CommandLog().size();
    FirmwareRecord record;
    EXPECT_EQ(transfer.Download(FirmwareKind::Mcu, image, &record), TransferEnd::Cancelled);
    EXPECT_FALSE(record.ready);
    EXPECT_EQ(ui.asked, std::vector<std::string>{"Download Firmware Failure,Whether to Download?"});
    const std::vector<std::string> log = camera->camera.CommandLog();
    EXPECT_EQ(std::count(log.begin() + static_cast<long>(before), log.end(), second), again ? 4 : 3);
    // Yes: the lines after it follow; No: nothing after it.
    EXPECT_EQ(log.back() != second, again);
  }
  ui.onProgress = nullptr;
}

TEST_F(FirmwareTest, CancelledDownloadCannotBeFlashed) {
  Service service(app);
  CFirmwareTransfer transfer(service, app, ui);
  int sent = 0;
  ui.onProgress = [&] {
    if (++sent == 10) app.m_bCancel = true;  // the progress dialog's Cancel
  };
  FirmwareRecord record;
  EXPECT_EQ(transfer.Download(FirmwareKind::Mcu, Image(4096), &record), TransferEnd::Cancelled);
  EXPECT_FALSE(record.ready);
  const size_t logged = camera->camera.CommandLog().size();
  EXPECT_EQ(transfer.Upgrade(FirmwareKind::Mcu, record), TransferEnd::Failed);
  EXPECT_EQ(camera->camera.CommandLog().size(), logged);  // nothing was sent
}

TEST_F(FirmwareTest, SilentCameraEndsTheUpgradeWithTheNoticeAndARefusedStartAnExit) {
  Service service(app);
  CFirmwareTransfer transfer(service, app, ui);
  FirmwareRecord record;
  ASSERT_EQ(transfer.Download(FirmwareKind::Fpga, Image(100), &record), TransferEnd::Complete);
  // A camera that never answers ends both waits alike: after the expected
  // time the marker wait, after the first read the percent wait (types 8, 9
  // and 12), each with the re-power notice and the success text.
  camera->camera.SetSwitches({.silent = true});
  EXPECT_EQ(transfer.Upgrade(FirmwareKind::Fpga, record), TransferEnd::Complete);
  EXPECT_EQ(ui.statuses.back(), "Firmware Upgrading Success");
  EXPECT_EQ(ui.repower, 1) << "no re-power notice after the wait";
  EXPECT_GT(ui.clock, transfer.m_nExpectedMs);
  ui.repower = 0;
  EXPECT_EQ(transfer.Upgrade(FirmwareKind::Fpga, record, true), TransferEnd::Complete);
  EXPECT_EQ(ui.statuses.back(), "Firmware Upgrading Success");
  EXPECT_EQ(ui.repower, 1);
  EXPECT_EQ(transfer.m_nExpectedMs, 10);
  // Start command unanswered: the exit message, no block.
  FirmwareRecord none;
  EXPECT_EQ(transfer.DownloadFwdt(false, Image(64), &none), TransferEnd::Cancelled);
  EXPECT_EQ(ui.told.back(), "Preparing Download Failure,Exit");
}

TEST_F(FirmwareTest, McuUpgradeFindsTheRestartedCamera) {
  Service service(app);
  CFirmwareTransfer transfer(service, app, ui);
  // The camera runs at another rate; after flashing it restarts at 9600.
  ASSERT_TRUE(service.SendCommand("BAUD=57600", 2000, 1));
  app.m_nBaudRate = 57600;
  app.m_pCameraConfig->Close();
  ASSERT_TRUE(app.m_pCameraConfig->Open(app.m_strPortName, 57600));
  const FirmwareImage image = Image(4096);
  FirmwareRecord record;
  ASSERT_EQ(transfer.Download(FirmwareKind::Mcu, image, &record), TransferEnd::Complete);
  ASSERT_EQ(transfer.Upgrade(FirmwareKind::Mcu, record), TransferEnd::Complete);
  EXPECT_EQ(ui.countdown.front(), 464);
  EXPECT_EQ(ui.countdown.back(), -1);
  EXPECT_EQ(app.m_nBaudRate, 9600);
  EXPECT_EQ(ui.told.back(), "MCU Firmware Upgrade Success!");
  EXPECT_EQ(camera->camera.FirmwareImage('M'), image.bytes);
}

}  // namespace
