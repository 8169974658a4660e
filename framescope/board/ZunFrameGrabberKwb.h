// The model of the GigE Vision frame-grabber boards: fourteen parameters and
// four rules (image type and Bayer pattern, packed transfer, light count
// access, image alignment).
#pragma once

#include "ZunFrameGrabber.h"

class ZunFrameGrabberKwb : public ZunFrameGrabber {
 public:
  ZunFrameGrabberKwb() { kind_ = 3; }
  ~ZunFrameGrabberKwb() override { close(); }

  bool open(int boardIndex, const VORN_OPEN_INFO* info) override;
  bool applyParam(ZunBoardParam* record, int value) override;
  bool loadConfiguration(const char* path) override;
  bool saveConfiguration(const char* path) override;

 private:
  void refreshAll();
  void buildParams();
  void addTemperatureParam();
  void applyImageTypeRule(bool fromBoard);
  void applyPackedTransferRule();
  void applyLightCountAccessRule();
  void applyAlignmentRule();
};
