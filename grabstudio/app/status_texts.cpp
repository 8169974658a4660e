/*
 * Turns plain numbers into the strings, verdicts and flags of the status bar without touching a
 * window. The text functions go through Format, except where a fixed string will do, and depend on
 * their arguments alone, so they can be called in any order. The two Evaluate functions pair the
 * reading of a status word with a verdict, and VisiblePanes maps the settings to one flag per
 * pane.
 */
#include "status_texts.h"

#include <cstdio>

#include "application.h"

namespace grabstudio {

namespace {
template <typename... Args>
std::string Format(const char* format, Args... args) {
  // Text beyond 159 characters is cut, since snprintf keeps the last byte for the terminator.
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}
}  // namespace

std::string RateText(int scanType, double rate) {
  if (scanType == 0) return Format("Line Rate %6.2f lps ", rate);
  if (scanType == 1) return Format("Frame Rate %6.2f fps ", rate);
  return {};
}

std::string PixelClockText(int megahertz) { return Format("Pixel Clock %d MHz ", megahertz); }

std::string SerialPortText(int comNumber, bool present) {
  return comNumber != 0 && present ? Format("Serial Port: COM %d", comNumber)
                                   : "Serial Port:    NULL";
}

// Windows resolves the bare names COM1 to COM9, while higher numbers need the device prefix to
// open.
std::string ComPortPath(int number) {
  return number < 10 ? Format("COM%d", number) : Format("\\\\.\\COM%d", number);
}

std::string FramesGrabbedText(unsigned frames) { return Format("Frame Grabbed: %u", frames); }

std::string MarkerText(int x, int y, int channels, const double v[4], bool hex) {
  // Going through long long drops the fraction and keeps a negative value defined: -1.0 prints as
  // FFFFFFFF.
  auto h = [](double d) { return static_cast<unsigned>(static_cast<long long>(d)); };
  if (channels == 1)
    return hex ? Format("Marker(x,y)=(%d,%d)  Value(Gray)= %X", x, y, h(v[0]))
               : Format("Marker(x,y)=(%d,%d)  Value(Gray)= %.0f", x, y, v[0]);
  // Storage order is blue, green, red, so the indices run 2, 1, 0 to print red first.
  if (channels == 3)
    return hex ? Format("Marker(x,y)=(%d,%d)  Value(RGB)= %X %X %X ", x, y, h(v[2]), h(v[1]),
                        h(v[0]))
               : Format("Marker(x,y)=(%d,%d)  Value(RGB)= %.0f %.0f %.0f ", x, y, v[2], v[1], v[0]);
  return hex ? Format("Marker(x,y)=(%d,%d)  Value(RGBC)= %X %X %X %X ", x, y, h(v[2]), h(v[1]),
                      h(v[0]), h(v[3]))
             : Format("Marker(x,y)=(%d,%d)  Value(RGBC)= %.0f %.0f %.0f %.0f ", x, y, v[2], v[1],
                      v[0], v[3]);
}

// Word 0x43 gives generation 3 and width 4, hence "8.0GT/s x4", which is sufficient for a
// CoaXPress board.
PcieLink EvaluatePcieLink(int word, bool coaXPress, int fpgaFirmwareType) {
  const int g = word & 0xF, w = (word >> 4) & 0x1F;
  // Every board family reads a generation-3 link as 8 GT/s.
  const char* speed = g == 2 ? "5.0" : g == 3 ? "8.0" : "2.5";
  PcieLink link{Format("PCIe State: %sGT/s x%d", speed, w), false};
  if (coaXPress)
    link.sufficient = g == 3 && w >= 4;
  else if (fpgaFirmwareType == 3 || fpgaFirmwareType == 4)
    link.sufficient = g == 2;
  else
    link.sufficient = g == 2 && w >= 4;
  return link;
}

std::string CoaXPressSpeedText(int status) {
  static const char* kSpeeds[] = {"1.25G", "2.5Gbps", "3.125Gbps", "5Gbps", "6.25Gbps"};
  const int code = status & 0xF;
  // Codes 4 to 15 share the last entry, which keeps the index inside the table.
  return kSpeeds[code < 4 ? code : 4];
}

CameraSignals EvaluateCameraSignals(int status, int scanType, bool quiet) {
  CameraSignals s;
  // -1 has every bit set and would pass the tests below as all signals present, so it must be
  // caught first.
  if (status == -1) {
    s.pixelClock = s.lineValid = s.frameValid = false;
    return s;
  }
  if (!(status & 4)) {
    s.lineValid = false;
    if (!quiet) s.messages.push_back("Line signal invalid\n");
  }
  if (!(status & 2)) {
    s.frameValid = false;
    if (!quiet && scanType == 1) s.messages.push_back("Frame signal invalid\n");
  }
  if (!(status & 1)) {
    s.pixelClock = false;
    if (!quiet) s.messages.push_back("Pixel clock signal invalid\n");
  }
  return s;
}

// Panes 11 to 13 appear in no set call and stay shown. Panes 16 and 17 serve both board families,
// each under its own setting.
std::vector<bool> VisiblePanes(const AppSettings& a, bool cxp) {
  std::vector<bool> shown(kStatusPaneCount, true);
  auto set = [&](std::initializer_list<int> panes, bool on) {
    for (int p : panes) shown[static_cast<size_t>(p)] = on;
  };
  set({0, 1}, a.paneRate);
  set({2, 3}, !cxp && a.panePixelClockNum);
  set({4, 5}, !cxp && a.paneSerialPort);
  set({6, 7}, a.paneFrameGrabber);
  set({8, 9}, a.paneMarker);
  set({10}, cxp && a.paneFrameLost);
  set({14, 15}, a.panePcieState);
  set({16, 17}, cxp ? a.paneConnect : a.panePixelClock);
  set({18, 19}, !cxp && a.paneLineValid);
  set({20}, !cxp && a.paneFrameValid);
  return shown;
}

}  // namespace grabstudio
