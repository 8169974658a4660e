// The texts and colours of the main frame's status panes, and which panes
// each setting governs, apart from the bar that shows them.
#pragma once

#include <string>
#include <vector>

namespace grabstudio {

struct AppSettings;

inline constexpr unsigned kGoodColour = 0x003F7F00;  // RGB(0, 127, 63)
inline constexpr unsigned kBadColour = 0x001500FF;   // RGB(255, 0, 21)

// Pane indices of the status bar.
enum StatusPane : int {
  kPaneRate = 0,
  kPanePixelClockNum = 2,
  kPaneSerialPort = 4,
  kPaneFrames = 6,
  kPaneMarker = 8,
  kPaneFrameLost = 10,
  kPaneFiller = 11,
  kPaneTemperature = 12,
  kPanePcie = 14,
  kPanePixelClock = 16,
  kPaneLineValid = 18,
  kPaneFrameValid = 20,
  kStatusPaneCount = 21,
};

std::string RateText(int scanType, double rate);  // empty for other scan types
std::string PixelClockText(int megahertz);
std::string SerialPortText(int comNumber, bool present);
// The name a COM port is opened by: "COM%d" below 10, "\\.\COM%d" from 10.
std::string ComPortPath(int number);
std::string FramesGrabbedText(unsigned frames);
// values: one per channel in storage order.
std::string MarkerText(int x, int y, int channels, const double values[4], bool hexadecimal);

struct PcieLink {
  std::string text;
  bool sufficient = false;
};
// The link word: generation in bits 0-3, width in bits 4-8.
PcieLink EvaluatePcieLink(int word, bool coaXPress, int fpgaFirmwareType);
// CoaXPress link speed of bits 0-3 of the camera status.
std::string CoaXPressSpeedText(int status);

// The Camera Link signals of a status word and the messages they give.
struct CameraSignals {
  bool pixelClock = true, lineValid = true, frameValid = true;
  std::vector<std::string> messages;
};
CameraSignals EvaluateCameraSignals(int status, int scanType, bool quiet);

// Pane visibility of the settings for a board family: one flag per pane.
std::vector<bool> VisiblePanes(const AppSettings& settings, bool coaXPress);

}  // namespace grabstudio
