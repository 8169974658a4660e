// The document's working board settings: what the parameter table sends to
// the board and reads back from it, and what the rest of the workbench reads.
#pragma once

#include <array>

#include "image_settings.h"

namespace grabstudio {

struct TapRegion {
  int regionCode = 0;
  int orderCode = 0;
  int tapIndex = 0;
  bool operator==(const TapRegion&) const = default;
};

struct GeneralInputSetting {
  int sampleMode = 0;
  int protectMode = 0;
  int triggerMode = 1;
  int polarity = 0;
  int minWidthNs = 0;
  bool operator==(const GeneralInputSetting&) const = default;
};

struct TriggerIoSettings {
  int triggerSource = 0;
  int triggerMode = 0;
  int triggerFrameCount = 0;
  int triggerFrameActiveMode = 0;
  int lineTimeoutReceiveMode = 0;
  int triggerDelayMode = 0;
  int input1Delay = 0, input2Delay = 0;
  int input1DelayLines = 0, input2DelayLines = 0;
  // The two general inputs; the record's two unused input slots and second
  // shaft-encoder slot carry nothing the board takes and are left out.
  std::array<GeneralInputSetting, 2> inputs{};
  int shaftEncoderDivision = 0;
  int shaftEncoderMinWidthNs = 50;
  double shaftEncoderMinInterval = 1.0;
  int shaftEncoderProtectMode = 0;
  int shaftEncoderChannel = 0;
  int shaftEncoderMultiply = 0;
  int shaftEncoderValidDirection = 0;
  int shaftEncoderReverseCompensation = 0;
  int shaftEncoderCompensationLimit = 0;
  int shaftEncoderDutyType = 0;
  int shaftEncoderDutyWidth = 0;
  int shaftEncoderQuadSource = 0;
  int cc1Source = 0, cc2Source = 0, cc3Source = 0, cc4Source = 0;
  int cxpTriggerSelector = 0;
  int boardSync1Source = 0;
  int boardSync1TriggerMode = 1;
  int boardSync2Source = 0;
  int boardSync2TriggerMode = 1;
  int integrationSource = 0;
  bool integrationPolarity1 = false, integrationPolarity2 = false;
  int integrationParam1 = 0, integrationParam2 = 1, integrationParam3 = 0, integrationParam4 = 1;
  int integrationMethod = 0;
  double integrationFrequencyHz = 1000.0;
  bool softwareTriggerPolarity = false;
  bool softwareTriggerSyncMode = false;
  int softwareTriggerDelay = 0, softwareTriggerWidth = 1, softwareTriggerPeriod = 0, softwareTriggerCount = 1;
  int strobeSource = 0;
  bool strobePolarity = false;
  double strobeParam1 = 0.0, strobeParam2 = 1.0, strobeParam3 = 0.0, strobeParam4 = 1.0;
  int strobeMethod = 0;
  int output1Source = 7, output2Source = 7;
  bool output1Polarity = false, output2Polarity = false;
  double output1Delay = 0.0, output2Delay = 0.0;
  bool operator==(const TriggerIoSettings&) const = default;
};

// Copying copies every field (tap regions included); the main frame keeps a
// snapshot before the configuration sheet runs and compares afterwards.
struct BoardSettings {
  std::array<TapRegion, 10> taps{};
  GeneralSettings general;
  TriggerIoSettings triggerIo;
  bool operator==(const BoardSettings&) const = default;
};

// Recomputes the frame-buffer bits and channels from the pixel bits and type.
void DeriveImageFormat(const GeneralSettings& general, ImageFormatSettings& format);
// Channels of a board image type: 0 one, 1 and 3 three, 2 and 4 four; 0 for others.
int ChannelsOfImageType(int imageType);

}  // namespace grabstudio
