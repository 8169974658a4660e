// The rules of the main window's state: which commands are enabled for the
// device and acquisition state, and the texts and colours of the status bar.
// Pure functions, so the window and the tests share them.
#pragma once

#include <QString>
#include <cstdint>

struct CommandInputs {
  bool running = false;       // acquisition-running flag
  bool deviceOpen = false;    // device-open flag
  bool boardOpen = false;     // board handle is not -1
  int boardLoaded = -1;
  int boardKind = 0;
  bool cameraHandle = false;  // a camera device handle is held
  bool modelNameFlag = false;
  bool pixelDisSynthesize = false;
  bool recording = false;
  bool jpegFrames = false;
};

struct CommandStates {
  bool calibration, open, close, grabOne, grabContinuous, grabStop, saveSequence, openImage;
  bool saveTrcf, openTrcf, saveCcf, openCcf, startVideo, stopVideo;
};

CommandStates commandStates(const CommandInputs& in);

struct RateInputs {
  float streamRate = 0, boardRate = 0, refreshRate = 0;
  bool lineScan = false;
  bool boardOpen = false;
  uint64_t frameCount = 0;
  uint32_t cc1Count = 0;
};

struct RateTexts {
  bool showLineRate;
  QString frameRate, lineRate, refreshRate, frameCount, cc1Count;
};

RateTexts rateTexts(const RateInputs& in, bool english);
QString packetText(bool resend, uint64_t count, bool english);

// The PCIe label of a link state word and whether the link suffices.
QString pcieText(uint32_t state, int boardKind, bool english);
bool pcieLinkSufficient(uint32_t state, int boardKind, int boardCode);

// The marker label: x, y and up to four channel values (blue, green, red, clear order).
QString markerText(int x, int y, int channels, const double values[4], bool english);

// The link label and lamps: a style sheet colour and, for the link label, a text.
extern const char* const kColourPresent;
extern const char* const kColourAbsent;
extern const char* const kColourNotApplicable;
QString cxpLinkText(uint32_t status, bool english, const char** colour);
struct LampStates {
  const char* pixelClock;
  const char* lineValid;
  const char* frameValid;
};
// `status` none: the lamps show every signal present (no status was read).
LampStates cameraLinkLamps(bool readStatus, uint32_t status, int scanType, int checkFrameValid);
