// The application object: the program's shared state (the channel, the reply
// buffer and lock, the open camera), the settings it keeps between runs, the
// table file, fonts, and the message box every window uses.
#pragma once

#include <mfckit/metrics.h>

#include <list>
#include <string>

#include "shared_state.h"

class CSensorpanelApp : public CWinApp, public sensorpanel::SensorpanelState, public IDpiScaleSource {
 public:
  CSensorpanelApp();
  ~CSensorpanelApp() override;
  BOOL InitInstance() override;
  double GetDpiScale() const override { return m_dDpiScale; }

  // The table file "SensorpanelTable.ini" in the temporary folder.
  void ReadTableFile();
  void WriteTableFile();
  // Every entry of m_listRelatedPorts into the "RelationTable" section as "true".
  void WriteRelatedPorts();
  // "COM%d" names under "HARDWARE\DEVICEMAP\SERIALCOMM" that exist.
  static std::vector<std::string> EnumerateComPorts();
  // The installation's branding: "Bin\Resource\ToolConfig.ini" in the
  // frame-grabber tool's folder gives the software name, the background
  // picture and the icon.
  void LoadBranding();
  // m_bHighInstallVersion from the installation's "Version".
  void ReadInstallVersion();

  std::list<std::string> m_listRelatedPorts;
  bool m_bSyncProbe = true;
  // The scan dialog's column widths, kept for the rest of the run once set.
  bool m_bScanColumnsKept = false;
  int m_nScanColumnWidths[4] = {};
  bool m_bBoardLibraryLoaded = false;
  std::string m_strTempFolder;  // with its trailing separator
  std::string m_strSoftwareName = "Sensorpanel";
  std::string m_strVersionText = " V2.5.8";
  std::string m_strBackgroundPicture;  // the branding's picture file, shown while no camera is open
  CPngImage m_bmpBackground;           // its pixels (none without a readable picture)
  HICON m_hIcon = nullptr;              // the branding's icon, else the program's
  // The installation's "Version" is above 0x0FFFFFFF: plain firmware images
  // (".rbz", ".bin") may be chosen beside the containers.
  bool m_bHighInstallVersion = false;
  CFont m_fontDialog;
  double m_dDpiScale = 1.0;
  bool m_bScript = false;  // driven by commands on standard input (tests)
};

extern CSensorpanelApp theApp;

namespace sensorpanel {
// The skinned message box (information icon unless type says otherwise);
// returns IDOK, IDYES or IDNO.
int ShowMessageBox(CWnd* parent, const CString& text, const CString& caption, UINT type);
// Gives every child of the window the application's dialog font.
void SetDialogFont(CWnd* window);
// The program's two language files into the temporary folder.
bool ExtractLanguageFiles();
}  // namespace sensorpanel
