// Every I/O control of the driver through CreateFileA/DeviceIoControl of the
// user-mode layer, on the simulated boards of the default simulation file
// (board 0 single-port, board 1 dual-port).
#include <cstring>

#include "tarsel_test_util.h"

using namespace tarseltest;

namespace {

// Finds the boards before each test and requires two, because the tests address board 0 and board
// 1 by index.
class IoctlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    paths_ = BoardPaths();
    ASSERT_GE(paths_.size(), 2u);
  }
  // Appends a channel's reference string to the board's interface path; an empty string opens the
  // device itself.
  std::string Path(int board, const char* channel) const { return paths_[board] + channel; }
  std::vector<std::string> paths_;
};

TEST_F(IoctlTest, ChannelsOpenByReferenceString) {
  struct Case {
    const char* channel;
    bool opens;
  } cases[] = {
      {"", true},
      {ZUN_CL_CONTROL_MANAGER, true},
      {ZUN_CL_CONTROL_PORT_0, true},
      {ZUN_CL_STREAM_PORT_0, true},
      {ZUN_CL_CONTROL_PORT_1, true},  // single-port board: the idle second port
      {ZUN_CL_STREAM_PORT_1, true},
      {"\\CL_STREAM_PORT_0", false},  // exact, case-sensitive
      {"\\cl_stream_port_2", false},
      {"\\cl_stream_port_0x", false},
  };
  for (const Case& c : cases) {
    // The channel lives for one pass of the loop, so no case runs with the previous one's handle
    // still open.
    Channel ch(Path(0, c.channel));
    EXPECT_EQ(ch.valid(), c.opens) << c.channel;
    if (!c.opens) {
      // GetLastError must be read before another call can overwrite the value the failed open
      // left.
      EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.channel;
    }
  }
}

TEST_F(IoctlTest, ExclusiveOpenAnswersSharingViolation) {
  // The second argument 0 asks for an unshared open. first has to stay open through the test, or
  // the second open would have nothing to conflict with.
  Channel first(Path(0, ZUN_CL_CONTROL_MANAGER), 0);
  ASSERT_TRUE(first.valid());
  Channel second(Path(0, ZUN_CL_CONTROL_MANAGER), 0);
  EXPECT_FALSE(second.valid());
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  Channel other(Path(0, ZUN_CL_STREAM_PORT_0));  // another channel is not affected
  EXPECT_TRUE(other.valid());
}

// Each row: a code with the buffers it gets and what the driver answers.
struct Row {
  const char* name;
  uint32_t code;
  uint32_t inLength, outLength;
  DWORD error;     // 0: success
  DWORD returned;  // information
};

// Runs the rows in order on one open stream file, so state left by a row, such as the written
// register or the reset ring, is what the next rows meet.
TEST_F(IoctlTest, EveryCodeAnswersItsStatusAndCount) {
  Channel s(Path(1, ZUN_CL_STREAM_PORT_0));
  ASSERT_TRUE(s.valid());
  // Locking buffers is refused until item 36 has been read on the stream file. Reading it first
  // leaves the short length as the reason the lock row fails.
  s.Item(ZUN_ITEM_CURRENT_VERSION);
  // The returned count is not always the record's size: a 3000-byte buffer for the 2064-byte table
  // reports 3000, and the reserved code and the copy report a count along with their error. Short
  // rows mostly sit one byte under the limit, such as 2063, and report 0. The other device type
  // works out as 0x45 in place of 0x22.
  const Row rows[] = {
      {"read register", IOCTL_ZUNTARSEL_READ_REGISTER, 12, 12, 0, 12},
      {"write register", IOCTL_ZUNTARSEL_WRITE_REGISTER, 12, 0, 0, 0},
      {"query item", IOCTL_ZUNTARSEL_QUERY_DEVICE_ITEM, 12, 12, 0, 12},
      {"transfer control", IOCTL_ZUNTARSEL_TRANSFER_CONTROL, 12, 0, 0, 0},
      {"unregister event", IOCTL_ZUNTARSEL_UNREGISTER_EVENT, 8, 0, 0, 0},
      {"buffer table", IOCTL_ZUNTARSEL_GET_BUFFER_TABLE, 0, 2064, 0, 2064},
      {"buffer table, long", IOCTL_ZUNTARSEL_GET_BUFFER_TABLE, 0, 3000, 0, 3000},
      {"stop transfer", IOCTL_ZUNTARSEL_STOP_TRANSFER, 0, 0, 0, 0},
      {"read aux", IOCTL_ZUNTARSEL_READ_AUX_BUFFER, 0, 16, 0, 16},
      {"write aux", IOCTL_ZUNTARSEL_WRITE_AUX_BUFFER, 16, 0, 0, 0},
      {"reserved", IOCTL_ZUNTARSEL_RESERVED_36, 0, 8, ERROR_INVALID_HANDLE, 8},
      {"serial busy", IOCTL_ZUNTARSEL_SERIAL_GET_BUSY, 0, 4, 0, 4},
      {"pci configuration", IOCTL_ZUNTARSEL_PCI_CONFIGURATION, 0, 256, 0, 256},
      {"frame info", IOCTL_ZUNTARSEL_GET_FRAME_INFO, 0, 156, 0, 156},
      {"dump context", IOCTL_ZUNTARSEL_DUMP_CONTEXT, 0, 0x8000, 0, 0x8000},
      {"reset ring", IOCTL_ZUNTARSEL_RESET_RING, 0, 0, 0, 0},
      {"query state", IOCTL_ZUNTARSEL_QUERY_STATE, 8, 8, 0, 8},
      {"link state (not answered)", IOCTL_ZUNTARSEL_SERIAL_LINK_STATE, 4, 4, ERROR_INVALID_FUNCTION, 0},
      {"firmware type", IOCTL_ZUNTARSEL_FIRMWARE_TYPE, 4, 4, 0, 4},
      {"invalidate relations", IOCTL_ZUNTARSEL_INVALIDATE_RELATIONS, 0, 0, 0, 0},
      {"port extra", IOCTL_ZUNTARSEL_SET_PORT_EXTRA, 12, 0, 0, 0},
      {"check device", IOCTL_ZUNTARSEL_CHECK_DEVICE, 0, 0, 0, 0},
      {"copy, nothing locked", IOCTL_ZUNTARSEL_COPY_BUFFER, 12, 0, ERROR_NOT_LOCKED, 12},
      {"unknown code", 0x220084, 0, 0, ERROR_INVALID_FUNCTION, 0},
      {"other device type", 0x00220000 + (0x23u << 16), 12, 12, ERROR_INVALID_FUNCTION, 0},
      // Too short: the framework's buffer-too-small status, nothing done.
      {"read register, short in", IOCTL_ZUNTARSEL_READ_REGISTER, 11, 12, ERROR_INSUFFICIENT_BUFFER, 0},
      {"read register, short out", IOCTL_ZUNTARSEL_READ_REGISTER, 12, 11, ERROR_INSUFFICIENT_BUFFER, 0},
      {"write register, no input", IOCTL_ZUNTARSEL_WRITE_REGISTER, 0, 0, ERROR_INSUFFICIENT_BUFFER, 0},
      {"query item, short out", IOCTL_ZUNTARSEL_QUERY_DEVICE_ITEM, 12, 8, ERROR_INSUFFICIENT_BUFFER, 0},
      {"register event, short", IOCTL_ZUNTARSEL_REGISTER_EVENT, 7, 0, ERROR_INSUFFICIENT_BUFFER, 0},
      {"buffer table, short", IOCTL_ZUNTARSEL_GET_BUFFER_TABLE, 0, 2063, ERROR_INSUFFICIENT_BUFFER, 0},
      {"read aux, no output", IOCTL_ZUNTARSEL_READ_AUX_BUFFER, 0, 0, ERROR_INSUFFICIENT_BUFFER, 0},
      {"write aux, no input", IOCTL_ZUNTARSEL_WRITE_AUX_BUFFER, 0, 0, ERROR_INSUFFICIENT_BUFFER, 0},
      {"serial control 1, short", IOCTL_ZUNTARSEL_SERIAL_CONTROL_1, 3, 0, ERROR_INSUFFICIENT_BUFFER, 0},
      {"write byte, none", IOCTL_ZUNTARSEL_SERIAL_WRITE_BYTE, 0, 0, ERROR_INSUFFICIENT_BUFFER, 0},
      {"baud, short", IOCTL_ZUNTARSEL_SERIAL_SET_BAUD_RATE, 2, 0, ERROR_INSUFFICIENT_BUFFER, 0},
      {"busy, short", IOCTL_ZUNTARSEL_SERIAL_GET_BUSY, 0, 3, ERROR_INSUFFICIENT_BUFFER, 0},
      {"pci, short", IOCTL_ZUNTARSEL_PCI_CONFIGURATION, 0, 255, ERROR_INSUFFICIENT_BUFFER, 0},
      {"frame info, short", IOCTL_ZUNTARSEL_GET_FRAME_INFO, 0, 155, ERROR_INSUFFICIENT_BUFFER, 0},
      {"dump, short", IOCTL_ZUNTARSEL_DUMP_CONTEXT, 0, 0x7FFF, ERROR_INSUFFICIENT_BUFFER, 0},
      {"query state, short", IOCTL_ZUNTARSEL_QUERY_STATE, 8, 4, ERROR_INSUFFICIENT_BUFFER, 0},
      {"open serial, short", IOCTL_ZUNTARSEL_OPEN_SYS_SERIAL, 0, 0, ERROR_INSUFFICIENT_BUFFER, 0},
      {"firmware type, short", IOCTL_ZUNTARSEL_FIRMWARE_TYPE, 0, 2, ERROR_INSUFFICIENT_BUFFER, 0},
      {"port extra, short", IOCTL_ZUNTARSEL_SET_PORT_EXTRA, 8, 0, ERROR_INSUFFICIENT_BUFFER, 0},
      {"lock, short", IOCTL_ZUNTARSEL_LOCK_USER_BUFFER, 23, 0, ERROR_INSUFFICIENT_BUFFER, 0},
      {"copy, short", IOCTL_ZUNTARSEL_COPY_BUFFER, 11, 0, ERROR_INSUFFICIENT_BUFFER, 0},
  };
  for (const Row& r : rows) {
    // Both vectors hold at least 16 bytes whatever length is announced, so the 12-byte register
    // record fits even in the row that announces 11 or 0.
    std::vector<uint8_t> in(std::max<uint32_t>(r.inLength, 16), 0), out(std::max<uint32_t>(r.outLength, 16), 0);
    // Zeros would not do for these codes: register access needs a valid space, slot and offset,
    // and the item codes need an item number the driver knows.
    if (r.code == IOCTL_ZUNTARSEL_READ_REGISTER || r.code == IOCTL_ZUNTARSEL_WRITE_REGISTER) {
      ZUN_REGISTER_ACCESS ra{2, 1, 0x1FC, 0};
      std::memcpy(in.data(), &ra, sizeof ra);
    } else if (r.code == IOCTL_ZUNTARSEL_QUERY_DEVICE_ITEM || r.code == IOCTL_ZUNTARSEL_TRANSFER_CONTROL) {
      uint32_t item = 12;
      std::memcpy(in.data(), &item, 4);
    }
    // A zero length goes with a null pointer, so the driver sees a missing buffer and not an empty
    // one.
    Result res = s.Ioctl(r.code, r.inLength ? in.data() : nullptr, r.inLength,
                         r.outLength ? out.data() : nullptr, r.outLength);
    EXPECT_EQ(res.ok, r.error == 0) << r.name;
    EXPECT_EQ(res.error, r.error) << r.name;
    EXPECT_EQ(res.returned, r.returned) << r.name;
  }
}

TEST_F(IoctlTest, RecordsCarryTheBoardsValues) {
  for (int board : {0, 1}) {
    Channel cm(Path(board, ZUN_CL_CONTROL_MANAGER));
    // type starts at 7, a value neither board answers, so a call that succeeds without writing its
    // output still fails the comparison.
    uint32_t zero = 0, type = 7;
    ASSERT_TRUE(cm.Ioctl(IOCTL_ZUNTARSEL_FIRMWARE_TYPE, &zero, 4, &type, 4).ok);
    EXPECT_EQ(type, board == 1 ? 1u : 0u) << "firmware type 1 only for the dual-port board";
  }
  Channel s(Path(0, ZUN_CL_STREAM_PORT_0));
  EXPECT_EQ(s.Item(ZUN_ITEM_CURRENT_VERSION), 20240119u);
  // In the PCI Express link status word, bits 4 to 9 hold the negotiated width. The mask 0x3F0
  // picks them out, and 0x40 shifted right by 4 is 4 lanes.
  EXPECT_EQ(s.Item(ZUN_ITEM_LINK_STATUS) & 0x3F0, 0x40u) << "x4 link found at stream open";
  EXPECT_EQ(s.Item(ZUN_ITEM_FRAME_SIZE), 0x100000u);
  EXPECT_EQ(s.Item(ZUN_ITEM_REGISTER_DELAY) >= 16, true);
  EXPECT_EQ(s.Item(ZUN_ITEM_SNAPSHOT_0 + 3), 0x13u);
  s.WriteRegister(1, 0x124, 0x99);  // the snapshot keeps the value of preparation
  EXPECT_EQ(s.Item(ZUN_ITEM_SNAPSHOT_0 + 3), 0x13u);

  ZUN_BUFFER_TABLE t{};
  ASSERT_TRUE(s.Ioctl(IOCTL_ZUNTARSEL_GET_BUFFER_TABLE, nullptr, 0, &t, sizeof t).ok);
  EXPECT_EQ(t.Count, 256u);
  // Each buffer is 0x80 bytes longer than the frame size of 0x100000 read above.
  EXPECT_EQ(t.BufferSize, 0x100080u);
  EXPECT_NE(t.AuxAddress, 0u);
  EXPECT_NE(t.Address[0], t.Address[1]);

  uint8_t cfg[256] = {};
  ASSERT_TRUE(s.Ioctl(IOCTL_ZUNTARSEL_PCI_CONFIGURATION, nullptr, 0, cfg, 256).ok);
  // Offset 4 is the low byte of the PCI command register: bit 1 enables memory space and bit 2 bus
  // mastering, which makes the mask 6.
  EXPECT_EQ(cfg[4] & 6, 6) << "memory space and bus master enabled";
  // Offset 0x34 is the capabilities pointer, so the first capability is expected at 0x40.
  EXPECT_EQ(cfg[0x34], 0x40);

  // The same record serves as input and output, so the frame number checked below is the one the
  // driver left in place or wrote back.
  ZUN_FRAME_QUERY q{0x10000, 0};
  ASSERT_TRUE(s.Ioctl(IOCTL_ZUNTARSEL_QUERY_STATE, &q, 8, &q, 8).ok);
  EXPECT_EQ(q.FrameId, 0x10000u) << "the frame number comes back as sent";
  EXPECT_EQ(q.Result, 0u);

  // The aux buffer round-trips at the offset of item 9.
  ASSERT_TRUE(s.SetItem(ZUN_ITEM_AUX_OFFSET, 0x200));
  // back starts zeroed and differs from data in every byte, so the comparison cannot pass unless
  // the read delivers what was written.
  uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8}, back[8] = {};
  ASSERT_TRUE(s.Ioctl(IOCTL_ZUNTARSEL_WRITE_AUX_BUFFER, data, 8, nullptr, 0).ok);
  ASSERT_TRUE(s.Ioctl(IOCTL_ZUNTARSEL_READ_AUX_BUFFER, nullptr, 0, back, 8).ok);
  EXPECT_EQ(std::memcmp(data, back, 8), 0);
}

TEST_F(IoctlTest, ItemsStoreAndRefuse) {
  // Uses the second port of the single-port board, which is idle, so no running transfer changes
  // the items between a set and its read.
  Channel s(Path(0, ZUN_CL_STREAM_PORT_1));
  struct Case {
    uint32_t item;
    uint64_t set;
    bool settable;
    // Order matters here: item 10 reads back 0x100000002 because the item 11 row stored that value
    // before it. For rows that cannot be set, this is the value the refused set must leave alone.
    uint64_t reads;  // after the set
  } cases[] = {
      {0, 0x123456789ull, true, 0x123456789ull},
      {7, 5, true, 5},
      {8, 44, true, 44},
      {11, 0x100000002ull, true, 0x100000002ull},
      {13, 10 << 20, true, 10 << 20},
      {16, 1, true, 1},
      {25, 0, true, 1},  // a zero line size becomes 1
      {34, 3 << 20, true, 3 << 20},
      {10, 8, true, 0x100000002ull},  // item 10 with 8 signals nothing; reads the pause count
      {14, 1, false, 0},
      {17, 1, false, 0x42},
      {19, 1, false, 0},
      {28, 1, false, 0},
      {36, 1, false, 20240119},
      {4096, 1, false, 0x10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.SetItem(c.item, c.set), c.settable) << c.item;
    // Receives the outcome of the query, so a value that happens to match cannot hide a failed
    // call.
    Result r;
    EXPECT_EQ(s.Item(c.item, &r), c.reads) << c.item;
    EXPECT_TRUE(r.ok) << c.item;
  }
  // Item 22 is in this list because it cannot be queried, although the set further down is
  // accepted.
  for (uint32_t unknown : {22u, 29u, 33u, 37u, 4104u, 0xFFFFFFFFu}) {
    Result r;
    s.Item(unknown, &r);
    EXPECT_FALSE(r.ok) << unknown;
    EXPECT_EQ(r.error, ERROR_INVALID_PARAMETER) << unknown;
    EXPECT_EQ(r.returned, 12u) << "the query still reports the output length";
  }
  EXPECT_TRUE(s.SetItem(22, 5 << 20)) << "item 22 is set-only";
  EXPECT_FALSE(s.SetItem(36, 1));

  // Resetting the ring zeroes the positions and items 15, 16, 23 and 26 only.
  for (uint32_t item : {15u, 16u, 23u, 26u, 8u}) ASSERT_TRUE(s.SetItem(item, 3)) << item;
  ASSERT_TRUE(s.Ioctl(IOCTL_ZUNTARSEL_RESET_RING, nullptr, 0, nullptr, 0).ok);
  for (uint32_t item : {15u, 16u, 23u, 26u}) EXPECT_EQ(s.Item(item), 0u) << item;
  // Item 8 was set to 3 together with the others but is outside the reset, so it shows that the
  // reset does not clear everything.
  EXPECT_EQ(s.Item(8), 3u);
  ZUN_FRAME_INFO fi{};
  ASSERT_TRUE(s.Ioctl(IOCTL_ZUNTARSEL_GET_FRAME_INFO, nullptr, 0, &fi, sizeof fi).ok);
  EXPECT_EQ(fi.ReadIndex, 0u);
  EXPECT_EQ(fi.ReadOffset, 0u);
}

TEST_F(IoctlTest, RegisterAccessChecksSpaceSlotAndBounds) {
  Channel s(Path(0, ZUN_CL_STREAM_PORT_0));
  // The window is 0x1000 bytes and an access takes 4, so 0xFFC is the last valid offset.
  // 0xFFFFFFFC plus 4 wraps to 0 in 32 bits, which a narrow bounds check would let through. Spaces
  // 0 and 1 fail with a different error from space 3, which separates a space without resources
  // from an invalid one.
  struct Case {
    uint16_t space, slot;
    uint32_t offset;
    DWORD error;
  } cases[] = {
      {2, 1, 0x000, 0},
      {2, 0, 0xFFC, 0},
      {2, 1, 0xFFD, ERROR_INVALID_PARAMETER},  // reaches past the window
      {2, 1, 0x1000, ERROR_INVALID_PARAMETER},
      {2, 1, 0xFFFFFFFC, ERROR_INVALID_PARAMETER},
      {2, 1, 0x002, ERROR_INVALID_PARAMETER},  // not a 32-bit register
      {0, 1, 0, ERROR_NO_SYSTEM_RESOURCES},
      {1, 0, 0, ERROR_NO_SYSTEM_RESOURCES},
      {3, 1, 0, ERROR_INVALID_PARAMETER},
      {2, 2, 0, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    for (uint32_t code : {IOCTL_ZUNTARSEL_READ_REGISTER, IOCTL_ZUNTARSEL_WRITE_REGISTER}) {
      // Built anew for each code, because a successful read overwrites the record it was given.
      ZUN_REGISTER_ACCESS ra{c.space, c.slot, c.offset, 0};
      bool read = code == IOCTL_ZUNTARSEL_READ_REGISTER;
      // A read returns its value in the same 12-byte record; a write passes no output buffer.
      Result r = s.Ioctl(code, &ra, 12, read ? &ra : nullptr, read ? 12 : 0);
      EXPECT_EQ(r.error, c.error) << c.space << "/" << c.slot << "/" << c.offset;
    }
  }
  // The cases above wrote nothing but zeros, so this nonzero value cannot be something they left
  // behind.
  EXPECT_EQ(s.ReadRegister(1, 0), 0x434C0001u);
}

TEST_F(IoctlTest, EventsRegisterByHandle) {
  Channel s(Path(0, ZUN_CL_STREAM_PORT_0));
  // The second argument makes this an auto-reset event: the successful wait below clears it again,
  // so the last wait times out unless the driver signals once more.
  HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ZUN_EVENT_REGISTRATION rec{5, e};
  EXPECT_TRUE(s.Ioctl(IOCTL_ZUNTARSEL_REGISTER_EVENT, &rec, sizeof rec, nullptr, 0).ok);
  ASSERT_TRUE(s.SetItem(ZUN_ITEM_SIGNAL_EVENT, 5));  // item 10 signals event 5
  EXPECT_EQ(WaitForSingleObject(e, 1000), WAIT_OBJECT_0);
  rec.Index = 40;  // other indexes are accepted and ignored
  EXPECT_TRUE(s.Ioctl(IOCTL_ZUNTARSEL_REGISTER_EVENT, &rec, sizeof rec, nullptr, 0).ok);
  rec.Index = 5;
  EXPECT_TRUE(s.Ioctl(IOCTL_ZUNTARSEL_UNREGISTER_EVENT, &rec, sizeof rec, nullptr, 0).ok);
  EXPECT_TRUE(s.Ioctl(IOCTL_ZUNTARSEL_UNREGISTER_EVENT, &rec, sizeof rec, nullptr, 0).ok) << "empty slot";
  // The slot is empty by now, so this request must not reach the event, even though its handle is
  // still open.
  s.SetItem(ZUN_ITEM_SIGNAL_EVENT, 5);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);

  // A made-up handle value that this test did not get from CreateEventA; registration has to
  // refuse it and not store it.
  HANDLE notEvent = reinterpret_cast<HANDLE>(uintptr_t{0x7777});
  ZUN_EVENT_REGISTRATION bad{3, notEvent};
  Result r = s.Ioctl(IOCTL_ZUNTARSEL_REGISTER_EVENT, &bad, sizeof bad, nullptr, 0);
  EXPECT_EQ(r.error, ERROR_INVALID_HANDLE);
  CloseHandle(e);
}

TEST_F(IoctlTest, LockNeedsTheVersionReadAndRefusesEmptyFrames) {
  Channel s(Path(0, ZUN_CL_STREAM_PORT_0));
  std::vector<uint8_t> buffer(4096);
  // The descriptor does not point at the buffer but at an array of buffer addresses; this variable
  // is that array with one element.
  uint64_t address = reinterpret_cast<uintptr_t>(buffer.data());
  // 64 bytes by 64 lines is 4096, exactly the size of the vector, and the fourth field is the
  // number of buffers.
  ZUN_USER_BUFFER_DESC d{64, 64, 1, 1, reinterpret_cast<uintptr_t>(&address)};
  Result r = s.Ioctl(IOCTL_ZUNTARSEL_LOCK_USER_BUFFER, &d, sizeof d, nullptr, 0);
  EXPECT_EQ(r.error, ERROR_ACCESS_DENIED) << "0xC000A004 before item 36";
  s.Item(ZUN_ITEM_CURRENT_VERSION);
  EXPECT_TRUE(s.Ioctl(IOCTL_ZUNTARSEL_LOCK_USER_BUFFER, &d, sizeof d, nullptr, 0).ok);

  // The first case starts with the lock taken just above and must release it. The oversized case
  // asks for 4096 times 2^20 bytes, which is 2^32 and would become 0 in 32-bit arithmetic.
  struct Case {
    const char* name;
    ZUN_USER_BUFFER_DESC desc;
    DWORD error;
  } cases[] = {
      {"no buffers only releases", {64, 64, 1, 0, 0}, 0},
      {"zero line size", {0, 64, 1, 1, reinterpret_cast<uintptr_t>(&address)}, ERROR_INVALID_PARAMETER},
      {"zero lines", {64, 0, 1, 1, reinterpret_cast<uintptr_t>(&address)}, ERROR_INVALID_PARAMETER},
      {"unmapped address array", {64, 64, 1, 1, 0x10}, ERROR_NOACCESS},
      {"buffer larger than its memory", {4096, 1 << 20, 1, 1, reinterpret_cast<uintptr_t>(&address)},
       ERROR_NO_SYSTEM_RESOURCES},
  };
  for (const Case& c : cases) {
    Result res = s.Ioctl(IOCTL_ZUNTARSEL_LOCK_USER_BUFFER, const_cast<ZUN_USER_BUFFER_DESC*>(&c.desc),
                         sizeof c.desc, nullptr, 0);
    EXPECT_EQ(res.error, c.error) << c.name;
    // Whether the lock call succeeded or was refused, no buffer may be locked after it, so the
    // copy has to answer that nothing is locked.
    ZUN_COPY_REQUEST cp{0, 0, 16};
    EXPECT_EQ(s.Ioctl(IOCTL_ZUNTARSEL_COPY_BUFFER, &cp, 12, nullptr, 0).error, ERROR_NOT_LOCKED) << c.name;
  }

  // Closing a stream file releases its port's buffers and the protocol mark:
  // the next stream file must read item 36 again before it locks.
  ZUN_COPY_REQUEST cp{0, 0, 16};
  {
    Channel first(Path(0, ZUN_CL_STREAM_PORT_1));
    first.Item(ZUN_ITEM_CURRENT_VERSION);
    ASSERT_TRUE(first.Ioctl(IOCTL_ZUNTARSEL_LOCK_USER_BUFFER, &d, sizeof d, nullptr, 0).ok);
    EXPECT_EQ(first.Ioctl(IOCTL_ZUNTARSEL_COPY_BUFFER, &cp, 12, nullptr, 0).error, ERROR_INVALID_PARAMETER)
        << "locked, but the idle port of a single-port board has no data to copy";
  }
  // Item 36 is deliberately not read on this file. The copy shows that the buffers went with the
  // first file, and the lock shows that the version mark went too.
  Channel again(Path(0, ZUN_CL_STREAM_PORT_1));
  ASSERT_TRUE(again.valid());
  EXPECT_EQ(again.Ioctl(IOCTL_ZUNTARSEL_COPY_BUFFER, &cp, 12, nullptr, 0).error, ERROR_NOT_LOCKED);
  EXPECT_EQ(again.Ioctl(IOCTL_ZUNTARSEL_LOCK_USER_BUFFER, &d, sizeof d, nullptr, 0).error, ERROR_ACCESS_DENIED);
}

TEST_F(IoctlTest, AuxAccessIsBoundedInWideArithmetic) {
  Channel s(Path(0, ZUN_CL_STREAM_PORT_0));
  uint8_t byte[16] = {};
  struct Case {
    // The buffer ends at 0x100080. Offset 0x100070 plus 16 lands exactly on the end, while one
    // byte further gives 0x100081. In 32 bits 0xFFFFFFFF plus 1 would be 0, and 0xFFFFFFF8 plus 16
    // would be 8, both looking valid.
    uint32_t offset, length;
    DWORD error;
  } cases[] = {
      {0x100080 - 16, 16, 0},
      {0x100080 - 15, 16, ERROR_INVALID_PARAMETER},
      {0xFFFFFFFF, 1, ERROR_INVALID_PARAMETER},  // would wrap in 32 bits
      {0xFFFFFFF8, 16, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    // Setting the offset succeeds even for values past the buffer; the bounds are checked when the
    // buffer is read or written.
    ASSERT_TRUE(s.SetItem(ZUN_ITEM_AUX_OFFSET, c.offset));
    EXPECT_EQ(s.Ioctl(IOCTL_ZUNTARSEL_READ_AUX_BUFFER, nullptr, 0, byte, c.length).error, c.error) << c.offset;
    // In the accepted case this writes back the bytes the read has just returned, so the buffer's
    // content stays as it was.
    EXPECT_EQ(s.Ioctl(IOCTL_ZUNTARSEL_WRITE_AUX_BUFFER, byte, c.length, nullptr, 0).error, c.error) << c.offset;
  }
}

TEST_F(IoctlTest, DelayCalibrationSettlesWithinItsBounds) {
  Channel s(Path(1, ZUN_CL_STREAM_PORT_0));
  ASSERT_TRUE(s.Ioctl(IOCTL_ZUNTARSEL_CHECK_DEVICE, nullptr, 0, nullptr, 0).ok);
  // 16 is also the least value the stream test accepts for this item, so the calibration is
  // expected to stay at its lower bound.
  EXPECT_EQ(s.Item(ZUN_ITEM_REGISTER_DELAY), 16u) << "the board answers the probe at every delay";
  ASSERT_TRUE(s.SetItem(ZUN_ITEM_REGISTER_DELAY, 65));
}

}  // namespace
