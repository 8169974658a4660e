// What the application object shares with the main dialog, the scan dialog,
// the terminal and the pages: the one command channel, its reply buffer and
// lock, and the open camera.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace sensorpanel {

class CMolbCameraConfig;

inline constexpr size_t kReplyBufferSize = 0xA0000;

struct SensorpanelState {
  std::unique_ptr<CMolbCameraConfig> m_pCameraConfig;
  std::recursive_mutex m_csReply;             // the reply lock
  std::unique_ptr<char[]> m_pReplyBuffer;     // kReplyBufferSize bytes
  std::atomic<int> m_nCameraType{0};         // the temperature poll reads it on its own thread
  int m_nSensorMode = 0;
  std::string m_strCameraModel;
  std::string m_strScanListing;
  std::string m_strPortName;
  int m_nBaudRate = 0;
  bool m_bCancel = false;
  bool m_bParametersChanged = false;
  bool m_bUpperCaseCommands = true;
  bool m_bToolWindowOpen = false;             // the control terminal is open
  bool m_bSettingsLocked = false;
  std::map<std::string, std::string> m_mapCommandText;  // command-description dictionary
  std::map<std::string, int> m_mapCxpPorts;             // "CXP%d" -> board index
  int m_nProbeWaitMs = 2500;

  // The information and listing commands of the open camera type.
  std::string GetInfoCommand() const { return m_nCameraType == 1 ? "inf" : "info"; }
  std::string GetListCommand() const { return m_nCameraType == 1 ? "inf" : "list"; }
  // Display text of a command: a whole-command entry, else the entry of the
  // key before the first '=' with the value for "%s", else the command.
  std::string GetCommandText(const std::string& command) const;
};

}  // namespace sensorpanel
