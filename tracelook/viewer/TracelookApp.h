// The log viewer's application object and the about box.
#pragma once

#include <mfc/frame.h>

#include <string>

#include "debug_stream.h"
#include "win32_calls.h"

namespace tracelook {


// Enables a privilege of the process token; raises Win32Error for a name the
// system does not know.
void EnablePrivilege(const std::string& name);

class CTracelookApp : public mfc::CWinAppEx {
 public:
  CTracelookApp();
  mfc::BOOL InitInstance() override;
  int ExitInstance() override;
  void PreLoadState() override;

 protected:
  afx_msg void OnAppAbout();
  afx_msg void OnFileOpen();
  DECLARE_MESSAGE_MAP()
};

}  // namespace tracelook
