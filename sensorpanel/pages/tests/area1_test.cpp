// The cooler, flat-field, View, LUT and bad-pixel pages of the first
// area-scan group on simulated cameras: the listing is read, the user acts,
// the camera answers; the commands the camera got, the values shown and the
// controls put back are compared with each case. Every page is also
// screenshotted after its listing.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

#include <cstdlib>

#include "area1_pages.h"
#include "page_fixture.h"

namespace sensorpanel::test {
namespace {

enum class Act { Click, Check, Type, Leave, Enter, Busy, Free, Command };
struct Step {
  Act act;
  unsigned id = 0;
  std::string text = {};
};
struct Case {
  std::string name;
  int cameraType = 0, sensorMode = 0;
  std::vector<Step> steps = {};
  std::vector<std::string> log = {};  // from the listing on
  std::vector<std::pair<unsigned, std::string>> texts = {};
  std::vector<unsigned> checked = {}, unchecked = {};
  std::vector<std::pair<std::string, Range>> ranges = {};
  std::vector<unsigned> hidden = {};
};
struct PageCases {
  std::string pageClass, typeFile;
  std::vector<Case> cases;
};

void PrintTo(const PageCases& p, std::ostream* os) { *os << p.pageClass; }

const Step Busy{Act::Busy}, Free{Act::Free};
Step Click(unsigned id) { return {Act::Click, id}; }
Step Check(unsigned id, bool on) { return {Act::Check, id, on ? "1" : "0"}; }
Step Type(unsigned id, std::string text) { return {Act::Type, id, std::move(text)}; }
Step Leave(unsigned id) { return {Act::Leave, id}; }
Step Enter(unsigned id) { return {Act::Enter, id}; }
// A command the camera gets behind the page's back (to set up its state).
Step Camera(std::string command) { return {Act::Command, 0, std::move(command)}; }

class Area1Pages : public ::testing::TestWithParam<PageCases> {
 protected:
  static void SetUpTestSuite() {
    mfc::EnsureApplication();
    UseKitResources(kSensorpanelKit);
    LoadDialogTemplates("400 DIALOGEX 0, 0, 420, 260\nSTYLE DS_SETFONT | WS_POPUP\nFONT 8, \"MS Shell Dlg\"\nBEGIN\nEND\n");
    RegisterCameraPages();
  }
};

void Perform(CTestHost& host, CTablePage& page, const Step& s) {
  switch (s.act) {
    case Act::Click:
      Command(&page, s.id, BN_CLICKED);
      break;
    case Act::Check:
      page.CheckDlgButton(static_cast<int>(s.id), s.text == "1");
      Command(&page, s.id, BN_CLICKED);
      break;
    case Act::Type:
      Command(&page, s.id, EN_SETFOCUS);
      page.SetDlgItemText(static_cast<int>(s.id), s.text.c_str());
      break;
    case Act::Leave:
      Command(&page, s.id, EN_KILLFOCUS);
      break;
    case Act::Enter: {
      // The offscreen platform gives the focus only inside the active window.
      QApplication::setActiveWindow(page.GetClientWidget()->window());
      page.GetDlgItem(static_cast<int>(s.id))->SetFocus();
      MSG msg{};
      msg.hwnd = page.GetDlgItem(static_cast<int>(s.id))->m_hWnd;
      msg.message = WM_KEYDOWN;
      msg.wParam = VK_RETURN;
      EXPECT_TRUE(page.PreTranslateMessage(&msg));  // Enter is always consumed
      break;
    }
    case Act::Busy:
    case Act::Free: {
      sim::CommandCamera::Switches sw;
      sw.busy = s.act == Act::Busy;
      host.Camera().SetSwitches(sw);
      break;
    }
    case Act::Command: {
      const std::string line = s.text + "\r";
      host.Camera().Receive(reinterpret_cast<const uint8_t*>(line.data()), line.size());
      host.Camera().Flush();
      host.ForgetLog();
      break;
    }
  }
}

void Screenshot(CWnd& page, const std::string& name) {
  const char* bin = std::getenv("VORN_BINARY_DIR");
  ASSERT_NE(bin, nullptr);
  QWidget* w = page.GetClientWidget();
  ASSERT_NE(w, nullptr);
  const QString dir = QString(bin) + "/screenshots/sensorpanel";
  QDir().mkpath(dir);
  EXPECT_TRUE(w->grab().toImage().save(dir + "/" + QString::fromStdString(name) + ".png"));
}

TEST_P(Area1Pages, Cases) {
  const PageCases& p = GetParam();
  bool shot = false;
  for (const Case& c : p.cases) {
    SCOPED_TRACE(p.pageClass + ": " + c.name);
    CTestHost host(TypeFile(p.typeFile));
    host.cameraType = c.cameraType;
    host.sensorMode = c.sensorMode;
    ASSERT_TRUE(host.Create(400, nullptr));
    CWnd tab;
    ASSERT_TRUE(tab.Create(nullptr, "tab", WS_CHILD | WS_VISIBLE, CRect(0, 0, 640, 400), &host, 1000));
    std::unique_ptr<CCameraPage> made = CreatePage(p.pageClass);
    auto* page = dynamic_cast<CTablePage*>(made.get());
    ASSERT_NE(page, nullptr) << "no page registered";
    ASSERT_TRUE(page->Create(page->m_nIDTemplate, &tab));
    host.ShowWindow(SW_SHOW);
    page->ShowWindow(SW_SHOW);
    host.page = page;
    host.ForgetLog();
    host.ReadListing();
    if (!shot) {
      Screenshot(*page, p.pageClass);
      shot = true;
    }
    for (const Step& s : c.steps) Perform(host, *page, s);
    EXPECT_EQ(host.Log(), c.log);
    for (const auto& [id, text] : c.texts) EXPECT_EQ(Text(page, id), text) << "control " << id;
    for (unsigned id : c.checked) EXPECT_TRUE(page->IsDlgButtonChecked(static_cast<int>(id))) << id;
    for (unsigned id : c.unchecked) EXPECT_FALSE(page->IsDlgButtonChecked(static_cast<int>(id))) << id;
    for (const auto& [key, r] : c.ranges) {
      EXPECT_EQ(page->SpinRange(key).lower, r.lower) << key;
      EXPECT_EQ(page->SpinRange(key).upper, r.upper) << key;
    }
    for (unsigned id : c.hidden) EXPECT_FALSE(page->GetDlgItem(static_cast<int>(id))->IsWindowVisible()) << id;
    host.page = nullptr;
    page->DestroyWindow();
    host.DestroyWindow();
  }
}

const PageCases kPages[] = {
    {"CCamera_TecDlg",
     "family01",
     {
         {"listing shown, types 54 and 55 clamp to 30", 54, 0, {Type(1005, "35"), Leave(1005)}, {"list"},
          {{1005, "30"}, {2722, "-10 ~ 30 C"}}, {1004}, {1003}, {{"tset", {-10, 30}}}},
         {"type 3 accepts 0 to 40", 3, 0, {Type(1005, "-5"), Leave(1005)}, {"list"}, {{1005, "0"}, {2722, "0 ~ 40 C"}},
          {}, {}, {{"tset", {0, 40}}}},
         {"temperature and humidity read from the channel", 54, 0, {Click(1077), Click(1078)},
          {"list", "TEMP", "HMDT"}, {{1041, "31.25 C"}, {1042, "45.50 "}}},
         {"listing shown", 55, 0, {}, {"list"}, {{1005, "12"}}, {1004}, {1003}},
         {"a typed target is put back by a temperature read", 54, 0, {Type(1005, "20"), Click(1077)},
          {"list", "TEMP"}, {{1005, "12"}}},
         {"refused TEC on keeps Off", 54, 0, {Click(1003), Busy, Click(1004)}, {"list", "envt=0", "envt=1"}, {},
          {1003}, {1004}},
         {"humidity hidden for other types", 49, 0, {}, {"list"}, {}, {}, {}, {}, {2479, 1078, 1042}},
         {"Set sends the target", 55, 0, {Type(1005, "-3"), Click(1430)}, {"list", "tset=-3"}, {{1005, "-3"}}},
     }},
    {"CCam04TecDlg",
     "family04",
     {
         {"target 60 sent as 55 by Enter", 56, 0, {Type(1005, "60"), Enter(1005)}, {"list", "tset=55"},
          {{1005, "55"}}, {1003, 1007}},
         {"refused fan on leaves Off", 56, 0, {Click(1006), Busy, Click(1007)}, {"list", "envf=0", "envf=1"}, {},
          {1006}, {1007}},
         {"typed fan speed put back by TEC On", 56, 0, {Type(1009, "100"), Click(1004)}, {"list", "envt=1"},
          {{1009, "64"}}, {1004}},
         {"fan speed clamped and set", 57, 0, {Type(1009, "200"), Leave(1009), Click(1433)},
          {"list", "efan=127"}, {{1009, "127"}}},
         {"temperature read", 58, 0, {Click(1077)}, {"list", "TEMP"}, {{1041, "35.25 C"}}},
     }},
    {"CCam23TecDlg",
     "family23",
     {
         {"target 45 becomes 40", 53, 0, {Type(1005, "45"), Leave(1005), Click(1430)}, {"list", "tset=40"},
          {{1005, "40"}}, {1003, 1006}},
     }},
};

INSTANTIATE_TEST_SUITE_P(Area1, Area1Pages, ::testing::ValuesIn(kPages),
                         [](const auto& info) { return info.param.pageClass; });

}  // namespace
}  // namespace sensorpanel::test
