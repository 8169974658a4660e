// The workbench's application object: profile, branding and instance marker
// (the workbench's application state), the single-document template of the
// document, the main frame and the view, and the workbench's message box.
#pragma once

#include <mfc/docview.h>
#include <mfc/mfc.h>
#include <mfckit/metrics.h>

#include <memory>
#include <vector>

#include "application.h"
#include "grabstudio_doc.h"

namespace grabstudio {

// The document of the template: the workbench's document as the framework's.
class CWorkbenchDocument : public mfc::CDocument, public CGrabstudioDoc {
 public:
  DECLARE_DYNCREATE(CWorkbenchDocument)
  CWorkbenchDocument();
  mfc::BOOL SaveModified() override;
  void ShowTitle(const std::string& title) override;
  void PostMarkerResetToAnalysis() override;
  void OnImagesRebuilt() override;
  bool BasicMode() const override;
  // "Open Raw Image": the geometry of a headerless raw file.
  bool AskRawImageGeometry(RawImageRequest& request) override;
};

class CGrabstudioApp : public mfc::CWinAppEx, public IDpiScaleSource {
 public:
  CGrabstudioApp();
  ~CGrabstudioApp() override;

  mfc::BOOL InitInstance() override;
  int ExitInstance() override;
  void PreLoadState() override;
  double GetDpiScale() const override { return dpiScale; }

  WorkbenchState& state() { return workbench_->state; }
  AppSettings& settings() { return workbench_->settings; }
  const Branding& branding() const { return workbench_->branding; }
  Profile& profile() { return *profile_; }
  bool brandingLoaded() const { return workbench_->brandingLoaded; }
  std::string& commandLineFile() { return workbench_->commandLineFile; }
  bool& commandLineFileDone() { return workbench_->commandLineFileDone; }
  // The question whether to keep a changed board configuration; IDCANCEL keeps the frame.
  int AskSaveConfiguration(CGrabstudioDoc& doc);
  // A font of the workbench's family at `size` pixels, scaled by the DPI.
  void CreateAppFont(mfc::CFont& font, int size) const;
  // `appFont` to every child window of `window`, in child order.
  void ApplyAppFont(mfc::CWnd& window);
  afx_msg void OnAppAbout();
  afx_msg void OnUpdateAppAbout(mfc::CCmdUI* ui);
  mfc::CFont appFont;

  double dpiScale = 1.0;
  mfc::HICON appIcon = nullptr;
  bool script = false;  // driven through standard input (tests)

 private:
  DECLARE_MESSAGE_MAP()
  std::unique_ptr<RegistryProfile> profile_;
  std::unique_ptr<GrabstudioApplication> workbench_;
};

// The workbench's message box: two buttons for MB_OKCANCEL or MB_YESNO, the
// icon by the style; IDYES when confirmed, else IDNO.
int WorkbenchMessageBox(mfc::CWnd* parent, const char* text, const char* caption, mfc::UINT style);

// The program's resources: strings, menus, toolbars and their pictures.
void RegisterWorkbenchResources();
// The built-in start-screen picture: kBackgroundWidth x kBackgroundHeight
// pixels of blue, green and red bytes.
std::vector<uint8_t> DrawStartBackground(const std::string& softwareName);
// The command mode of the tests (one command per line on standard input).
void StartScriptMode(CGrabstudioApp& app);

}  // namespace grabstudio
