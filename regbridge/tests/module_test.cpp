// The exports as a host sees them, through the shared library: the
// description folder that the machine environment names, probing over a
// scripted port, and the callback block.
#include <regbridge/clprotocol.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "scripted_port.h"
#include "win32/registry.h"

namespace regbridge {
namespace {

namespace fs = std::filesystem;

constexpr char kEnvironmentKey[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr char kRootVariable[] = "VORNC_GENICAM_ROOT";

// A camera whose identification listing is "list"; its only status entry is
// the success marker.
constexpr char kDescription[] = R"(<?xml version="1.0"?>
<D>
  <Group Comment="Device">
    <String Name="DeviceModelName"><Address>0x10000004</Address><Keyword>Type</Keyword><ReadLength>256</ReadLength>
      <IRead><Enable>TRUE</Enable><Timeout>20</Timeout><CommandPattern>list</CommandPattern>
        <ParserPattern>%[^=]=%s</ParserPattern><ParserArg1><Name>K</Name></ParserArg1>
        <ParserArg2><Name>DeviceModelName</Name></ParserArg2></IRead></String>
  </Group>
  <Status><EnumEntry Name="Ok"><Value>&gt;Ok</Value><Eof>&gt;Ok</Eof><StatusId>0</StatusId></EnumEntry></Status>
  <Delimiter><Command>0D</Command><Status>0D</Status></Delimiter>
</D>)";

std::vector<std::string> g_lines;  // what the logging callback received
std::vector<std::string> g_other;  // what a replacement callback received

std::string Format(const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  return text;
}
void Log(uint32_t, const char* format, va_list args) { g_lines.push_back(Format(format, args)); }
void OtherLog(uint32_t, const char* format, va_list args) { g_other.push_back(Format(format, args)); }

struct CallbackBlock {
  uint32_t tag, reserved;
  ClpLogCallback callback;
};

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(std::getenv("VORN_RUNTIME_DIR")) / "module" / info->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setenv("VORN_REGISTRY_FILE", (dir_ / "registry.dat").c_str(), 1);
    unsetenv(kRootVariable);
    root_ = MakeRoot("root");
    g_lines.clear();
    g_other.clear();
  }
  void TearDown() override {
    clpCloseLib();
    unsetenv(kRootVariable);
  }

  // A GenICam root whose CLProtocol folder holds the module and one description.
  std::string MakeRoot(const std::string& name) {
    fs::path folder = dir_ / name / "CLProtocol";
    fs::create_directories(folder / "x64");
    fs::create_symlink(REGBRIDGE_FILE, folder / "x64" / "libRegbridge.so");
    std::ofstream(folder / "vorn@CAM-1@cl.xml") << kDescription;
    return (dir_ / name).string();
  }
  static void SetMachineRoot(const std::string& value) {
    ASSERT_EQ(win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, kEnvironmentKey, kRootVariable, win32::REG_SZ,
                                     value.c_str(), static_cast<win32::DWORD>(value.size() + 1)),
              win32::ERROR_SUCCESS);
  }
  static std::string Templates() {
    char text[64] = {};
    uint32_t size = sizeof text;
    return clpGetShortDeviceIDTemplates(text, &size) == 0 ? text : "?";
  }
  // Probes a camera that answers every command with `reply`.
  int32_t Probe(const std::string& reply, uint32_t* cookie) {
    port_.replies.assign(8, reply);
    char id[32] = {};
    uint32_t size = sizeof id;
    return clpProbeDevice(&port_, "", id, &size, cookie, 20);
  }

  fs::path dir_;
  std::string root_;
  ScriptedPort port_;
};

TEST_F(ModuleTest, DescriptionFolderIsNamedByTheMachineEnvironment) {
  const std::string other = MakeRoot("other");
  const std::string bare = (dir_ / "bare").string();  // no module file below it
  std::string windows = root_;
  for (char& ch : windows)
    if (ch == '/') ch = '\\';
  fs::create_directories(bare + "/CLProtocol");
  struct Case {
    const char* what;
    std::optional<std::string> machine, process;
    int32_t result;
  };
  const Case cases[] = {
      {"machine value", root_, std::nullopt, 0},
      {"machine value in Windows form", windows, std::nullopt, 0},
      {"machine value before the process's", root_, bare, 0},
      {"a machine value without the module file", bare, root_, 11},
      {"a process value where the machine has none", std::nullopt, other, 11},
      {"neither", std::nullopt, std::nullopt, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    win32::RegDeleteTreeA(win32::HKEY_LOCAL_MACHINE, kEnvironmentKey);
    if (c.machine) SetMachineRoot(*c.machine);
    if (c.process) setenv(kRootVariable, c.process->c_str(), 1);
    else unsetenv(kRootVariable);
    EXPECT_EQ(clpInitLib(Log, 600), c.result);
    EXPECT_EQ(Templates(), c.result == 0 ? "CAM-1" : "");
    clpCloseLib();
  }
}

TEST_F(ModuleTest, IdentificationReplyWithoutEndMarkerFindsTheCamera) {
  SetMachineRoot(root_);
  ASSERT_EQ(clpInitLib(Log, 600), 0);
  uint32_t cookie = 0;
  ASSERT_EQ(Probe("Type=CAM-1\r", &cookie), 0);
  EXPECT_EQ(port_.written.front(), "list\r");
  char xml[256] = {};
  uint32_t size = sizeof xml;
  ASSERT_EQ(clpGetXMLIDs(nullptr, cookie, xml, &size), 0);
  EXPECT_TRUE(std::string(xml).ends_with("/CLProtocol/vorn@CAM-1@cl.xml")) << xml;

  // A silent camera is still not found, and says so.
  port_.written.clear();
  EXPECT_EQ(Probe("", &cookie), 34);
}

// A host that passes its serial library's answer through: a read that brings
// fewer bytes than asked answers -10004 with the bytes that came. Those bytes
// are part of the reply, whether it comes whole or in pieces.
TEST_F(ModuleTest, ReplyBytesThatComeWithATimeOutCodeAreKept) {
  SetMachineRoot(root_);
  ASSERT_EQ(clpInitLib(Log, 600), 0);
  port_.shortReadTimesOut = true;
  for (uint32_t piece : {0u, 1u, 3u, 7u}) {
    SCOPED_TRACE(piece);
    port_.piece = piece;
    port_.input.clear();
    uint32_t cookie = 0;
    ASSERT_EQ(Probe("Type=CAM-1\r>Ok\r", &cookie), 0);
    EXPECT_EQ(port_.written.back(), "list\r");
    EXPECT_EQ(clpDisconnect(cookie), 0);
  }
}

// A description whose value-table features select their value through
// themselves is refused when the camera is found, with the file's name and
// the feature's in the log; it would read its selectors without end.
TEST_F(ModuleTest, DescriptionWithASelectorCycleIsRefused) {
  SetMachineRoot(root_);
  const fs::path file = fs::path(root_) / "CLProtocol" / "vorn@CAM-1@cl.xml";
  auto feature = [](const char* name, const char* address, const char* table, const char* index) {
    return std::string("<Integer Name=\"") + name + "\"><Address>" + address +
           "</Address><ValueVeriable>TRUE</ValueVeriable><TableIndex>" + table + "</TableIndex><Index>" + index +
           "</Index></Integer>";
  };
  struct Case {
    const char* what;
    std::string features;
    const char* named;  // the feature the log names, or none
  };
  const Case cases[] = {
      {"table index naming itself", feature("Gain", "0x2000", "Gain", "Row"), "Gain"},
      {"index naming itself", feature("Gain", "0x2000", "Tap", "Gain"), "Gain"},
      {"two naming each other", feature("Gain", "0x2000", "Tap", "Row") + feature("Tap", "0x2004", "Gain", "Row"),
       "Gain"},
      {"a chain that ends", feature("Gain", "0x2000", "Tap", "Row") + feature("Tap", "0x2004", "Row", "Row"),
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = kDescription;
    text.insert(text.find("  <Status>"), "  <Group Comment=\"Gains\">" + c.features + "</Group>\n");
    std::ofstream(file) << text;
    ASSERT_EQ(clpInitLib(Log, 600), 0);
    g_lines.clear();
    uint32_t cookie = 0;
    const int32_t found = Probe("Type=CAM-1\r>Ok\r", &cookie);
    std::string log;
    for (const auto& line : g_lines) log += line + "\n";
    if (c.named) {
      EXPECT_EQ(found, 8);
      EXPECT_NE(log.find(file.string() + ": feature " + c.named + " selects its value through itself"),
                std::string::npos)
          << log;
    } else {
      ASSERT_EQ(found, 0);
      int32_t value = 0;
      EXPECT_EQ(clpReadRegister(&port_, cookie, 0x2000, reinterpret_cast<char*>(&value), 4, 20), 0);
      EXPECT_EQ(clpDisconnect(cookie), 0);
    }
    clpCloseLib();
  }

  // A loop the file does not show: the selector's value comes from a formula
  // over the table feature itself, whose reply sets a table value, which reads
  // the selector again. The read ends, with the selector read as 0.
  std::string text = kDescription;
  text.insert(text.find("  <Status>"), R"(  <Group Comment="Gains">
    <Integer Name="Gain"><pValue>GainReg</pValue><ValueVeriable>TRUE</ValueVeriable><TableIndex>Tap</TableIndex>
      <IRead><Enable>TRUE</Enable><Timeout>20</Timeout><CommandPattern>gain</CommandPattern>
        <ParserPattern>%[^=]=%d</ParserPattern><ParserArg1><Name>K</Name></ParserArg1>
        <ParserArg2><Name>Gain</Name></ParserArg2></IRead></Integer>
    <Integer Name="Tap"><Address>0x2004</Address><InternalCache>TRUE</InternalCache><Value>1</Value>
      <IRead><Enable>TRUE</Enable><pIsLocked>TapOf</pIsLocked></IRead></Integer>
  </Group>
  <IntReg Name="GainReg"><Address>0x2000</Address></IntReg>
  <IntSwissKnife Name="TapOf"><pVariable Name="G">GainReg</pVariable><Formula>G</Formula></IntSwissKnife>
)");
  std::ofstream(file) << text;
  ASSERT_EQ(clpInitLib(Log, 600), 0);
  uint32_t cookie = 0;
  ASSERT_EQ(Probe("Type=CAM-1\rGain=5\r>Ok\r", &cookie), 0);
  int32_t value = 0;
  clpReadRegister(&port_, cookie, 0x2000, reinterpret_cast<char*>(&value), 4, 20);
  EXPECT_EQ(clpDisconnect(cookie), 0);
}

TEST_F(ModuleTest, DescriptionAndEventDataAnswerForKnownCameras) {
  SetMachineRoot(root_);
  ASSERT_EQ(clpInitLib(Log, 600), 0);
  uint32_t cookie = 0;
  ASSERT_EQ(Probe("Type=CAM-1\r>Ok\r", &cookie), 0);
  char buffer[8] = "keep";
  uint32_t size = sizeof buffer;
  EXPECT_EQ(clpGetXMLDescription(&port_, cookie, buffer, &size, 20), 0);
  EXPECT_EQ(clpGetEventData(&port_, cookie, buffer, &size, 20), 0);
  EXPECT_STREQ(buffer, "keep");  // nothing written
  EXPECT_EQ(size, sizeof buffer);
  EXPECT_EQ(clpGetXMLDescription(&port_, cookie + 1, buffer, &size, 20), 1);
  EXPECT_EQ(clpGetEventData(&port_, cookie + 1, buffer, &size, 20), 1);
}

TEST_F(ModuleTest, HostReplacesTheLoggingCallback) {
  SetMachineRoot(root_);
  ASSERT_EQ(clpInitLib(Log, 600), 0);
  uint32_t cookie = 0;
  ASSERT_EQ(Probe("Type=CAM-1\r>Ok\r", &cookie), 0);
  CallbackBlock block{};
  ASSERT_EQ(clpGetParam(nullptr, 2, cookie, &block, sizeof block, 0), 0);
  EXPECT_EQ(block.tag, 0xEB6E1CA9u);
  EXPECT_EQ(block.callback, &Log);

  block = {0x12345678, 0, OtherLog};
  ASSERT_EQ(clpSetParam(nullptr, 2, cookie, &block, sizeof block, 0), 0);
  CallbackBlock read{};
  ASSERT_EQ(clpGetParam(nullptr, 2, cookie, &read, sizeof read, 0), 0);
  EXPECT_EQ(read.tag, 0x12345678u);
  EXPECT_EQ(read.callback, &OtherLog);
  g_lines.clear();
  EXPECT_EQ(clpDisconnect(cookie), 0);
  EXPECT_TRUE(g_lines.empty());
  ASSERT_EQ(g_other.size(), 1u);
  EXPECT_NE(g_other[0].find("clpDisconnect => CloseDevice(void)(void)[0]"), std::string::npos) << g_other[0];
  EXPECT_EQ(clpSetParam(nullptr, 2, cookie, &block, sizeof block, 0), 1);  // no such camera any more
}

}  // namespace
}  // namespace regbridge
