// Sensorpanel on a 1600 x 1000 X screen: on the General page of a type 10
// camera (family 31) a refused "Area" switch keeps the user's click and a
// refused analog gain goes on showing the gain chosen, until the next
// listing; an accepted switch is followed by the listing.
#include <algorithm>
#include <filesystem>

#include "camera_fixture.h"
#include "screen_keys.h"
#include "screen_session.h"

namespace {

using sensorpanel::test::PtyCamera;
using sensorpanel::test::TypeFile;
using sensorpanel::test::WaitFor;

bool Sent(const PtyCamera& camera, const std::string& command) {
  const std::vector<std::string> log = camera.camera.CommandLog();
  return std::find(log.begin(), log.end(), command) != log.end();
}

TEST(SensorpanelGeneralBlack, RefusedAreaAndGainStayAsTheUserSetThem) {
  std::filesystem::create_directories(std::string(std::getenv("VORN_DATA_DIR")) + "/Temp");
  sim::CameraType type = PtyCamera::Load(TypeFile("alltypes/type10"), 115200);
  type.type = "QD6KCL-269KT";
  PtyCamera camera(type, 52);
  screen::Session session;
  session.Start("sensorpanel_general_black_test", {SENSORPANEL_PROGRAM, "--script"}, {}, "1600x1000x24");
  ASSERT_EQ(session.Ask("open COM52 115200")["opened"], std::vector<int>{10});
  std::map<std::string, std::string> lines;
  session.Ask("tabs", &lines);
  ASSERT_EQ(lines["page"], "CCam31_GeneralBlackDlg");  // the first tab
  auto click = [&](int id) {
    ASSERT_TRUE(sensorpanel::test::Idle(session));
    const std::vector<int> r = session.Ask("ctlrect " + std::to_string(id))["rect"];
    ASSERT_EQ(r.size(), 4u);
    session.Click(r[0] + r[2] / 2, r[1] + r[3] / 2);
  };
  auto checked = [&] { return session.Ask("ctlrect 2511")["checked"]; };
  auto gainText = [&] {
    std::map<std::string, std::string> said;
    session.Ask("ctlrect 2410", &said);
    return said["text"];
  };
  // The listing's "area" 1 and "angn" 1.
  ASSERT_EQ(checked(), std::vector<int>{1});
  ASSERT_EQ(gainText(), "x2");

  camera.camera.SetSwitches({.refuse = {"AREA", "ANGN"}});
  click(2511);
  ASSERT_TRUE(WaitFor([&] { return Sent(camera, "area=0"); }));
  ASSERT_TRUE(sensorpanel::test::Idle(session));
  EXPECT_EQ(checked(), std::vector<int>{0}) << "the refused switch did not keep the click";
  click(2410);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the list drops down
  sensorpanel::test::PressDownAndReturn(session);
  ASSERT_TRUE(WaitFor([&] { return Sent(camera, "angn=2"); }));
  ASSERT_TRUE(sensorpanel::test::Idle(session));
  EXPECT_EQ(gainText(), "x4") << "the refused gain did not stay shown";

  // Accepted: the listing follows and shows the camera's state.
  camera.camera.SetSwitches({});
  const size_t before = camera.camera.CommandLog().size();
  click(2511);
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<std::string> log = camera.camera.CommandLog();
    return log.size() >= before + 2 && log[before] == "area=1" && log[before + 1] == "list";
  })) << "no area=1 and listing";
  ASSERT_TRUE(sensorpanel::test::Idle(session));
  EXPECT_EQ(checked(), std::vector<int>{1});
  EXPECT_EQ(gainText(), "x2");  // the listing's gain again
  session.Ask("grab " + std::string(std::getenv("VORN_BINARY_DIR")) +
              "/screenshots/sensorpanel/language/10_general_black_refusals.png");
  session.Ask("quit");
}

}  // namespace
