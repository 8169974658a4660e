// The application object: the COM-port database handle for its lifetime, the
// board map, the branding names, the screen scale and the dialog font.
#pragma once

#include <mfckit/metrics.h>

#include "port_manager.h"

class CPortwardenApp : public CWinApp, public IDpiScaleSource {
 public:
  CPortwardenApp();
  ~CPortwardenApp() override;
  BOOL InitInstance() override;
  double GetDpiScale() const override { return m_dScreenScale; }

  portwarden::HCOMDB m_hComDB;
  portwarden::BoardMap m_boards;
  portwarden::BrandingNames m_names;
  double m_dScreenScale = 1.0;
  CFont m_fontDialog;
  bool m_bScript = false;  // follows commands on standard input (tests)
};

extern CPortwardenApp theApp;
