/*
 * Checks the simulated camera by sending command text and comparing the exact reply bytes, then
 * looking at the values, tables and command log it kept. Most tests build the camera from the
 * kType description through a fixture whose Send returns what one command produced; others parse
 * small descriptions of their own. The last test goes through a real pseudo-terminal instead of
 * calling Receive directly. Commands within a test build on each other's state, so their order
 * matters.
 */
#include <sim/command_camera.h>
#include <sim/pty_line.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <mutex>

namespace {

// The expected replies below depend on these numbers: tprd starts at 1000 and takes 10 to 5000,
// ffcs reports three steps, waix has 2 rows of 3 columns, and seta has 4 entries.
const char* kType = R"(
[camera]
Type=TCAM-1
Serial=S1
Version=1.0
baud=9600
[params]
tprd=1000 | 10 | 5000
name=abc
temp=40.0 | ro
sync=0 | 0 | 2
[actions]
ffcs=3 | 1
[conflicts]
tprd=sync:2
[tables]
wffp=rffp | 0,0 4095,4095
[grids]
waix=raix | 2 | 3
[entries]
seta=4 | sava | gota
)";

struct CommandCameraTest : ::testing::Test {
  CommandCameraTest() : camera(*sim::CameraType::Parse(kType, nullptr)) {
    camera.SetTransmit([this](const uint8_t* d, size_t n) {
      std::lock_guard<std::mutex> lock(mutex);
      received.append(reinterpret_cast<const char*>(d), n);
    });
  }
  // Returns only what arrived for this command. The lock is dropped around Receive and Flush
  // because the transmit callback takes the same mutex; Flush comes before the copy so that the
  // whole reply is in.
  std::string Send(const std::string& command) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      received.clear();
    }
    camera.Receive(reinterpret_cast<const uint8_t*>(command.data()), command.size());
    camera.Flush();
    std::lock_guard<std::mutex> lock(mutex);
    return received;
  }
  sim::CommandCamera camera;
  std::mutex mutex;
  std::string received;
};

TEST_F(CommandCameraTest, RepliesFollowTheProtocol) {
  struct Case { const char* command; const char* reply; };
  // The rows run in order on one camera. tprd=3000 is within its bounds and fails only because
  // sync=2 was accepted before it, so tprd still holds 2000 at the end. Keys match in either case,
  // and the reply uses the lower-case name.
  const Case cases[] = {
      {"tprd=2000\r", ">Ok\r"},
      {"TPRD\r", "tprd=2000\r>Ok\r"},
      {"tprd=9\r", ">131\r"},        // below the bound
      {"tprd=12x\r", ">133\r"},      // not a number
      {"temp=3\r", ">132\r"},        // read only
      {"nosuch=1\r", ">128\r"},
      {"1\r", ">128\r"},
      {"name=xyz\r", ">Ok\r"},
      {"sync=2\r", ">Ok\r"},
      {"tprd=3000\r", ">130\r"},     // conflicts with sync=2
      {"ffcs=1\r", ">192\r>193\r>194\r>Ok\r"},
      {"BAUD=1234\r", ">131\r"},
  };
  for (const auto& c : cases) EXPECT_EQ(Send(c.command), c.reply) << c.command;
  EXPECT_EQ(camera.Value("tprd"), "2000");
  EXPECT_EQ(camera.Value("name"), "xyz");
}

TEST(CommandCameraTables, EditsRemoveAndClearTheRowsHeld) {
  const char* type = "[camera]\nType=T\n[tables]\nadbp = bplt | 1,2 3,4 | bp=\n[table edits]\nrmbp = adbp | remove\n"
                     "bpcl = adbp | clear\n";
  sim::CommandCamera camera(*sim::CameraType::Parse(type, nullptr));
  std::mutex mutex;
  std::string received;
  camera.SetTransmit([&](const uint8_t* d, size_t n) {
    std::lock_guard<std::mutex> lock(mutex);
    received.append(reinterpret_cast<const char*>(d), n);
  });
  auto send = [&](const std::string& command) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      received.clear();
    }
    const std::string line = command + "\r";
    camera.Receive(reinterpret_cast<const uint8_t*>(line.data()), line.size());
    camera.Flush();
    std::lock_guard<std::mutex> lock(mutex);
    return received;
  };
  // An edit works on the rows the camera came with until some are written.
  const std::pair<const char*, const char*> steps[] = {
      {"BPLT", "bp=1,2\rbp=3,4\r>Ok\r"}, {"RMBP=1,2", ">Ok\r"}, {"ADBP=5,6", ">Ok\r"},
      {"RMBP=9,9", ">131\r"},              {"RMBP", ">131\r"},    {"BPLT", "bp=3,4\rbp=5,6\r>Ok\r"},
      {"BPCL", ">Ok\r"},                   {"BPLT", ">Ok\r"},
  };
  for (const auto& [command, reply] : steps) EXPECT_EQ(send(command), reply) << command;
  send("ADBP=7,8");
  // After a clear the table stays empty rather than going back to its first rows, so the new row
  // stands alone.
  EXPECT_EQ(camera.TableRows("adbp"), (std::vector<std::string>{"7,8"}));
  std::string error;
  EXPECT_FALSE(sim::CameraType::Parse("[camera]\nType=T\n[table edits]\nx = t | push\n", &error));
}

TEST_F(CommandCameraTest, ListingIsLfPrefixedCrEndedAndEndsWithOk) {
  EXPECT_EQ(Send("list\r"),
            "\nType=TCAM-1\r\nSerial=S1\r\nVersion=1.0\r\ntprd=1000\r\nname=abc\r\ntemp=40.0\r"
            "\nsync=0\r>Ok\r");
}

TEST_F(CommandCameraTest, CommandsSplitOverChunksAreFramedAndLogged) {
  camera.Receive(reinterpret_cast<const uint8_t*>("tp"), 2);
  // The first command is joined from "tp" and "rd=20". The line feed after its carriage return
  // must not become part of the next command or a log entry of its own.
  EXPECT_EQ(Send("rd=20\r\ninfo\r"), ">Ok\r\nType=TCAM-1\r\nSerial=S1\r\nVersion=1.0\r>Ok\r");
  EXPECT_EQ(camera.CommandLog(), (std::vector<std::string>{"tprd=20", "info"}));
}

TEST_F(CommandCameraTest, SwitchesSilenceGarbleAndSplit) {
  camera.SetSwitches({.silent = true});
  EXPECT_EQ(Send("list\r"), "");
  camera.SetSwitches({.garbage = true});
  std::string noisy = Send("tprd\r");
  // The noise is 6 bytes put before an otherwise intact reply.
  EXPECT_EQ(noisy.size(), 6 + std::string("tprd=1000\r>Ok\r").size());
  EXPECT_EQ(noisy.substr(6), "tprd=1000\r>Ok\r");
  camera.SetSwitches({.split = 3, .split_gap_ms = 1});
  EXPECT_EQ(Send("tprd\r"), "tprd=1000\r>Ok\r");
  // The count includes the list command sent while silent: a silent camera still takes commands
  // and just does not answer.
  EXPECT_EQ(camera.CommandLog().size(), 3u);
}

TEST_F(CommandCameraTest, AnswersOnlyAtItsRateAndSwitchesAfterTheReply) {
  // This is the rate of the host's side; the camera stays at 9600 from kType. At the wrong rate a
  // command is neither answered nor logged.
  camera.SetBaudRate(115200);
  EXPECT_EQ(Send("list\r"), "");
  EXPECT_TRUE(camera.CommandLog().empty());
  camera.SetBaudRate(9600);
  // The Ok still arrives at the old rate. From then on the host hears nothing until it changes its
  // own rate too.
  EXPECT_EQ(Send("BAUD=115200\r"), ">Ok\r");
  EXPECT_EQ(camera.CameraBaud(), 115200u);
  EXPECT_EQ(Send("tprd\r"), "");
  camera.SetBaudRate(115200);
  EXPECT_EQ(Send("tprd\r"), "tprd=1000\r>Ok\r");
}

TEST_F(CommandCameraTest, UserSetsKeepAndRestoreTheSettings) {
  EXPECT_EQ(Send("tprd=2000\r"), ">Ok\r");
  EXPECT_EQ(Send("SAVE=3\r"), ">Ok\r");
  EXPECT_EQ(Send("tprd=3000\r"), ">Ok\r");
  EXPECT_EQ(Send("LOAD=3\r"), ">Ok\r");
  EXPECT_EQ(camera.Value("tprd"), "2000");
  // Set 0 holds the values of the type file, so tprd returns to 1000 and not to the 2000 saved in
  // set 3.
  EXPECT_EQ(Send("LOAD=0\r"), ">Ok\r");
  EXPECT_EQ(camera.Value("tprd"), "1000");
  EXPECT_EQ(Send("LOAD=4\r"), ">131\r");  // never saved
  EXPECT_EQ(Send("SAVE=0\r"), ">131\r");  // the factory set stays
}

TEST_F(CommandCameraTest, GridsKeepValuesByRowAndColumn) {
  EXPECT_EQ(Send("raix=1\r"), "0=0\r1=0\r2=0\r>Ok\r");
  // Row 1, starting at column 1: 7 goes to column 1 and -8 to column 2.
  EXPECT_EQ(Send("waix=1,1,7,-8\r"), ">Ok\r");
  EXPECT_EQ(Send("raix=1\r"), "0=0\r1=7\r2=-8\r>Ok\r");
  EXPECT_EQ(Send("raix=0\r"), "0=0\r1=0\r2=0\r>Ok\r");
  // Past the last row or column, or not numbers: refused, nothing kept.
  for (const char* bad : {"waix=2,0,1\r", "waix=0,2,1,2\r", "raix=-1\r", "waix=0,x,1\r", "waix=0,0\r"})
    EXPECT_NE(Send(bad), ">Ok\r") << bad;
  EXPECT_EQ(Send("raix=0\r"), "0=0\r1=0\r2=0\r>Ok\r");
}

TEST_F(CommandCameraTest, TablesAreWrittenStoredAndListed) {
  const struct {
    const char* command;
    const char* reply;
  } cases[] = {
      {"seta=1,4096\r", ">Ok\r"},  {"SETA=4,16383\r", ">Ok\r"}, {"seta=0,1\r", ">131\r"},
      {"seta=5,1\r", ">131\r"},    {"seta=2\r", ">133\r"},      {"seta=x,1\r", ">133\r"},
      {"gota=1\r", "\n0=4096\r\n1=0\r\n2=0\r\n3=16383\r>Ok\r"},
  };
  for (const auto& c : cases) EXPECT_EQ(Send(c.command), c.reply) << c.command;
  EXPECT_EQ(camera.TableEntries("seta"), (std::vector<int>{4096, 0, 0, 16383}));
  EXPECT_TRUE(camera.StoredTable("seta").empty());
  // Writes change only the working table; the stored copy stays empty until this command.
  EXPECT_EQ(Send("sava=1\r"), ">Ok\r");
  EXPECT_EQ(camera.StoredTable("seta"), (std::vector<int>{4096, 0, 0, 16383}));
  EXPECT_TRUE(camera.TableEntries("stbu").empty());
}

TEST_F(CommandCameraTest, BusyCameraRefusesEverything) {
  camera.SetSwitches({.busy = true});
  EXPECT_EQ(Send("tprd=20\r"), ">132\r");
  EXPECT_EQ(Send("list\r"), ">132\r");
  EXPECT_EQ(camera.Value("tprd"), "1000");
}

TEST_F(CommandCameraTest, TablesKeepTheRowsWrittenAndReadThemBack) {
  EXPECT_EQ(Send("rffp\r"), "0,0\r4095,4095\r>Ok\r");
  // The first write replaces the rows the camera came with, and later ones append.
  EXPECT_EQ(Send("wffp=1,2\r"), ">Ok\r");
  EXPECT_EQ(Send("WFFP=3,4\r"), ">Ok\r");
  EXPECT_EQ(Send("rffp\r"), "1,2\r3,4\r>Ok\r");
  EXPECT_EQ(camera.TableRows("wffp"), (std::vector<std::string>{"1,2", "3,4"}));
  // One line refused, the key's other lines taken.
  camera.SetSwitches({.refuse = {"WFFP=5,6"}, .conflict = {"SYNC"}});
  EXPECT_EQ(Send("wffp=5,6\r"), ">131\r");
  EXPECT_EQ(Send("wffp=7,8\r"), ">Ok\r");
  EXPECT_EQ(Send("sync=1\r"), ">130\r");
  EXPECT_EQ(camera.TableRows("wffp").size(), 3u);
}

TEST(CameraType, ShortStyleAnswersOnlyInf) {
  sim::CameraType type = *sim::CameraType::Parse(
      "[camera]\nType=OLD-1\nSerial=7\nVersion=2\nstyle=short\n[params]\ngain=1 | 0 | 9\nt=0 | 0 | 1\nT=0 | 0 | 1\n",
      nullptr);
  sim::CommandCamera camera(type);
  std::string received;
  std::mutex mutex;
  camera.SetTransmit([&](const uint8_t* d, size_t n) {
    std::lock_guard<std::mutex> lock(mutex);
    received.append(reinterpret_cast<const char*>(d), n);
  });
  auto send = [&](const std::string& text) {
    received.clear();
    camera.Receive(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    camera.Flush();
    std::lock_guard<std::mutex> lock(mutex);
    return received;
  };
  EXPECT_EQ(send("info\r"), ">128\r");
  EXPECT_EQ(send("list\r"), ">128\r");
  // Keys keep their case: "T1" sets T, not t.
  EXPECT_EQ(send("T1\r"), ">Ok\r");
  EXPECT_EQ(send("inf\r"), "\nType=OLD-1\r\nSN=7\r\nVer=2\r\n>gain=1\r\n>t=0\r\n>T=1\r>Ok\r");
  EXPECT_EQ(send("sta\r"), send("inf\r"));
}

// Every camera-type file of the tree loads and names its model.
TEST(CameraType, TypeFilesOfTheTreeLoad) {
  // VORN_SOURCE_DIR must be set to the root of the source tree when the tests run.
  std::string dir = std::string(std::getenv("VORN_SOURCE_DIR")) + "/sim/camera/types";
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".ini") continue;
    std::string error;
    auto type = sim::CameraType::Load(entry.path().string(), &error);
    EXPECT_TRUE(type) << entry.path() << ": " << error;
    if (type) {
      EXPECT_FALSE(type->type.empty());
    }
    ++files;
  }
  // Without a lower limit the test would pass on a directory that holds no type files.
  EXPECT_GE(files, 8);
}

TEST(CameraType, RejectsMalformedFiles) {
  // Some of these texts break more than one rule, so the test asks only for a failure with some
  // error text, not for a particular message.
  const char* bad[] = {"[camera]\nSerial=1\n", "[params]\nx=1|2\n", "[camera]\nType=A\n[params]\nx=a|1|2\n",
                       "x=1\n", "[camera]\nType=A\n[actions]\nf=1\n", "[camera]\nType=A\n[entries]\nseta=0\n"};
  for (const char* text : bad) {
    std::string error;
    EXPECT_FALSE(sim::CameraType::Parse(text, &error)) << text;
    EXPECT_FALSE(error.empty());
  }
}

TEST(PtyLine, ServesTheCameraAndPassesTheBaudRate) {
  sim::CommandCamera camera(*sim::CameraType::Parse(kType, nullptr));
  // Declared after the camera so that it is destroyed first: its destructor still calls the
  // camera.
  sim::PtyLine line(camera);
  int fd = open(line.SlavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  cfsetspeed(&t, B9600);
  tcsetattr(fd, TCSANOW, &t);
  ASSERT_EQ(write(fd, "tprd\r", 5), 5);
  std::string reply;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The reply may come in pieces, so reading goes on until the final Ok. After 5 seconds the loop
  // gives up and the comparison below shows what did arrive.
  while (reply.find(">Ok\r") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) > 0) {
      char buf[64];
      ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) reply.append(buf, static_cast<size_t>(n));
    }
  }
  EXPECT_EQ(reply, "tprd=1000\r>Ok\r");
  close(fd);
}

}  // namespace
