// The camera firmware transfers: the block download ("sffw"/"wffw" and the
// MCU and XML variants), the upgrade commands with their waits, and the
// "fwin"/"fwsz"/"FWDT"/"FWUP" set of camera types 29 and 30. The camera is
// reached only through the command service; the windows through IFirmwareUi.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "firmware_file.h"

namespace sensorpanel {

class CCommandService;
struct SensorpanelState;

// What a download leaves for the upgrade that follows it.
struct FirmwareRecord {
  bool ready = false;      // a download of this kind completed
  int blocks = 0;
  uint16_t imageCrc = 0;   // Crc16Modbus of the padded image
  uint16_t chunkCrc = 0;   // the same in 4096-byte steps; 0 for an empty image
};

enum class TransferEnd { Complete, Failed, Cancelled };

class IFirmwareUi {
 public:
  virtual ~IFirmwareUi() = default;
  virtual bool AskYesNo(const std::string& text) = 0;
  virtual void Inform(const std::string& text) = 0;
  // Status line text in a colour (0 black, 1 blue, 2 red).
  virtual void Status(const std::string& text, int color) = 0;
  // The progress dialog: its caption and total, then a position 0..99.
  virtual void BeginProgress(const std::string& caption) = 0;
  virtual void SetProgress(int percent) = 0;
  virtual void EndProgress() = 0;
  // The progress dialog's bar moved by elapsed time against expectedMs while
  // a command that reports nothing runs (the start of a download).
  virtual void BeginTimedProgress(int expectedMs) {}
  virtual void EndTimedProgress() {}
  // The countdown window with the time left; negative hides it.
  virtual void Countdown(int remainingMs) = 0;
  virtual void RepowerNotice() = 0;
  // Milliseconds of the interface's clock, and a wait that keeps the
  // interface alive meanwhile.
  virtual int64_t NowMs() = 0;
  virtual void Pause(int ms) = 0;
  // After an empty 100 ms read of the channel: dispatch what is queued.
  virtual void Pump() = 0;
  // The progress dialog without Cancel of an operation that runs to its end
  // (the reconnect); by default the progress dialog.
  virtual void BeginLoadProgress(const std::string& caption) { BeginProgress(caption); }
  virtual void SetLoadProgress(int percent) { SetProgress(percent); }
  virtual void EndLoadProgress() { EndProgress(); }
  // Runs job off the interface thread and returns its result; tick runs on
  // the interface thread while it waits (and once at the end).
  virtual bool RunWorker(const std::function<bool()>& job, const std::function<void()>& tick = {}) {
    const bool result = job();
    if (tick) tick();
    return result;
  }
};

// Commands as the camera receives them before the service's upper-casing.
std::string StartCommand(FirmwareKind kind, int blocks);
std::string BlockCommand(FirmwareKind kind, int block, int step, const uint8_t* bytes32);
std::string UpgradeCommand(FirmwareKind kind, int blocks, uint16_t imageCrc);
std::string FwszCommand(int blocks);
std::string FwdtCommand(const uint8_t* bytes32);
std::string FwupCommand(uint16_t chunkCrc);
uint16_t ChunkCrc(const FirmwareImage& image);
FirmwareRecord RecordOf(const FirmwareImage& image);

// Progress of an upgrade reply: the marker ">192".. ">207" moves the bar to
// (0.2 + 0.05 i) of the expected time.
int MarkerProgress(const std::string& reply, int expectedMs, int current, bool* seen);

class CFirmwareTransfer {
 public:
  CFirmwareTransfer(CCommandService& service, SensorpanelState& app, IFirmwareUi& ui)
      : service_(service), app_(app), ui_(ui) {}

  // Block download of a loaded image; record is set ready only on completion.
  TransferEnd Download(FirmwareKind kind, const FirmwareImage& image, FirmwareRecord* record);
  // The download of camera types 29 and 30.
  TransferEnd DownloadFwdt(bool fpga, const FirmwareImage& image, FirmwareRecord* record);
  // The upgrade of a downloaded kind; percentReplies: the FPGA cameras of
  // types 8, 9 and 12, which report a number. fwup: types 29 and 30.
  TransferEnd Upgrade(FirmwareKind kind, const FirmwareRecord& record, bool percentReplies = false,
                      bool fwup = false);

  int m_nExpectedMs = 0;

 private:
  std::string Text(const char* english, const char* chinese) const;
  std::string Caption(const std::string& key) const;
  bool SendBlocks(size_t total, const std::function<std::string(size_t offset)>& line, int waitMs);
  TransferEnd WaitForMarkers();
  TransferEnd WaitForPercent();
  TransferEnd CountdownAndReconnect(FirmwareKind kind);
  TransferEnd EndFpga(TransferEnd end);

  CCommandService& service_;
  SensorpanelState& app_;
  IFirmwareUi& ui_;
};

}  // namespace sensorpanel
