// The modal "Board Configuration" sheet: its seven pages edit a
// ConfigurationModel loaded from the document; "Apply" re-opens the chosen
// board and stores the model into the document's settings.
#pragma once

#include <vector>

#include "BasePropertySheet.h"
#include "ConfigurationPages.h"

namespace grabstudio {

class CSheetConfigurationContainer : public CBasePropertySheet {
 public:
  enum : UINT { WM_BOARD_VERSION = WM_USER + 99, WM_RETURN_KEY = WM_USER + 234 };
  explicit CSheetConfigurationContainer(const SheetEnvironment& env);
  ~CSheetConfigurationContainer() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg LRESULT OnBoardVersion(WPARAM version, LPARAM);
  afx_msg LRESULT OnReturnKey(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 public:
  std::vector<TapGeometry> tapGeometries;
  ConfigurationModel model;
  CPageGeneralConfiguraion general;
  CPageTapPatternConfiguration tapPattern{&tapGeometries};
  CPageIOControlConfiguration ioControl;
  CPageAdvancedIOIntegration integration;
  CPageAdvancedIOStrobeConfiguration strobe;
  CPageAdvancedIOSoftwareTrigger softwareTrigger;
  CPageIOAdvancedConfiguration advancedControl;
  int loadedBoardIndex = -1;
  int loadedBoardType = -1;

 private:
  void Load();
  void LayoutButtons();
  void Commit();
  std::vector<CConfigurationPage*> Pages();
  const SheetEnvironment& env_;
};

// The main frame's Board Configuration command: runs the sheet on the
// environment's document and returns its result (1: the document has an
// open board and new settings, which the frame then prepares for
// acquisition; 2: nothing to do).
int RunBoardConfigurationSheet(const SheetEnvironment& env);

}  // namespace grabstudio
