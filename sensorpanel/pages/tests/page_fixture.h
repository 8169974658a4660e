// A page on a simulated camera: the host is a window that forwards the page's
// commands to the camera in-process, keeps the listing and reloads the page
// after every listing, as the main dialog does.
#pragma once

#include <gtest/gtest.h>
#include <mfckit/resources.h>
#include <sim/command_camera.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pages.h"

namespace sensorpanel::test {

inline std::string TypeFile(const std::string& name) {
  return std::string(std::getenv("VORN_SOURCE_DIR")) + "/sim/camera/types/" + name + ".ini";
}

class CTestHost : public CDialogEx, public ICameraPageHost {
 public:
  explicit CTestHost(const std::string& typeFile) : CDialogEx(400), camera_(*sim::CameraType::Load(typeFile, nullptr)) {
    camera_.SetTransmit([this](const uint8_t* data, size_t n) {
      std::lock_guard<std::mutex> lock(mutex_);
      reply_.append(reinterpret_cast<const char*>(data), n);
      cv_.notify_all();
    });
  }

  bool SendCommand(const CString& command, int, int) override {
    const std::string reply = Exchange(command.str());
    lastError_ = EndsWith(reply, ">Ok\r") ? 0 : EndsWith(reply, ">130\r") ? -3 : reply.empty() ? -1 : -6;
    if (lastError_ != 0) return false;
    if (command.str() == "list") {
      KeepListing(reply);
      if (page) page->ReadCameraParams(0);
    }
    return true;
  }
  bool GetParamInt(const CString& key, int* value) const override {
    auto it = listing_.find(key.str());
    if (it == listing_.end()) return false;
    *value = std::atoi(it->second.c_str());
    return true;
  }
  bool GetParamDouble(const CString& key, double* value) const override {
    auto it = listing_.find(key.str());
    if (it == listing_.end()) return false;
    *value = std::atof(it->second.c_str());
    return true;
  }
  bool GetParamText(const CString& key, CString* value) const override {
    auto it = listing_.find(key.str());
    if (it == listing_.end()) return false;
    *value = it->second.c_str();
    return true;
  }
  int LastError() const override { return lastError_; }
  int Language() const override { return 1; }
  CFont* DialogFont() override { return nullptr; }
  bool QueryChannel(const CString& command, int, CString* reply) override {
    const std::string text = Exchange(command.str());
    *reply = text.c_str();
    return EndsWith(text, ">Ok\r");
  }
  int CameraType() const override { return cameraType; }
  int SensorMode() const override { return sensorMode; }

  // The camera's listing read as the program does after opening it.
  void ReadListing() {
    KeepListing(Exchange("list"));
    page->ReadCameraParams(1);
  }
  // The commands the camera got since the listing, the listing commands included.
  std::vector<std::string> Log() const {
    std::vector<std::string> log = camera_.CommandLog();
    return std::vector<std::string>(log.begin() + static_cast<long>(logStart_), log.end());
  }
  void ForgetLog() { logStart_ = camera_.CommandLog().size(); }
  sim::CommandCamera& Camera() { return camera_; }

  int cameraType = 0, sensorMode = 0;
  CCameraPage* page = nullptr;

 private:
  static bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
  }
  std::string Exchange(const std::string& command) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      reply_.clear();
    }
    const std::string line = command + "\r";
    camera_.Receive(reinterpret_cast<const uint8_t*>(line.data()), line.size());
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait_for(lock, std::chrono::seconds(2), [this] {
      const size_t mark = reply_.rfind('>');
      return mark != std::string::npos && reply_.size() > mark + 1 && reply_.back() == '\r';
    });
    return reply_;
  }
  void KeepListing(const std::string& text) {
    listing_.clear();
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\r', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      if (!line.empty() && line[0] == '\n') line.erase(0, 1);
      const size_t eq = line.find('=');
      if (eq != std::string::npos) listing_[line.substr(0, eq)] = line.substr(eq + 1);
      at = end + 1;
    }
  }

  sim::CommandCamera camera_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::string reply_;
  std::map<std::string, std::string> listing_;
  int lastError_ = 0;
  size_t logStart_ = 0;
};

// What a user's action sends to the page.
inline void Command(CWnd* page, unsigned id, unsigned code) {
  page->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<int>(id), static_cast<int>(code)),
                    reinterpret_cast<LPARAM>(page->GetDlgItem(static_cast<int>(id))->m_hWnd));
}
inline std::string Text(CWnd* page, unsigned id) {
  CString t;
  page->GetDlgItemText(static_cast<int>(id), t);
  return std::string(t);
}

}  // namespace sensorpanel::test
