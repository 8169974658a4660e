// The model of the CoaXPress frame-grabber boards and their SFP relatives:
// 74 to 88 parameters in eight categories, chosen by the board class and the
// capabilities its version and firmware type give, and the dependency rules
// that keep them consistent after every accepted write.
#pragma once

#include "ZunFrameGrabber.h"

class ZunFrameGrabberCxp : public ZunFrameGrabber {
 public:
  ZunFrameGrabberCxp() { kind_ = 2; }
  ~ZunFrameGrabberCxp() override { close(); }

  bool open(int boardIndex, const VORN_OPEN_INFO* info) override;
  bool startGrab(int frameCount) override;
  bool stopGrab(bool stop) override;
  bool applyParam(ZunBoardParam* record, int value) override;
  bool loadConfiguration(const char* path) override;
  bool saveConfiguration(const char* path) override;
  bool hasCrcError() override { return firmwareType7; }

  // 0 CXP6, 1 CXP12, 2 SFP.
  int boardClass = 0;
  bool nsTiming = false;
  bool firmwareType7 = false;
  bool firmwareType2 = false;
  bool twoChannelOutputs = false;
  bool frameStrobeSources = false;
  bool cameraSyncTrigger = false;
  bool wideDivisionFactor = false;
  bool triggerLevelMode = false;
  int thumbnailSupport = 0;
  bool boardSyncDebounce = false;
  bool frameActiveMode = false;

  // The capabilities of a board class, FPGA version and firmware type.
  void deriveCapabilities(int version, int firmwareType);

 private:
  using Rule = void (ZunFrameGrabberCxp::*)(bool initial);
  struct RuleEntry {
    uint32_t id;
    std::vector<Rule> rules;
  };
  static const std::vector<RuleEntry>& Rules();
  void runRules(const std::vector<Rule>& rules, bool initial);

  void buildParameterTable();
  void settle(bool withPowerSwitch);
  void updateWorkingModeRule(bool initial) { updateWorkingModeAccess(initial); }
  void updateTriggerSourceAccess(bool initial);
  void updateTriggerDelayAccess(bool initial);
  void updateDataFormatDependents(bool initial);
  void updateJpegAccess(bool initial);
  void updateImageTypeDependents(bool initial);
  void updateInput1PolarityItems(bool) { updatePolarityItems(VRN_GENERAL_INPUT1_TRIGGER_MODE, VRN_GENERAL_INPUT1_POLARITY); }
  void updateInput2PolarityItems(bool) { updatePolarityItems(VRN_GENERAL_INPUT2_TRIGGER_MODE, VRN_GENERAL_INPUT2_POLARITY); }
  void updateEncoderChannelRule(bool) { updateEncoderChannelItems(); }
  void updateIntegrationMethod(bool initial);
  void limitBurstPeriod(bool initial);
  void limitIntegrationDelay(bool initial);
  void updateStrobeSourceAccess(bool initial);
  void updateTriggerFrequencyLimit(bool initial);
  void refreshPowerSwitch(bool initial);
  void updateBoardSyncAccess(bool initial);
  void alignImageSize(bool initial);
};
