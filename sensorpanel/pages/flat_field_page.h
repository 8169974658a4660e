// What the flat-field pages of the line-scan families share: the LP filter
// switch (the camera keeps one width, 0 for off, so the width edit counts
// only while the switch is on) and the reference levels, which count only
// while the calibration adjusts to them (mode 1).
#pragma once

#include "page_engine.h"

namespace sensorpanel {

struct FlatFieldIds {
  UINT lpCheck = 0;                     // "Enable LP Filter"; 0: the page has none
  UINT lpWidthEdit = 0;
  UINT modeOff = 0, modeOn = 0;         // the calibration reference mode's radios ("ffcm")
  std::vector<std::string> references;  // keys of the reference levels
};

class CFlatFieldPage : public CTablePage {
 public:
  CFlatFieldPage(const PageTable& table, std::string pageClass, FlatFieldIds ids)
      : CTablePage(table, std::move(pageClass)), m_ids(std::move(ids)) {}
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 protected:
  void AfterRead() override;

 private:
  void EnableReferences(bool enable);
  void UpdateLpFilterControls();
  void ToggleLpFilter();

  const FlatFieldIds m_ids;
};

}  // namespace sensorpanel
