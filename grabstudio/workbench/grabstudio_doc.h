// The workbench's single document: the one board connection, its settings,
// the frame images, the grab context shared with the board callbacks and the
// processing thread, the saver and the recorder, and the grab workers.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Grabcore.h"
#include "board_parameters.h"
#include "grab_context.h"
#include "image_document.h"
#include "image_saver.h"
#include "pixel_capture.h"
#include "video_recorder.h"

namespace grabstudio {

// What the application object holds for the document and its workers.
struct WorkbenchState : BoardFacts {
  PixelCaptureSettings pixelCapture;
  std::string softwareName = "Grabstudio";
  std::string versionText = " V5.3.4";
  std::atomic<bool> boardOpened{false};
  // The start screen: the branding's picture (a path of this platform, empty
  // without one), else the built-in picture of kBackgroundWidth x
  // kBackgroundHeight three-byte pixels (empty when the program has none).
  std::string backgroundPath;
  std::vector<uint8_t> builtInBackground;
  // Neither picture could be shown; the main frame reports it once it is up.
  bool backgroundMissing = false;
};

// A worker thread that is always joined. Join waits for the run to end and
// meanwhile runs `pump`, so that a worker sending a message to the joining
// thread (the window thread) can finish.
class JoinedWorker {
 public:
  JoinedWorker() = default;
  JoinedWorker(const JoinedWorker&) = delete;
  JoinedWorker& operator=(const JoinedWorker&) = delete;
  ~JoinedWorker() { Join(); }
  // Joins the previous run first; false when the thread cannot be created.
  bool Start(std::function<void()> body);
  void Join(const std::function<void()>& pump = {});
  bool Running() const { return !done_; }

 private:
  std::thread thread_;
  std::atomic<bool> done_{true};
};

// The document's board calls: the library's exports on its handle.
class GrabcoreBoardIo : public BoardIo {
 public:
  explicit GrabcoreBoardIo(const VORN_BOARD_HANDLE& board) : board_(board) {}
  bool GetInfo(unsigned id, int* value) override { return VornGetInfo(board_, id, value) == 1; }
  bool SetInfo(unsigned id, int value) override { return VornSetInfo(board_, id, value) == 1; }

 private:
  const VORN_BOARD_HANDLE& board_;
};

// The main window's title for a file name (empty: the configuration file's).
std::string DocumentTitle(const std::string& softwareName, const std::string& versionText,
                          const std::string& fileName, const std::string& configPath);
// "cl%d_tap%d_w%d_h%d": the default name of a saved configuration file.
std::string DefaultConfigurationName(const GeneralSettings& general, const ImageFormatSettings& format);

class CGrabstudioDoc : public ImageDocument {
 public:
  // Opens the first board that can be opened and reads its settings; never fails.
  explicit CGrabstudioDoc(WorkbenchState& app);
  ~CGrabstudioDoc() override;

  GeneralSettings& General() override { return settings->general; }
  ImageFormatSettings& Format() override { return *format; }
  // Appends a line to the message pane: the text travels with the notice.
  void OutputMessage(const std::string& text) override;
  void ReportSetFailure(const std::string& name) { OutputMessage("Set " + name + " failed"); }
  std::string BackgroundPicturePath() override { return app_.backgroundPath; }
  const uint8_t* BuiltInBackground() override {
    return app_.builtInBackground.size() == size_t{kBackgroundWidth} * kBackgroundHeight * 3
               ? app_.builtInBackground.data()
               : nullptr;
  }
  void ApplyBoardParameters() override;
  void ReadBoardParameters() override;
  uint64_t ReadFrameSize() override { return ReadBoardFrameSize(board); }
  CircleBuffer* FrameRing() override { return &grab.ring; }
  void SetLargeFrame(bool large) override { app_.largeFrame = large; }
  void SetImageMemoryReady(bool ready) override { app_.imageMemoryReady = ready; }

  void RegisterBoardCallbacks();
  void UnregisterBoardCallbacks();
  bool RegisterCameraEvents();
  void DetectPort1Board();
  // The title for `fileName` (or the configuration file), also set on the window.
  std::string UpdateTitle(const std::string& fileName);
  // The name Save Configuration File suggests: the geometry the file stores.
  std::string ConfigurationFileName() const;
  void ResetTitle() override { UpdateTitle(""); }
  // Sets the main window's title; the program's document overrides it.
  virtual void ShowTitle(const std::string& title) {}
  // The user COM number of the board's serial port; 0 when it cannot be read.
  int GetBoardComNumber(int index) const;

  // Worker bodies; the main frame runs them on threads of their own.
  int GrabThreadProc();
  int StopGrabThreadProc();
  int WatchDogThreadProc();
  // Starts the watchdog thread; it ends when `watchdogRun` clears. A previous
  // one still running is awaited with `pump` (it may be sending to the caller).
  void StartWatchDog(const std::function<void()>& pump = {});
  // Waits until a watchdog started here has returned; `pump` runs the
  // caller's messages meanwhile (the watchdog sends to the window thread).
  void JoinWatchDog(const std::function<void()>& pump = {});
  // The one-shot and the stop worker on threads of the document; false when
  // the thread cannot be created.
  bool StartGrabOnce();
  bool StartStopGrab();
  // Takes `stopIdle` from 1 to 0 in one step: true for the one caller that
  // may stop, false while a stop runs or once the close began.
  bool ClaimStop();
  // Ends a waiting one-shot grab and waits for every worker of the document
  // (closing, destruction), running `pump` meanwhile. From then on no worker
  // starts: a notice handled in `pump` finds `closing` set.
  void EndWorkers(const std::function<void()>& pump = {});

  WorkbenchState& app() { return app_; }

  VORN_BOARD_HANDLE board = VORN_INVALID_HANDLE;
  int boardIndex = -1;
  int boardType = -1;
  std::string boardName;
  std::unique_ptr<BoardSettings> settings;
  std::unique_ptr<ImageFormatSettings> format;
  std::mutex grabOnceLock;
  GrabContext grab;
  ImageSaver saver;
  VideoRecorder recorder;
  std::array<std::unique_ptr<FrameCallbackContext>, 3> callbackContexts;
  std::atomic<bool> callbacksRegistered{false};
  std::atomic<int> grabOnceIdle{1};
  std::atomic<int> stopIdle{1};
  // The close began (EndWorkers): the workers' starts and ClaimStop refuse.
  std::atomic<bool> closing{false};
  std::atomic<int> watchdogRun{0};
  std::atomic<int> cameraStatus{-1};
  NoticeTarget* outputPane = nullptr;
  NoticeTarget* view = nullptr;
  NoticeTarget* imageWindow = nullptr;
  const std::atomic<int>* imagePainting = nullptr;
  std::atomic<int> displayTime{0};
  std::string configPath;
  bool configModified = false;
  bool imageReplaced = false;
  int markerMode = 1;
  int roiStatisticsMode = 0;
  int measureMode = 0;
  // Shortens the stop worker's wait for the watchdog (300 ms) in tests.
  int stopSettleMs = 300;

 private:
  ParameterSet Parameters() { return {*settings, *format, app_.isCoaXPressBoard, app_.fpgaFirmwareType}; }
  void StopSaverAndRecorder();
  void OpenFirstBoard();

  WorkbenchState& app_;
  GrabcoreBoardIo io_{board};
  JoinedWorker watchdog_;
  JoinedWorker onceWorker_;
  JoinedWorker stopWorker_;
};

}  // namespace grabstudio
