// The seam between the main dialog and its settings pages. A page is a child
// dialog of the main dialog's tab control; it reaches the camera and the kept
// parameter listing only through the host's services, and the main dialog
// drives it only through the operations of CCameraPage. Pages written from
// tables register their class under its name; a class without a registered
// page shows a stand-in that carries the class name as its title.
#pragma once

#include <mfckit/metrics.h>  // the window layer and its names

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sensorpanel {

// What the main dialog offers every page.
class ICameraPageHost {
 public:
  virtual ~ICameraPageHost() = default;
  // Sends a command and waits for its reply (flag 1: the long-command rule).
  virtual bool SendCommand(const CString& command, int waitMs, int flag = 1) = 0;
  virtual bool GetParamInt(const CString& key, int* value) const = 0;
  virtual bool GetParamDouble(const CString& key, double* value) const = 0;
  virtual bool GetParamText(const CString& key, CString* value) const = 0;
  // Outcome of the last SendCommand: 0, -1 time-out, -2 busy, -3 conflict,
  // -4 not open, -5 cancelled.
  virtual int LastError() const = 0;
  // The camera's reply to the last SendCommand (empty when none came whole).
  virtual CString LastReply() const { return ""; }
  virtual int Language() const = 0;  // 0 Chinese, 1 English
  virtual CFont* DialogFont() = 0;
  // A raw query (the reply text, true when it ends with ">Ok"); the camera
  // type, sensor mode and listing command of the open camera.
  virtual bool QueryChannel(const CString& command, int waitMs, CString* reply) { return false; }
  virtual int CameraType() const { return 0; }
  virtual int SensorMode() const { return 0; }
  virtual CString CameraModel() const { return ""; }
  // The one camera model whose gamma depends on its firmware has one that has it.
  virtual bool GammaFirmware() const { return false; }
  virtual CString ListCommand() const { return "list"; }
  // A command whose value is text the camera keeps as typed: sent without
  // the upper-casing that other commands get.
  virtual bool SendTextCommand(const CString& command, int waitMs) { return SendCommand(command, waitMs, 1); }
  // A long command whose progress the camera reports (up to `steps` markers,
  // at most stepMs apart), with the progress window and its Cancel.
  virtual bool SendCommandWithProgress(const CString& command, int stepMs, int steps) {
    return SendCommand(command, stepMs * steps, 1);
  }
  // The main dialog's status line and information box (caption "Information").
  virtual void SetStatusText(const CString& text) {}
  // A text on the status line that asks the user to act, in the colour of
  // the other results that need attention (a time-out, a camera's error).
  virtual void SetStatusAttention(const CString& text) { SetStatusText(text); }
  virtual void ShowInformation(const CString& text) {}
  // A message box with the program's title as caption and an OK button.
  virtual void ShowPlainMessage(const CString& text) {}
  // The rate the serial port is reopened at after "BAUD=".
  virtual void SetBaudRate(int rate) {}
  // A parameter conflict: the report text and the names of the settings
  // involved, both in the current language; the main dialog is disabled
  // while the report is up.
  virtual void ShowConflict(const CString& text, const std::vector<CString>& names) {}
  // Long transfers: the main dialog is disabled, the temperature poll paused
  // and the progress dialog shown from Begin to End; the progress dialog's
  // Cancel sets the flag that TransferCancelled reports.
  virtual void BeginTransfer(int totalSteps) {}
  // Whether commands write their description and result on the status line;
  // a transfer whose steps are not to appear there clears it for its run.
  virtual void ShowCommandStatus(bool show) {}
  virtual void SetTransferProgress(int stepsDone) {}
  virtual void EndTransfer() {}
  virtual bool TransferCancelled() const { return false; }
  // Loading data into a page ("Load Data......"): the load window shows the
  // entries taken so far of count, the main dialog disabled from Begin to End.
  virtual void BeginLoad(int count) {}
  virtual void SetLoadProgress(int index) {}
  virtual void EndLoad() {}
  // The prompt of a failed transfer step, opened over its owner (null: the
  // progress window of the transfer): 0 Skip, 1 Skip All, 2 Stop.
  virtual int AskFailedStep(const CString& text, CWnd* owner = nullptr) { return 2; }
  // A file the user picks in an open or save dialog of the given extension
  // and filter ("csv", "csv(*.csv)|*.csv||"); false when cancelled.
  virtual bool ChooseFile(bool save, const CString& extension, const CString& filter, CString* path) { return false; }
  // Calibrations and camera-side flat-field sets: true when the settings are
  // not locked or the user gave the settings password.
  virtual bool SettingsUnlocked() { return true; }
  // The sensor mode of types 49 and 50 as a View page read or set it.
  virtual void SetSensorMode(int mode) {}
  // The extra reply time some pages add to their waits; the family-03
  // General page keeps it from the frame period.
  virtual int ExtraTimeoutMs() const { return 0; }
  virtual void SetExtraTimeoutMs(int ms) {}
  // The layout of a headerless raw file of `fileSize` bytes with rows of
  // `width` samples, as the user confirms it (only8Bit: no 16-bit choice);
  // false when cancelled.
  virtual bool AskRawLayout(int width, long long fileSize, bool only8Bit, int* height, int* channels, int* depth) {
    return false;
  }
  // A column region (start, count) in steps of `step` within `maximum`,
  // preset with the values given; false when cancelled.
  virtual bool AskRegion(int step, int maximum, int* start, int* count) { return false; }
};

// Window messages of data replies; lParam points to the reply text (a
// CString) for the duration of the call, wParam is 0.
inline constexpr UINT WM_BAD_PIXEL_DATA = WM_USER + 20;
inline constexpr UINT WM_LUT_DATA = WM_USER + 30;
inline constexpr UINT WM_FFC_DATA = WM_USER + 40;
// A bad-pixel page's load worker to the page: lParam the entry index reached.
inline constexpr UINT WM_LOAD_PROGRESS = WM_USER + 1000;
inline constexpr UINT WM_UPDATE_TIMING_PICTURE = 1525;
inline constexpr UINT WM_REFRESH_TIMING_LIMITS = 1526;

// What the main dialog calls on every page.
class CCameraPage : public CDialogEx {
 public:
  CCameraPage(UINT idTemplate, std::string pageClass) : CDialogEx(idTemplate), m_strPageClass(std::move(pageClass)) {}

  // Reloads the controls from the kept listing; opened is 1 right after a
  // camera was opened (the flat-field pages of some families use it).
  virtual void ReadCameraParams(int opened) {}
  virtual void UpdateTimingPicture() {}
  virtual void ApplyLanguageFont() {}
  virtual void UpdateFfcControlsEnabled() {}
  // Cooler pages: the main dialog's temperature poll hands its text here.
  virtual void SetTemperatureText(const CString& text) {}

  // The host: the parent of the page's parent (the tab control).
  ICameraPageHost* Host() const;
  const std::string m_strPageClass;
};

using PageFactory = std::function<std::unique_ptr<CCameraPage>()>;
void RegisterPageClass(const std::string& pageClass, PageFactory factory);
// The page of a class: the registered one, else the stand-in.
std::unique_ptr<CCameraPage> CreatePage(const std::string& pageClass);

inline constexpr UINT IDD_STANDIN_PAGE = 9900;  // apart from every page's template

}  // namespace sensorpanel
