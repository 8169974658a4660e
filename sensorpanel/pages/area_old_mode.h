// The mode pages of the older area-scan generation (families 18 and 49,
// camera types 37 and 33): their own keys for sync, trigger input and
// strobe, and a diagram they choose from their own choices.
#pragma once

#include "area_scan_pages.h"

namespace sensorpanel {

struct OldModeLayout {
  UINT idd;
  std::vector<std::string> syncNames;
  int framePeriodMinimum;   // also the frame period before a listing
  Conflict exposureNote, periodNote;
};

PageTable OldModeTable(const OldModeLayout& layout);
std::vector<std::string> OldModeExtra(const PageTable& table);

class COldModePage : public CAreaPage {
 public:
  COldModePage(const PageTable& table, std::string pageClass, const OldModeLayout& layout);
  BOOL OnInitDialog() override;

 protected:
  void AfterRead() override;
  void Accepted(const Field& field) override;

 private:
  void RefreshTimingPicture();
  const OldModeLayout& m_layout;
};

}  // namespace sensorpanel
