// The main frame's bars offscreen: status panes hidden and shown again at
// their width, and the message pane's lines and its "Clear".
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>

#include "OutputWnd.h"
#include "command_ids.h"

namespace grabstudio {
namespace {

using namespace mfc;

constexpr UINT kPane = 61210;

class FrameBars : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    RegisterString(kPane, "Serial Port:    NULL    ");
    frame = new CFrameWndEx;  // a frame deletes itself with its window
    ASSERT_TRUE(frame->Create(nullptr, "bars", WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 480)));
  }
  void TearDown() override { frame->DestroyWindow(); }
  CFrameWndEx* frame = nullptr;
};

TEST_F(FrameBars, HiddenStatusPaneComesBackAtItsWidth) {
  CMolbMFCStatusBar bar;
  ASSERT_TRUE(bar.Create(frame));
  const UINT ids[] = {kPane, kPane};
  ASSERT_TRUE(bar.SetIndicators(ids, 2));
  bar.SetPaneWidth(0, 116);
  ASSERT_EQ(bar.GetPaneWidth(0), 120);
  bar.ShowStatusPane(0, false);
  EXPECT_EQ(bar.GetPaneWidth(0), kStatusPaneBorder);
  EXPECT_EQ(bar.paneWidths[0], 120);
  bar.ShowStatusPane(0, true);
  EXPECT_EQ(bar.GetPaneWidth(0), 120);
  // Never hidden and without width: a text width of 100.
  bar.SetPaneWidth(1, 0);
  bar.ShowStatusPane(1, true);
  EXPECT_EQ(bar.GetPaneWidth(1), 100 + kStatusPaneBorder);
}

TEST_F(FrameBars, MessagePaneStampsLinesAndClearLeavesTheHeading) {
  COutputWnd pane;
  ASSERT_TRUE(pane.Create("Message Window", frame, CRect(0, 0, 100, 100), TRUE, ID_MESSAGE_WINDOW,
                          WS_CHILD | WS_VISIBLE | CBRS_BOTTOM));
  pane.AppendMessage("Start Grab");
  COutputList& list = pane.List();
  ASSERT_EQ(list.GetCount(), 2);
  CString line;
  list.GetText(1, line);
  EXPECT_EQ(std::string(line).substr(19), "       Start Grab");
  EXPECT_EQ(list.GetCurSel(), 1);
  // A line stored with its line feed takes one row, as a line without one.
  pane.AppendMessage("Calibration Pass\n");
  ASSERT_EQ(list.GetCount(), 3);
  list.GetText(2, line);
  EXPECT_EQ(std::string(line).substr(19), "       Calibration Pass\n");
  QListWidget* shown = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* l = qobject_cast<QListWidget*>(w); l && l->count() == 3) shown = l;
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->sizeHintForRow(0), shown->sizeHintForRow(1));  // "Output Message:\n" and "Start Grab"
  EXPECT_EQ(shown->sizeHintForRow(2), shown->sizeHintForRow(1));
  list.OnClear();
  ASSERT_EQ(list.GetCount(), 1);
  list.GetText(0, line);
  EXPECT_EQ(std::string(line), "Output Message:\n");
}

}  // namespace
}  // namespace grabstudio
