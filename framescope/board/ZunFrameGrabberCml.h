// The model of the Camera Link frame-grabber boards: a table of 83 to 87
// parameters in eight categories and the dependency rules that keep it
// consistent after every accepted write.
#pragma once

#include "ZunFrameGrabber.h"

class ZunFrameGrabberCml : public ZunFrameGrabber {
 public:
  ZunFrameGrabberCml() { kind_ = 1; }
  ~ZunFrameGrabberCml() override { close(); }

  bool open(int boardIndex, const VORN_OPEN_INFO* info) override;
  bool applyParam(ZunBoardParam* record, int value) override;
  bool loadConfiguration(const char* path) override;
  bool saveConfiguration(const char* path) override;

  bool extendedSync() const { return extendedSync_; }
  int alignImageWidth(int width);

 private:
  void buildParameterTable();
  void runInitialRules(bool withHeightStep);
  bool reapplyImageWidth();
  void updateTriggerParameters();
  void updateTriggerDelays();
  void updateTapNumberAndBayer(bool initial);
  void updateTapArrangementItems(bool initial);
  void updateImageWidthStep();
  void updateJpegCompression();
  void updateRgbdAccess();
  void updateRgbdLocks();
  void updateImageHeightStep();
  void updateQuadEncoderChannelItems();
  void updateReverseCompensationAccess();
  void updateCompensationLimit();
  void updateIntegrationMethod();
  void updateSoftwareTriggerPeriodAccess(bool initial);
  void updateSoftwareTriggerWidthLimit();
  void updateBoardSyncOutputs();

  bool extendedSync_ = false;
};
