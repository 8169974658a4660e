// The exported interface over the test board family: handle model, open and
// close roads, last-error triples and the board table under concurrency.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

#include "Grabcore.h"
#include "ZunBoardTable.h"
#include "ZunCallback.h"
#include "test_board.h"

// These two helpers stand at global scope rather than in the anonymous namespace below, so that
// gtest's templates find them by argument-dependent lookup when EXPECT_EQ compares or prints a
// triple.
bool operator==(const VORN_LAST_ERROR& a, const VORN_LAST_ERROR& b) {
  return a.type == b.type && a.index == b.index && a.status == b.status;
}

void PrintTo(const VORN_LAST_ERROR& e, std::ostream* os) {
  *os << "{" << e.type << ", " << e.index << ", " << e.status << "}";
}

namespace {

// Reads the record and resets it in one call, so a triple checked after one export cannot be taken
// for the result of the next.
VORN_LAST_ERROR TakeLastError() {
  VORN_LAST_ERROR e{};
  VornGetLastError(&e, 1);
  return e;
}

// Closes whatever a test left open by calling Close on the boards themselves, so no handles need
// to be kept for the clean-up.
void CloseAll() {
  for (auto& b : boardtable::TakeAll()) b->Close();
}

class Exports : public ::testing::Test {
 protected:
  void SetUp() override {
    // One board per family gives the global indexes the tests rely on: 0 for the first family, 1
    // for CoaXPress and 2 for 10-GigE Vision.
    UseTestFamilies(1, 1, 1);
    TakeLastError();
  }
  void TearDown() override { CloseAll(); }
};

using HandleCall = std::function<int(VORN_BOARD_HANDLE)>;

// Every export that takes a handle, with harmless arguments.
std::vector<std::pair<const char*, HandleCall>> HandleCalls() {
  // The variables are static so that the lambdas can use them without a capture and the addresses
  // stay valid after this function returns. Entries share them, so their values mean nothing
  // between calls.
  static int value;
  static unsigned u;
  static double rate;
  static void* address;
  static char text[16];
  static VORN_BUFFER_STATUS status;
  static VORN_BUFFER_STATUS_EX statusEx;
  static VORN_BUS_ADDRESS bus;
  return {
      {"Close", [](auto h) { return VornClose(h); }},
      {"Load", [](auto h) { return VornLoadConfigurationFromFile(h, "x.trcf"); }},
      {"Save", [](auto h) { return VornSaveConfigurationToFile(h, "x.trcf"); }},
      {"GetInfo", [](auto h) { return VornGetInfo(h, VRN_IMAGE_WIDTH, &value); }},
      {"SetInfo", [](auto h) { return VornSetInfo(h, VRN_IMAGE_WIDTH, 1); }},
      {"Register", [](auto h) { return VornRegisterCallback(h, 1, nullptr, nullptr); }},
      {"Unregister", [](auto h) { return VornUnRegisterCallback(h, 1); }},
      {"Start", [](auto h) { return VornStartGrab(h, 1); }},
      {"Stop", [](auto h) { return VornStopGrab(h); }},
      {"Wait", [](auto h) { return VornWaitGrab(h); }},
      {"Clear", [](auto h) { return VornClearGrab(h); }},
      {"GetAddress", [](auto h) { return VornGetBufferAddress(h, 0, &address); }},
      {"SetAddress", [](auto h) { return VornSetBufferAddress(h, 0, &value); }},
      {"GetBus", [](auto h) { return VornGetBufferBusAddress(h, 0, &bus); }},
      {"SetBus", [](auto h) { return VornSetBufferBusAddress(h, 0, 1, 2); }},
      {"Status", [](auto h) { return VornGetBufferStatus(h, 0, &status); }},
      {"StatusEx", [](auto h) { return VornGetBufferStatusEx(h, 0, &statusEx); }},
      {"Release", [](auto h) { return VornReleaseBuffer(h, 0); }},
      {"Camera", [](auto h) { return VornGetCameraStatus(h, &u); }},
      {"Serial", [](auto h) { return VornGetSerialPort(h, &value); }},
      {"Rate", [](auto h) { return VornGetFrameRate(h, &rate); }},
      {"ReadUart", [](auto h) { u = sizeof text; return VornReadCXPUart(h, text, &u); }},
      {"WriteUart", [](auto h) { return VornWriteCXPUart(h, "a", 1); }},
      {"WaitUart", [](auto h) { return VornWaitCXPUart(h, 1); }},
      {"SaveBuffer", [](auto h) { return VornSaveBuffer(h, 0, "x.raw", 0); }},
      {"LoadBuffer", [](auto h) { return VornLoadBuffer(h, 0, "x.raw"); }},
      {"WriteReg", [](auto h) { return VornWriteRegister(h, 0, 0); }},
      {"WriteRegBar", [](auto h) { return VornWriteRegisterByBar(h, 0, 0, 0); }},
      {"WriteRegAsync", [](auto h) { return VornWriteRegisterByBarAsync(h, 0, 0, 0); }},
      {"ReadReg", [](auto h) { return VornReadRegister(h, 0, &u); }},
      {"ReadRegBar", [](auto h) { return VornReadRegisterByBar(h, 0, 0, &u); }},
      {"ReadRegAsync", [](auto h) { return VornReadRegisterByBarAsync(h, 0, 0, &u); }},
      {"AsyncStart", [](auto h) { return VornRegisterAsyncStart(h); }},
      {"Sync", [](auto h) { return VornRegisterSync(h); }},
      {"Prepare", [](auto h) { return VornPrepareGrab(h); }},
      {"CentralLine", [](auto h) { return VornGetCentralLine(h, &u, &value, &u); }},
  };
}

// Covers four kinds of bad handle: null, the invalid constant, one that was valid until its close,
// and the address of an unrelated variable. All must give the same triple, with type -1 and index
// 0 because no board is known.
TEST_F(Exports, UnknownHandlesFailWithStatus8AndTouchNothing) {
  VORN_BOARD_HANDLE open = VornOpen(2, 0);
  ASSERT_NE(open, VORN_INVALID_HANDLE);
  VORN_BOARD_HANDLE stale = VornOpen(2, 1);
  ASSERT_EQ(VornClose(stale), 1);
  int stranger = 0;
  // Taken after both opens above, so any later difference would come from the calls in the loop.
  const int openedBefore = TestFamilyConfig::opened;
  for (VORN_BOARD_HANDLE h : {VORN_BOARD_HANDLE(nullptr), VORN_INVALID_HANDLE, stale, VORN_BOARD_HANDLE(&stranger)}) {
    for (auto& [name, call] : HandleCalls()) {
      // Clears the record before each call; otherwise a status 8 left by the previous entry could
      // hide an export that records nothing.
      TakeLastError();
      EXPECT_EQ(call(h), 0) << name;
      EXPECT_EQ(TakeLastError(), (VORN_LAST_ERROR{-1, 0, 8})) << name;
    }
  }
  // Only the board behind `open` remains, which shows that the Close entry removed nothing when
  // given a bad handle.
  EXPECT_EQ(boardtable::Size(), 1u);
  EXPECT_EQ(TestFamilyConfig::opened, openedBefore);
  EXPECT_EQ(VornClose(open), 1);
}

// Type 1 succeeds with a count of 0, while types 3 and -1 are refused with 4. Types 0 and 2 both
// count all three boards.
TEST_F(Exports, BoardCountByType) {
  struct Case {
    int type;
    bool withPointer;
    int result;
    unsigned count;
    int status;
  } cases[] = {
      {0, true, 1, 3, 1}, {1, true, 1, 0, 1}, {2, true, 1, 3, 1},
      {3, true, 0, 0, 4}, {-1, true, 0, 0, 4}, {2, false, 0, 0, 4},
  };
  for (const auto& c : cases) {
    // Starting from 99 shows that the call wrote the count itself, also for the refused types,
    // where it must become 0.
    unsigned n = 99;
    EXPECT_EQ(VornGetBoardCount(c.type, c.withPointer ? &n : nullptr), c.result) << c.type;
    if (c.withPointer) {
      EXPECT_EQ(n, c.count) << c.type;
    }
    VORN_LAST_ERROR e = TakeLastError();
    EXPECT_EQ(e.status, c.status) << c.type;
    if (c.status != 1) {
      EXPECT_EQ(e.type, c.type);
    }
  }
}

// The size goes in as the capacity and comes back as the need, terminator included: 7 is refused
// with 29 and becomes 9, that is 8 characters plus the null.
TEST_F(Exports, BoardNameContract) {
  char name[16];
  unsigned size = 7;  // "TEST-1-0" has 8 characters
  EXPECT_EQ(VornGetBoardName(2, 1, name, &size), 0);
  EXPECT_EQ(size, 9u);
  EXPECT_EQ(TakeLastError(), (VORN_LAST_ERROR{2, 1, 29}));
  // The boundary case: 8 would hold the characters but not the terminator, so it must fail as
  // well.
  size = 8;
  EXPECT_EQ(VornGetBoardName(2, 1, name, &size), 0);
  size = 9;
  EXPECT_EQ(VornGetBoardName(2, 1, name, &size), 1);
  EXPECT_STREQ(name, "TEST-1-0");
  EXPECT_EQ(VornGetBoardName(2, 3, name, &size), 0);
  EXPECT_EQ(TakeLastError(), (VORN_LAST_ERROR{2, 3, 4}));
  // Type 1 has no boards here, so even index 0 is refused.
  EXPECT_EQ(VornGetBoardName(1, 0, name, &size), 0);
  EXPECT_EQ(VornGetBoardName(2, 0, nullptr, &size), 0);
  EXPECT_EQ(VornGetBoardName(2, 0, name, nullptr), 0);
}

TEST_F(Exports, OpenChoosesFamilyAndIndex) {
  VORN_BOARD_HANDLE h = VornOpen(2, 1);
  ASSERT_NE(h, VORN_INVALID_HANDLE);
  // The cast to the test class gives access to what the board recorded when it was opened.
  auto board = std::dynamic_pointer_cast<TestBoard>(boardtable::Lookup(h));
  ASSERT_TRUE(board);
  // Global index 1 becomes index 0 within the family, because the one board of the first family
  // comes before it.
  EXPECT_EQ(board->familyIndexOpened, 0u);  // first CoaXPress board
  EXPECT_EQ(board->BoardIndex(), 1);
  EXPECT_EQ(board->BoardType(), 2);
  const uint32_t expected[6] = {1, 0, 3, 1, 2, 3};
  for (int w = 0; w < 74; ++w) EXPECT_EQ(board->lastInfo.words[w], w < 6 ? expected[w] : 0u) << w;

  // A 10-GigE Vision board gets the caller's type.
  VORN_BOARD_HANDLE nlg = VornOpen(0, 2);
  ASSERT_NE(nlg, VORN_INVALID_HANDLE);
  EXPECT_EQ(boardtable::Lookup(nlg)->BoardType(), 0);
}

// With three boards, index 3 is the first one past the end. Index 0xFFFFFFFF must come back in the
// record as -1, since the record's index is compared as an int.
TEST_F(Exports, OpenRefusals) {
  struct Case {
    int type;
    unsigned index;
  } cases[] = {{2, 3}, {1, 0}, {5, 0}, {2, 0xFFFFFFFF}};
  for (const auto& c : cases) {
    EXPECT_EQ(VornOpen(c.type, c.index), VORN_INVALID_HANDLE);
    EXPECT_EQ(TakeLastError(), (VORN_LAST_ERROR{c.type, int(c.index), 4}));
  }
  EXPECT_EQ(boardtable::Size(), 0u);
}

// The second open yields a usable handle and yet records 37, so a caller must look at both. Opens
// are not counted: one close ends the board for both callers, and the second close fails.
TEST_F(Exports, SecondOpenReturnsTheHeldBoard) {
  VORN_BOARD_HANDLE first = VornOpen(2, 0);
  ASSERT_NE(first, VORN_INVALID_HANDLE);
  EXPECT_EQ(VornOpen(2, 0), first);
  EXPECT_EQ(TakeLastError(), (VORN_LAST_ERROR{2, 0, 37}));
  EXPECT_EQ(boardtable::Size(), 1u);
  EXPECT_EQ(VornClose(first), 1);
  EXPECT_EQ(boardtable::Size(), 0u);
  EXPECT_EQ(VornClose(first), 0);
}

// While one thread is inside a board's Close, an open of the same index on
// another thread must not be handed that board: its handle goes stale as
// soon as the close ends.
TEST_F(Exports, OpenDoesNotMatchABoardBeingClosed) {
  VORN_BOARD_HANDLE h = VornOpen(2, 0);
  ASSERT_NE(h, VORN_INVALID_HANDLE);
  // `entered` tells the test that the close is under way, and `release` lets that close finish.
  std::promise<void> entered, release;
  // The future is shared because std::function needs a copyable callable, and a plain std::future
  // can only be moved.
  TestFamilyConfig::closeHook = [&, go = release.get_future().share()] {
    entered.set_value();
    go.wait();
  };
  std::thread closer([&] { EXPECT_EQ(VornClose(h), 1); });
  // Without this wait the open below could run before the close has begun and rightly get the held
  // board.
  entered.get_future().wait();
  EXPECT_EQ(VornOpen(2, 0), VORN_INVALID_HANDLE);
  EXPECT_EQ(TakeLastError(), (VORN_LAST_ERROR{2, 0, 37}));
  // Must come before the join, as the closer thread stays inside the hook until then.
  release.set_value();
  closer.join();
  EXPECT_EQ(boardtable::Size(), 0u);
  VORN_BOARD_HANDLE again = VornOpen(2, 0);
  EXPECT_NE(again, VORN_INVALID_HANDLE);
  EXPECT_EQ(VornClose(again), 1);
}

// A failed close reports 7 under the board's own type and index, but the handle is dead all the
// same: the next call on it gets 8. A caller therefore cannot retry the close.
TEST_F(Exports, FailingCloseStillRemovesTheBoard) {
  VORN_BOARD_HANDLE h = VornOpen(2, 0);
  TestFamilyConfig::closeStatus = VORN_STATUS_FAILURE;
  EXPECT_EQ(VornClose(h), 0);
  EXPECT_EQ(TakeLastError(), (VORN_LAST_ERROR{2, 0, 7}));
  unsigned u;
  EXPECT_EQ(VornGetCameraStatus(h, &u), 0);
  EXPECT_EQ(TakeLastError(), (VORN_LAST_ERROR{-1, 0, 8}));
}

TEST_F(Exports, LastErrorResetAndNullPointer) {
  VornOpen(2, 9);
  VORN_LAST_ERROR e{};
  VornGetLastError(nullptr, 1);  // copies and resets nothing
  VornGetLastError(&e, 0);
  EXPECT_EQ(e, (VORN_LAST_ERROR{2, 9, 4}));
  VornGetLastError(&e, 0x100);  // only the low byte counts
  EXPECT_EQ(e, (VORN_LAST_ERROR{2, 9, 4}));
  VornGetLastError(&e, 1);
  EXPECT_EQ(e, (VORN_LAST_ERROR{2, 9, 4}));
  // The previous call copied the record first and reset it afterwards, so only this read shows the
  // rest state {-1, 0, 1}.
  VornGetLastError(&e, 1);
  EXPECT_EQ(e, (VORN_LAST_ERROR{-1, 0, 1}));
}

TEST_F(Exports, ShellStatusesOfTheExportsThemselves) {
  VORN_BOARD_HANDLE h = VornOpen(2, 1);
  unsigned id;
  int info;
  EXPECT_EQ(VornGetInfo(h, VRN_IMAGE_WIDTH, nullptr), 0);
  EXPECT_EQ(TakeLastError(), (VORN_LAST_ERROR{2, 1, 4}));
  EXPECT_EQ(VornGetCentralLine(h, &id, &info, nullptr), 0);
  EXPECT_EQ(TakeLastError(), (VORN_LAST_ERROR{2, 1, 38}));
  // The handle is valid, yet the record carries -1 and 0 instead of the board's type and index,
  // unlike the 45 from the UART read below.
  EXPECT_EQ(VornPrepareGrab(h), 0);
  EXPECT_EQ(TakeLastError(), (VORN_LAST_ERROR{-1, 0, 45}));
  char text[4];
  unsigned length = sizeof text;
  EXPECT_EQ(VornReadCXPUart(h, text, &length), 0);
  EXPECT_EQ(TakeLastError(), (VORN_LAST_ERROR{2, 1, 45}));
  // A named parameter answers before the board: 24 on a family without it.
  int v = 0;
  // The reference stays good after the pointer from Lookup is gone, because the table holds the
  // board while it is open.
  auto& manager = boardtable::Lookup(h)->PrmManager();
  manager.hardwareWord = 0xC0000000;  // a model whose firmware has the debounce setting
  manager.settings.firmwareType = 2;
  EXPECT_EQ(VornGetInfo(h, VRN_PCIE_KERNAL_BLOCK_SIZE, &v), 0);
  EXPECT_EQ(TakeLastError().status, 24);
  EXPECT_EQ(VornGetInfo(h, VRN_BOARD_SYNC1_DEBOUNCE, &v), 1);
  EXPECT_EQ(v, 5000);
  EXPECT_EQ(VornSetInfo(h, VRN_BOARD_SYNC1_DEBOUNCE, 524288), 0);
  EXPECT_EQ(TakeLastError().status, 4);
  EXPECT_EQ(VornSetInfo(h, VRN_IMAGE_WIDTH, 640), 1);
  EXPECT_EQ(VornGetInfo(h, VRN_IMAGE_WIDTH, &v), 1);
  EXPECT_EQ(v, 640);
}

TEST_F(Exports, DetachEmptiesTheTableAndStopsCallbacks) {
  VornOpen(2, 0);
  VornOpen(2, 1);
  // Neither handle was closed by the caller; the detach alone must empty the table.
  LibraryDetach();
  EXPECT_EQ(boardtable::Size(), 0u);
  EXPECT_FALSE(IsLibraryAttached());
  static int calls = 0;
  _ZUN_BOARD_CALLBACK_CONTEXT c;
  c.Set([](void*) { ++calls; }, nullptr);
  c.Invoke(true);
  EXPECT_EQ(calls, 0);
  // Attaching again shows that the context was only held back and not cleared. It also restores
  // the process-wide flag for the tests that follow.
  SetLibraryAttached(true);
  c.Invoke(true);
  EXPECT_EQ(calls, 1);
}

// Many threads open, look up, use and close boards at once; every call either
// works on a live board or fails with status 8. A fifth board stays open
// throughout, so the logger (a 32768-message pool) is not rebuilt each time
// the table runs empty; frames are small, so opens stay cheap.
TEST_F(Exports, TableUnderConcurrentOpenCloseLookup) {
  // Replaces the families from SetUp with five boards of one family: the threads use indexes 0 to
  // 3 and the anchor holds 4.
  UseTestFamilies(5, 0, 0);
  TestFamilyConfig::imageHeight = 4;
  VORN_BOARD_HANDLE anchor = VornOpen(2, 4);
  ASSERT_NE(anchor, VORN_INVALID_HANDLE);
  std::atomic<VORN_BOARD_HANDLE> slots[4];
  for (auto& s : slots) s = VORN_INVALID_HANDLE;
  std::vector<std::thread> threads;
  std::atomic<int> badResults{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        // Spreads the threads over the boards and moves each one on every round: thread 5 in round
        // 2 takes (5 + 2) % 4 = 3.
        unsigned index = (t + i) % 4;
        if (t % 2 == 0) {
          VORN_BOARD_HANDLE h = VornOpen(2, index);
          // An open of a held board returns the same handle, so several threads may store one
          // value here.
          if (h != VORN_INVALID_HANDLE) slots[index] = h;
          // The exchange empties the slot in one step, so two closers cannot take the same stored
          // entry. If the slot was already empty, the close gets the invalid handle and simply
          // fails.
          if (i % 3 == 0) VornClose(slots[index].exchange(VORN_INVALID_HANDLE));
        } else {
          VORN_BUFFER_STATUS s;
          // The slot is read again for the release, so the two calls may reach different boards or
          // a handle just closed. Both outcomes are allowed; only a result other than 0 or 1
          // counts as bad.
          int r = VornGetBufferStatus(slots[index].load(), 0, &s);
          VornReleaseBuffer(slots[index].load(), 0);
          if (r != 0 && r != 1) ++badResults;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(badResults, 0);
  // Whatever the threads left open is found again by its index and closed.
  for (unsigned index = 0; index < 4; ++index) {
    // With the threads joined, this returns the held board or opens a free one, so the handle must
    // be valid and its close must succeed in either case.
    VORN_BOARD_HANDLE h = VornOpen(2, index);
    EXPECT_NE(h, VORN_INVALID_HANDLE) << index;
    EXPECT_EQ(VornClose(h), 1) << index;
  }
  EXPECT_EQ(boardtable::Size(), 1u);
  EXPECT_EQ(VornClose(anchor), 1);
  EXPECT_EQ(boardtable::Size(), 0u);
}

}  // namespace
