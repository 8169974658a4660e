// The board configuration file: exact bytes (checked by an independent
// reader), the three revisions, and files that must not half-apply.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "ZunConfigFile.h"
#include "family_boards.h"
#include "test_board.h"

namespace fs = std::filesystem;

namespace {

std::string Dir() {
  const char* d = std::getenv("VORN_DATA_DIR");
  fs::path p = fs::path(d ? d : "/tmp") / "trcf";
  std::error_code ec;  // parallel test processes create it at the same time
  fs::create_directories(p, ec);
  return p.string();
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

// Runs the independent reader; key -> (value, carriage returns).
std::multimap<std::string, std::pair<std::string, int>> ReadIndependently(const std::string& path) {
  // The source folder comes from the test environment: __FILE__ may be relative
  // to the build folder when the compiler cache rewrites paths.
  const std::string script = (fs::path(std::getenv("VORN_SOURCE_DIR")) / "grabcore/tests/trcf_reader.py").string();
  std::string cmd = "python3 '" + script + "' '" + path + "'";
  std::multimap<std::string, std::pair<std::string, int>> out;
  FILE* p = popen(cmd.c_str(), "r");
  char line[512];
  while (p && fgets(line, sizeof line, p)) {
    std::string s(line);
    s.pop_back();
    size_t a = s.find('|'), b = s.rfind('|');
    out.emplace(s.substr(0, a), std::make_pair(s.substr(a + 1, b - a - 1), std::stoi(s.substr(b + 1))));
  }
  EXPECT_EQ(p ? pclose(p) : -1, 0) << "reader refused " << path;
  return out;
}

void Distinctive(ZunBoardSettings& s) {
  s.pixelDepth = 16;
  s.scanType = 1;
  s.pixelClock = 42.125f;
  s.ccSource[2] = 7;
  s.imageWidth = 4096;
  s.imageHeight = 123;
  s.internalTriggerFrequency = 1234.56f;
  s.strobeParam[3] = -2.5f;
  s.timeout = 4321;
  s.checkFrameValid = 1;
  s.boardSyncPolarity[1] = 1;
  s.cameraSyncTriggerSourceChannel = 3;
  s.integrationParam[0] = -1;  // written as its unsigned form
}

bool SameSettings(const ZunBoardSettings& a, const ZunBoardSettings& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(ConfigFile, WrittenBytesReadByAnIndependentReaderAndRoundTrip) {
  TestBoard board(ZUN_FAMILY_CL);
  Distinctive(board.PrmManager().settings);
  const std::string a = Dir() + "/a.trcf", b = Dir() + "/b.trcf";
  ASSERT_EQ(board.PrmManager().SaveConfiguration(a.c_str()), 1);

  auto entries = ReadIndependently(a);
  struct Expect {
    const char* key;
    const char* value;
    int cr;
  } expects[] = {
      {"[GENERAL]", "", 2},        {"TRCF_REV", "01010025", 1},   {"[SIGNAL DESCRIPTION]", "", 2},
      {"PIXEL_DEPTH", "16", 2},    {"PIXEL_CLOCK", "42.12", 2},   {"CC3_SOURCE", "7", 2},
      {"[IMAGE]", "", 1},          {"IMAGE_WIDTH", "4096", 2},    {"INTERNAL_TRIGGER_FREQUENCY", "1234.6", 2},
      {"STROBE_PARAM4", "-2.5", 2}, {"TIMEOUT", "4321", 2},       {"INTEGRATION_PARAM1", "4294967295", 2},
      {"CHECK_FVAL_SIGNAL", "1", 2}, {"CXP_CAMERA_SYNC_TRIGGER_SOURCE_CHANNEL", "3", 2},
      {"PCIE_KERNAL_BLOCK_SIZE", "4", 2},
  };
  for (const auto& e : expects) {
    auto it = entries.find(e.key);
    ASSERT_NE(it, entries.end()) << e.key;
    EXPECT_EQ(it->second.first, e.value) << e.key;
    EXPECT_EQ(it->second.second, e.cr) << e.key;
  }
  // A Camera Link file holds only the block-size named parameter.
  EXPECT_EQ(entries.count("BoardSync1_Debounce"), 0u);
  EXPECT_EQ(entries.count("==========================prm_map================================"), 1u);

  // Negative times are no values a setter takes: that file is refused. With
  // them in range the file round-trips.
  TestBoard copy(ZUN_FAMILY_CL);
  EXPECT_EQ(copy.PrmManager().LoadConfiguration(a.c_str()), 9);
  board.PrmManager().settings.strobeParam[3] = 2.5f;
  board.PrmManager().settings.integrationParam[0] = 7;
  ASSERT_EQ(board.PrmManager().SaveConfiguration(a.c_str()), 1);
  ASSERT_EQ(copy.PrmManager().LoadConfiguration(a.c_str()), 1);
  ASSERT_EQ(copy.PrmManager().SaveConfiguration(b.c_str()), 1);
  EXPECT_EQ(ReadBytes(a), ReadBytes(b));
  EXPECT_EQ(copy.PrmManager().settings.imageHeight, 123);
  EXPECT_FLOAT_EQ(copy.PrmManager().settings.pixelClock, 42.12f);
}

// Text edits of a saved file.
std::string ReplaceLine(std::string text, const std::string& key, const std::string& newLine) {
  size_t k = text.find(key);
  size_t end = text.find('\n', k);
  return text.replace(k, end + 1 - k, newLine);
}
std::string CutAfter(std::string text, const std::string& key) {
  size_t k = text.find(key);
  return text.substr(0, text.find('\n', k) + 1);
}

TEST(ConfigFile, RevisionsDecideTheRowsRead) {
  TestBoard source(ZUN_FAMILY_CL);
  source.PrmManager().settings.scanType = 1;
  source.PrmManager().settings.checkFrameValid = 0;
  source.PrmManager().settings.timeout = 777;
  source.PrmManager().settings.watchdogTimeout = 55;
  const std::string path = Dir() + "/rev.trcf";
  ASSERT_EQ(source.PrmManager().SaveConfiguration(path.c_str()), 1);
  const std::string saved = ReadBytes(path);
  struct Case {
    const char* name;
    std::string text;
    int frameValid;  // expected after the load
    int watchdog;
    int timeout;
  } cases[] = {
      {"rev25 takes the frame-valid row", saved, 0, 55, 777},
      {"rev24 takes it from the scan type", ReplaceLine(saved, "TRCF_REV", "TRCF_REV               =01010024\r\n"),
       1, 55, 777},
      {"rev23 ends after the time-out",
       CutAfter(ReplaceLine(saved, "TRCF_REV", "TRCF_REV               =01010023\r\n"), "TIMEOUT"), 1, 1000, 777},
      {"rev25 ending after the last mandatory row", CutAfter(saved, "GENERALOUTPUT2_DELAY"), 1, 1000, 300000},
  };
  for (const auto& c : cases) {
    WriteBytes(path, c.text);
    TestBoard board(ZUN_FAMILY_CL);
    EXPECT_EQ(board.PrmManager().LoadConfiguration(path.c_str()), 1) << c.name;
    EXPECT_EQ(board.PrmManager().settings.checkFrameValid, c.frameValid) << c.name;
    EXPECT_EQ(board.PrmManager().settings.watchdogTimeout, c.watchdog) << c.name;
    EXPECT_EQ(board.PrmManager().settings.timeout, c.timeout) << c.name;
  }
}

TEST(ConfigFile, BadFilesChangeNothing) {
  TestBoard source(ZUN_FAMILY_CL);
  Distinctive(source.PrmManager().settings);
  source.PrmManager().settings.strobeParam[3] = 2.5f;  // loadable apart from each case's fault
  source.PrmManager().settings.integrationParam[0] = 7;
  const std::string path = Dir() + "/bad.trcf";
  ASSERT_EQ(source.PrmManager().SaveConfiguration(path.c_str()), 1);
  const std::string saved = ReadBytes(path);
  const std::string width = "IMAGE_WIDTH            =4096\r\r\n";
  const std::string height = "IMAGE_HEIGHT           =123\r\r\n";
  std::string swapped = saved;
  swapped.replace(swapped.find(width), width.size() + height.size(), height + width);
  struct Case {
    const char* name;
    std::string text;
    int status;
  } cases[] = {
      {"truncated before the last mandatory row", CutAfter(saved, "STROBE_METHOD"), 9},
      {"two rows swapped", swapped, 9},
      {"value not a number", ReplaceLine(saved, "IMAGE_WIDTH", "IMAGE_WIDTH            =wide\r\n"), 9},
      {"value missing", ReplaceLine(saved, "TAP_NUMBER", "TAP_NUMBER             \r\n"), 9},
      {"foreign optional row", ReplaceLine(saved, "WATCHDOG_TIMEOUT", "SOMETHING_ELSE=1\r\n"), 9},
      {"revision too new", ReplaceLine(saved, "TRCF_REV", "TRCF_REV               =01010026\r\n"), 10},
      {"revision too old", ReplaceLine(saved, "TRCF_REV", "TRCF_REV               =01010022\r\n"), 10},
      {"empty file", "", 9},
      // Values that would reach a register conversion out of its range.
      {"trigger frequency 0", ReplaceLine(saved, "INTERNAL_TRIGGER", "INTERNAL_TRIGGER_FREQUENCY\t\t\t  =0.0\r\n"), 9},
      {"trigger frequency below 1", ReplaceLine(saved, "INTERNAL_TRIGGER", "INTERNAL_TRIGGER_FREQUENCY\t\t\t  =0.5\r\n"), 9},
      {"negative trigger frequency",
       ReplaceLine(saved, "INTERNAL_TRIGGER", "INTERNAL_TRIGGER_FREQUENCY\t\t\t  =-9000.0\r\n"), 9},
      {"negative strobe time", ReplaceLine(saved, "STROBE_PARAM1", "STROBE_PARAM1\t\t\t\t\t\t\t=-1.0\r\n"), 9},
      {"negative integration time",
       ReplaceLine(saved, "INTEGRATION_PARAM2", "INTEGRATION_PARAM2\t\t\t\t\t\t=4294967295\r\n"), 9},
  };
  for (const auto& c : cases) {
    WriteBytes(path, c.text);
    TestBoard board(ZUN_FAMILY_CL);
    const ZunBoardSettings before = board.PrmManager().settings;
    EXPECT_EQ(board.PrmManager().LoadConfiguration(path.c_str()), c.status) << c.name;
    EXPECT_TRUE(SameSettings(before, board.PrmManager().settings)) << c.name;
  }
  TestBoard board(ZUN_FAMILY_CL);
  EXPECT_EQ(board.PrmManager().LoadConfiguration((Dir() + "/missing.trcf").c_str()), 9);
  EXPECT_EQ(board.PrmManager().LoadConfiguration(nullptr), 9);
}

TEST(ConfigFile, NamedSectionFailureRestoresNamedParameters) {
  TestBoard cxp(ZUN_FAMILY_CXP);
  cxp.PrmManager().settings.imageWidth = 2000;
  const std::string path = Dir() + "/cxp.trcf";
  ASSERT_EQ(cxp.PrmManager().SaveConfiguration(path.c_str()), 1);
  TestBoard cl(ZUN_FAMILY_CL);
  ASSERT_EQ(cl.PrmManager().FindParameter(VRN_PCIE_KERNAL_BLOCK_SIZE)->SetValue(8, false), 1);
  EXPECT_EQ(cl.PrmManager().LoadConfiguration(path.c_str()), 24);
  EXPECT_EQ(cl.PrmManager().GetRawValue(VRN_PCIE_KERNAL_BLOCK_SIZE), 8u);
  EXPECT_EQ(cl.PrmManager().settings.imageWidth, 2000);  // the settings rows were sound

  // A value the hook refuses: the first pass already fails and nothing stays.
  const std::string big = Dir() + "/big.trcf";
  std::string text = ReadBytes(path);
  text = text.substr(0, text.find("CentralLineOutputMode")) + "PCIE_KERNAL_BLOCK_SIZE=33\r\nunknown_name=5\r\n";
  WriteBytes(big, text);
  EXPECT_EQ(cl.PrmManager().LoadConfiguration(big.c_str()), 39);
  EXPECT_EQ(cl.PrmManager().GetRawValue(VRN_PCIE_KERNAL_BLOCK_SIZE), 8u);
}

TEST(ConfigFile, SavePathsAndWriteErrors) {
  TestBoard board(ZUN_FAMILY_CL);
  struct Case {
    std::string path;
    int status;
  } cases[] = {
      {Dir() + "/upper.TRCF", 9},
      {"trcf", 9},
      {"x.trcf", 1},
      {Dir() + "/nodottrcf", 1},
      {Dir() + "/no/such/dir/x.trcf", 9},
  };
  for (const auto& c : cases) EXPECT_EQ(board.PrmManager().SaveConfiguration(c.path.c_str()), c.status) << c.path;
  std::remove("x.trcf");
  EXPECT_EQ(board.PrmManager().SaveConfiguration(nullptr), 9);
  // Writing fails after the open succeeded: a failure, not success.
  const std::string full = Dir() + "/full.trcf";
  fs::remove(full);
  fs::create_symlink("/dev/full", full);
  EXPECT_EQ(board.PrmManager().SaveConfiguration(full.c_str()), 7);
}

TEST(ConfigFile, SavedSizeIsAMultipleOfFour) {
  for (int width : {1, 12, 123, 1234}) {
    TestBoard board(ZUN_FAMILY_CXP);
    board.PrmManager().settings.imageWidth = width;
    EXPECT_EQ(FormatConfiguration(board.PrmManager()).size() % 4, 0u) << width;
  }
}

// One run of a program on the simulated boards ($VORN_SIM_FILE): opens the
// first CoaXPress and the first 10-GigE Vision board, writes the scan type
// and image height each opened with to $STORED_RUN_RESULT, sets the image
// height $STORED_RUN_HEIGHT when it is given, and closes them.
void RunOnTheBoards() {
  std::ofstream out(std::getenv("STORED_RUN_RESULT"));
  for (const char* prefix : {"CoaXPress Frame Grabber", "10GigEVision Frame Grabber"}) {
    const int index = familyboards::IndexOf(prefix);
    const VORN_BOARD_HANDLE h = index < 0 ? VORN_INVALID_HANDLE : VornOpen(VORN_BOARD_TYPE_OPENABLE, unsigned(index));
    int scan = -1, height = -1;
    if (h != VORN_INVALID_HANDLE) {
      VornGetInfo(h, VRN_SCAN_TYPE, &scan);
      VornGetInfo(h, VRN_IMAGE_HEIGHT, &height);
      if (const char* set = std::getenv("STORED_RUN_HEIGHT")) VornSetInfo(h, VRN_IMAGE_HEIGHT, std::atoi(set));
      VornClose(h);
    }
    out << prefix << ": " << scan << " " << height << "\n";
  }
}

// A CoaXPress and a 10-GigE Vision board whose flash holds an area-scan
// configuration from the factory (scan type 1, 1024 lines) open with it on
// a fresh data folder; what a program set is stored when it closes them and
// is what they open with when the next program starts, though the local copy
// of the configuration is gone. The boards keep their flash in the data
// folder, one file each, holding little on disk.
TEST(StoredConfiguration, TheNextProgramOpensTheBoardsWithWhatTheLastOneSet) {
  if (std::getenv("STORED_RUN_RESULT")) {
    RunOnTheBoards();
    std::exit(0);  // as a program ends: the boards are powered off
  }
  const fs::path root = fs::path(std::getenv("VORN_DATA_DIR")) / "stored-runs", data = root / "data";
  fs::remove_all(root);
  fs::create_directories(root);
  const std::string stored = std::string(std::getenv("VORN_SOURCE_DIR")) + "/sim/host/stored/";
  std::ofstream(root / "boards.sim") << "[cxp]\nmodel = 0x02\nfirmware_type = 1\nrevision = 0x59\nlinks = 1\n"
                                        "stored_config = " << stored << "cxp_area.trcf\n"
                                     << "location = PCI bus 5, device 0, function 0\n"
                                        "[nlg]\nmasters = 1\nstored_config = " << stored << "nlg_area.trcf\n"
                                     << "location = PCI bus 7, device 0, function 0\n";
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  auto run = [&](const std::string& height) {
    const std::string result = (root / "result.txt").string();
    fs::remove(result);
    const std::string command = "env VORN_SIM_FILE='" + (root / "boards.sim").string() + "' VORN_DATA_DIR='" +
                                data.string() + "' STORED_RUN_RESULT='" + result + "'" +
                                (height.empty() ? "" : " STORED_RUN_HEIGHT=" + height) + " timeout 60 '" + self +
                                "' --gtest_filter=StoredConfiguration.* > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return ReadBytes(result);
  };
  EXPECT_EQ(run("480"), "CoaXPress Frame Grabber: 1 1024\n10GigEVision Frame Grabber: 1 1024\n");
  fs::remove_all(data / "Dededaz_O" / "Grabber" / "Config");
  EXPECT_EQ(run(""), "CoaXPress Frame Grabber: 1 480\n10GigEVision Frame Grabber: 1 480\n");
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(data)) {
    struct stat st {};
    if (entry.path().extension() != ".flash" || stat(entry.path().c_str(), &st) != 0) continue;
    ++files;
    EXPECT_LE(st.st_blocks * 512, 1 << 20) << entry.path();
  }
  EXPECT_EQ(files, 2u);
  fs::remove_all(root);
}

}  // namespace
