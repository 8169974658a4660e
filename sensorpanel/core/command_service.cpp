#include "command_service.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "camera_config.h"
#include "command_result.h"
#include "language.h"
#include "page_table.h"
#include "protocol.h"

namespace sensorpanel {
namespace {

// Models of one camera line that report another model text after a sensor
// mode change: the first group may turn into the second, not back.
bool IsModeSwitch(const std::string& from, const std::string& to) {
  auto in = [](const std::string& s, std::initializer_list<const char*> set) {
    for (const char* m : set)
      if (s == m) return true;
    return false;
  };
  return (in(from, {"WWZ87MCL-23C", "WWZ87M5CL-23C"}) && in(to, {"WWZ960KCL-709C", "WWZ960K5CL-709C"})) ||
         (in(from, {"WWZ87MCL-23M", "WWZ87M5CL-23M"}) && in(to, {"WWZ960KCL-709M", "WWZ960K5CL-709M"}));
}

}  // namespace

std::string SensorpanelState::GetCommandText(const std::string& command) const {
  if (auto it = m_mapCommandText.find(command); it != m_mapCommandText.end()) return it->second;
  size_t eq = command.find('=');
  if (eq == std::string::npos || eq == 0) return command;
  auto it = m_mapCommandText.find(command.substr(0, eq));
  if (it == m_mapCommandText.end()) return command;
  std::string text = it->second, value = command.substr(eq + 1);
  if (size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, value);
  return text;
}

void CCommandService::Delay(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int CCommandService::EffectiveWait(const std::string& upperCommand, int waitMs, int flag) {
  if (flag == 0 || Contains(upperCommand, "BAUD") || Contains(upperCommand, "LOAD")) return waitMs;
  // Compared as unsigned numbers: a negative wait stays as it is.
  return static_cast<unsigned>(waitMs) >= 60000u ? waitMs : 60000;
}

bool CCommandService::Finish(bool result) {
  ShowCancelButton(false);
  m_bBusy = false;
  return result;
}

void CCommandService::ShowCommandResult(const std::string& text, const std::string& result) {
  CommandResult r = ComposeCommandResult(text, result, g_LanguageTable.m_nLanguage, m_bShowSuccess);
  if (r.conflict) m_nLastError = -3;
  if (r.state >= 0) m_nStatusState = r.state;
  if (m_bShowStatus) SetStatusLine(r.text);
}

void CCommandService::KeepListing(const std::string& listing) {
  m_strParamListing = listing;
  m_listLineStarts = LineStarts(listing);
}

bool CCommandService::TypeChanged(const std::string& newType) const {
  return newType != m_strCameraType && !IsModeSwitch(m_strCameraType, newType);
}

bool CCommandService::SendCommand(const std::string& command, int waitMs, int flag) {
  m_nLastError = 0;
  m_strLastReply.clear();
  if (!app_.m_pReplyBuffer) app_.m_pReplyBuffer.reset(new (std::nothrow) char[kReplyBufferSize]());
  if (!app_.m_pReplyBuffer) return false;
  app_.m_bParametersChanged = true;
  std::string sendText = command;

  if (m_bBusy) {
    if (g_LanguageTable.m_nLanguage == 0 || g_LanguageTable.m_nLanguage == 1)
      InformationBox(Pick("Other settings are in progress, please exit and continue", "其他设置正在运行中，请退出并重试"));
    m_nLastError = -2;
    return false;
  }
  const int type = app_.m_nCameraType;
  std::string working = type == 1 || !app_.m_bUpperCaseCommands ? command : Upper(command);
  m_bBusy = true;
  ShowCancelButton(m_bShowCancelButton);

  m_strCurrentCommand = app_.GetCommandText(working);
  m_nStatusState = 1;
  if (m_bShowStatus) SetStatusLine(m_strCurrentCommand + " ......");

  std::unique_lock<std::recursive_mutex> lock(app_.m_csReply);
  if (type == 1) {
    std::erase(sendText, '=');
    std::erase(working, '=');
  }
  const int wait = EffectiveWait(working, waitMs, flag);
  char* buffer = app_.m_pReplyBuffer.get();
  std::memset(buffer, 0, kReplyBufferSize);
  CMolbCameraConfig* channel = app_.m_pCameraConfig.get();
  // A read of a page's data can take minutes: only the temperature poll
  // pauses for it, and comes back as it was (a transfer that reads keeps
  // it off). The main window stays usable, its Cancel ends the wait.
  unsigned dataMessage = 0;
  const std::string dataPage = DataReceiver(working, type, app_.m_strCameraModel, app_.m_nSensorMode, &dataMessage);
  const bool polling = TemperaturePollAllowed();
  if (dataMessage) AllowTemperaturePoll(false);
  const int status = channel ? channel->SendAndWait(sendText.c_str(), buffer, wait) : kNotOpen;
  if (dataMessage) AllowTemperaturePoll(polling);
  m_nLastError = status;

  // The camera was closed or reopened while this command waited: opening one
  // puts the idle text on the line this command had written.
  const std::string line = StatusLine();
  if (m_bShowStatus && (line == "Command" || line == "命令")) {
    m_nStatusState = 0;
    lock.unlock();
    return Finish(false);
  }

  // A rate change: the port follows at the rate the page stored, also when
  // no reply came (one lost at the new rate would leave the port at the old
  // one); m_nLastError keeps the channel status. A camera that refused the
  // rate with its error marker did not switch: the port stays at its rate,
  // and the reply is judged as any other.
  const bool refusedRate = status == kComplete && HoldsErrorMarker(buffer) && !HoldsMarker(buffer, ">Ok");
  if (refusedRate && Contains(working, "BAUD") && channel) app_.m_nBaudRate = channel->OpenedBaud();
  if (Contains(working, "BAUD") && channel && channel->IsOpen() && !refusedRate) {
    channel->Close();
    Delay(200);
    channel->Open(app_.m_strPortName, app_.m_nBaudRate);
    Delay(200);
    ShowCommandResult(m_strCurrentCommand, " >Ok");
    lock.unlock();
    return Finish(true);
  }

  std::string reply = status == kComplete ? std::string(buffer) : std::string();
  m_strLastReply = reply;
  lock.unlock();

  if (status != kComplete) {
    if (status == kTimeOut) {
      ShowCommandResult(m_strCurrentCommand, " Set TimeOut");
    } else if (status == kCancelled) {
      ShowCommandResult(m_strCurrentCommand, " Cancel");
    } else if (status == kNotOpen) {
      // Said even where results are kept quiet: nothing was sent.
      SetStatusLine(Pick("The Camera is not open. Please reconnect!", "相机未打开，请重新连接"));
    } else {
      InformationBox(m_strCurrentCommand + Pick(" Conflict", "冲突"));
    }
    return Finish(false);
  }

  if (HasKey(reply, "Type")) {
    KeepListing(reply);
    std::string value;
    bool changed = false;
    if (type == 1) {
      if (GetParamText("Type", &value) && value != m_strCameraType && value != "QBRDa5148W6") changed = true;
      if (!changed) {
        if (GetParamText("SN", &value)) m_strCameraSerial = value;
        if (GetParamText("Ver", &value)) m_strCameraVersion = value;
      }
    } else if (GetParamText("Type", &value)) {
      changed = TypeChanged(value);
      m_strCameraType = value;
      if (!changed) {
        if (GetParamText("Serial", &value)) m_strCameraSerial = value;
        if (GetParamText("Version", &value)) m_strCameraVersion = value;
      }
    }
    if (changed) {
      const char* text = g_LanguageTable.m_nLanguage == 1 ? "The camera type has changed. Please open the camera again!"
                                                         : "相机类型已发生改变，请重新打开相机！";
      SetStatusLine(text);
      m_nStatusState = 2;
      Finish(false);
      InformationBox(text);
      return false;
    }
    m_bBusy = false;
    ShowCommandResult(m_strCurrentCommand, " >Ok");
    RefreshCameraPages(0);
    return Finish(true);
  }

  if (IsAcceptedReply(reply)) {
    if (dataMessage != 0) {
      if (!dataPage.empty()) SendToPage(dataPage, dataMessage, reply);
      ShowCommandResult(m_strCurrentCommand, " >Ok");
      return Finish(true);
    }
    if (m_bShowStatus) ShowCommandResult(m_strCurrentCommand, reply);
    return Finish(true);
  }

  ShowCommandResult(m_strCurrentCommand, reply.empty() ? " Error" : reply);
  return Finish(false);
}

bool CCommandService::SendCommandWithRetry(const std::string& command, int waitMs, int flag) {
  for (int i = 0; i < 3 && !app_.m_bCancel; ++i)
    if (SendCommand(command, waitMs, flag)) return true;
  return false;
}

bool CCommandService::QueryChannel(const std::string& command, int waitMs, std::string* reply) {
  std::lock_guard<std::recursive_mutex> lock(app_.m_csReply);
  CMolbCameraConfig* channel = app_.m_pCameraConfig.get();
  char* buffer = app_.m_pReplyBuffer.get();
  if (!channel || !buffer) return false;
  std::memset(buffer, 0, kReplyBufferSize);
  // The command goes out with no wait of its own. What of the reply came
  // before that call took the received text (a busy machine holds its waiting
  // thread back) is the reply's beginning: the read adds the rest to it.
  int status = channel->SendAndWait(command.c_str(), buffer, 0);
  std::string text = buffer;
  if (status != kComplete) {
    std::memset(buffer, 0, kReplyBufferSize);
    int length = 0;
    status = channel->ReadReply(buffer, &length, waitMs);
    text += buffer;
    text.copy(buffer, kReplyBufferSize - 1);
  }
  *reply = text;
  return status == kComplete && HoldsMarker(*reply, ">Ok");
}

bool CCommandService::ReadPendingReply(std::string* reply) {
  std::lock_guard<std::recursive_mutex> lock(app_.m_csReply);
  CMolbCameraConfig* channel = app_.m_pCameraConfig.get();
  char* buffer = app_.m_pReplyBuffer.get();
  if (!channel || !buffer) return false;
  std::memset(buffer, 0, kReplyBufferSize);
  int length = 0;
  const int status = channel->ReadReply(buffer, &length, 100);
  *reply = buffer;
  return status == kComplete;
}

bool CCommandService::SendCommandWithProgress(const std::string& command, int stepMs, int steps) {
  using Clock = std::chrono::steady_clock;
  const std::string description = app_.GetCommandText(command);
  if (m_bBusy) {
    InformationBox(Pick("Other settings are in progress, please exit and continue", "其他设置正在运行中，请退出并重试"));
    return false;
  }
  // While the camera works through its steps nothing else may reach it: the
  // poll stays off and the main dialog is disabled with the progress window
  // up. The busy flag stays SendCommand's own.
  AllowTemperaturePoll(false);
  {
    std::lock_guard<std::recursive_mutex> lock(app_.m_csReply);
    if (CMolbCameraConfig* channel = app_.m_pCameraConfig.get()) {
      std::memset(app_.m_pReplyBuffer.get(), 0, kReplyBufferSize);
      channel->SendAndWait(command.c_str(), app_.m_pReplyBuffer.get(), 0);
    }
  }
  m_nStatusState = 1;
  SetStatusLine(description + ".....");
  const long long total = static_cast<long long>(stepMs) * steps;
  BeginProgress(description + ".....", static_cast<int>(total));
  m_bShowCancelButton = false;

  enum class End { None, Success, Failure, TimeOut } end = End::None;
  std::string collected;
  long long elapsed = 0;
  int seen = 0, shown = 0;
  Clock::time_point step = Clock::now();
  while (!app_.m_bCancel) {
    std::string chunk;
    const bool complete = ReadPendingReply(&chunk);
    collected += chunk;
    if (complete) {
      if (HoldsMarker(collected, ">Ok")) {
        end = End::Success;
        break;
      }
      if (HoldsErrorMarker(collected)) {
        end = End::Failure;
        break;
      }
    } else {
      elapsed += 100;
    }
    // Markers may come out of order or be skipped: the furthest one counts.
    // A read that ended incomplete counts its markers too: one that arrived
    // as the 100 ms slice ran out comes with such a read, and is not seen again.
    long long candidate = static_cast<long long>(seen) * stepMs;
    for (int i = 0; i < steps; ++i) {
      if (!Contains(chunk, ">" + std::to_string(kFirstProgressMarker + i) + "\r")) continue;
      step = Clock::now();
      ++seen;
      if (i > seen) {
        candidate = static_cast<long long>(i) * stepMs;
        seen = i;
      } else {
        candidate += stepMs;
      }
    }
    elapsed = std::max(elapsed, candidate);
    const int percent = total > 0 ? static_cast<int>(elapsed * 100 / total) : 0;
    if (percent != shown) SetProgress(shown = std::min(percent, 99));
    if (Clock::now() - step > std::chrono::milliseconds(stepMs)) {
      end = End::TimeOut;
      break;
    }
  }
  EndProgress();
  AllowTemperaturePoll(true);
  m_bShowCancelButton = true;
  if (end == End::Success) ShowCommandResult(description, " >Ok");
  else if (app_.m_bCancel) ShowCommandResult(description, " Cancel");
  else if (end == End::TimeOut) ShowCommandResult(description, " Set TimeOut");
  else ShowCommandResult(description, collected);
  app_.m_bCancel = false;
  return end == End::Success;
}

bool CCommandService::BaudSearch(const std::function<void(int percent)>& progress) {
  static constexpr int kRates[] = {9600, 4800, 14400, 19200, 38400, 57600, 115200, 230400, 380400, 460800};
  m_bShowStatus = m_bShowSuccess = false;
  CMolbCameraConfig* channel = app_.m_pCameraConfig.get();
  if (channel && channel->IsOpen()) channel->Close();
  bool found = false;
  for (size_t i = 0; i < std::size(kRates) && channel && !found; ++i) {
    if (progress) progress(static_cast<int>(i * 10));
    CMolbCameraConfig probe(&app_);
    if (!probe.Open(app_.m_strPortName, kRates[i])) continue;
    for (int attempt = 0; attempt < 3 && !found; ++attempt) {
      std::string reply;
      found = probe.ProbeList(&reply) && Contains(reply, "\r") && HasKey(reply, "Type");
    }
    probe.Close();
    // The port follows the camera: later rate changes reopen it from here.
    if (found && channel->Open(app_.m_strPortName, kRates[i])) app_.m_nBaudRate = kRates[i];
  }
  m_bShowStatus = m_bShowSuccess = true;
  return found;
}

bool CCommandService::GetParamInt(const std::string& key, int* value) const {
  std::string text;
  size_t at = FindKey(m_strParamListing, key, key == ">T" ? 2 : 1);
  if (!NoteRead(key, at != std::string::npos)) return false;
  KeyValue(std::string_view(m_strParamListing).substr(at), key, &text);
  *value = static_cast<int>(LeadingLong(text));
  return true;
}

bool CCommandService::GetParamDouble(const std::string& key, double* value) const {
  std::string text;
  if (!NoteRead(key, KeyValue(m_strParamListing, key, &text))) return false;
  *value = LeadingDouble(text);
  return true;
}

bool CCommandService::GetParamText(const std::string& key, std::string* value) const {
  return NoteRead(key, KeyValue(m_strParamListing, key, value));
}

bool CCommandService::NoteRead(const std::string& key, bool found) const {
  if (m_pReadKeys) (*m_pReadKeys)[key] = found;
  return found;
}

void CCommandService::OnCancelButton() {
  if (app_.m_pCameraConfig) app_.m_pCameraConfig->CancelWait();
}

}  // namespace sensorpanel
