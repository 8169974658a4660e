// The window side of the command service, recorded.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "command_service.h"

namespace sensorpanel::test {

// Replaces the window side of CCommandService: the overrides keep what the service hands out in
// public members, which a test reads after driving the service. The lists and the counter only
// grow.
struct RecordingService : CCommandService {
  using CCommandService::CCommandService;
  std::string status = "Command";
  std::vector<std::string> boxes;
  int refreshes = 0;
  std::vector<std::pair<std::string, unsigned>> routed;
  std::vector<int> progress;  // the progress window's positions, in order
  void SetStatusLine(const std::string& text) override { status = text; }
  std::string StatusLine() const override { return status; }
  void ShowCancelButton(bool) override {}
  void InformationBox(const std::string& text) override { boxes.push_back(text); }
  void RefreshCameraPages(int) override { ++refreshes; }
  void SetProgress(int percent) override { progress.push_back(percent); }
  // The third argument, the text sent along, is dropped, so a test sees only page and message.
  void SendToPage(const std::string& page, unsigned message, const std::string&) override {
    routed.emplace_back(page, message);
  }
};

}  // namespace sensorpanel::test
