/*
 * Sends a padded firmware image to the camera as text commands of 32 bytes each, then orders the
 * upgrade and follows it to its end. Download and DownloadFwdt speak two command sets but share
 * SendBlocks, and both fill a FirmwareRecord with the block count and CRCs that Upgrade later
 * quotes. Upgrade refuses a record that is not ready, so a completed download has to come first.
 * An FPGA upgrade is followed through the camera's replies; the other kinds wait out a countdown
 * and search for the camera again. m_nExpectedMs is set for each stage before the waits use it,
 * and app_.m_bCancel carries both the user's Cancel and a failed download to the loops.
 */
#include "firmware_transfer.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "command_service.h"
#include "language.h"
#include "protocol.h"
#include "shared_state.h"

namespace sensorpanel {
namespace {

// The letter between the leading s, w or e of a command and its "fw=", as in "sffw=" or "wmfw=".
char KindLetter(FirmwareKind kind) { return kind == FirmwareKind::Fpga ? 'f' : kind == FirmwareKind::Mcu ? 'm' : 'x'; }

// Lower case without leading zeros: 10 gives "a", 0 gives "0".
std::string Hex(unsigned v) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", v);
  return text;
}

// The bytes are listed in the order the CRC runs over them; the callers put the low byte of a
// number first.
uint16_t CrcOf(std::initializer_list<uint8_t> bytes) { return Crc16Modbus(bytes.begin(), bytes.size()); }

// The packed commands write 32-bit values as signed decimals, so a set top bit gives a negative
// number: 0xFFFFFFFF is sent as -1.
int32_t Signed(uint32_t v) { return static_cast<int32_t>(v); }

// The marker LastMarker returns must equal one of these in full; other numbers, ">129" included,
// do not count as failures.
bool IsErrorMarker(const std::string& reply) {
  const std::string last = LastMarker(reply);
  return last == ">128" || last == ">130" || last == ">131" || last == ">132" || last == ">133";
}

}  // namespace

// The CRC covers the count as two binary bytes, low one first, not the text. For 300 blocks the
// text carries "12c" and the CRC runs over 0x2C, 0x01.
std::string StartCommand(FirmwareKind kind, int blocks) {
  const uint16_t crc = CrcOf({static_cast<uint8_t>(blocks), static_cast<uint8_t>(blocks >> 8)});
  return std::string("s") + KindLetter(kind) + "fw=" + Hex(static_cast<unsigned>(blocks)) + "," + Hex(crc & 0xFF) +
         "," + Hex(crc >> 8);
}

// Reads exactly 32 bytes, which the padding to whole blocks guarantees even at the end of the
// image. step is the line within the block, 0 to 127, and so fits its one byte of the record.
std::string BlockCommand(FirmwareKind kind, int block, int step, const uint8_t* bytes) {
  uint8_t record[35] = {static_cast<uint8_t>(block), static_cast<uint8_t>(block >> 8), static_cast<uint8_t>(step)};
  std::copy(bytes, bytes + 32, record + 3);
  // Taken over the 35 binary bytes, so block and step are protected together with the data.
  const uint16_t crc = Crc16Modbus(record, sizeof record);
  std::string text = std::string("w") + KindLetter(kind) + "fw=" + Hex(static_cast<unsigned>(block)) + "," +
                     Hex(static_cast<unsigned>(step));
  for (int i = 0; i < 32; ++i) text += "," + Hex(bytes[i]);
  return text + "," + Hex(crc & 0xFF) + "," + Hex(crc >> 8);
}

// Carries two CRCs: crc is that of the whole padded image, c4 protects this command's own count
// and crc, each taken low byte first.
std::string UpgradeCommand(FirmwareKind kind, int blocks, uint16_t crc) {
  const uint16_t c4 = CrcOf({static_cast<uint8_t>(blocks), static_cast<uint8_t>(blocks >> 8),
                             static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8)});
  return std::string("e") + KindLetter(kind) + "fw=" + Hex(static_cast<unsigned>(blocks)) + "," + Hex(crc & 0xFF) +
         "," + Hex(crc >> 8) + "," + Hex(c4 & 0xFF) + "," + Hex(c4 >> 8);
}

// Packs count and CRC into one number, the CRC in the upper 16 bits and the count in the lower 16.
// A CRC of 0x8000 or more makes the number negative.
std::string FwszCommand(int blocks) {
  const uint16_t low = static_cast<uint16_t>(blocks & 0xFFFF);
  const uint16_t crc = CrcOf({static_cast<uint8_t>(low), static_cast<uint8_t>(low >> 8)});
  return "fwsz=" + std::to_string(Signed((uint32_t{crc} << 16) | low));
}

std::string FwdtCommand(const uint8_t* bytes) {
  std::string text = "FWDT=";
  for (int w = 0; w < 8; ++w) {
    // Words are little-endian: bytes 1, 2, 3, 4 give 0x04030201, sent as 67305985. The casts come
    // before the shifts, so a high byte of 0x80 or more does not reach a sign bit.
    const uint32_t word = uint32_t{bytes[4 * w]} | uint32_t{bytes[4 * w + 1]} << 8 | uint32_t{bytes[4 * w + 2]} << 16 |
                          uint32_t{bytes[4 * w + 3]} << 24;
    text += std::to_string(Signed(word)) + ",";
  }
  // The CRC covers the 32 raw bytes and is written unsigned, unlike the words. This line brings
  // its own carriage return; the other builders add none.
  return text + std::to_string(Crc16Modbus(bytes, 32)) + "\r";
}

// Same packing as FwszCommand, with the image's chunk CRC in the place of the count.
std::string FwupCommand(uint16_t chunk) {
  const uint16_t crc = CrcOf({static_cast<uint8_t>(chunk), static_cast<uint8_t>(chunk >> 8)});
  return "FWUP=" + std::to_string(Signed((uint32_t{crc} << 16) | chunk));
}

// Steps by imageSize but reads whole blocks, so the bytes must already be padded: 5000 bytes take
// two steps and cover 8192. For a padded image that is not empty the result equals imageCrc; an
// empty one gives 0, where imageCrc is 0xFFFF.
uint16_t ChunkCrc(const FirmwareImage& image) {
  if (image.imageSize == 0) return 0;
  uint16_t crc = 0xFFFF;
  for (size_t at = 0; at < image.imageSize; at += kFirmwareBlock)
    crc = Crc16Update(crc, image.bytes.data() + at, kFirmwareBlock);
  return crc;
}

// Leaves ready at its default; the downloads set it after the last line.
FirmwareRecord RecordOf(const FirmwareImage& image) {
  FirmwareRecord r;
  r.blocks = static_cast<int>(image.Blocks());
  r.imageCrc = Crc16Modbus(image.bytes.data(), image.bytes.size());
  r.chunkCrc = ChunkCrc(image);
  return r;
}

// The markers stand for 20% to 95% of the expected time: with 40000 ms, ">196" gives 0.4 of it,
// 16000. The maximum keeps progress from moving back on a late marker, and *seen is set but not
// cleared here.
int MarkerProgress(const std::string& reply, int expectedMs, int current, bool* seen) {
  for (int i = 0; i < 16; ++i)
    if (Contains(reply, ">" + std::to_string(192 + i))) {
      *seen = true;
      current = std::max(current, static_cast<int>((0.2 + 0.05 * i) * expectedMs));
    }
  return current;
}

// Languages other than 0 and 1 give an empty text.
std::string CFirmwareTransfer::Text(const char* english, const char* chinese) const {
  const int language = g_LanguageTable.m_nLanguage;
  return language == 0 ? chinese : language == 1 ? english : "";
}

std::string CFirmwareTransfer::Caption(const std::string& key) const { return app_.GetCommandText(key); }

// Sends one line per 32 bytes; a line the camera refused three times is
// offered again to the user. False: stopped (cancel, or the user said No).
bool CFirmwareTransfer::SendBlocks(size_t total, const std::function<std::string(size_t)>& line, int waitMs) {
  // Starts below 0 so that the first 0% is shown as well.
  int shown = -1;
  // offset moves on after an accepted line, so a Yes to the question sends the same 32 bytes
  // again. A total of 0 sends nothing and counts as done unless Cancel is set.
  for (size_t offset = 0; offset < total && !app_.m_bCancel;) {
    const bool last = offset + 32 >= total;
    // The callers switch the success display off for the bulk of the lines; it comes back for the
    // final one.
    if (last) service_.m_bShowSuccess = service_.m_bShowStatus = true;
    if (service_.SendCommandWithRetry(line(offset), waitMs, 0)) {
      service_.m_bShowStatus = false;
    } else {
      service_.m_bShowStatus = true;
      // A Cancel during the retries ends the loop without asking a question the user has already
      // answered.
      if (app_.m_bCancel) break;
      const bool timeout = service_.m_nLastError == -1;
      if (ui_.AskYesNo(timeout ? Text("Download Firmware Timeout,Whether to Download?", "固件下载超时，是否重新下载?")
                               : Text("Download Firmware Failure,Whether to Download?", "固件下载失败，是否重新下载?")))
        continue;
      // A No is recorded as a cancel, which is how the caller learns that the image is incomplete.
      app_.m_bCancel = true;
      break;
    }
    offset += 32;
    // Measured from the start of the line just sent: the last line of 4096 bytes starts at 4064
    // and gives 99.
    const int percent = std::min(99, static_cast<int>(static_cast<double>(offset - 32) * 100 / total));
    if (percent != shown) ui_.SetProgress(shown = percent);
  }
  return !app_.m_bCancel;
}

// Announces the block count, then sends lines that name their block and step. A failed start sets
// m_bCancel and returns Cancelled, not Failed. There is no early return, so the display flags and
// the progress bar are restored on every path.
TransferEnd CFirmwareTransfer::Download(FirmwareKind kind, const FirmwareImage& image, FirmwareRecord* record) {
  *record = RecordOf(image);  // not ready until the camera holds all of it
  const int blocks = record->blocks;
  // 100 blocks give 11500 ms for an FPGA and 6000 ms for the other kinds. The start command may
  // take this long to answer.
  m_nExpectedMs = kind == FirmwareKind::Fpga ? blocks * 15 + 10000 : (blocks + 100) * 30;
  // An earlier transfer may have left the flag set, and SendBlocks would then stop before its
  // first line.
  app_.m_bCancel = false;
  ui_.BeginProgress(Caption("SFFW"));
  service_.m_bShowCancelButton = false;
  ui_.BeginTimedProgress(m_nExpectedMs);
  bool ok = service_.SendCommand(StartCommand(kind, blocks), m_nExpectedMs, 0);
  if (!ok) {
    app_.m_bCancel = true;
    ui_.Inform(Text("Preparing Download Failure,Exit", "准备下载失败,退出？"));
  }
  ui_.EndTimedProgress();
  if (ok) {
    ui_.BeginProgress(Caption(kind == FirmwareKind::Xml ? "WXFW" : "WFFW") + "...");
    service_.m_bShowSuccess = false;
    // Offset 4128 becomes block 1, step 1: one whole block of 4096 and one line of 32 bytes.
    ok = SendBlocks(image.bytes.size(),
                    [&](size_t o) {
                      return BlockCommand(kind, static_cast<int>(o / kFirmwareBlock),
                                          static_cast<int>(o % kFirmwareBlock / 32), image.bytes.data() + o);
                    },
                    kind == FirmwareKind::Fpga ? 10000 : 5000);
  }
  service_.m_bShowSuccess = service_.m_bShowStatus = service_.m_bShowCancelButton = true;
  ui_.EndProgress();
  record->ready = ok && !app_.m_bCancel;
  return record->ready ? TransferEnd::Complete : TransferEnd::Cancelled;
}

// Opens with "fwin" and the packed size before the data. The data lines carry no position, so they
// have to go out in order, and a repeated line must be the one just refused.
TransferEnd CFirmwareTransfer::DownloadFwdt(bool fpga, const FirmwareImage& image, FirmwareRecord* record) {
  *record = RecordOf(image);
  const int blocks = record->blocks;
  app_.m_bCancel = false;
  ui_.BeginProgress(Caption("SFFW"));
  service_.m_bShowCancelButton = false;
  m_nExpectedMs = fpga ? blocks * 15 + 2000 : (blocks + 100) * 30;
  bool ok = service_.SendCommand(fpga ? "fwin=1" : "fwin=2", 100, 0);
  bool failed = !ok;
  if (ok) {
    ui_.BeginTimedProgress(m_nExpectedMs);
    // A Cancel pressed while the download was opened sends no size.
    ok = !app_.m_bCancel && service_.SendCommand(FwszCommand(blocks), m_nExpectedMs, 0);
    // A Cancel at this point is the user's own choice, so it brings no failure message.
    failed = !ok && !app_.m_bCancel;
  }
  if (failed) {
    app_.m_bCancel = true;
    ui_.Inform(Text("Preparing Download Failure,Exit", "准备下载失败,退出？"));
  }
  ui_.EndTimedProgress();
  if (ok) {
    ui_.BeginProgress(Caption("WFFW") + "...");
    service_.m_bShowSuccess = false;
    ok = SendBlocks(image.bytes.size(), [&](size_t o) { return FwdtCommand(image.bytes.data() + o); }, 2000);
  }
  service_.m_bShowSuccess = service_.m_bShowStatus = service_.m_bShowCancelButton = true;
  ui_.EndProgress();
  record->ready = ok && !app_.m_bCancel;
  return record->ready ? TransferEnd::Complete : TransferEnd::Cancelled;
}

// The camera reports ">192".. ">207" while it flashes and ">Ok" at the end.
// An error marker is a failure. A camera silent for the whole expected time
// ends the wait as the percent wait ends it: it may flash without telling,
// and the re-power notice that follows is what finishes the upgrade.
TransferEnd CFirmwareTransfer::WaitForMarkers() {
  // Progress in milliseconds on the scale of m_nExpectedMs. An empty read adds 100, and a marker
  // lifts it to that marker's share of the time.
  int value = 0;
  bool seen = false;
  const int64_t start = ui_.NowMs();
  while (!app_.m_bCancel) {
    std::string reply;
    if (service_.ReadPendingReply(&reply)) {
      // Tested before the error markers, so a reply holding both counts as complete.
      if (Contains(reply, ">Ok") || Contains(reply, ">ok") || Contains(reply, ">OK"))
        return TransferEnd::Complete;
      if (IsErrorMarker(reply)) return TransferEnd::Failed;
      value = MarkerProgress(reply, m_nExpectedMs, value, &seen);
    } else {
      value += 100;
      ui_.Pump();
    }
    // The product is formed in 64 bits because value times 100 can exceed an int on a long wait.
    // The bar stops at 99 until the wait is over.
    if (m_nExpectedMs > 0) ui_.SetProgress(std::min(99, static_cast<int>(int64_t{value} * 100 / m_nExpectedMs)));
    // Once a marker was seen this limit no longer applies; the loop then ends on an Ok, an error
    // marker or Cancel.
    if (ui_.NowMs() - start > m_nExpectedMs && !seen) return TransferEnd::Complete;
  }
  return TransferEnd::Cancelled;
}

// Cameras that count their own percentage: "...>37\r>38\r". Their count
// comes at once or not at all: without a complete reply in the first read
// the wait ends, and the camera goes on flashing by itself.
TransferEnd CFirmwareTransfer::WaitForPercent() {
  bool replySeen = false;
  int counter = 0;
  const int64_t start = ui_.NowMs();
  std::string reply;
  while (!app_.m_bCancel) {
    std::string chunk;
    const bool got = service_.ReadPendingReply(&chunk);
    // Until the first reply the counter just counts empty reads to keep the bar moving; afterwards
    // it holds the camera's own number.
    if (!got && !replySeen) {
      ui_.Pump();
      ui_.SetProgress(std::min(99, ++counter));
      if (ui_.NowMs() - start > m_nExpectedMs) return TransferEnd::Complete;
      continue;
    }
    replySeen = true;
    // Collected over reads, since a number or an Ok may arrive in pieces.
    reply += chunk;
    if (Contains(reply, ">Ok") || Contains(reply, ">ok") || Contains(reply, ">OK")) return TransferEnd::Complete;
    if (IsErrorMarker(reply)) return TransferEnd::Failed;
    const size_t cr = reply.rfind('\r');
    if (cr == std::string::npos) continue;
    // Takes the last number closed by a carriage return: ">37\r>38\r>3" gives 38, and the
    // unfinished ">3" waits for the next read.
    const size_t gt = reply.rfind('>', cr);
    if (gt == std::string::npos) continue;
    counter = static_cast<int>(LeadingLong(reply.substr(gt + 1, cr - gt - 1)));
    ui_.SetProgress(std::clamp(counter, 0, 99));
    if (!got) ui_.Pump();
  }
  return TransferEnd::Cancelled;
}

// Closes the display in the same way for each outcome and returns end unchanged. Status takes 1
// for success and 2 for a cancel or failure.
TransferEnd CFirmwareTransfer::EndFpga(TransferEnd end) {
  ui_.EndProgress();
  service_.m_bShowCancelButton = true;
  // Whatever the wait saw, the camera may have taken the image: only a new
  // start of the camera tells.
  ui_.RepowerNotice();
  ui_.Status(end == TransferEnd::Complete    ? Text("Firmware Upgrading Success", "固件升级成功")
             : end == TransferEnd::Cancelled ? Text("Firmware Upgrading Cancel", "取消固件升级")
                                             : Text("Firmware Upgrading Failure", "固件升级失败"),
             end == TransferEnd::Complete ? 1 : 2);
  return end;
}

// MCU and XML: the camera restarts while it flashes; wait the expected time,
// then find it again at whatever rate it answers and read its parameters.
TransferEnd CFirmwareTransfer::CountdownAndReconnect(FirmwareKind kind) {
  ui_.Status(Text("Firmware Upgrading.....", "固件升级....."), 1);
  const int64_t start = ui_.NowMs();
  int shown = 0;
  ui_.Countdown(m_nExpectedMs);
  // Runs the full expected time and does not look at m_bCancel, so the search does not begin
  // early.
  for (int64_t elapsed = 0; elapsed <= m_nExpectedMs; elapsed = ui_.NowMs() - start) {
    // Redraws about once a second: at 3500 ms with 3 shown nothing happens, and at 4000 ms the
    // display is updated.
    if (elapsed / 1000 > shown) {
      ui_.Countdown(static_cast<int>(m_nExpectedMs - elapsed));
      ++shown;
    }
    ui_.Pause(20);
  }
  // The loop passes values of 0 or more, so -1 is free to mark the end of the countdown.
  ui_.Countdown(-1);
  const std::string reconnecting = Text("Reconnecting Camera......", "重连相机......");
  ui_.Status(reconnecting, 1);
  ui_.BeginLoadProgress(reconnecting);
  bool found = false;
  // The search reports from its worker; the interface shows it on its own thread.
  std::atomic<int> searched{0};
  // An attempt is a baud search followed by the list command. The answer to that command decides,
  // not the result of the search. The lambdas refer to locals, so RunWorker must not return while
  // its worker still runs.
  for (int attempt = 0; attempt < 5 && !found; ++attempt) {
    ui_.RunWorker([&] { return service_.BaudSearch([&](int percent) { searched = percent; }); },
                  [&] { ui_.SetLoadProgress(searched); });
    service_.m_bShowStatus = service_.m_bShowSuccess = true;
    found = service_.SendCommand(app_.GetListCommand(), 2000, 1);
  }
  ui_.EndLoadProgress();
  const std::string text = !found                       ? Text("Camera Reconnect Failed!", "相机重连失败！")
                           : kind == FirmwareKind::Xml ? Text("Xml Firmware Upgrade Success!", "Xml固件升级成功！")
                                                       : Text("MCU Firmware Upgrade Success!", "MCU固件升级成功！");
  ui_.Status(text, found ? 1 : 2);
  ui_.Inform(text);
  return found ? TransferEnd::Complete : TransferEnd::Failed;
}

// Picks the command set by fwup and the way of waiting by kind. FWUP quotes chunkCrc alone, while
// the other command sends the block count and imageCrc, so the record must come from the image
// last downloaded.
TransferEnd CFirmwareTransfer::Upgrade(FirmwareKind kind, const FirmwareRecord& record, bool percentReplies,
                                       bool fwup) {
  // Only an image the camera received whole may be flashed.
  if (!record.ready) return TransferEnd::Failed;
  app_.m_bCancel = false;
  const bool fpga = kind == FirmwareKind::Fpga;
  const std::string command = fwup ? FwupCommand(record.chunkCrc) : UpgradeCommand(kind, record.blocks, record.imageCrc);
  if (fpga) {
    // Set before the wait that reads it: 100 blocks give 55400 ms for the marker wait, while the
    // percent wait allows 10 ms for a first reply.
    m_nExpectedMs = percentReplies ? 10 : record.blocks * 214 + 34000;
    service_.SendCommand(command, 100, 0);  // its reply is the wait's to judge
    const std::string caption = Caption("EFFW") + ".....";
    ui_.Status(caption, 1);
    ui_.BeginProgress(caption);
    service_.m_bShowCancelButton = false;
    return EndFpga(percentReplies ? WaitForPercent() : WaitForMarkers());
  }
  // 100 blocks give 46400 ms, or 51400 with fwup. The reply to the command is not checked here
  // either; finding the camera again decides the result.
  m_nExpectedMs = record.blocks * 464 + (fwup ? 5000 : 0);
  service_.SendCommand(command, 100, 0);
  return CountdownAndReconnect(kind);
}

}  // namespace sensorpanel
