// A document with the image side only: settings, messages and the hooks
// that the workbench's document fills with the board and the windows.
#pragma once

#include <string>
#include <vector>

#include "image_document.h"
#include "test_support.h"

namespace grabstudio::test {

class TestDocument : public ImageDocument {
 public:
  GeneralSettings general;
  ImageFormatSettings format;
  std::vector<std::string> messages;
  RawImageRequest answer;
  bool answerOk = true;
  int largeFrame = -1;

  GeneralSettings& General() override { return general; }
  ImageFormatSettings& Format() override { return format; }
  void OutputMessage(const std::string& text) override { messages.push_back(text); }
  bool AskRawImageGeometry(RawImageRequest& request) override {
    asked = request;
    request = answer;
    return answerOk;
  }
  void SetLargeFrame(bool large) override { largeFrame = large; }
  void ApplyBoardParameters() override { sentHeights.push_back(-format.height); }
  void SetImageMemoryReady(bool ready) override { memoryReady = ready; }
  CircleBuffer* FrameRing() override { return ring; }
  int memoryReady = -1;
  CircleBuffer* ring = nullptr;
  RawImageRequest asked;
  std::vector<int> sentHeights;  // negative: the height of a whole parameter set
};

}  // namespace grabstudio::test
