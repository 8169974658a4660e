// The status panes' texts, the link rule, the camera-signal evaluation and the
// message line of the message pane.
#include "status_texts.h"

#include <gtest/gtest.h>

#include "MainFrm.h"
#include "OutputWnd.h"
#include "application.h"

namespace grabstudio {
namespace {

TEST(StatusTexts, PanesReadAsTheBarShowsThem) {
  EXPECT_EQ(RateText(1, 57.3), "Frame Rate  57.30 fps ");
  EXPECT_EQ(RateText(0, 0), "Line Rate   0.00 lps ");
  EXPECT_EQ(RateText(2, 1), "");
  EXPECT_EQ(SerialPortText(7, true), "Serial Port: COM 7");
  // Port 0 and a port passed with false read the same, so the text alone does not tell the two
  // cases apart.
  EXPECT_EQ(SerialPortText(0, true), "Serial Port:    NULL");
  EXPECT_EQ(SerialPortText(7, false), "Serial Port:    NULL");
  EXPECT_EQ(ComPortPath(9), "COM9");
  EXPECT_EQ(ComPortPath(12), "\\\\.\\COM12");
  EXPECT_EQ(FramesGrabbedText(42), "Frame Grabbed: 42");
  const double grey[4] = {4095};
  EXPECT_EQ(MarkerText(3, 4, 1, grey, true), "Marker(x,y)=(3,4)  Value(Gray)= FFF");
  EXPECT_EQ(MarkerText(3, 4, 1, grey, false), "Marker(x,y)=(3,4)  Value(Gray)= 4095");
  // Colour values come in blue, green, red order and are printed reversed: {1, 2, 3} reads 3 2 1.
  // With three channels the fourth value is left out; with four it follows last.
  const double bgrc[4] = {1, 2, 3, 255};
  EXPECT_EQ(MarkerText(0, 0, 3, bgrc, false), "Marker(x,y)=(0,0)  Value(RGB)= 3 2 1 ");
  EXPECT_EQ(MarkerText(0, 0, 4, bgrc, true), "Marker(x,y)=(0,0)  Value(RGBC)= 3 2 1 FF ");
}

TEST(PcieLink, TextAndSufficiencyByBoardFamily) {
  struct Case {
    int generation, width;
    bool cxp;
    int firmware;
    const char* text;
    bool sufficient;
  };
  const Case cases[] = {
      {2, 4, false, 0, "PCIe State: 5.0GT/s x4", true},
      {2, 2, false, 0, "PCIe State: 5.0GT/s x2", false},
      {2, 1, false, 3, "PCIe State: 5.0GT/s x1", true},
      {3, 8, false, 0, "PCIe State: 8.0GT/s x8", false},  // 8 GT/s reads as such on every board
      {3, 4, true, 0, "PCIe State: 8.0GT/s x4", true},
      {1, 8, false, 0, "PCIe State: 2.5GT/s x8", false},
  };
  for (const Case& c : cases) {
    // The link word holds the generation in its low four bits and the width from bit 4 up, so
    // generation 2 at x4 is 0x42. A generation above 15 would spill into the width.
    const PcieLink link = EvaluatePcieLink(c.generation | (c.width << 4), c.cxp, c.firmware);
    EXPECT_EQ(link.text, c.text);
    EXPECT_EQ(link.sufficient, c.sufficient) << c.text;
  }
  EXPECT_EQ(CoaXPressSpeedText(0x13), "5Gbps");
  EXPECT_EQ(CoaXPressSpeedText(0x17), "6.25Gbps");
}

TEST(CameraSignals, BadSignalsAndTheirMessages) {
  CameraSignals s = EvaluateCameraSignals(0x1, 1, false);
  EXPECT_TRUE(s.pixelClock);
  EXPECT_FALSE(s.lineValid);
  EXPECT_FALSE(s.frameValid);
  EXPECT_EQ(s.messages,
            (std::vector<std::string>{"Line signal invalid\n", "Frame signal invalid\n"}));
  // A line-scan camera has no frame signal to complain about.
  EXPECT_EQ(EvaluateCameraSignals(0x5, 0, false).messages.size(), 0u);
  EXPECT_TRUE(EvaluateCameraSignals(0x0, 1, true).messages.empty());
  // As a bit pattern -1 has every flag set, so testing the bits directly would report three good
  // signals. It must count as no signal and still raise no message.
  s = EvaluateCameraSignals(-1, 1, false);
  EXPECT_FALSE(s.pixelClock || s.lineValid || s.frameValid);
  EXPECT_TRUE(s.messages.empty());
}

TEST(StatusPaneVisibility, FamiliesAndSettings) {
  AppSettings a;
  std::vector<bool> cl = VisiblePanes(a, false), cxp = VisiblePanes(a, true);
  EXPECT_TRUE(cl[4] && cl[18] && cl[20]);
  EXPECT_FALSE(cl[10]);
  EXPECT_FALSE(cxp[2] || cxp[4] || cxp[18] || cxp[20]);
  EXPECT_TRUE(cxp[10] && cxp[16]);
  // The setting hides pane 16 for the second family only; the first family keeps that pane
  // whatever the setting says.
  a.paneConnect = false;
  EXPECT_TRUE(VisiblePanes(a, false)[16]);
  EXPECT_FALSE(VisiblePanes(a, true)[16]);
}

TEST(FrameBuffers, CountFollowsTheFrameSize) {
  // The flag starts out true so that the first call proves it is cleared for a small frame, not
  // merely left untouched. The 3 GiB call must then set it again.
  bool large = true;
  EXPECT_EQ(FrameBufferCountFor(1 << 20, large), 32);
  EXPECT_FALSE(large);
  EXPECT_EQ(FrameBufferCountFor(100ull << 20, large), 2);
  EXPECT_EQ(FrameBufferCountFor(3ull << 30, large), 1);
  EXPECT_TRUE(large);
}

TEST(MessagePane, LinesCarryTheLocalTimeStamp) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so 124 and 2 mean 2024 and March; the line
  // has to add both offsets.
  t.tm_year = 124, t.tm_mon = 2, t.tm_mday = 5, t.tm_hour = 7, t.tm_min = 8, t.tm_sec = 9;
  EXPECT_EQ(MessageLine(t, "Start Grab"), "2024-03-05 07:08:09       Start Grab");
}

}  // namespace
}  // namespace grabstudio
