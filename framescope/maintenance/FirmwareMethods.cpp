// The ways the worker moves a loaded image into the camera. Register values
// are 4 bytes, little-endian; every CRC is CRC-16/MODBUS.
#include <algorithm>
#include <cstring>

#include "FirmwareThread.h"

namespace {
constexpr int kFpga = 1, kXml = 3;
constexpr uint32_t kBlock = 4096, kPacket = 32;

// CRC-16 of a 16-bit value sent as two bytes, low byte first.
uint16_t crcOfWord(uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
  return firmwareCrc16Modbus(bytes, 2);
}
}  // namespace

// Registers and waits of one method; `attempts` is how often each access is tried.
struct FirmwareThread::Registers {
  // Methods fill this by position, so the order of the fields must not change. The first three are
  // register addresses, and the waits are in milliseconds.
  uint64_t start, size, update;
  uint32_t startValue;
  int attempts;
  bool fpgaRepower;  // FPGA files: repower wait; MCU and XML files: the other style
  int fpgaWaitMs, otherWaitMs;
  bool otherRepower;
};

// The bytes are taken out by shifts, so the camera gets the low byte first on any host. Retries
// follow at once without a pause.
bool FirmwareThread::writeDword(uint64_t address, uint32_t value, int attempts) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  for (int i = 0; i < attempts; ++i)
    if (camera_->portWrite(address, bytes, 4) == 0) return true;
  return false;
}

// On failure *value keeps what it held before, so callers must look at the result first.
bool FirmwareThread::readDword(uint64_t address, uint32_t* value, int attempts) {
  for (int i = 0; i < attempts; ++i) {
    uint8_t bytes[4] = {};
    if (camera_->portRead(address, bytes, 4) == 0) {
      *value = static_cast<uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16) | static_cast<uint32_t>(bytes[3]) << 24;
      return true;
    }
  }
  return false;
}

uint32_t FirmwareThread::sizeWord() const {
  // The low half is the number of 4096-byte blocks and the high half the CRC of that number. An
  // image padded to 8192 bytes gives 2 blocks, so the low half is 0x0002.
  const auto blocks = static_cast<uint16_t>((imagePaddedLength / kBlock) & 0xFFFF);
  return static_cast<uint32_t>(crcOfWord(blocks)) << 16 | blocks;
}

uint32_t FirmwareThread::updateWord() const {
  // The CRC is carried from one block into the next and so covers the whole padded image. The
  // result goes into the low half, and the CRC of its own two bytes into the high half.
  uint16_t crc = 0xFFFF;
  for (uint32_t off = 0; off < imagePaddedLength; off += kBlock)
    crc = firmwareCrc16(crc, imageData.data() + off,
                        static_cast<uint16_t>(std::min<uint32_t>(kBlock, imagePaddedLength - off)));
  return static_cast<uint32_t>(crcOfWord(crc)) << 16 | crc;
}

// Waits in steps of 10 ms and reports progress at each. With repower the bar counts from 0;
// otherwise it goes on from the progress already reached: from 40, halfway through the wait, it
// shows 40 + 60 / 2 = 70. Both stop at 99 until the time is over. The wait does not look at
// keepGoing.
void FirmwareThread::postUpdateWait(bool repower, int durationMs) {
  const int base = upgradeProgress;
  for (int elapsed = 0; elapsed < durationMs; elapsed += 10) {
    if (repower) {
      progress("Please waiting power light turns green and repower camera ...",
               std::min(static_cast<int>(int64_t{elapsed} * 100 / durationMs), 99), false);
    } else {
      progress("Firmware Upgrading", std::min(base + static_cast<int>(int64_t{elapsed} * (100 - base) / durationMs), 99),
               true);
    }
    camera_->sleepMs(10);
  }
  if (repower)
    progress("Please waiting power light turns green and repower camera.", 100, false);
  else
    progress("Firmware Upgrading", 100, true);
}

// Runs the steps that most methods share, in the order the registers need: start, size, data,
// update word, then the wait. The data phase is passed in and must report its own errors, since a
// false result ends the run here without a message. Every path leaves through the one call of
// finish, and a stop through keepGoing ends the run without an error report.
void FirmwareThread::runMethod(const Registers& regs, const std::function<bool()>& dataPhase) {
  downloading = true;
  keepGoing = true;
  progress("Download Firmware", 0, true);
  const bool ok = [&] {
    if (!keepGoing) return false;
    if (!writeDword(regs.start, regs.startValue, regs.attempts)) {
      report("Fail to Start");
      return false;
    }
    if (!writeDword(regs.size, sizeWord(), regs.attempts)) {
      report("Fail to set firmware size");
      return false;
    }
    if (!dataPhase()) return false;
    progress("Download Firmware", 100, true);
    downloading = false;
    // This is the last point where a stop takes effect; after it the update word is sent.
    if (!keepGoing) return false;
    upgrading = true;
    emit signal_fireware_upgrading();
    const bool updated = writeDword(regs.update, updateWord(), regs.attempts);
    upgrading = false;
    // A refused update word leaves the old firmware running: the update failed.
    if (!updated) {
      camera_->sleepMs(500);
      report("Fail to update firmware");
      return false;
    }
    if (firmwareType == kFpga)
      postUpdateWait(regs.fpgaRepower, regs.fpgaWaitMs);
    else
      postUpdateWait(regs.otherRepower, regs.otherWaitMs);
    return true;
  }();
  finish(ok);
}

// Packets of 32 bytes: 8 dwords then the packet's CRC to the data register, no acknowledgement.
bool FirmwareThread::sendPackets(uint64_t dataRegister) {
  // Each step reads a full 32 bytes, so the padded length must be a multiple of 32 and imageData
  // must hold all of it.
  for (uint32_t off = 0; off < imagePaddedLength; off += kPacket) {
    const uint8_t* packet = imageData.data() + off;
    for (uint32_t i = 0; i < kPacket; i += 4) {
      if (!keepGoing) return false;
      uint32_t dword;
      // On a little-endian host the copy and the split in writeDword cancel out, so the bytes
      // leave in the order of the image.
      std::memcpy(&dword, packet + i, 4);
      if (!writeDword(dataRegister, dword, 1)) {
        report("Fail to load firmware");
        return false;
      }
    }
    // The CRC travels as a ninth dword to the same register, with its upper half zero.
    if (!writeDword(dataRegister, firmwareCrc16Modbus(packet, kPacket), 1)) {
      report("Fail to load firmware");
      return false;
    }
    progress("Download Firmware", static_cast<int>(uint64_t{off} * 100 / imagePaddedLength), true);
  }
  return true;
}

void FirmwareThread::downloadRegisterA() {
  runMethod({0xA814, 0xA818, 0xA824, static_cast<uint32_t>(firmwareType), 1, true, 100000, 10000, false},
            [this] { return sendPackets(0xA820); });
}

void FirmwareThread::downloadRegisterB() {
  // The packets are the same as in downloadRegisterA; only the register addresses differ.
  runMethod({0xA824, 0xA828, 0xA830, static_cast<uint32_t>(firmwareType), 1, true, 100000, 10000, false},
            [this] { return sendPackets(0xA82C); });
}

void FirmwareThread::downloadAddressWindow() {
  // Here the image is mapped into the address space, with a base for each file type. Each 256-byte
  // piece goes to its own address: for an FPGA file the piece at offset 512 goes to 0x1000200.
  const uint64_t base = firmwareType == kFpga ? 0x1000000 : firmwareType == kXml ? 0x100000 : 0x2000000;
  runMethod({0xA814, 0xA818, 0xA824, static_cast<uint32_t>(firmwareType), 1, true, 100000, 10000, false}, [this, base] {
    for (uint32_t off = 0; off < imagePaddedLength; off += 256) {
      if (!keepGoing) return false;
      if (camera_->portWrite(base + off, imageData.data() + off, 256) != 0) {
        report("Fail to load firmware");
        return false;
      }
      progress("Download Firmware", static_cast<int>(uint64_t{off} * 100 / imagePaddedLength), true);
    }
    return true;
  });
}

// Reads the acknowledge register up to 5 times until a read gives 0 < v < P / 32.
bool FirmwareThread::readAcknowledge(uint32_t* value, bool* lastReadOk) {
  // The upper limit leaves out the answer to the last packet. With 8192 bytes there are 256
  // packets, and the last is acknowledged with 256, so the result is false after five reads
  // although the value is right. Callers therefore check lastReadOk and the value, not the result.
  const uint32_t packets = imagePaddedLength / kPacket;
  for (int i = 0; i < 5; ++i) {
    *lastReadOk = readDword(0x6410, value, 1);
    if (*lastReadOk && *value > 0 && *value < packets) return true;
  }
  return false;
}

// Sends packet n, counted from 0, and expects the acknowledge register to hold n + 1; packet 0 is
// confirmed by 1. Any other value makes the whole packet go out again, up to five times.
bool FirmwareThread::sendAcknowledgedPacket(uint32_t n, const uint8_t* packet) {
  uint32_t value = 0;
  bool lastReadOk = false;
  for (int attempt = 0; attempt < 5; ++attempt) {
    for (uint32_t i = 0; i < kPacket; i += 4) {
      if (!keepGoing) return false;
      uint32_t dword;
      std::memcpy(&dword, packet + i, 4);
      if (!writeDword(0x6408, dword, 5)) {
        report("Fail to load firmware");
        return false;
      }
    }
    // The result of this write is not checked, because success is judged by the acknowledgement
    // read next.
    writeDword(0x6410, firmwareCrc16Modbus(packet, kPacket), 5);
    readAcknowledge(&value, &lastReadOk);
    if (lastReadOk && int64_t{value} - 1 == n) return true;
  }
  // After the last attempt the register gets one more round of reads without sending again, in
  // case the answer comes late.
  if (lastReadOk) {
    readAcknowledge(&value, &lastReadOk);
    if (lastReadOk && int64_t{value} - 1 == n) return true;
  }
  report("Fail to load firmware");
  return false;
}

void FirmwareThread::downloadAcknowledged() {
  runMethod({0x6400, 0x6404, 0x640C, static_cast<uint32_t>(firmwareType), 5, false, 30000, 90000, true}, [this] {
    for (uint32_t off = 0; off < imagePaddedLength; off += kPacket) {
      if (!keepGoing) return false;
      if (!sendAcknowledgedPacket(off / kPacket, imageData.data() + off)) return false;
      progress("Download Firmware", static_cast<int>(uint64_t{off} * 100 / imagePaddedLength), true);
    }
    return true;
  });
}

void FirmwareThread::downloadBlockWindow() {
  // Update type 6 passes the file type on as it is; the other types know only 3 for XML and 1 for
  // everything else.
  const uint32_t startValue = updateType == 6 ? static_cast<uint32_t>(firmwareType) : firmwareType == kXml ? 3 : 1;
  const uint32_t piece = updateType == 6 ? 128 : 256;
  runMethod({0x6400, 0x6404, 0x640C, startValue, 1, true, 2000, 2000, true}, [this, piece] {
    for (uint32_t block = 0; block < imagePaddedLength; block += kBlock) {
      const uint8_t* data = imageData.data() + block;
      // The pieces all go to the same window address, 32 of 128 bytes or 16 of 256, and one CRC
      // over the 4096 bytes follows. The loop always covers a full block, so the padded length
      // must be a multiple of 4096.
      for (uint32_t off = 0; off < kBlock; off += piece) {
        if (!keepGoing) return false;
        if (camera_->portWrite(0x6F00, data + off, piece) != 0) {
          report("Fail to load firmware");
          return false;
        }
      }
      if (!writeDword(0x6410, firmwareCrc16Modbus(data, kBlock), 1)) {
        report("Fail to load firmware");
        return false;
      }
      progress("Download Firmware", static_cast<int>(uint64_t{block} * 100 / imagePaddedLength), true);
    }
    return true;
  });
}

void FirmwareThread::downloadUsb3Vision() {
  runMethod({0x6400, 0x6404, 0x640C, static_cast<uint32_t>(firmwareType), 1, false, 30000, 90000, true}, [this] {
    for (uint32_t block = 0; block < imagePaddedLength; block += kBlock) {
      if (!keepGoing) return false;
      // The camera is given the block's index and not its byte offset: offset 8192 is block 2.
      if (camera_->writeUsb3Block(imageData.data() + block, block / kBlock) != 0) {
        report("Fail to write firmware");
        return false;
      }
      progress("Download Firmware", static_cast<int>(uint64_t{block} * 100 / imagePaddedLength), true);
    }
    return true;
  });
}

// This method does not use runMethod: one control register takes the start command and shows the
// state of erasing and writing, and neither a size nor an update word is sent.
void FirmwareThread::downloadEraseStatus() {
  constexpr uint64_t kControl = 0xF004, kWindow = 0xF000;
  constexpr uint32_t kBusy = 1u << 4, kWritten = 1u << 3, kErased = 1u << 2, kErrors = 3u;
  downloading = true;
  keepGoing = true;
  progress("Download Firmware", 0, true);
  const bool ok = [&] {
    if (!keepGoing) return false;
    if (!writeDword(kControl, static_cast<uint32_t>(firmwareType), 10)) {
      report("Fail to start");
      return false;
    }
    uint32_t status = 0;
    // Erasing has no time limit; the loop ends when the busy bit clears, a read fails or a stop is
    // asked for. The progress is just the number of busy reads, held at 99.
    for (int busyReads = 0;; ++busyReads) {
      if (!keepGoing) return false;
      camera_->sleepMs(150);
      if (!readDword(kControl, &status, 10)) {
        report("Fail to erasing");
        return false;
      }
      if (!(status & kBusy)) break;
      progress("Erasing Firmware", std::min(busyReads, 99), true);
    }
    // A status of 0x04 passes, while 0x05 or 0x06 fails because either of the two low bits counts
    // as an error.
    if (!(status & kErased) || (status & kErrors)) {
      report("Fail to erasing");
      return false;
    }
    for (uint32_t off = 0; off < imagePaddedLength; off += 256) {
      if (!keepGoing) return false;
      bool written = false;
      for (int i = 0; i < 10 && !written; ++i) written = camera_->portWrite(kWindow, imageData.data() + off, 256) == 0;
      if (!written) {
        report("Fail to load firmware");
        return false;
      }
      progress("Download Firmware", static_cast<int>(uint64_t{off} * 100 / imagePaddedLength), true);
    }
    progress("Download Firmware", 100, true);
    downloading = false;
    do {
      camera_->sleepMs(100);
      if (!readDword(kControl, &status, 10)) {
        report("Fail to write");
        return false;
      }
    } while (status & kBusy);
    // Only bit 0 counts as an error after writing, unlike after erasing, so 0x08 and 0x0A pass and
    // 0x09 fails.
    if (!(status & kWritten) || (status & 1u)) {
      report("Fail to write");
      return false;
    }
    if (!writeDword(kControl, 0, 10)) {
      report("Fail to check update");
      return false;
    }
    return true;
  }();
  finish(ok);
}
