// Sensorpanel on a 1600 x 1000 X screen: on the General page of a type 10
// camera (family 31) a refused "Area" switch keeps the user's click and a
// refused analog gain goes on showing the gain chosen, until the next
// listing; an accepted switch is followed by the listing. On the General
// page of the type 24 model of family 42 the exposure id the camera answers
// is shown, and a refused one stays chosen. Family 32's vertical factor
// steps by 0.0005 from its floor and Set sends the factor x 2048. On the
// View, General and ROI pages a refused binning, high speed mode, exposure
// id or ROI box stays as clicked where the page keeps it, and springs back
// where it does not; the refusal sends no listing.
#include <algorithm>
#include <filesystem>

#include "camera_fixture.h"
#include "page_tab.h"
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

// The program with a camera of a type file under another model open on its
// first tab, which shows the page.
struct OpenedGeneral {
  OpenedGeneral(const char* file, const char* model, int com, int cameraType, const char* page)
      : camera(Model(file, model), com) {
    std::filesystem::create_directories(std::string(std::getenv("VORN_DATA_DIR")) + "/Temp");
    session.Start(std::string("sensorpanel_general_") + model, {SENSORPANEL_PROGRAM, "--script"}, {}, "1600x1000x24");
    opened = session.Ask("open COM" + std::to_string(com) + " 115200")["opened"] == std::vector<int>{cameraType};
    std::map<std::string, std::string> lines;
    session.Ask("tabs", &lines);
    opened = opened && (!*page || lines["page"] == page);
  }
  ~OpenedGeneral() {
    if (session.Pid() > 0) session.Ask("quit");
  }
  static sim::CameraType Model(const char* file, const char* model) {
    sim::CameraType type = PtyCamera::Load(TypeFile(file), 115200);
    type.type = model;
    return type;
  }
  PtyCamera camera;
  screen::Session session;
  bool opened = false;
};

TEST(SensorpanelGeneralBlack, RefusedAreaAndGainStayAsTheUserSetThem) {
  OpenedGeneral open("alltypes/type10", "QD6KCL-269KT", 52, 10, "CCam31_GeneralBlackDlg");
  ASSERT_TRUE(open.opened);
  screen::Session& session = open.session;
  PtyCamera& camera = open.camera;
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
}

TEST(SensorpanelGeneralBlack, Family42sRefusedExposureIdStaysChosen) {
  OpenedGeneral open("alltypes/type24", "QV32KCL-83KT4", 53, 24, "CCam42_GeneralDlg");
  ASSERT_TRUE(open.opened);
  screen::Session& session = open.session;
  PtyCamera& camera = open.camera;
  auto checked = [&](int id) { return session.Ask("ctlrect " + std::to_string(id))["checked"]; };
  // The camera answers the page's direct query "epid" as "epid=1": the id
  // is the number after the key, as the listing gives it.
  ASSERT_EQ(checked(1726), std::vector<int>{1}) << "the camera's exposure id 1";
  camera.camera.SetSwitches({.refuse = {"EPID"}});
  ASSERT_TRUE(sensorpanel::test::Idle(session));
  const std::vector<int> r = session.Ask("ctlrect 1725")["rect"];
  ASSERT_EQ(r.size(), 4u);
  session.Click(r[0] + r[2] / 2, r[1] + r[3] / 2);
  ASSERT_TRUE(WaitFor([&] { return Sent(camera, "epid=0"); }));
  ASSERT_TRUE(sensorpanel::test::Idle(session));
  EXPECT_EQ(checked(1725), std::vector<int>{1}) << "the refused exposure id did not stay chosen";
  EXPECT_EQ(checked(1726), std::vector<int>{0});
}

TEST(SensorpanelGeneralBlack, RefusedRadiosAndBoxesStayOrSpringBackAsTheirPageSays) {
  const struct {
    const char *file, *model;
    int cameraType;
    const char* page;
    int clicked, listed;  // the control clicked; the one the listing checked (0: the clicked box itself)
    const char *refused, *command;
    bool stays;
  } cases[] = {
      {"alltypes/type21", "QJ6KCL-79KC", 21, "CCam35_AdvancedDlg", 2381, 2382, "BINN", "binn=0", true},
      {"alltypes/type21", "QJ6KCL-79KC", 21, "CCam35_AdvancedDlg", 1049, 1057, "HMOD", "hmod=0", true},
      {"alltypes/type21", "QJ12KCL-59KC", 21, "CCam38_AdvancedDlg", 2381, 2382, "BINN", "binn=0", false},
      {"alltypes/type21", "QJ12KCL-59KC", 21, "CCam38_AdvancedDlg", 1049, 1057, "HMOD", "hmod=0", true},
      {"alltypes/type19", "QJ12KCL-123KT", 19, "CCam36_AdvancedDlg", 2622, 2623, "HMOD", "hmod=0", true},
      {"alltypes/type29", "QE32KCL-69KM", 29, "CCam10_GeneralDlg", 1725, 1726, "EPID", "epid=0", true},
      {"alltypes/type08", "QF6K5CL-101KC", 8, "CCam15_GeneralDlg", 6060, 0, "SROI", "sroi=0", true},
  };
  const std::string shots = std::string(std::getenv("VORN_BINARY_DIR")) + "/screenshots/sensorpanel/language/";
  std::filesystem::create_directories(shots);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " " + c.command);
    OpenedGeneral open(c.file, c.model, 58, c.cameraType, "");
    screen::Session& session = open.session;
    PtyCamera& camera = open.camera;
    ASSERT_TRUE(open.opened);
    ASSERT_TRUE(sensorpanel::test::Idle(session));
    const int tab = sensorpanel::test::SelectPageTab(session, c.page);
    const std::vector<int> title = session.Ask("tabrect " + std::to_string(tab))["rect"];
    ASSERT_EQ(title.size(), 4u) << "no tab shows the page";
    session.Click(title[0] + title[2] / 2, title[1] + title[3] / 2);
    ASSERT_TRUE(sensorpanel::test::Idle(session));
    auto checked = [&](int id) { return session.Ask("ctlrect " + std::to_string(id))["checked"]; };
    const int listed = c.listed ? c.listed : c.clicked;
    ASSERT_EQ(checked(listed), std::vector<int>{1}) << "the listing's state";
    camera.camera.SetSwitches({.refuse = {c.refused}});
    const size_t before = camera.camera.CommandLog().size();
    const std::vector<int> r = session.Ask("ctlrect " + std::to_string(c.clicked))["rect"];
    ASSERT_EQ(r.size(), 4u);
    session.Click(r[0] + r[2] / 2, r[1] + r[3] / 2);
    ASSERT_TRUE(WaitFor([&] { return Sent(camera, c.command); })) << "not sent";
    ASSERT_TRUE(sensorpanel::test::Idle(session));
    const std::vector<std::string> log = camera.camera.CommandLog();
    EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<long>(before), log.end()),
              std::vector<std::string>{c.command})
        << "a refusal sends nothing more";
    if (c.listed) {
      EXPECT_EQ(checked(c.clicked), std::vector<int>{c.stays ? 1 : 0});
      EXPECT_EQ(checked(c.listed), std::vector<int>{c.stays ? 0 : 1});
    } else {
      EXPECT_EQ(checked(c.clicked), std::vector<int>{c.stays ? 0 : 1});
    }
    session.Ask("grab " + shots + "refused_" + c.page + "_" + std::string(c.command).substr(0, 4) + ".png");
  }
}

TEST(SensorpanelGeneralBlack, Family32sVerticalFactorStepsByHalfThousandths) {
  OpenedGeneral open("alltypes/type04", "QJ5KCL-131KT4", 54, 4, "CCam32_GeneralBlackDlg");
  ASSERT_TRUE(open.opened);
  screen::Session& session = open.session;
  // The listing's 1 / 2048 lies below the floor 0.154: the first up step
  // lands on the floor, the second adds 0.0005.
  const std::vector<int> spin = session.Ask("ctlrect 2418")["rect"];
  ASSERT_EQ(spin.size(), 4u);
  for (int step = 0; step < 2; ++step) {
    ASSERT_TRUE(sensorpanel::test::Idle(session));
    session.Click(spin[0] + spin[2] / 2, spin[1] + spin[3] / 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  std::map<std::string, std::string> said;
  ASSERT_TRUE(WaitFor([&] {
    session.Ask("ctlrect 2417", &said);
    return said["text"] == "0.1545";
  })) << said["text"];
  const std::vector<int> set = session.Ask("ctlrect 2419")["rect"];
  ASSERT_EQ(set.size(), 4u);
  session.Click(set[0] + set[2] / 2, set[1] + set[3] / 2);
  EXPECT_TRUE(WaitFor([&] { return Sent(open.camera, "rift=316"); })) << "Set did not send 0.1545 x 2048";
}

}  // namespace
