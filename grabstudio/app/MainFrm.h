// The workbench's main window: menu bar, the two toolbars, the status bar
// with its panes, the message pane, the timers, and the one window to which
// every worker of the workbench posts its notices.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "BaseFrameWndEx.h"
#include "GrabstudioMainWnd.h"
#include "OutputWnd.h"
#include "RoiDisplayDlg.h"
#include "WorkbenchDialogs.h"
#include "analysis_host.h"
#include "analysis_windows.h"
#include "image_saver.h"
#include "profile_panes.h"
#include "sheet_environment.h"
#include "window_notices.h"

namespace grabstudio {

class CGrabstudioDoc;
class CGrabstudioView;

// Commands whose windows other modules make (configuration sheet, system and
// Bayer dialogs, analysis tools): the module registers what the command does
// and when its item is checked and enabled; an unregistered command does nothing.
struct ToolCommand {
  std::function<void(class CMainFrame&)> run;
  std::function<bool(class CMainFrame&)> checked{};
  std::function<bool(class CMainFrame&)> enabled{};  // unset: always
};
std::map<unsigned, ToolCommand>& ToolCommands();

// What the analysis tools take from the frame's notices and the image window;
// each unset hook is skipped.
struct AnalysisLink {
  std::function<void()> redrawProfiles;             // the visible line-profile panes
  std::function<void(long lParam)> frameProcessed;  // after a processed frame
  std::function<void()> roiRefresh;                 // new data for the ROI statistics
  std::function<void(int x, int y)> markerPixel;    // the marker's image pixel
  std::function<void()> roiChanged;                 // the ROI was drawn, moved or removed
  std::function<void(const IRegion& pixels)> measureLine;
  std::function<void()> pixelCaptureHit;   // the capture dialog updates its controls
  std::function<void()> pixelCaptureList;  // the capture dialog refills its records
  std::function<void()> pixelCaptureFinished;  // the capture dialog's controls leave the running state
  std::function<void(long index)> roiDisplayClosed;
};
AnalysisLink& TheAnalysisLink();

// The idle rule of the grab, image and configuration commands: a document
// with no continuous grab and no one-shot grab under way.
bool Idle(CGrabstudioDoc* doc);

class CMainFrame : public CBaseFrameWndEx, public ImageWindowHost, public AnalysisHost {
 public:
  DECLARE_DYNCREATE(CMainFrame)
  CMainFrame();
  ~CMainFrame() override;

  void ActivateFrame(int cmdShow = -1) override;
  void OnUpdateFrameTitle(mfc::BOOL addToTitle) override;
  mfc::BOOL BindDocumentPanes();
  bool ApplyBufferCount();
  void ApplyStatusPaneVisibility();
  bool UpdateCameraStatusPanes(int status, bool quietA, bool quietB, bool force);
  void UpdateFrameLostPane();
  void RedrawProfiles() override;
  void MarkerPixelChanged(int x, int y) override;
  void RoiChanged() override;
  void MeasureLine(const IRegion& pixels) override;
  int MeasureUnit() const override;
  double MeasurePixelSize() const override;
  void SetPaneText(int pane, const std::string& text, unsigned colour = 0xFFFFFFFF);
  void SetPaneColour(int pane, unsigned colour);
  CGrabstudioDoc* Document();
  CGrabstudioView* View();
  // What the sheet and the system dialogs work with, brought up to date.
  const SheetEnvironment& SheetEnv();
  // After a configuration file went into the board: buffers, tools and panes follow it.
  void RefreshAfterConfiguration();
  // The tools that keep the frame's format (bad-pixel statistics, pixel
  // capture and its channel mode, data grid) follow the raw frame.
  void FollowImageFormat();
  // The pane or modeless window that a tool command shows; nullptr for others.
  mfc::CWnd* ToolWindow(unsigned id);

  // AnalysisHost: the document's frames and the main image window.
  std::mutex& FrameLock() override;
  ImageBuffer* RawFrame() override;
  const ImageBuffer* DisplayImage() override;
  bool ShowsConvertedImage() override;
  int BufferBits() override;
  int ColorCode() override;
  void OutputMessage(const std::string& text) override { Output(text); }
  mfc::CFont* DialogFont() override;
  void CreateAppFont(mfc::CFont& font, int size) override;
  void StopGrab() override;
  bool GrabUnderWay() override;
  void CenterOnImagePoint(int x, int y) override;
  void FocusImageWindow() override;
  void PostImagePaint() override;
  analysis::PixelRect RoiRect() override;
  bool SetRoiRect(int x, int y, int width, int height, bool whole) override;
  bool VisiblePixelRange(mfc::POINT& first, mfc::POINT& end, mfc::POINT& firstPixel, mfc::POINT& endPixel) override;
  mfc::POINT MapPointToImage(mfc::POINT window) override;
  mfc::POINT ClickPoint() override;
  mfc::SIZE ImageWindowSize() override;
  bool AdaptiveDepth() override;
  int BitRangeLsb() override;
  analysis::StatisticsFrameQueue* FrameQueue() override { return &m_frameQueue; }

  mfc::CMFCMenuBar m_wndMenuBar;
  CMolbMFCToolBar m_wndToolBar;
  CMolbMFCToolBar m_wndZoomToolBar;
  CMolbMFCStatusBar m_wndStatusBar;
  COutputWnd m_wndOutput;
  std::string m_strOpenImageDir, m_strSaveImageDir, m_strOpenConfigDir, m_strSaveConfigDir,
      m_strVideoDir;
  int m_nFrameLostState = 0;
  ImageSaver m_imageSaver;
  WindowNotices notices{this};
  CWaveformXWnd m_wndProfileX;
  CWaveformYWnd m_wndProfileY;
  AnalysisToolWindows m_analysis;
  analysis::StatisticsFrameQueue m_frameQueue;
  SheetEnvironment m_sheetEnv;
  CRWRegisterDlg m_dlgRegister{m_sheetEnv};
  CCheckSignalDlg m_dlgCheckSignal{m_sheetEnv};
  // The open ROI display windows, one per region of the confirmed ROI table.
  std::vector<std::unique_ptr<CROIDisplayDlg>> m_roiDisplays;
  // ROI Display: closes the open windows, or asks for the ROI table and opens one per region.
  void ToggleRoiDisplays();
  // The document's display settings into every ROI display window, which
  // rebuilds its images and repaints.
  void PushDisplaySettingsToRoiWindows();

 protected:
  afx_msg int OnCreate(mfc::CREATESTRUCT* cs);
  afx_msg void OnDestroy();
  afx_msg void OnClose();
  afx_msg void OnTimer(mfc::UINT_PTR id);
  afx_msg void OnSysCommand(mfc::UINT id, mfc::LPARAM lParam);
  // Grab and board commands.
  afx_msg void OnGrabOnce();
  afx_msg void OnGrabContinuous();
  afx_msg void OnGrabStop();
  afx_msg void OnSoftwareTrigger();
  afx_msg void OnCalibration();
  afx_msg void OnUpdateIdle(mfc::CCmdUI* ui);
  afx_msg void OnUpdateSoftwareTrigger(mfc::CCmdUI* ui);
  afx_msg void OnUpdateCalibration(mfc::CCmdUI* ui);
  afx_msg void OnUpdateFrameValidPane(mfc::CCmdUI* ui);
  afx_msg void OnUpdateExit(mfc::CCmdUI* ui);
  afx_msg void OnUpdateAlways(mfc::CCmdUI* ui) { ui->Enable(mfc::TRUE); }
  // Image files.
  afx_msg void OnSaveImage();
  afx_msg void OnUpdateSaveImage(mfc::CCmdUI* ui);
  afx_msg void OnOpenImage();
  afx_msg void OnStartSaveVideo();
  afx_msg void OnStopSaveVideo();
  afx_msg void OnUpdateStartSaveVideo(mfc::CCmdUI* ui);
  afx_msg void OnUpdateStopSaveVideo(mfc::CCmdUI* ui);
  // Tool windows and modes.
  afx_msg void OnToolCommand(mfc::UINT id);
  afx_msg void OnUpdateToolCommand(mfc::CCmdUI* ui);
  afx_msg void OnMessageWindow();
  afx_msg void OnUpdateMessageWindow(mfc::CCmdUI* ui);
  afx_msg void OnMarker();
  afx_msg void OnMeasure();
  afx_msg void OnRoiAnalytics();
  afx_msg void OnUpdateMode(mfc::CCmdUI* ui);
  afx_msg void OnStatusPane(mfc::UINT) {}
  // Notices.
  mfc::LRESULT OnOutputText(mfc::WPARAM, mfc::LPARAM);
  mfc::LRESULT OnUpdateRate(mfc::WPARAM, mfc::LPARAM);
  mfc::LRESULT OnUpdatePixelClock(mfc::WPARAM, mfc::LPARAM);
  mfc::LRESULT OnUpdateMarker(mfc::WPARAM, mfc::LPARAM);
  mfc::LRESULT OnCheckCameraStatus(mfc::WPARAM, mfc::LPARAM);
  mfc::LRESULT OnUpdateFrameCount(mfc::WPARAM, mfc::LPARAM);
  mfc::LRESULT OnFrameLost(mfc::WPARAM, mfc::LPARAM);
  mfc::LRESULT OnUpdatePcieState(mfc::WPARAM, mfc::LPARAM);
  mfc::LRESULT OnUpdateSerialPort(mfc::WPARAM, mfc::LPARAM);
  mfc::LRESULT OnRestartStatusPoll(mfc::WPARAM, mfc::LPARAM);
  mfc::LRESULT OnGrabTimeout(mfc::WPARAM, mfc::LPARAM);
  mfc::LRESULT OnRequestGrabStop(mfc::WPARAM, mfc::LPARAM);
  mfc::LRESULT OnCameraPower(mfc::WPARAM, mfc::LPARAM);
  mfc::LRESULT OnImageSaved(mfc::WPARAM, mfc::LPARAM);
  mfc::LRESULT OnVideoStatus(mfc::WPARAM, mfc::LPARAM);
  mfc::LRESULT OnBindPanes(mfc::WPARAM, mfc::LPARAM);
  mfc::LRESULT OnStartupChecks(mfc::WPARAM, mfc::LPARAM);
  mfc::LRESULT OnIgnoredNotice(mfc::WPARAM, mfc::LPARAM) { return 0; }
  mfc::LRESULT OnRedrawProfiles(mfc::WPARAM, mfc::LPARAM);
  mfc::LRESULT OnFrameProcessed(mfc::WPARAM, mfc::LPARAM);
  mfc::LRESULT OnRoiRefresh(mfc::WPARAM, mfc::LPARAM);
  mfc::LRESULT OnPixelCaptureHit(mfc::WPARAM, mfc::LPARAM);
  mfc::LRESULT OnPixelCaptureList(mfc::WPARAM, mfc::LPARAM);
  mfc::LRESULT OnRoiDisplayClosed(mfc::WPARAM, mfc::LPARAM);

 private:
  void Output(const std::string& text);
  bool BeginGrabCommand();
  bool GrabBusy(const char* stopRunningText);
  // The stop worker, once `stopIdle` is taken; `failureText` when it cannot start.
  void StartStopWorker(const char* failureText);
  // Image memory and frame buffers for a grab; false after writing why not.
  bool PrepareGrabMemory();
  bool OpenVideo(const std::string& path, double rate);
  double videoRate_ = 0;
  // The recorder's stop was reported by the memory guard's early notice; the
  // notice of its end then writes no second line.
  bool videoStopShown_ = false;
  // The tool windows were centred over the frame at its first activation.
  bool toolWindowsPlaced_ = false;
  // A close that came while a handler waited with a message pump (the
  // processing thread's stop of a time-out) is made once that wait ended, so
  // that no window or document goes beneath the waiting handler.
  int stopWaits_ = 0;
  bool closeDeferred_ = false;
  // The configuration file named on the command line, once there is a document.
  void OpenCommandLineFileOnce();
  // The profile panes, the analysis tools and the modeless dialogs (creation),
  // and the commands and hooks of the other modules' windows.
  bool CreateDockingPanes();
  bool CreateToolWindows();
  void StartTimers();
  void RegisterToolCommands();
  // Open and Save Configuration File, Version, Document and Show Log.
  void RegisterFileCommands();
  // Camera events, and the outdated firmware or library line.
  void RunStartupBoardChecks();
  void ReleaseToolCommands();
  // Hands every accepted board frame to the statistics queue.
  void TapFramesForStatistics();
  void RunBoardConfiguration();
  void CloseMeasureAndRoiStatistics();
  DECLARE_MESSAGE_MAP()
};

// Reads the feature level: basic mode unless "Version"'s top byte is 16 or more.
bool ReadBasicMode();
// The frame-buffer count of the frame-size rule, within 2 .. 32 (1 for a frame of
// 2 GiB or more, which is then large).
int FrameBufferCountFor(uint64_t frameSize, bool& large);

}  // namespace grabstudio
