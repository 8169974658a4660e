// The driver's control interface: its files, the table of I/O controls,
// register access bounds, kernel buffers, events and flow control by the
// board's interrupts, and scatter/gather DMA into queued buffers.
#include <sys/mman.h>

#include <cstring>
#include <regex>

#include "busgate_fixture.h"

namespace busgatetest {
namespace {

namespace board = sim::busgate;

// Opens are exclusive per file. A second open of a file still open is denied, while a name that is
// not one of the eight, even if only its case differs, is an invalid parameter.
TEST_F(BusgateTest, EachFileOpensOnceAndCleanupStopsTheTransfer) {
  std::vector<std::unique_ptr<Port>> ports;
  for (uint32_t i = 0; i < 8; ++i) {
    ports.push_back(std::make_unique<Port>(Path(i)));
    EXPECT_TRUE(ports.back()->valid()) << kFileNames[i];
  }
  Port again(Path(7));
  EXPECT_FALSE(again.valid()) << "\\stream_port_3 is already open";
  EXPECT_EQ(again.error(), ERROR_ACCESS_DENIED);
  for (const char* name : {"\\stream_port_4", "\\Control_Port_0", ""}) {
    Port p(path_ + name);
    EXPECT_FALSE(p.valid()) << name;
    EXPECT_EQ(p.error(), ERROR_INVALID_PARAMETER) << name;
  }
  // Reads and writes complete at once, moving nothing.
  uint8_t byte = 0x5A;
  // Starting at 7 makes the 0 checked below a count that the call wrote.
  DWORD n = 7;
  EXPECT_TRUE(ReadFile(ports[3]->handle(), &byte, 1, &n, nullptr));
  EXPECT_EQ(n, 0u);
  EXPECT_TRUE(WriteFile(ports[3]->handle(), &byte, 1, &n, nullptr));
  EXPECT_EQ(n, 0u);

  // The transfer is started through file 0 and stopped by closing file 5, so the stop does not
  // depend on which file started it. The register is then read from the board itself, not through
  // the driver.
  ASSERT_TRUE(ports[0]->Write(0, kTransferRegister, TRANSFER_RUNNING));
  ports[5]->Close();
  EXPECT_EQ(board_->Register(kTransferRegister), TRANSFER_STOPPED) << "closing any file stops the board";
  // Closing has to give the file's place back, or this open would be denied like the second open
  // of file 7 above.
  Port reopened(Path(5));
  EXPECT_TRUE(reopened.valid());
}

// Sends each code with buffer lengths at and just below what it needs. The input is zeros except
// for its first byte, so a row tests the lengths and the code rather than the content.
TEST_F(BusgateTest, IoControlBuffersAndCodes) {
  Port port(Path(1));
  ASSERT_TRUE(port.valid());
  constexpr DWORD kSg = sizeof(BUFFER_SG_LIST);
  // in and out are buffer lengths in bytes; returned counts only for rows that succeed.
  struct Case {
    DWORD code, in, out;
    DWORD error;  // 0: succeeds
    DWORD returned;
  } cases[] = {
      {IOCTL_ZUNPCIE_READ_REGISTER, 12, 4, 0, 4},
      {IOCTL_ZUNPCIE_READ_REGISTER, 11, 4, ERROR_INSUFFICIENT_BUFFER, 0},
      {IOCTL_ZUNPCIE_READ_REGISTER, 12, 0, ERROR_INSUFFICIENT_BUFFER, 0},
      {IOCTL_ZUNPCIE_READ_REGISTER, 12, 3, ERROR_INSUFFICIENT_BUFFER, 0},  // 32-bit read, 3 bytes
      {IOCTL_ZUNPCIE_READ_REGISTER, 12, 16, 0, 16},  // the whole output: the value, then zeros
      {IOCTL_ZUNPCIE_WRITE_REGISTER, 12, 0, 0, 0},
      {IOCTL_ZUNPCIE_WRITE_REGISTER, 8, 0, ERROR_INSUFFICIENT_BUFFER, 0},
      {IOCTL_ZUNPCIE_ADD_BUFFER, 0, 0, ERROR_INSUFFICIENT_BUFFER, 0},
      {IOCTL_ZUNPCIE_REMOVE_BUFFER, 0, 0, ERROR_INSUFFICIENT_BUFFER, 0},
      {IOCTL_ZUNPCIE_GET_BUFFER_SG_LIST, kSg, kSg, 0, 0},  // empty list: nothing returned
      {IOCTL_ZUNPCIE_GET_BUFFER_SG_LIST, kSg, kSg - 1, ERROR_INSUFFICIENT_BUFFER, 0},
      {IOCTL_ZUNPCIE_GET_BUFFER_SG_LIST, 4, kSg, ERROR_INSUFFICIENT_BUFFER, 0},
      {IOCTL_ZUNPCIE_UNREGISTER_EVENT, 4, 0, ERROR_INSUFFICIENT_BUFFER, 0},
      {IOCTL_ZUNPCIE_TRIGGER_USER_EVENT, 4, 0, 0, 0},  // slot 0 not registered: nothing to signal
      {IOCTL_ZUNPCIE_TRIGGER_USER_EVENT, 0, 0, ERROR_INSUFFICIENT_BUFFER, 0},
      {IOCTL_ZUNPCIE_GET_KERNEL_BUFFERS, 0, 2052, 0, 2052},
      {IOCTL_ZUNPCIE_GET_KERNEL_BUFFERS, 0, 2051, ERROR_INSUFFICIENT_BUFFER, 0},
      {IOCTL_ZUNPCIE_STOP_TRANSFER, 0, 4, 0, 4},
      {IOCTL_ZUNPCIE_STOP_TRANSFER, 0, 0, ERROR_INSUFFICIENT_BUFFER, 0},
      {0x220024, 0, 0, 0, 0},
      {0x220028, 0, 0, 0, 0},
      {0x22002C, 0, 0, ERROR_INVALID_PARAMETER, 0},
      {0x220030, 0, 0, ERROR_INVALID_PARAMETER, 0},
      {IOCTL_ZUNPCIE_READ_KERNEL, 12, 16, 0, 0},  // length 0 copies nothing
      {IOCTL_ZUNPCIE_READ_KERNEL, 8, 16, ERROR_INSUFFICIENT_BUFFER, 0},
      {IOCTL_ZUNPCIE_READ_KERNEL, 12, 0, ERROR_INSUFFICIENT_BUFFER, 0},
      {IOCTL_ZUNPCIE_SET_CAMERA_ID, 4, 128, 0, 128},
      {IOCTL_ZUNPCIE_SET_CAMERA_ID, 4, 127, ERROR_INSUFFICIENT_BUFFER, 0},
      {IOCTL_ZUNPCIE_GET_CAMERA_ID, 4, 0, 0, 0},
      {IOCTL_ZUNPCIE_GET_CAMERA_ID, 0, 0, ERROR_INSUFFICIENT_BUFFER, 0},
      {IOCTL_ZUNPCIE_START_GRAB, 8, 0, 0, 0},
      {IOCTL_ZUNPCIE_START_GRAB, 4, 0, ERROR_INSUFFICIENT_BUFFER, 0},
      {0x220044, 0, 0, ERROR_INVALID_PARAMETER, 0},
      {0x170000, 4, 4, ERROR_INVALID_PARAMETER, 0},
  };
  std::vector<uint8_t> in(kSg), out(kSg);
  for (const Case& c : cases) {
    // Filled again for each row, so that no row depends on what an earlier one left in the buffer.
    std::fill(in.begin(), in.end(), 0);
    in[0] = WIDTH_32;  // a 32-bit register read; index, slot or position 2 elsewhere
    // A length of 0 goes with a null pointer, so those rows present no buffer at all.
    Result r = port.Ioctl(c.code, c.in ? in.data() : nullptr, c.in, c.out ? out.data() : nullptr, c.out);
    EXPECT_EQ(r.ok, c.error == 0) << std::hex << c.code << " in " << c.in << " out " << c.out;
    EXPECT_EQ(r.error, c.error) << std::hex << c.code << " in " << c.in << " out " << c.out;
    if (r.ok) {
      EXPECT_EQ(r.returned, c.returned) << std::hex << c.code;
    }
  }
}

// A read needs room for its own width, a write for four bytes. At 0xFFD a 32-bit read would end at
// 0x1001, past the 0x1000 bytes of BAR 0. Offset 0xFFFFFFFE plus 4 wraps to 2 in 32 bits, so those
// rows catch a bound check that overflows.
TEST_F(BusgateTest, RegisterAccessStaysInsideTheBar) {
  Port port(Path(0));
  // BAR 0 is 0x1000 bytes, BAR 1 0x100; there is no BAR 2.
  struct Case {
    bool write;
    uint16_t width, bar;
    uint32_t offset;
    bool ok;
  } cases[] = {
      {false, WIDTH_32, 0, 0xFFC, true},
      {false, WIDTH_32, 0, 0xFFD, false},  // three bytes inside, one past the end
      {false, WIDTH_32, 0, 0x1000, false},
      {false, WIDTH_16, 0, 0xFFE, true},
      {false, WIDTH_16, 0, 0xFFF, false},
      {false, WIDTH_8, 0, 0xFFF, true},
      {false, WIDTH_32, 1, 0xFC, true},
      {false, WIDTH_32, 2, 0, false},
      {false, 3, 0, 0, false},
      {false, WIDTH_32, 0, 0xFFFFFFFE, false},
      {true, WIDTH_32, 0, 0xFFC, true},
      {true, WIDTH_8, 0, 0xFFD, false},  // writes keep four bytes of room whatever the width
      {true, WIDTH_32, 1, 0x100, false},
      {true, WIDTH_32, 2, 0, false},
      {true, 3, 0, 0x100, false},
      {true, WIDTH_32, 0, 0xFFFFFFFE, false},
  };
  for (const Case& c : cases) {
    REGISTER_ACCESS ra{c.width, c.bar, c.offset, 0x11223344};
    // Four bytes of output are enough for each width, so a refused read is refused for its width,
    // BAR or offset and not for the buffer.
    uint32_t value = 0;
    Result r = c.write ? port.In(IOCTL_ZUNPCIE_WRITE_REGISTER, ra)
                       : port.Ioctl(IOCTL_ZUNPCIE_READ_REGISTER, &ra, sizeof ra, &value, 4);
    EXPECT_EQ(r.ok, c.ok) << c.write << " width " << c.width << " bar " << c.bar << " at " << std::hex << c.offset;
    if (!c.ok) {
      EXPECT_EQ(r.error, ERROR_INVALID_PARAMETER);
    }
  }
  // Narrow writes change only their lanes; a read fills its width and
  // returns the whole output, zeros after the value.
  ASSERT_TRUE(port.Write(1, 0x10, 0xAABBCCDD));
  ASSERT_TRUE(port.In(IOCTL_ZUNPCIE_WRITE_REGISTER, REGISTER_ACCESS{WIDTH_8, 1, 0x11, 0x1FF}).ok);
  ASSERT_TRUE(port.In(IOCTL_ZUNPCIE_WRITE_REGISTER, REGISTER_ACCESS{WIDTH_16, 1, 0x12, 0x12345}).ok);
  // The bytes from 0x10 up start as DD CC BB AA. The 8-bit write keeps FF of 0x1FF at 0x11, and
  // the 16-bit write keeps 0x2345 of 0x12345 at 0x12, which gives 0x2345FFDD.
  EXPECT_EQ(port.Read(1, 0x10), 0x2345FFDDu);
  REGISTER_ACCESS ra{WIDTH_16, 1, 0x12, 0};
  // All ones beforehand, so the zero upper half checked below must have been written by the read.
  uint32_t value = 0xFFFFFFFF;
  Result r = port.Ioctl(IOCTL_ZUNPCIE_READ_REGISTER, &ra, sizeof ra, &value, 4);
  EXPECT_EQ(r.returned, 4u);
  EXPECT_EQ(value, 0x2345u);
  EXPECT_EQ(port.Read(0, board::REG_BOARD_ID), board::kBoardId);
}

// The port stays open across the device stop. Requests that would reach a register must then fail,
// and the close must leave the register as it was.
TEST_F(BusgateTest, AfterReleaseHardwareRegisterRequestsFailWithoutTouchingTheBoard) {
  Port port(Path(0));
  ASSERT_TRUE(port.Write(0, kTransferRegister, TRANSFER_RUNNING));
  device().Stop();
  // The value differs from the one already in the register, so a write that got through would show
  // in the last check.
  EXPECT_FALSE(port.Write(0, kTransferRegister, TRANSFER_FLOW_CONTROL));
  REGISTER_ACCESS ra{WIDTH_32, 0, 0, 0};
  uint32_t value;
  Result r = port.Ioctl(IOCTL_ZUNPCIE_READ_REGISTER, &ra, sizeof ra, &value, 4);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, ERROR_BAD_COMMAND);
  port.Close();
  // StopTransfer returns before its register write once hardwareReleased is set; on a device still
  // running, the close would have left TRANSFER_STOPPED here.
  EXPECT_EQ(board_->Register(kTransferRegister), TRANSFER_RUNNING) << "cleanup leaves a released board alone";
}

// Follows a trailer through its states: all ones after preparation, the first 16 bytes zero once
// the grab starts, and all zero after the code named GET_CAMERA_ID.
TEST_F(BusgateTest, KernelBuffersAndTheirTrailers) {
  Port port(Path(0));
  KERNEL_BUFFERS k = port.KernelBuffers();
  ASSERT_EQ(k.Count, kBuffers) << "as many as the host memory holds";
  // The address array has a fixed size of kKernelBuffers; entries from Count on must read as 0.
  for (uint32_t i = 0; i < kKernelBuffers; ++i) {
    if (i >= k.Count) {
      EXPECT_EQ(k.Address[i], 0u);
      continue;
    }
    EXPECT_NE(k.Address[i], 0u);
    EXPECT_NE(board_->Dma().Translate(k.Address[i], kKernelBufferBytes), nullptr) << "the board reaches buffer " << i;
  }
  // Filled with ones: no buffer counts as free until the grab starts.
  EXPECT_EQ(port.Trailer(7), std::vector<uint8_t>(kTrailerBytes, 0xFF));
  ASSERT_TRUE(port.In(IOCTL_ZUNPCIE_START_GRAB, START_GRAB{1, 2}).ok);
  std::vector<uint8_t> started(kTrailerBytes, 0xFF);
  // These 16 bytes are words 0 to 3. FreeKernelBuffers counts a buffer as free when word 3 is 0,
  // so starting the grab is what makes the buffers free.
  std::fill_n(started.begin(), 16, 0);
  EXPECT_EQ(port.Trailer(7), started);
  ASSERT_TRUE(port.In(IOCTL_ZUNPCIE_GET_CAMERA_ID, uint32_t{7}).ok);
  EXPECT_EQ(port.Trailer(7), std::vector<uint8_t>(kTrailerBytes, 0));
  // The first index past the 40 buffers, and the largest one a 32-bit field can hold.
  for (uint32_t bad : {kBuffers, 0xFFFFFFFFu}) {
    std::vector<uint8_t> t(kTrailerBytes);
    EXPECT_EQ(port.Ioctl(IOCTL_ZUNPCIE_SET_CAMERA_ID, &bad, 4, t.data(), kTrailerBytes).error, ERROR_INVALID_PARAMETER);
    EXPECT_EQ(port.In(IOCTL_ZUNPCIE_GET_CAMERA_ID, bad).error, ERROR_INVALID_PARAMETER);
  }

  // The count returned is the least of the length asked for, the bytes left in the buffer and the
  // output size. From kTrailerOffset only 0x80 bytes are left of the 0x1000 asked for. An offset
  // exactly at the end is accepted and copies nothing; one byte further is refused.
  struct Read {
    READ_KERNEL in;
    DWORD out;
    DWORD error, returned;
  } reads[] = {
      {{3, kTrailerOffset, 0x1000}, 0x1000, 0, 0x80},  // the trailer only
      {{3, 0, 0x1000}, 0x10, 0, 0x10},                 // cut at the output
      {{3, kKernelBufferBytes, 8}, 8, 0, 0},
      {{3, kKernelBufferBytes + 1, 8}, 8, ERROR_INVALID_PARAMETER, 0},
      {{kBuffers, 0, 8}, 8, ERROR_NO_SYSTEM_RESOURCES, 0},
  };
  std::vector<uint8_t> out(0x1000);
  for (const Read& c : reads) {
    // A bad buffer index gives a different error here than in the trailer calls above:
    // ERROR_NO_SYSTEM_RESOURCES, not ERROR_INVALID_PARAMETER.
    Result r = port.Ioctl(IOCTL_ZUNPCIE_READ_KERNEL, &c.in, sizeof c.in, out.data(), c.out);
    EXPECT_EQ(r.error, c.error) << c.in.Index << " " << std::hex << c.in.Offset;
    if (r.ok) {
      EXPECT_EQ(r.returned, c.returned) << c.in.Index << " " << std::hex << c.in.Offset;
    }
  }
}

// Pins the minimum at 32 buffers. Each Start drops the device before it, the one from SetUp
// included, so the second call begins afresh after the failure.
TEST_F(BusgateTest, TooLittleMemoryForKernelBuffersFailsThePreparation) {
  EXPECT_EQ(Start({}, 31), kernel::STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(Start({}, 32), kernel::STATUS_SUCCESS);
  Port port(Path(0));
  EXPECT_EQ(port.KernelBuffers().Count, 32u);
}

// The start-up traces with the debug output on: the driver's build line,
// each BAR mapped in order with its first and last address, the interrupt
// count with the MSI vectors (2 to the multiple-message-enable field), and a
// preparation that gets too few kernel buffers names their count.
TEST_F(BusgateTest, StartUpTracesNameTheBarsVectorsAndBuffers) {
  // Set before Start, because the traces appear while the driver loads and prepares the device.
  // Level and channel are put back below so that later tests run without the output.
  g_debugLevel = 2;
  kernel::SetDebugChannel(true);
  ::testing::internal::CaptureStderr();
  board::BoardConfig config;
  config.barLengths = {0x1000, 0x100, 0x40};
  // A field value of 2 stands for 2 to the power 2, the 4 MSI vectors expected in the trace.
  config.multipleMessageEnable = 2;
  EXPECT_EQ(Start(config, 32), kernel::STATUS_SUCCESS);
  // This runs inside the same capture, so the line naming 31 buffers ends up in the same trace as
  // the lines of the good start.
  EXPECT_EQ(Start({}, 31), kernel::STATUS_INSUFFICIENT_RESOURCES);
  const std::string trace = ::testing::internal::GetCapturedStderr();
  kernel::SetDebugChannel(false);
  g_debugLevel = 0;
  const char* expected[] = {
      R"(ZunPCIeCam: ZunPCIeCam Driver - .+\.\n)",
      R"(ZunPCIeCam: Map Bar 0 \(start: 0x([0-9A-F]+), end: 0x([0-9A-F]+)\) to 0x[0-9a-fA-Fx]+\.\n)",
      R"(ZunPCIeCam: Map Bar 1 \(start: 0x[0-9A-F]+, end: 0x[0-9A-F]+\) to 0x[0-9a-fA-Fx]+\.\n)",
      R"(ZunPCIeCam: Map Bar 2 \(start: 0x[0-9A-F]+, end: 0x[0-9A-F]+\) to 0x[0-9a-fA-Fx]+\.\n)",
      R"(ZunPCIeCam: Interrupts: \d+, MSI vectors: 4\.\n)",
      R"(ZunPCIeCam: Fail to allocate enough memory: 31\.)",
  };
  for (const char* e : expected) EXPECT_TRUE(std::regex_search(trace, std::regex(e))) << e << "\n" << trace;
  // The matches point into trace, which therefore has to outlive bar0.
  std::smatch bar0;
  ASSERT_TRUE(std::regex_search(trace, bar0, std::regex(expected[1])));
  // The end address is the last byte of the BAR, not the one after it, so 0x1000 bytes give a
  // difference of 0xFFF.
  EXPECT_EQ(std::stoull(bar0[2], nullptr, 16) - std::stoull(bar0[1], nullptr, 16), 0x1000u - 1);
}

// The code named STOP_TRANSFER returns the link status as a 32-bit value. The driver finds it by
// walking the capability list in configuration space and keeps what it read.
TEST_F(BusgateTest, LinkStatusFromTheCapabilityList) {
  Port port(Path(0));
  uint32_t link = 0;
  ASSERT_TRUE(port.Ioctl(IOCTL_ZUNPCIE_STOP_TRANSFER, nullptr, 0, &link, 4).ok);
  EXPECT_EQ(link, 0x1044u);
  port.Close();
  // Read once: a later open keeps the status the first one read.
  board_->PokeConfig(0x70 + 0x12, {0x11, 0x10});
  Port second(Path(3));
  ASSERT_TRUE(second.valid());
  // Cleared because link still holds 0x1044 from the first port, which would pass the check even
  // if the call wrote nothing.
  link = 0;
  ASSERT_TRUE(second.Ioctl(IOCTL_ZUNPCIE_STOP_TRANSFER, nullptr, 0, &link, 4).ok);
  // Configuration space now holds the bytes 0x11, 0x10, which is 0x1011 with the low byte first;
  // reading 0x1044 shows that the kept value is used.
  EXPECT_EQ(link, 0x1044u);
  second.Close();
  // A list whose MSI entry points at itself never reaches the PCI Express
  // capability: the walk ends and the status reads 0.
  ASSERT_EQ(Start({}, kBuffers, {{0x51, {0x50}}}), kernel::STATUS_SUCCESS);
  Port looped(Path(0));
  ASSERT_TRUE(looped.valid());
  // The expected status is 0 this time, so the variable starts at something else.
  link = 0xFFFF;
  ASSERT_TRUE(looped.Ioctl(IOCTL_ZUNPCIE_STOP_TRANSFER, nullptr, 0, &link, 4).ok);
  EXPECT_EQ(link, 0u);
}

// Both files register the same slot number with different events, which shows whether a signal
// went to the right file's table.
TEST_F(BusgateTest, EventsAreRegisteredPerFileAndInterruptsServeFileZeroOnly) {
  Port file0(Path(0)), file2(Path(2));
  Signal e0, e2;
  // Slots run from 0 to 7, so 8 is the first one refused.
  EXPECT_FALSE(file2.RegisterEvent(8, e2.handle()));
  // The slot is valid but the handle names no event, which gives an error of its own.
  Result bad = file2.In(IOCTL_ZUNPCIE_UNREGISTER_EVENT, EVENT_REGISTRATION{5, 0x4242});
  EXPECT_EQ(bad.error, ERROR_INVALID_HANDLE);
  ASSERT_TRUE(file0.RegisterEvent(5, e0.handle()));
  ASSERT_TRUE(file2.RegisterEvent(5, e2.handle()));

  // Interrupt 5 signals file 0's event 5 only; no buffer is free before the
  // grab starts, so it also starts flow control although event 1 is not
  // registered.
  ASSERT_TRUE(file0.Write(0, kTransferRegister, TRANSFER_RUNNING));
  g_debugLevel = 2;
  kernel::SetDebugChannel(true);  // a debugger listens
  ::testing::internal::CaptureStderr();
  // InterruptDpc finds word 3 of each trailer still nonzero, so 0 buffers are free. That is within
  // any start threshold, and the register goes from TRANSFER_RUNNING to TRANSFER_FLOW_CONTROL.
  ASSERT_TRUE(board_->RaiseMessage(5));
  // The handler sets this event as its last step, after the register write and the trace, so once
  // the wait returns both can be checked.
  EXPECT_TRUE(e0.Wait());
  std::string trace = ::testing::internal::GetCapturedStderr();
  kernel::SetDebugChannel(false);
  g_debugLevel = 0;
  EXPECT_NE(trace.find("ZunPCIeCam: Free buffer is 0.start flow control.\n"), std::string::npos) << trace;
  EXPECT_EQ(file0.Read(0, kTransferRegister), TRANSFER_FLOW_CONTROL);
  EXPECT_FALSE(e2.IsSet());

  // Software triggers reach the calling file's own events; a slot beyond
  // the eight signals nothing and succeeds.
  ASSERT_TRUE(file2.In(IOCTL_ZUNPCIE_TRIGGER_USER_EVENT, uint32_t{8}).ok);
  EXPECT_FALSE(e2.IsSet());
  ASSERT_TRUE(file2.In(IOCTL_ZUNPCIE_TRIGGER_USER_EVENT, uint32_t{5}).ok);
  // This also uses up the signal, as the events reset themselves.
  EXPECT_TRUE(e2.IsSet());
  EXPECT_FALSE(e0.IsSet());

  // Closing file 0 releases its events: interrupts find no file to serve.
  file0.Close();
  ASSERT_TRUE(board_->RaiseMessage(5));
  // The short wait gives a wrong signal time to arrive; polling at once could miss it.
  EXPECT_FALSE(e0.Wait(50));
}

TEST_F(BusgateTest, RingFramesDriveFlowControlAndTheStopRuleResumes) {
  Port port(Path(0));
  Signal frame, flow;
  ASSERT_TRUE(port.RegisterEvent(board::MSG_RING_FRAME, frame.handle()));
  ASSERT_TRUE(port.RegisterEvent(1, flow.handle()));
  ASSERT_EQ(port.ProgramRing(), kBuffers);
  // Of 40 buffers, 38 frames leave 2 free, which starts flow control. Taking 3 frames brings the
  // free count to 5, which ends it. The gap between the thresholds keeps the board from switching
  // at each frame.
  constexpr uint32_t kStart = 2, kStop = 5, kBytes = 0x1000;
  ASSERT_TRUE(port.In(IOCTL_ZUNPCIE_START_GRAB, START_GRAB{kStart, kStop}).ok);
  ASSERT_TRUE(port.Write(0, board::REG_FRAME_BYTES, kBytes));
  ASSERT_TRUE(port.Write(0, kTransferRegister, TRANSFER_RUNNING));

  // Each frame fills the next buffer; at kStart free buffers the board is held.
  for (uint32_t n = 0; n < kBuffers - kStart; ++n) {
    ASSERT_TRUE(board_->Frame()) << n;
    ASSERT_TRUE(frame.Wait()) << n;
    // InterruptDpc sets event 1 before the frame event, so after the wait above flow is already
    // settled. It must be set for n = 37 and for no earlier frame.
    EXPECT_EQ(flow.IsSet(), n == kBuffers - kStart - 1) << n;
  }
  EXPECT_EQ(port.Read(0, kTransferRegister), TRANSFER_FLOW_CONTROL);
  // This attempt is refused but still uses up frame number 38, which matters for the last check.
  EXPECT_FALSE(board_->Frame()) << "held back while flow control is on";

  // The application takes the frames in order: contents are byte-exact, and
  // once kStop buffers are free again the board runs.
  std::vector<uint8_t> data(kBytes);
  for (uint32_t i = 0; i < kStop - kStart; ++i) {
    EXPECT_EQ(port.TrailerWord(i, board::TRAILER_FRAME), i);
    EXPECT_EQ(port.TrailerWord(i, board::TRAILER_BYTES), kBytes);
    READ_KERNEL rk{i, 0, kBytes};
    ASSERT_EQ(port.Ioctl(IOCTL_ZUNPCIE_READ_KERNEL, &rk, sizeof rk, data.data(), kBytes).returned, kBytes);
    for (uint32_t b = 0; b < kBytes; ++b) ASSERT_EQ(data[b], board::PatternByte(i, b)) << i << " " << b;
    ASSERT_TRUE(port.In(IOCTL_ZUNPCIE_GET_CAMERA_ID, i).ok);
    // The register has already changed when the clearing call returns. After i = 0 and 1 there are
    // 3 and 4 free buffers and the board stays held; after i = 2 there are 5 and it runs.
    EXPECT_EQ(port.Read(0, kTransferRegister), i + 1 < kStop - kStart ? TRANSFER_FLOW_CONTROL : TRANSFER_RUNNING) << i;
  }
  ASSERT_TRUE(board_->Frame());
  ASSERT_TRUE(frame.Wait());
  // Buffer 38 is the next in the ring, and it receives frame 39 because number 38 was lost.
  EXPECT_EQ(port.TrailerWord(kBuffers - kStart, board::TRAILER_FRAME), kBuffers - kStart + 1)
      << "the frame held back is lost, the next one lands";
}

// Application buffers with their pending requests.
class QueuedBuffers : public BusgateTest {
 protected:
  // A buffer at `misalign` bytes into page-aligned memory.
  struct Pending {
    // The mapping starts on a page boundary, so misalign is the offset of data within its page.
    // The 0xEE fill makes bytes that no frame has written recognisable, including those in front
    // of data.
    Pending(uint32_t length, uint32_t misalign) : bytes(length + misalign), length(length) {
      memory = static_cast<uint8_t*>(mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
      std::memset(memory, 0xEE, bytes);
      data = memory + misalign;
    }
    // The request must have ended before this runs: until then the board may reach the memory, and
    // ov and done are still in use.
    ~Pending() { munmap(memory, bytes); }
    size_t bytes;
    uint8_t* memory;
    uint8_t* data;
    uint32_t length;
    OVERLAPPED ov{};
    Signal done;
  };
  // Expects the request to stay pending, so the port must be opened as overlapped. The result is
  // held by pointer, which keeps ov at one address until the request ends.
  std::unique_ptr<Pending> Add(const Port& port, uint32_t length, uint32_t misalign = 100) {
    auto p = std::make_unique<Pending>(length, misalign);
      p->ov.hEvent = p->done.handle();
    BOOL ok = DeviceIoControl(port.handle(), IOCTL_ZUNPCIE_ADD_BUFFER, nullptr, 0, p->data, length, nullptr, &p->ov);
    EXPECT_FALSE(ok);
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    return p;
  }
  // The outcome of a queued buffer's request: 0 when it succeeded.
  static DWORD Outcome(const Port& port, Pending& p, DWORD* n = nullptr) {
    DWORD count = 0;
    // Waits for completion, so the caller must first have removed or cancelled the buffer, or it
    // blocks for good.
    BOOL ok = GetOverlappedResult(port.handle(), &p.ov, &count, TRUE);
    if (n) *n = count;
    return ok ? 0 : GetLastError();
  }
  std::unique_ptr<BUFFER_SG_LIST> SgList(const Port& port, uint32_t position, DWORD* returned) {
    auto list = std::make_unique<BUFFER_SG_LIST>();
    // The same record is input and output. The 0xAB fill shows afterwards whether the driver wrote
    // to it; only Position is set for the request.
    std::memset(list.get(), 0xAB, sizeof *list);
    list->Position = position;
    *returned = port.Ioctl(IOCTL_ZUNPCIE_GET_BUFFER_SG_LIST, list.get(), sizeof *list, list.get(), sizeof *list).returned;
    return list;
  }
  // Gives the board one buffer's list, as the application does.
  void Program(const Port& control, const BUFFER_SG_LIST& list) {
    for (uint32_t i = 0; i < list.Count; ++i) {
      control.Write(0, board::REG_SG_ADDRESS_HIGH, static_cast<uint32_t>(list.Address[i] >> 32));
      control.Write(0, board::REG_SG_ADDRESS_LOW, static_cast<uint32_t>(list.Address[i]));
      control.Write(0, board::REG_SG_LENGTH, list.Length[i]);
    }
    // Written after the last element, so that the board is given the complete list at once.
    control.Write(0, board::REG_SG_COMMIT, 1);
  }
};

// One buffer is taken from queueing to removal while a second stays behind it. The stream file
// queues the buffers, and file 0 programs the board and receives the interrupt.
TEST_F(QueuedBuffers, FramesLandByteExactThroughTheScatterGatherList) {
  Port control(Path(0)), stream(Path(1), true);
  constexpr uint32_t kLength = 3 * 4096 + 500;
  auto first = Add(stream, kLength), second = Add(stream, 2 * 4096, 0);

  DWORD returned = 0;
  auto list = SgList(stream, 0, &returned);
  ASSERT_EQ(returned, sizeof(BUFFER_SG_LIST));
  EXPECT_EQ(list->Position, 0u);
  ASSERT_EQ(list->Count, 4u) << "split at the page boundaries";
  // The buffer starts 100 bytes into a page, so its 12788 bytes split into 3996, 4096, 4096 and
  // 600.
  EXPECT_EQ(list->Length[0], 4096u - 100);
  uint64_t sum = 0;
  for (uint32_t i = 0; i < list->Count; ++i) sum += list->Length[i];
  EXPECT_EQ(sum, kLength);
  EXPECT_EQ(list->Length[list->Count], 0u) << "entries past the count are zero";
  EXPECT_EQ(list->Address[list->Count], 0u);
  auto list2 = SgList(stream, 1, &returned);
  EXPECT_EQ(list2->Count, 2u);
  auto beyond = SgList(stream, 2, &returned);
  EXPECT_EQ(returned, 0u) << "a position beyond the list returns nothing";
  // The fill is still there, so the record was left unwritten and not merely reported as empty.
  EXPECT_EQ(beyond->Count, 0xABABABABu);

  ASSERT_TRUE(control.Write(0, board::REG_TARGET, board::TARGET_BUFFERS));
  ASSERT_TRUE(control.Write(0, board::REG_FRAME_BYTES, kLength));
  ASSERT_TRUE(control.Write(0, kTransferRegister, TRANSFER_RUNNING));
  Program(control, *list);
  Signal landed;
  // Registered through file 0 although the buffer belongs to file 1, because InterruptDpc serves
  // file 0 only.
  ASSERT_TRUE(control.RegisterEvent(board::MSG_BUFFER_FRAME, landed.handle()));
  ASSERT_TRUE(board_->Frame());
  EXPECT_TRUE(landed.Wait());
  EXPECT_FALSE(first->done.IsSet()) << "the request stays pending until removed";

  // Two buffers are queued, so position 2 is the first one out of range, and RemoveBuffer refuses
  // it before taking anything off the list.
  EXPECT_EQ(stream.In(IOCTL_ZUNPCIE_REMOVE_BUFFER, uint32_t{2}).error, ERROR_INVALID_PARAMETER);
  ASSERT_TRUE(stream.In(IOCTL_ZUNPCIE_REMOVE_BUFFER, uint32_t{0}).ok);
  // Finish ends the DMA transaction before it completes the request, so the data cannot change any
  // more once this returns.
  ASSERT_EQ(Outcome(stream, *first), 0u);
  for (uint32_t b = 0; b < kLength; ++b) ASSERT_EQ(first->data[b], board::PatternByte(0, b)) << b;
  // Byte 99 is the last one in front of data, which starts at 100.
  EXPECT_EQ(first->memory[99], 0xEE) << "nothing before the buffer";

  // The removed buffer's list no longer reaches host memory.
  Program(control, *list);
  EXPECT_FALSE(board_->Frame());
  EXPECT_EQ(SgList(stream, 0, &returned)->Count, 2u) << "the second buffer moved up";
  ASSERT_TRUE(stream.In(IOCTL_ZUNPCIE_REMOVE_BUFFER, kAllBuffers).ok);
  EXPECT_EQ(Outcome(stream, *second), 0u);
  // kAllBuffers skips the position check, so an empty list is no error.
  EXPECT_TRUE(stream.In(IOCTL_ZUNPCIE_REMOVE_BUFFER, kAllBuffers).ok) << "all of an empty list";
}

// A refused buffer must end its request with an error and leave no record on the list. The two
// rows fail for different reasons: one buffer is too large, the other cannot be written.
TEST_F(QueuedBuffers, BuffersTheBoardCannotFillAreRefused) {
  Port stream(Path(1), true);
  // Past the maximum transfer: the list covers less than the buffer.
  const size_t big = 0x20000000 + 4096;
  // MAP_NORESERVE keeps this mapping of over 512 MiB from claiming swap space; the test needs its
  // size, not its content.
  void* huge = mmap(nullptr, big, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(huge, MAP_FAILED);
  // The DMA direction is from the device into memory, so a page that can only be read is no use as
  // a target.
  void* ro = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(ro, MAP_FAILED);
  struct Case {
    void* buffer;
    DWORD length;
    DWORD error;
  } cases[] = {
      {huge, static_cast<DWORD>(big), ERROR_NO_SYSTEM_RESOURCES},
      {ro, 4096, ERROR_NOACCESS},
  };
  for (const Case& c : cases) {
    Signal done;
    OVERLAPPED ov{};
    ov.hEvent = done.handle();
    // The return value is ignored, as both rows are judged by what GetOverlappedResult reports.
    // For the large buffer, ProgramDma leaves its failure in programStatus, which AddBuffer checks
    // after Execute.
    DeviceIoControl(stream.handle(), IOCTL_ZUNPCIE_ADD_BUFFER, nullptr, 0, c.buffer, c.length, nullptr, &ov);
    DWORD n;
    EXPECT_FALSE(GetOverlappedResult(stream.handle(), &ov, &n, TRUE)) << c.length;
    EXPECT_EQ(GetLastError(), c.error) << c.length;
  }
  DWORD returned = 0;
  SgList(stream, 0, &returned);
  EXPECT_EQ(returned, 0u) << "nothing was queued";
  munmap(huge, big);
  munmap(ro, 4096);
}

// Covers the two ways an application gives up its buffers: cancelling the requests on an open
// handle, and closing the handle while one is pending.
TEST_F(QueuedBuffers, CancelStopsTheBoardAndClosingCancelsTheRest) {
  Port control(Path(0)), stream(Path(1), true);
  auto a = Add(stream, 4096), b = Add(stream, 4096);
  ASSERT_TRUE(control.Write(0, kTransferRegister, TRANSFER_RUNNING));
  ASSERT_TRUE(CancelIo(stream.handle()));
  EXPECT_EQ(Outcome(stream, *a), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  EXPECT_EQ(Outcome(stream, *b), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  // CancelAddBuffer stops the transfer before it completes the request, so the register is settled
  // once the outcomes above are known.
  EXPECT_EQ(board_->Register(kTransferRegister), TRANSFER_STOPPED);
  DWORD returned = 0;
  SgList(stream, 0, &returned);
  EXPECT_EQ(returned, 0u);

  auto c = Add(stream, 4096);
  stream.Close();
  // The stream handle is closed by now, so the wait goes through the other port; it is the event
  // in ov that tells when the request has ended.
  EXPECT_EQ(Outcome(control, *c), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
}

// A device stop ends held requests with success, not as aborted. Taking back their cancelable
// state first keeps the cancel routine, with its attempt to stop the transfer, from running.
TEST_F(QueuedBuffers, DeviceStopCompletesHeldBuffersWithoutTouchingTheRegister) {
  Port control(Path(0)), stream(Path(1), true);
  auto a = Add(stream, 4096);
  DWORD returned = 0;
  // Fetched before the stop, because the record is gone afterwards and its address is needed for
  // the last check.
  auto list = SgList(stream, 0, &returned);
  ASSERT_TRUE(control.Write(0, kTransferRegister, TRANSFER_RUNNING));
  device().Stop();
  EXPECT_EQ(Outcome(stream, *a), 0u);
  EXPECT_EQ(board_->Register(kTransferRegister), TRANSFER_RUNNING);
  EXPECT_EQ(board_->Dma().Translate(list->Address[0], list->Length[0]), nullptr) << "the transfer ended";
}

}  // namespace
}  // namespace busgatetest
