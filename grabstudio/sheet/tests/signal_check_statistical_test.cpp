// The signal check's "Statistical" method: one edge callback per checked
// row, a message per row the board refuses, and a check that runs while any
// row is left to it.
#include <chrono>
#include <thread>

#include "WorkbenchDialogs.h"
#include "sheet_fixture.h"
#include "sim/cl/board.h"
#include "sim/host/device_host.h"

namespace grabstudio {
namespace {

using namespace test;

class StatisticalCheck : public SheetFixture {
 protected:
  void SetUp() override {
    SheetFixture::SetUp();
    check = std::make_unique<CCheckSignalDlg>(env);
    ASSERT_TRUE(check->Create(502));
    Click(check.get(), 1344);  // "Statistical"
  }
  // Checks exactly the rows given (1 "General Input 1" … 7 "Integration Signal 2").
  void CheckRows(std::initializer_list<int> rows) {
    for (int r = 1; r < 8; ++r) check->CheckDlgButton(1419 + r, 0);
    for (int r : rows) Click(check.get(), 1419u + static_cast<unsigned>(r));
  }
  int CountMode() {
    int mode = -1;
    EXPECT_EQ(VornGetInfo(doc->board, 0x20000011, &mode), 1);
    return mode;
  }
  std::unique_ptr<CCheckSignalDlg> check;
};

TEST_F(StatisticalCheck, RunsOnTheBoardsEdgeCallbacks) {
  CheckRows({2});
  Choose(check.get(), 1007, 1);  // "General Input 2": "Falling"
  Command(check.get(), 1334, BN_CLICKED);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(check->checking);
  EXPECT_EQ(check->runningMethod, 0);
  EXPECT_EQ(CountMode(), 0);
  EXPECT_TRUE(Enabled(check.get(), 1335));
  EXPECT_FALSE(Enabled(check.get(), 1334));
  check->SendMessage(WM_TIMER, CCheckSignalDlg::kTimer);
  EXPECT_EQ(Text(check.get(), 1407), "0");
  Command(check.get(), 1335, BN_CLICKED);
  EXPECT_FALSE(check->checking);
  EXPECT_EQ(CountMode(), 1);
  // Every row checked: the registrations alone start the check.
  CheckRows({1, 2, 3, 4, 5, 6, 7});
  Command(check.get(), 1334, BN_CLICKED);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(check->checking);
  Command(check.get(), 1335, BN_CLICKED);
}

// Edges on the board's inputs are counted by the rows' callbacks and shown
// on the timer: General Input 2 is input channel 2, Shaft Encoder B channel 4.
TEST_F(StatisticalCheck, CallbacksCountTheEdgesOfTheCheckedRows) {
  CheckRows({2, 4});
  Choose(check.get(), 1007, 1);  // "General Input 2": "Falling"
  Command(check.get(), 1334, BN_CLICKED);
  ASSERT_TRUE(check->checking);
  auto* board = static_cast<sim::cl::Board*>(sim::host::DeviceHost::Instance().Boards("cl").front());
  board->PulseInput(0, 2, 5);
  board->PulseInput(0, 4, 2);
  board->PulseInput(0, 1, 3);  // General Input 1 is not checked
  for (int i = 0; i < 5000 && !(check->counts[2] == 5 && check->counts[4] == 2); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  check->SendMessage(WM_TIMER, CCheckSignalDlg::kTimer);
  EXPECT_EQ(Text(check.get(), 1407), "5");  // General Input 2
  EXPECT_EQ(Text(check.get(), 1409), "2");  // Shaft Encoder B
  EXPECT_EQ(check->counts[1], 0u);
  Command(check.get(), 1335, BN_CLICKED);
}

// A board that refuses every registration (its handle went away): each
// checked row is named in its message, in row order.
TEST_F(StatisticalCheck, EachRefusedRowIsNamed) {
  struct Case {
    std::vector<int> rows;
    std::vector<std::string> messages;
    bool checking;  // unchecked rows keep the check running
  } cases[] = {
      {{1, 5},
       {"Resister callback General Input 1 failure", "Resister callback Board Sync failure"},
       true},
      {{1, 2, 3, 4, 5, 6, 7},
       {"Resister callback General Input 1 failure", "Resister callback General Input 2 failure",
        "Resister callback Shaft Encoder A failure", "Resister callback Shaft Encoder B failure",
        "Resister callback Board Sync failure", "Resister callback Integration Signal 1 failure",
        "Resister callback Integration Signal 2 failure"},
       false},
  };
  VornClose(doc->board);  // the document still holds the handle
  for (const Case& c : cases) {
    messages.clear();
    check->checking = false;
    CheckRows({});
    for (int r : c.rows) Click(check.get(), 1419u + static_cast<unsigned>(r));
    Command(check.get(), 1334, BN_CLICKED);
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(check->checking, c.checking);
    EXPECT_EQ(Enabled(check.get(), 1335), c.checking);
    EXPECT_EQ(Enabled(check.get(), 1334), !c.checking);
    if (c.checking) Command(check.get(), 1335, BN_CLICKED);
  }
  doc->board = VORN_INVALID_HANDLE;
}

}  // namespace
}  // namespace grabstudio
