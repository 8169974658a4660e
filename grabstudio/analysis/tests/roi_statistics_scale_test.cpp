// ROI Analytics without a ROI: its empty histogram still runs over the
// values of the board's format.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "roi_statistics_dialog.h"

namespace grabstudio {
namespace {

using namespace mfc;

// A board format and no ROI in the main window.
class FormatHost : public AnalysisHost {
 public:
  std::mutex& FrameLock() override { return lock; }
  ImageBuffer* RawFrame() override { return nullptr; }
  int BufferBits() override { return bufferBits; }
  void OutputMessage(const std::string&) override {}
  std::mutex lock;
  std::atomic<int> bufferBits{8};
};

TEST(RoiStatisticsScale, AnEmptyRoiKeepsTheBoardsScale) {
  FormatHost host;
  CROIAnalyticsDlg dlg;
  dlg.Attach(&host);
  ASSERT_TRUE(dlg.CreateHidden(nullptr));
  const struct {
    int bufferBits, bins;
  } formats[] = {{12, 4096}, {30, 1024}, {8, 256}};  // 12-bit mono, 10-bit colour, 8-bit
  for (const auto& f : formats) {
    host.bufferBits = f.bufferBits;
    if (!dlg.m_bActive) dlg.Open();
    else dlg.NotifyRoiFrame();
    bool reached = false;
    for (int i = 0; i < 1000 && !reached; ++i) {
      PumpMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      reached = (256 << dlg.m_chart.m_nExtraBits) == f.bins;
    }
    EXPECT_EQ((256 << dlg.m_chart.m_nExtraBits), f.bins) << f.bufferBits << " bits";
  }
  dlg.SendMessage(WM_CLOSE);
}

}  // namespace
}  // namespace grabstudio
