// The one service through which pages and the main dialog talk to the camera:
// send a command, wait for its reply, show the outcome on the status line,
// keep the parameter listing and hand data replies to the page that asked.
// The window side (status line, buttons, message boxes, pages) is the
// derived class's; the rules are all here.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "shared_state.h"

namespace sensorpanel {

class CCommandService {
 public:
  explicit CCommandService(SensorpanelState& app) : app_(app) {}
  virtual ~CCommandService() = default;

  bool SendCommand(const std::string& command, int waitMs, int flag);
  bool SendCommandWithRetry(const std::string& command, int waitMs, int flag);
  // For camera operations that report one progress marker per finished step
  // (">192" for the first): waits up to stepMs for each and shows progress.
  bool SendCommandWithProgress(const std::string& command, int stepMs, int steps);
  // Sends the caller's text as it is and returns the raw reply; true when it
  // ends with ">Ok". Touches neither the status line nor the last error.
  bool QueryChannel(const std::string& command, int waitMs, std::string* reply);
  // Up to 100 ms of a reply the channel is already collecting; true when complete.
  bool ReadPendingReply(std::string* reply);
  // Finds the rate of a camera that restarted (after a firmware upgrade or a
  // user set that changes the rate) and opens the channel at it; progress
  // gets the percentage of rates tried. Runs on a worker thread.
  bool BaudSearch(const std::function<void(int percent)>& progress);
  bool GetParamInt(const std::string& key, int* value) const;
  bool GetParamDouble(const std::string& key, double* value) const;
  bool GetParamText(const std::string& key, std::string* value) const;
  void ShowCommandResult(const std::string& text, const std::string& result);
  // Takes a listing as the kept one (scan result, or a listing reply).
  void KeepListing(const std::string& listing);
  void OnCancelButton();

  // The wait a command gets: flag 1 raises it to 60 s unless the command
  // changes the rate or loads a user set.
  static int EffectiveWait(const std::string& upperCommand, int waitMs, int flag);

  int m_nLastError = 0;
  // The reply SendCommand last took, copied while it held the reply lock:
  // the shared buffer is the temperature poll's too.
  std::string m_strLastReply;
  bool m_bBusy = false;
  std::string m_strCurrentCommand;
  std::string m_strParamListing;
  std::vector<int> m_listLineStarts;
  std::string m_strCameraType, m_strCameraVersion, m_strCameraSerial;
  int m_nStatusState = 0;
  // Lowered and raised by the rate search on its worker while the window
  // thread goes on showing results.
  std::atomic<bool> m_bShowStatus{true};
  std::atomic<bool> m_bShowSuccess{true};
  bool m_bShowCancelButton = true;
  // While set, every key read from the kept listing is noted here with
  // whether the listing held it (the command mode checks what a page reads).
  std::map<std::string, bool>* m_pReadKeys = nullptr;

 protected:
  bool NoteRead(const std::string& key, bool found) const;
  // The window side.
  virtual void SetStatusLine(const std::string& text) = 0;
  virtual std::string StatusLine() const = 0;
  virtual void ShowCancelButton(bool show) = 0;
  virtual void InformationBox(const std::string& text) = 0;
  virtual void RefreshCameraPages(int opened) = 0;
  // Sends a data reply to a page synchronously; the text lives for the call.
  virtual void SendToPage(const std::string& page, unsigned message, const std::string& reply) = 0;
  virtual void Delay(int ms);
  // The progress window of long operations (the main window is disabled
  // while it shows), and the temperature poll.
  virtual void BeginProgress(const std::string& caption, int totalMs) {}
  virtual void SetProgress(int percent) {}
  virtual void EndProgress() {}
  virtual void AllowTemperaturePoll(bool allow) {}
  virtual bool TemperaturePollAllowed() const { return false; }

  SensorpanelState& app_;

 private:
  bool Finish(bool result);
  bool TypeChanged(const std::string& newType) const;
};

}  // namespace sensorpanel
