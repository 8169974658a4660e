// The main dialog's "System Upgrade" entries: the file dialog, the load with
// its questions, the transfer with its progress windows, and what each kind
// keeps for a later upgrade.
#pragma once

#include <memory>

#include "firmware_transfer.h"

class CSensorpanelDlg;

class CFirmwareMenu : public sensorpanel::IFirmwareUi {
 public:
  explicit CFirmwareMenu(CSensorpanelDlg& dialog);
  ~CFirmwareMenu() override;
  // True when id is one of the firmware entries (then it has been handled).
  bool OnCommand(unsigned id);
  // The kinds whose download completed: their upgrade entry is enabled.
  bool Ready(sensorpanel::FirmwareKind kind) const { return Record(kind).ready; }

  bool AskYesNo(const std::string& text) override;
  void Inform(const std::string& text) override;
  void Status(const std::string& text, int color) override;
  void BeginProgress(const std::string& caption) override;
  void SetProgress(int percent) override;
  void EndProgress() override;
  void BeginTimedProgress(int expectedMs) override;
  void EndTimedProgress() override;
  void BeginLoadProgress(const std::string& caption) override;
  void SetLoadProgress(int percent) override;
  void EndLoadProgress() override;
  void Countdown(int remainingMs) override;
  void RepowerNotice() override;
  int64_t NowMs() override;
  void Pause(int ms) override;
  void Pump() override;
  bool RunWorker(const std::function<bool()>& job, const std::function<void()>& tick) override;

 private:
  const sensorpanel::FirmwareRecord& Record(sensorpanel::FirmwareKind kind) const;
  bool Download(sensorpanel::FirmwareKind kind);
  void Upgrade(sensorpanel::FirmwareKind kind);

  CSensorpanelDlg& m_dialog;
  sensorpanel::FirmwareRecord m_records[3];
};
