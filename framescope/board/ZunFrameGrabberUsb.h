// The model of the USB frame-grabber boards: 56 parameters in six
// categories, opened as a Camera Link board and reported as one (kind 1),
// and twelve dependency rules.
#pragma once

#include "ZunFrameGrabber.h"

// The rules share one signature so that settle() and applyParam() can keep them in lists and call
// them through member pointers. The flag is true when the records have just been filled from the
// board, and false when a rule follows a write.
class ZunFrameGrabberUsb : public ZunFrameGrabber {
 public:
  ZunFrameGrabberUsb() { kind_ = 1; }
  ~ZunFrameGrabberUsb() override { close(); }

  bool open(int boardIndex, const VORN_OPEN_INFO* info) override;
  bool applyParam(ZunBoardParam* record, int value) override;
  bool loadConfiguration(const char* path) override;
  bool saveConfiguration(const char* path) override;

 private:
  using Rule = void (ZunFrameGrabberUsb::*)(bool initial);
  void buildParameterTable();
  // Needs the parameter records to exist, and may write to the board where a tap value is out of
  // range.
  void settle();
  void updateWorkingModeRule(bool initial) { updateWorkingModeAccess(initial); }
  void updateTriggerParameters(bool initial);
  void updateTriggerDelays(bool initial);
  void updateTapNumberAndBayer(bool initial);
  void updateTapArrangementItems(bool initial);
  // This and the next two adapt helpers without a flag to the Rule signature.
  void updateInput1PolarityItems(bool) { updatePolarityItems(VRN_GENERAL_INPUT1_TRIGGER_MODE, VRN_GENERAL_INPUT1_POLARITY); }
  void updateInput2PolarityItems(bool) { updatePolarityItems(VRN_GENERAL_INPUT2_TRIGGER_MODE, VRN_GENERAL_INPUT2_POLARITY); }
  void updateEncoderChannelRule(bool) { updateEncoderChannelItems(); }
  void updateIntegrationSourceAccess(bool initial);
  void updateIntegrationMethod(bool initial);
  void updateSoftwareTriggerPeriodAccess(bool initial);
  void updateSoftwareTriggerWidthLimit(bool initial);
};
