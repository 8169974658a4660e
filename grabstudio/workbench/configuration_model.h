// The configuration sheet's editing copy of the board settings, in the shape
// its pages need (list indexes, per-method parameter tables with labels), and
// the two conversions between it and the document's settings.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board_parameters.h"

namespace grabstudio {

class Profile;

struct BoardEntry {
  std::string name;
  int boardType = 2;
  int boardIndex = 0;
  uint32_t fpgaVersion = 0;
  bool selected = false;
  bool inUse = false;
};

struct PulseParam {
  int value = 0;
  int used = 0;
  std::string label = "Not Use";
};

struct PulseMethod {
  int polarity1 = 0, polarity1Used = 0, polarity2 = 0, polarity2Used = 0;
  std::array<PulseParam, 4> params;
};

struct StrobeParam {
  double value = 0.0;
  int used = 0;
  std::string label = "Not Use";
};

struct StrobeMethod {
  int polarity = 0, polarityUsed = 0;
  std::array<StrobeParam, 4> params;
};

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct ConfigurationModel {
  ConfigurationModel();

  std::vector<BoardEntry> boards;
  int imageWidth = 1024;
  int imageHeight = 1024;
  int imageTypeIndex = 0;
  uint32_t internalBufferSize = 134217728;
  int imageOffsetX = 0;
  int tapOffsetX = 0;
  int validColumn = 0;
  int signalEnhanceMode = 0;
  int jpegQuality = 50;
  bool jpegEnable = false;
  bool rgbdExtendedMode = false;
  int scanType = 0;
  int clConfiguration = 0;
  int dataFormatBits = 8;
  bool dataValid = false;
  bool frameValid = true;
  bool lineValidFilter = false;
  bool longDistanceTransmission = false;
  bool longCableMode = false;
  double pixelClockMHz = 85.0;
  int timeOutMs = 5000;
  int lineTimeoutFactor = 256;
  int bayerPatternIndex = 0;
  int testImage = 0;
  int pcieKernelBlockSize = 4;
  int multipleLightCount = 1;
  int tapNumber = 1;
  int tapArrangement = 1;
  int triggerMode = 0;
  int triggerSource = 0;
  int triggerFrameCount = 1;
  int triggerDelayMode = 0;
  int input1Delay = 0, input2Delay = 0;
  int input1DelayLines = 0, input2DelayLines = 0;
  int triggerFrameActiveMode = 0;
  int lineTimeoutReceiveMode = 0;
  int generalInputIndex = 0;
  std::array<GeneralInputSetting, 2> inputs{GeneralInputSetting{0, 0, 0, 0, 0}, GeneralInputSetting{0, 0, 0, 0, 0}};
  int shaftEncoderIndex = 0;
  int shaftEncoderDivision = 0;
  int shaftEncoderProtectMode = 0;
  int shaftEncoderChannel = 0;
  int shaftEncoderMultiply = 0;
  int shaftEncoderMinWidthNs = 50;
  int shaftEncoderValidDirection = 0;
  int shaftEncoderReverseCompensation = 0;
  int shaftEncoderCompensationLimit = 0;
  int shaftEncoderQuadSource = 0;
  int shaftEncoderDutyType = 0;
  int shaftEncoderDutyWidth = 0;
  double shaftEncoderMinInterval = 1.0;
  int boardSyncIndex = 0;
  int boardSync1Source = 0;
  int boardSync1TriggerMode = 0;
  int boardSync2Source = 0;
  int boardSync2TriggerMode = 0;
  int generalOutputIndex = 0;
  int output1Source = 0, output2Source = 0;
  int output1Polarity = 0, output2Polarity = 0;
  double output1Delay = 0.0, output2Delay = 0.0;
  int integrationSourceIndex = 0;
  double integrationFrequencyHz = 1000.0;
  int strobeSourceIndex = 0;
  int cc1Source = 0, cc2Source = 0, cc3Source = 0, cc4Source = 0;
  int cxpTriggerSelector = 0;
  int integrationMethod = 0;
  int strobeMethod = 0;
  std::array<PulseMethod, 5> pulseMethods;
  std::array<StrobeMethod, 3> strobeMethods;
  bool extendedFirmware = false;
  int boardFamily = 0;
  int pageContentHeight = 0;
  Rect pageArea;
};

// Where the model meets the document: its settings, its board and the profile.
struct ModelSources {
  BoardSettings& settings;
  ImageFormatSettings& format;
  BoardIo& board;
  bool hasBoard = false;
  Profile& profile;
};

void LoadModelFromDocument(ConfigurationModel& model, const ModelSources& document);
// Writes the model into freshly created settings; `applyTapGeometry` runs
// where the tap geometry belongs (with a board only).
void StoreModelIntoDocument(const ConfigurationModel& model, const ModelSources& document,
                            const std::function<void(const ConfigurationModel&, BoardSettings&)>& applyTapGeometry = {});

// Source list index <-> board value of the Integration and Strobe pages; -1
// where a value has no index or an index no value.
int IntegrationSourceIndex(int value);
int IntegrationSourceValue(int index);
int StrobeSourceIndex(int value);
int StrobeSourceValue(int index);

}  // namespace grabstudio
