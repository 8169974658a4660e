// Every line-scan page of families 05 to 10 after a listing of its simulated
// camera, drawn in an X server of the test's own, into
// $VORN_BINARY_DIR/screenshots/sensorpanel/.
#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include <filesystem>

#include "page_fixture.h"
#include "screen_session.h"

namespace sensorpanel::test {
namespace {

// pageClass names the class to create, ends the test name and names the PNG, so it has to be
// unique in kShots and made of characters that a test name may hold.
struct Shot {
  std::string pageClass, family;
  int cameraType;
};
void PrintTo(const Shot& s, std::ostream* os) { *os << s.pageClass; }

class LineScanScreens : public ::testing::TestWithParam<Shot> {
 protected:
  static void SetUpTestSuite() {
    // The child is static, so the server lives until the process ends and outlasts the widgets
    // drawn on it. It comes before PreparePages so that the pages are prepared on this display.
    static screen::Child xserver;
    screen::UseOwnXServer(xserver);
    PreparePages();
  }
};

TEST_P(LineScanScreens, PageAfterListing) {
  const Shot& s = GetParam();
  CTestHost host(TypeFile(s.family));
  host.cameraType = s.cameraType;
  ASSERT_TRUE(host.Create(400, nullptr));
  host.MoveWindow(0, 0, 820, 720);
  CWnd tab;
  ASSERT_TRUE(tab.Create(nullptr, "tab", WS_CHILD | WS_VISIBLE, CRect(0, 0, 820, 720), &host, 1000));
  std::unique_ptr<CCameraPage> page = CreatePage(s.pageClass);
  ASSERT_TRUE(page->Create(page->m_nIDTemplate, &tab));
  host.page = page.get();
  host.ShowWindow(SW_SHOW);
  page->ShowWindow(SW_SHOW);
  host.ReadListing();
  // Handling one event may post others, such as repaints, so several rounds run before the grab.
  // The fixed count keeps the wait bounded.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();

  const QImage image = page->GetClientWidget()->grab().toImage();
  const std::string dir = std::string(std::getenv("VORN_BINARY_DIR")) + "/screenshots/sensorpanel";
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(image.save(QString::fromStdString(dir + "/" + s.pageClass + ".png")));
  // Captions and values are drawn: the page is not blank.
  int dark = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 100;
  // Grey levels run from 0 to 255 and a pixel counts below 100: black text at 0 does, a light
  // background of 240 does not.
  EXPECT_GT(dark, 500);
  // The host's pointer is cleared while the page still exists, so that the teardown cannot reach a
  // dead page through it.
  host.page = nullptr;
  page->DestroyWindow();
  host.DestroyWindow();
}

const Shot kShots[] = {
    {"CCam05_GenenralDlg", "family05", 28}, {"CCam05_AdvancedDlg", "family05", 28}, {"CCam05_FFCDlg", "family05", 28},
    {"CCam06_GenenralDlg", "family06", 27}, {"CCam06_AdvancedDlg", "family06", 27}, {"CCam06_FFCDlg", "family06", 27},
    {"CCam07_GeneralDlg", "family07", 26},  {"CCam07_AdvancedDlg", "family07", 26}, {"CCam09_GeneralDlg", "family09", 30},
    {"CCam09_ViewDlg", "family09", 30},     {"CCam09_AdvancedDlg", "family09", 30}, {"CCam10_GeneralDlg", "family10", 29},
    {"CCam10_ViewDlg", "family10", 29},     {"CCam10_AdvancedDlg", "family10", 29}, {"CCam10_FFCDlg", "family10", 29},
};

INSTANTIATE_TEST_SUITE_P(LineScan, LineScanScreens, ::testing::ValuesIn(kShots),
                         [](const auto& info) { return info.param.pageClass; });

}  // namespace
}  // namespace sensorpanel::test
