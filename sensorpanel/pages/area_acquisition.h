// The acquisition-control pages (frame and sync mode, trigger sources, burst
// start, Camera Link mode, pixel clock, baud rate) of families 12, 13, 17, 18
// and 19: one page class with the differences of each family as data.
#pragma once

#include "area_scan_pages.h"

namespace sensorpanel {

struct AcquisitionRules {
  // The tap-number and data-format lists that send one link-mode code
  // (none: the page has link-mode radios instead).
  const LinkModeTable* link = nullptr;
  UINT tapList = 0, formatList = 0;
  // An accepted sync mode is stored for the timing pages and their pictures
  // redrawn (else the page asks for the listing); a listed one is stored too.
  bool syncToApp = true, syncFromListing = true;
  // The frame-count button that starts a burst ("brun" after the count), and
  // a second button that sets the count without starting one.
  UINT startButton = 0, setOnlyButton = 0;
  std::vector<UINT> hiddenControls;  // single buttons of a visible group
  std::string countKey = "fcnt";     // the key of the burst's frame count
};

class CAcquisitionPage : public CAreaPage {
 public:
  CAcquisitionPage(const PageTable& table, std::string pageClass, AcquisitionRules rules);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 protected:
  void AfterRead() override;
  void Accepted(const Field& field) override;

 private:
  AcquisitionRules m_acquisition;
  bool m_bStartBurst = true;
};

// The page's table as these pages read a listing: values the listing lacks
// keep what the controls show (the burst page reads without them).
PageTable AcquisitionTable(PageTable table);

// The eight pre-ADC gain factors of families 13 and 17.
const std::vector<std::string>& PreAdcGains8();
// The two link-mode lists of these pages (5000 ms, the link-mode note).
Field TapNumberRow(UINT id);
Field DataFormatRow(UINT id, std::vector<std::string> formats);
// The four pixel clocks of families 13 and 19, sent and listed as 1..4.
Field PixelClock4Row(UINT id);
// The frame-count edit with its Start button, 1..255.
Field FrameCountRow(std::vector<UINT> ids);

}  // namespace sensorpanel
