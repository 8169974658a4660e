// The layer's windows driven by real input events (QTest clicks and keys):
// a spin's range change under a listed value, clicks on list rows, popup
// menus at the screen's edge, Escape in an open drop-down, modeless dialogs.
#include <mfc/mfc.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <string>
#include <vector>

using namespace mfc;

namespace {

// A top-level window to hold controls, shown, so that input reaches them.
struct Host : CWnd {
  Host() {
    EnsureApplication();
    SetScreenDpi(96);
    EXPECT_TRUE(Create(nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(100, 100, 500, 400), nullptr, 0));
    PumpMessages();
  }
  ~Host() override { DestroyWindow(); }
};

CString TextOf(CWnd& w) {
  CString t;
  w.GetWindowText(t);
  return t;
}

TEST(Input, SpinRangeChangeKeepsTheBuddysText) {
  Host host;
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 30), &host, 4));
  CSpinButtonCtrl spin;
  ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_NOTHOUSANDS,
                          CRect(0, 0, 16, 20), &host, 5));
  spin.SetRange32(0, 100000);
  spin.SetPos32(10);
  // A listing writes the camera's value; the range that follows it keeps it.
  edit.SetWindowText("1234");
  spin.SetRange32(95, 60000000);
  EXPECT_EQ(TextOf(edit), "1234");
  EXPECT_EQ(spin.GetPos32(), 1234);
  // Typed by the user, then a narrower range: the text stays; the arrow steps from it.
  auto* line = qobject_cast<QLineEdit*>(edit.GetClientWidget());
  ASSERT_NE(line, nullptr);
  line->setFocus();
  QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(line, "500");
  spin.SetRange32(0, 1000);
  EXPECT_EQ(TextOf(edit), "500");
  QList<QToolButton*> arrows = spin.GetClientWidget()->findChildren<QToolButton*>();
  ASSERT_EQ(arrows.size(), 2);
  QTest::mouseClick(arrows[0], Qt::LeftButton);  // up
  EXPECT_EQ(TextOf(edit), "501");
  host.DestroyWindow();
}

}  // namespace
