// The command channel and the command service against a simulated camera on
// a pty: framing, statuses, the busy, case, wait and rate rules, listings,
// the scan's probes, and parameter files saved from and loaded into a camera.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "camera_config.h"
#include "camera_fixture.h"
#include "service_fixture.h"
#include "command_service.h"
#include "language.h"
#include "param_file.h"
#include "protocol.h"

#include <cstring>

using namespace sensorpanel;
using sensorpanel::test::PtyCamera;
using sensorpanel::test::TypeFile;

namespace {

using Service = sensorpanel::test::RecordingService;

struct ChannelTest : ::testing::Test {
  void Open(const std::string& family, int type, uint32_t baud = 9600) {
    camera = std::make_unique<PtyCamera>(TypeFile(family), 41, baud);
    app.m_pCameraConfig = CreateCameraConfig("QE12KCL-123KM", &app);
    app.m_pReplyBuffer.reset(new char[kReplyBufferSize]());
    app.m_nCameraType = type;
    app.m_strPortName = camera->Port();
    app.m_nBaudRate = static_cast<int>(baud);
    ASSERT_TRUE(app.m_pCameraConfig->Open(app.m_strPortName, app.m_nBaudRate));
  }
  void TearDown() override {
    CMolbCameraConfig::SetMessagePump(nullptr);
    if (app.m_pCameraConfig) app.m_pCameraConfig->Close();
  }
  std::string Send(const char* command, int waitMs, int* status) {
    std::memset(app.m_pReplyBuffer.get(), 0, kReplyBufferSize);
    *status = app.m_pCameraConfig->SendAndWait(command, app.m_pReplyBuffer.get(), waitMs);
    return app.m_pReplyBuffer.get();
  }
  std::vector<std::string> Log() const { return camera->camera.CommandLog(); }
  // The camera moves to 57600 and comes back from a restart at it; the
  // program knows only the port.
  void RestartAtANewRate(Service& service) {
    app.m_nBaudRate = 57600;
    ASSERT_TRUE(service.SendCommand("BAUD=57600", 2000, 1));
    app.m_nBaudRate = 9600;
    app.m_pCameraConfig->Close();
  }

  SensorpanelState app;
  std::unique_ptr<PtyCamera> camera;
};

TEST_F(ChannelTest, StatusesOfTheSerialPath) {
  CMolbCameraConfig_Cam29 closed(&app);
  char buffer[8] = "x";
  EXPECT_EQ(closed.SendAndWait("list", buffer, 100), kNotOpen);
  EXPECT_EQ(buffer[0], 'x');  // untouched

  Open("family24", 2);
  int status = 0;
  EXPECT_EQ(Send("tprd", 2000, &status), "tprd=1000\r>Ok\r");
  EXPECT_EQ(status, kComplete);
  EXPECT_EQ(Send("tprd=5", 2000, &status), ">131\r");  // judging the reply is the service's job
  EXPECT_EQ(status, kComplete);
  EXPECT_EQ(Send("wbal=1", 2000, &status).substr(0, 5), ">192\r");  // a progress marker completes
  std::this_thread::sleep_for(std::chrono::milliseconds(150));

  camera->camera.SetSwitches({.split = 2, .split_gap_ms = 2});
  EXPECT_EQ(Send("gain", 2000, &status), "gain=1.00\r>Ok\r");
  camera->camera.SetSwitches({.garbage = true});
  EXPECT_TRUE(Send("gain", 2000, &status).ends_with("gain=1.00\r>Ok\r"));
  // The marker right after text, with no line break: complete as well.
  EXPECT_TRUE(Send("gain=2", 5000, &status).ends_with(">Ok\r"));
  EXPECT_EQ(status, kComplete);

  camera->camera.SetSwitches({.silent = true});
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Send("gain", 300, &status), "");
  EXPECT_EQ(status, kTimeOut);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(280));

  // A second request from a handler that runs inside the wait is refused.
  int nested = 1;
  bool once = true;
  std::thread canceller;
  CMolbCameraConfig::SetMessagePump([&] {
    if (once) {
      once = false;
      char inner[64] = {};
      nested = app.m_pCameraConfig->SendAndWait("gain", inner, 100);
      canceller = std::thread([&] { app.m_pCameraConfig->CancelWait(); });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  EXPECT_EQ(Send("gain", 5000, &status), "");
  EXPECT_EQ(nested, kBusy);
  EXPECT_EQ(status, kCancelled);
  canceller.join();
}

TEST_F(ChannelTest, AnEchoOfTheCommandCompletesTheReply) {
  sim::CameraType type = PtyCamera::Load(TypeFile("family24"), 9600);
  type.echo = true;
  camera = std::make_unique<PtyCamera>(type, 41);
  app.m_pCameraConfig = CreateCameraConfig("QE12KCL-123KM", &app);
  app.m_pReplyBuffer.reset(new char[kReplyBufferSize]());
  ASSERT_TRUE(app.m_pCameraConfig->Open(camera->Port(), 9600));
  int status = -9;
  EXPECT_TRUE(Send("gain=2", 5000, &status).starts_with("gain=2\r"));
  EXPECT_EQ(status, kComplete);
  camera->camera.Flush();
  EXPECT_EQ(camera->camera.Value("gain"), "2");
}

TEST_F(ChannelTest, ProbesFindTheCameraAtItsRateOnly) {
  camera = std::make_unique<PtyCamera>(TypeFile("family24"), 42, 115200);
  CMolbCameraConfig probe(&app);
  std::string info, list;
  ASSERT_TRUE(probe.Open(camera->Port(), 9600));
  EXPECT_FALSE(probe.ProbeInfo(&info));  // "1" gets no answer at this rate
  probe.Close();
  ASSERT_TRUE(probe.Open(camera->Port(), 115200));
  EXPECT_TRUE(probe.ProbeInfo(&info));
  EXPECT_TRUE(probe.ProbeList(&list));
  probe.Close();
  std::string type;
  EXPECT_TRUE(KeyValue(info, "Type", &type));
  EXPECT_EQ(type, "QE9K5CL-13KF");
  EXPECT_TRUE(HasKey(list, "gama"));

  // The oldest line knows no "info": the probe asks again with "inf" as soon
  // as the ">128" comes (a wait for ">Ok" would outlast the test's time-out).
  camera.reset();
  camera = std::make_unique<PtyCamera>(TypeFile("family30"), 43);
  app.m_nProbeWaitMs = 600000;
  ASSERT_TRUE(probe.Open(camera->Port(), 9600));
  EXPECT_TRUE(probe.ProbeInfo(&info));
  probe.Close();
  EXPECT_TRUE(KeyValue(info, "SN", &type));
  EXPECT_EQ(type, "E9K00113");
  EXPECT_EQ(camera->camera.CommandLog(), (std::vector<std::string>{"1", "info", "inf"}));
}

TEST_F(ChannelTest, PortHeldByAnotherIsTold) {
  camera = std::make_unique<PtyCamera>(TypeFile("family24"), 44);
  CMolbCameraConfig first(&app), second(&app);
  ASSERT_TRUE(first.Open(camera->Port(), 9600));
  EXPECT_FALSE(second.Open(camera->Port(), 9600));
  EXPECT_TRUE(second.IsPortInUse());
  EXPECT_FALSE(second.Open("COM199", 9600));
  EXPECT_FALSE(second.IsPortInUse());
}

TEST_F(ChannelTest, ServiceRulesOfCaseWaitAndBusy) {
  struct Wait {
    const char* command;
    int wait, flag, effective;
  };
  const Wait waits[] = {{"TPRD=1", 2000, 1, 60000}, {"BAUD=9600", 2000, 1, 2000}, {"LOAD=1", 2000, 1, 2000},
                        {"TPRD=1", 2000, 0, 2000},  {"TPRD=1", 90000, 1, 90000}, {"TPRD=1", -5, 1, -5}};
  for (const Wait& w : waits) EXPECT_EQ(CCommandService::EffectiveWait(w.command, w.wait, w.flag), w.effective) << w.command;

  Open("family24", 2);
  app.m_mapCommandText["TPRD"] = "Line Period %s";
  Service service(app);
  EXPECT_TRUE(service.SendCommand("tprd=200", 2000, 1));
  EXPECT_EQ(Log().back(), "tprd=200");  // the caller's case goes out
  EXPECT_EQ(service.status, "Line Period 200 Success");
  EXPECT_TRUE(service.SendCommand("sync=1", 2000, 1));
  EXPECT_EQ(service.status, "SYNC=1 Success");

  EXPECT_FALSE(service.SendCommand("tprd=5", 2000, 1));
  EXPECT_EQ(service.status, "Line Period 5 Parameter Bounds");
  EXPECT_EQ(service.m_nLastError, 0);
  EXPECT_FALSE(service.SendCommand("nosuch=1", 2000, 1));
  EXPECT_EQ(service.m_nStatusState, 2);

  // A second command while one waits: refused with -2, the first goes on.
  bool nestedResult = true;
  int nestedError = 0;
  bool once = true;
  CMolbCameraConfig::SetMessagePump([&] {
    if (once) {
      once = false;
      nestedResult = service.SendCommand("gain=2", 2000, 1);
      nestedError = service.m_nLastError;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  EXPECT_TRUE(service.SendCommand("gain=3", 2000, 1));
  EXPECT_FALSE(nestedResult);
  EXPECT_EQ(nestedError, -2);
  EXPECT_EQ(service.boxes.back(), "Other settings are in progress, please exit and continue");
  EXPECT_EQ(camera->camera.Value("gain"), "3");
  CMolbCameraConfig::SetMessagePump(nullptr);

  // With the status line kept quiet, its idle text is no sign of a camera reopened.
  service.status = "Command";
  service.m_bShowStatus = false;
  EXPECT_TRUE(service.SendCommand("gain=4", 2000, 1));
  EXPECT_EQ(service.status, "Command");
  service.m_bShowStatus = true;

  // A conflict sets -3.
  EXPECT_TRUE(service.SendCommand("sync=2", 2000, 1));
  EXPECT_FALSE(service.SendCommand("tprd=300", 2000, 1));
  EXPECT_EQ(service.m_nLastError, -3);
  EXPECT_EQ(service.status, "Line Period 300 Parameter Conflict");

  // A camera that puts noise in front of its marker ("x>Ok\r") is judged by
  // the marker the channel ended the reply on.
  camera->camera.SetSwitches({.garbage = true});
  EXPECT_TRUE(service.SendCommand("sync=1", 2000, 1));
  EXPECT_EQ(service.status, "SYNC=1 Success");
  EXPECT_TRUE(service.SendCommand("sync=2", 2000, 1));
  EXPECT_FALSE(service.SendCommand("tprd=300", 2000, 1));
  EXPECT_EQ(service.m_nLastError, -3);
  EXPECT_EQ(service.status, "Line Period 300 Parameter Conflict");
  camera->camera.SetSwitches({});
}

// A closed channel is told on the status line, also while results are kept quiet.
TEST_F(ChannelTest, ServiceTellsAClosedCameraOnTheStatusLine) {
  app.m_pCameraConfig = CreateCameraConfig("QE12KCL-123KM", &app);
  app.m_nCameraType = 2;
  Service service(app);
  for (bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "quiet" : "shown");
    service.status = "Command";
    service.m_bShowStatus = !quiet;
    EXPECT_FALSE(service.SendCommand("gain=2", 2000, 1));
    EXPECT_EQ(service.m_nLastError, kNotOpen);
    EXPECT_EQ(service.status, "The Camera is not open. Please reconnect!");
    EXPECT_FALSE(service.m_bBusy);
    EXPECT_TRUE(service.boxes.empty());
  }
}

TEST_F(ChannelTest, ServiceTypeOneSendsKeysWithoutEquals) {
  Open("family30", 1);
  Service service(app);
  service.m_strCameraType = "QE9KCL-13KC";
  EXPECT_TRUE(service.SendCommand("gain=5", 2000, 1));
  EXPECT_EQ(Log().back(), "gain5");
  EXPECT_EQ(camera->camera.Value("gain"), "5");
  // The description is looked up before the "=" goes, in the command's own case.
  app.m_mapCommandText["t=1"] = "Set Exposure Mode External Pulse";
  app.m_mapCommandText["T=1"] = "Set Data Output Test Pattern";
  EXPECT_TRUE(service.SendCommand("t=1", 2000, 1));
  EXPECT_EQ(Log().back(), "t1");
  EXPECT_EQ(service.status, "Set Exposure Mode External Pulse Success");
  EXPECT_TRUE(service.SendCommand("inf", 2000, 1));
  EXPECT_EQ(service.m_strCameraSerial, "E9K00113");
  EXPECT_EQ(service.m_strCameraVersion, "2.1");
  // Its settings stand after a '>'; ">T" is the listing's second ">T" (">Temp" comes first).
  const std::pair<const char*, int> keys[] = {{">T", 0}, {">t", 1}, {">gre", 330}, {">d", -2}};
  for (const auto& [key, want] : keys) {
    int v = 99;
    EXPECT_TRUE(service.GetParamInt(key, &v)) << key;
    EXPECT_EQ(v, want) << key;
  }
  int v = 99;
  EXPECT_FALSE(service.GetParamInt(">grfe", &v));
}

TEST_F(ChannelTest, ServiceRateChangeReopensThePortWhateverTheReply) {
  Open("family24", 2);
  Service service(app);
  // Accepted: the port follows at the new rate.
  app.m_nBaudRate = 115200;
  EXPECT_TRUE(service.SendCommand("BAUD=115200", 2000, 1));
  EXPECT_EQ(service.status, "BAUD=115200 Success");
  EXPECT_EQ(camera->camera.CameraBaud(), 115200u);
  EXPECT_TRUE(service.SendCommand("gain=3", 2000, 1));
  EXPECT_EQ(camera->camera.Value("gain"), "3");
  // The reply is lost (it takes longer than the wait), but the camera changes
  // its rate: the port follows all the same, and the link stays.
  camera->camera.SetSwitches({.split = 1, .split_gap_ms = 500});
  app.m_nBaudRate = 9600;
  EXPECT_TRUE(service.SendCommand("BAUD=9600", 300, 1));
  EXPECT_EQ(service.m_nLastError, kTimeOut);
  EXPECT_EQ(service.status, "BAUD=9600 Success");
  camera->camera.Flush();
  camera->camera.SetSwitches({});
  // The late reply reaches the port before the next command clears it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(camera->camera.CameraBaud(), 9600u);
  EXPECT_TRUE(service.SendCommand("gain=4", 2000, 1));
  EXPECT_EQ(camera->camera.Value("gain"), "4");
}

TEST_F(ChannelTest, ServiceKeepsListingsAndTellsTypeChanges) {
  Open("family24", 2);
  Service service(app);
  service.m_strCameraType = "QE9K5CL-13KF";
  EXPECT_TRUE(service.SendCommand("list", 2000, 1));
  EXPECT_EQ(service.refreshes, 1);
  int value = 0;
  double gain = 0;
  std::string text;
  EXPECT_TRUE(service.GetParamInt("tprd", &value));
  EXPECT_EQ(value, 1000);
  EXPECT_TRUE(service.GetParamDouble("gama", &gain));
  EXPECT_DOUBLE_EQ(gain, 1.0);
  EXPECT_TRUE(service.GetParamText("Serial", &text));
  EXPECT_EQ(text, "E95K0242");
  value = 7;
  EXPECT_FALSE(service.GetParamInt("nosuch", &value));
  EXPECT_EQ(value, 7);
  EXPECT_FALSE(service.GetParamInt("prd", &value));  // part of a key is no key

  camera.reset();  // its number goes before the next camera takes it
  camera = std::make_unique<PtyCamera>(TypeFile("family16"), 41);
  app.m_pCameraConfig->Close();
  ASSERT_TRUE(app.m_pCameraConfig->Open(app.m_strPortName, 9600));
  EXPECT_FALSE(service.SendCommand("list", 2000, 1));
  EXPECT_EQ(service.status, "The camera type has changed. Please open the camera again!");
  EXPECT_EQ(service.refreshes, 1);
}

TEST_F(ChannelTest, RefusedModeIsReportedAsRefused) {
  Open("family24", 2);
  Service service(app);
  service.m_strCameraType = "QE9K5CL-13KF";
  camera->camera.SetSwitches({.busy = true});
  EXPECT_FALSE(service.SendCommand("mode=1", 2000, 1));
  EXPECT_EQ(service.status, "MODE=1 Status Not Allow");
  EXPECT_TRUE(service.boxes.empty());
}

TEST_F(ChannelTest, ParameterFileSavedFromACameraEqualsTheGoldenFile) {
  Open("family24", 2);
  Service service(app);
  service.m_strCameraType = "QE9K5CL-13KF";
  ASSERT_TRUE(service.SendCommand("list", 5000, 1));
  std::string dir = std::getenv("VORN_DATA_DIR");
  std::filesystem::create_directories(dir);
  std::string path = dir + "/saved.ini";
  ASSERT_TRUE(ParameterFile(path).WriteParameterFile(BuildParameterRecords(service.m_strParamListing, 2)));
  auto read = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  EXPECT_EQ(read(path), read(std::string(std::getenv("VORN_SOURCE_DIR")) + "/sensorpanel/core/tests/golden/family24.ini"));
}

TEST_F(ChannelTest, LoadingAFileReplaysItsCommandsInTwoPasses) {
  Open("family24", 2);
  Service service(app);
  service.m_strCameraType = "QE9K5CL-13KF";
  std::string path = std::string(std::getenv("VORN_DATA_DIR")) + "/load.ini";
  std::filesystem::create_directories(std::getenv("VORN_DATA_DIR"));
  std::ofstream(path, std::ios::binary) << "Type=QE9K5CL-13KF\r\nSerial=E95K0242\r\nVersion=3.0.2\r\n"
                                           "tprd=2000#10000\r\ntprd=5#10000\r\nTEMP#500\r\ngain=2.00#10000\r\n"
                                           "baud=9600#2000\r\naoff=20#10000\r\n";
  std::vector<ZunFileData> records;
  ASSERT_TRUE(ParameterFile(path).ReadParameterFile(&records));
  ASSERT_TRUE(MatchesOpenCamera(records[0].command, service.m_strCameraType));
  int prompts = 0;
  LoadHooks hooks;
  hooks.send = [&](const std::string& c, int wait) { return service.SendCommand(c, wait, 1); };
  hooks.storeBaud = [&](int baud) { app.m_nBaudRate = baud; };
  hooks.progress = [](int) {};
  hooks.prompt = [&] { return ++prompts, 0; };
  hooks.cancelled = [&] { return app.m_bCancel; };
  LoadParameterRecords(records, 2, hooks);
  EXPECT_EQ(Log(), (std::vector<std::string>{"tprd=2000", "tprd=5", "gain=2.00", "baud=9600", "list", "aoff=20",
                                             "list", "TPRD=5"}));
  EXPECT_EQ(prompts, 1);
  EXPECT_EQ(camera->camera.Value("aoff"), "20");
}

}  // namespace

namespace {

TEST_F(ChannelTest, ProgressOfLongOperations) {
  Open("family16", 6);
  Service service(app);
  // Three markers and then ">Ok".
  EXPECT_TRUE(service.SendCommandWithProgress("ffcs=1", 1000, 3));
  EXPECT_EQ(service.status, "ffcs=1 Success");  // the caller's text, not upper-cased
  std::string value;
  EXPECT_TRUE(service.QueryChannel("gain", 500, &value));
  EXPECT_EQ(value, "gain=1.00\r>Ok\r");
  EXPECT_FALSE(service.QueryChannel("nosuch", 500, &value));
  EXPECT_EQ(value, ">128\r");
  // A camera that says nothing for longer than a step.
  camera->camera.SetSwitches({.silent = true});
  EXPECT_FALSE(service.SendCommandWithProgress("ffcs=1", 300, 3));
  EXPECT_EQ(service.status, "ffcs=1 Set TimeOut");
}

// A channel whose reads answer from a list of (status, text).
struct ScriptedChannel : CMolbCameraConfig {
  std::vector<std::pair<int, std::string>> reads;
  size_t next = 0;
  bool IsOpen() override { return true; }
  int SendAndWait(const char*, char*, int) override { return kComplete; }
  int ReadReply(char* reply, int* length, int) override {
    if (next == reads.size()) return kTimeOut;
    const auto& [status, text] = reads[next++];
    std::memcpy(reply, text.c_str(), text.size() + 1);
    *length = static_cast<int>(text.size());
    return status;
  }
};

// A reply that comes so fast that the command's own zero wait already took
// the text of (a busy machine holds the waiting thread back) is the query's
// reply, or its beginning: the read after it adds what came later, and one
// that finds nothing more replaces nothing.
TEST(QueryChannel, AReplyTakenWithTheCommandIsKept) {
  struct Case {
    int sent;
    const char* early;
    std::pair<int, std::string> read;
  };
  const Case cases[] = {
      {kComplete, "nosuch\r>128\r", {kTimeOut, ""}},   // the whole reply within the zero wait
      {kTimeOut, "nosuch\r>128\r", {kComplete, ""}},   // taken just after it, its signal left
      {kTimeOut, "nosu", {kComplete, "ch\r>128\r"}},     // the rest after it
      {kTimeOut, "", {kComplete, "nosuch\r>128\r"}},   // all after it
  };
  for (const Case& c : cases) {
    struct FastChannel : ScriptedChannel {
      int sent = kTimeOut;
      std::string early;
      int SendAndWait(const char*, char* reply, int) override {
        std::strcpy(reply, early.c_str());
        return sent;
      }
    };
    SensorpanelState app;
    auto channel = std::make_unique<FastChannel>();
    channel->sent = c.sent;
    channel->early = c.early;
    channel->reads = {c.read};
    app.m_pCameraConfig = std::move(channel);
    app.m_pReplyBuffer.reset(new char[kReplyBufferSize]());
    Service service(app);
    std::string value;
    EXPECT_FALSE(service.QueryChannel("nosuch", 500, &value));
    EXPECT_EQ(value, "nosuch\r>128\r") << c.early;
  }
}

// A marker that arrives just as a read's 100 ms slice runs out comes with a
// read that timed out, and the read after it completes at once, on the signal
// the marker left, with nothing new: that step counts all the same.
TEST(ProgressMarkers, AMarkerThatCameWithATimedOutReadCounts) {
  SensorpanelState app;
  auto channel = std::make_unique<ScriptedChannel>();
  channel->reads = {{kTimeOut, ">192\r"}, {kComplete, ""}, {kComplete, ">193\r"}, {kComplete, ">Ok\r"}};
  app.m_pCameraConfig = std::move(channel);
  app.m_pReplyBuffer.reset(new char[kReplyBufferSize]());
  Service service(app);
  EXPECT_TRUE(service.SendCommandWithProgress("ffcs=1", 1000, 2));
  // Half-way after the first marker, the cap after the second.
  EXPECT_EQ(service.progress, (std::vector<int>{50, 99}));
}

}  // namespace

namespace {

TEST_F(ChannelTest, BaudSearchFindsARestartedCamera) {
  Open("family24", 2);
  Service service(app);
  RestartAtANewRate(service);
  std::vector<int> steps;
  EXPECT_TRUE(service.BaudSearch([&](int percent) { steps.push_back(percent); }));
  EXPECT_EQ(steps, (std::vector<int>{0, 10, 20, 30, 40, 50}));
  EXPECT_EQ(app.m_nBaudRate, 57600);
  EXPECT_TRUE(service.SendCommand("gain=2", 2000, 1));
  EXPECT_TRUE(service.m_bShowStatus);
}

// The callers run the search on a worker and keep the window thread
// dispatching, where replies of other windows still reach the status line
// and the menu asks whether the channel is open: the flags the search lowers
// and raises, and the channel it closes and opens, are read there meanwhile.
TEST_F(ChannelTest, BaudSearchOnAWorkerWhileTheWindowThreadShowsResults) {
  Open("family24", 2);
  Service service(app);
  RestartAtANewRate(service);
  std::atomic<bool> done{false};
  bool found = false;
  std::thread search([&] {
    found = service.BaudSearch(nullptr);
    done = true;
  });
  int shown = 0;
  while (!done) {
    service.ShowCommandResult("Gain", " >Ok");
    (void)app.m_pCameraConfig->IsOpen();
    ++shown;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  search.join();
  EXPECT_GT(shown, 0);
  EXPECT_TRUE(found);
  EXPECT_TRUE(app.m_pCameraConfig->IsOpen());
  EXPECT_EQ(app.m_nBaudRate, 57600);
  // Shown again once the search has ended.
  service.status.clear();
  service.ShowCommandResult("Gain", " >Ok");
  EXPECT_FALSE(service.status.empty());
}

}  // namespace
