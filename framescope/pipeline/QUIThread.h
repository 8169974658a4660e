// The acquisition engine: opens a camera stream of the camera library, lets
// the library's end-of-frame callbacks copy each accepted frame into the
// frame store, and runs a loop that turns the newest stored frame into
// `currentFrame` at a pace set by the render thread, announcing each shown
// frame with signal_update_entireImage.
//
// The same loop serves a frame-grabber board: when the current board model
// is open, its end-of-frame events fill the frame store instead.
//
// Use (GUI thread): construct once, startAcquisition(0 snap | 1 continuous)
// with a board model open (currentFrameGrabber) or a camera open in the
// camera model (g_deviceHandle), stopAll() to end.
#pragma once

#include <Grabcore.h>
#include <vornc/vornc.h>

#include <QElapsedTimer>
#include <QObject>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <opencv2/core/mat.hpp>
#include <optional>
#include <vector>

#include "DetectedLines.h"
#include "FrameBuffer.h"
#include "PipelineState.h"
#include "ZunImageSaverThread.h"
#include "WorkerThread.h"

// How a headerless ".raw" file is laid out, as the user describes it.
struct RawFileLayout {
  int width = 0, height = 0, channels = 1, bitDepth = 8;
  int format = 0;   // 0 mono, 1 BGR, 2 BGRA, 3 RGB, 4 RGBA
  int packing = 0;  // 0 none, 1 10-bit, 2 12-bit
  int headerOffset = 0;
};

class ImageBuffer;
class QReadWriteLock;
class ZunVideoX264;

class QUIThread : public QObject {
  Q_OBJECT

 public:
  explicit QUIThread(QObject* parent = nullptr);
  ~QUIThread() override;

  bool startAcquisition(uint8_t mode);
  bool stopAll();
  // The user's acquisition settings: buffer counts and the time-out take
  // effect at the next start, frame extraction, incomplete frames and the
  // colour order at once. Any thread.
  void setAcquisitionSettings(const AcquisitionSettings& settings);
  AcquisitionSettings acquisitionSettings() const;
  // A parameter of the open camera stream as the library reports it
  // (ZUN_STREAM_BUFFER_COUNT, ...); -1 without a stream. GUI thread.
  int64_t streamParameter(uint32_t id) const;
  // A text parameter of the open stream as the library keeps it (empty without one).
  QByteArray streamText(uint32_t id) const;
  bool slot_Image_change_sizeAndType();
  // The board's thumbnail: the main window answers signal_create_thumbnailImage
  // (factor not 0) with the image it shows and that image's lock.
  void setThumbnail(QReadWriteLock* lock, ImageBuffer* image) {
    std::lock_guard guard(thumbnailMutex);
    thumbnailLock = lock;
    thumbnailImage = image;
  }
  // Shows an image file like a live frame (".zqi", ".raw", or any format the
  // vision library decodes); GUI thread, no acquisition running.
  bool loadImageFile(const QString& path);
  // A picture the vision library decoded (8- or 16-bit, 1, 3 or 4 channels)
  // into the frame store and on screen; one the frame store cannot hold is
  // refused with the memory message.
  bool loadDecodedImage(const cv::Mat& image);
  // Asked for the layout of a ".raw" file (file name, size, the present
  // geometry as a preset); nothing means the user cancelled. The shell sets it.
  // Merges four sub-frames (w x h samples of 1 or 2 bytes each) of a
  // pixel-shift camera into `out`: 2w x 2h grey, or w x h blue-green-red.
  // Nothing when a sub-frame's `subBytes` do not hold them (packed samples,
  // a store sized before the frame size was known).
  static void synthesizePixelShift(const std::array<const uint8_t*, 4>& sub, uint64_t subBytes, int w,
                                   int h, bool colour, class ImageBuffer* out);
  std::function<std::optional<RawFileLayout>(const QString& path, int64_t size,
                                             const RawFileLayout& preset)>
      askRawFileLayout;
  // Hands the frame on screen to the image saver, which writes it as the
  // path's extension says (big frames: ".zqi" and ".raw" only). GUI thread,
  // no acquisition running.
  bool saveCurrentImage(const QString& path, bool stretch, int bitShift, int imageTypeIndex);
  // The saver of sequences and single frames: every taken frame is offered to it.
  ZunImageSaverThread* imageSaver() const { return imageSaver_.get(); }
  // The main window's recorder (not owned): every taken frame is offered to it.
  void setVideoRecorder(ZunVideoX264* recorder) { videoRecorder = recorder; }
  // The board's thumbnail factor of the running acquisition (0 none).
  int thumbnail() const { return thumbnailFactor; }
  // Unpacks the current frame's extended data into the process-wide
  // detected-line table (GUI thread; detectedLineMutex, then the block's lock).
  void decodeDetectedLines();
  int frameBitDepth() const { return static_cast<int>(frameStore.bitDepth()); }
  int framePixelFormat() const { return static_cast<int>(frameStore.pixelFormat()); }
  // The display loop runs between a successful start and the end of the acquisition.
  bool isRunning() const { return worker.isRunning(); }
  // Board frames arrive as JPEG streams (set at the start of a board acquisition).
  bool jpegFrames() const { return jpegCompressed; }
  // The board's camera delivers central-line point records (set with the
  // board's format at the start of a board acquisition).
  bool centralLineFrames() const { return centralLineMode; }

  // Read by the status bar and the views.
  int64_t width = 0;
  int64_t height = 0;
  int imageDepth = 8;
  int imageChannels = 1;
  std::atomic<float> frameRate{0};
  std::atomic<float> lineRate{0};
  std::atomic<uint32_t> cc1Count{0};
  std::atomic<float> refreshRate{0};
  std::atomic<uint64_t> frameCount{0};      // every end-of-frame event
  std::atomic<uint64_t> displayedCount{0};  // frames turned into currentFrame since the start
  std::atomic<uint64_t> lostFrameCount{0};  // frames missing between block ids or reported lost
  std::atomic<uint64_t> resendPacketTotal{0};  // GigE Vision packets resent since the start
  std::atomic<uint64_t> lostPacketTotal{0};    // and lost for good

 signals:
  void signal_end_stream();
  void signal_end_board_grab();
  void signal_update_camera_status();
  void signal_calibrate_camera_status();
  void signal_command_status(QString text, int level);
  void signal_update_status_bar();
  void signal_set_bayer_pattern(int bufferFormat);
  void signal_set_dataformat_imagechannel(int nDataFormat, int nImageChannel);
  void signal_update_entireImage_size(int nWidth, int nHeight);
  void signal_create_thumbnailImage(int nThumbnail);
  void signal_update_entireImage();
  void signal_update_histogram();
  void signal_update_ware_from();
  void signal_update_pixel_grid();
  void signalFrameLost();
  // The pixel capture watch found its pixel and stopped the source.
  void signal_reset_marker();
  void signalSaveImage(int nSaveStatus);
  // A camera frame brought its block of extended data (detected lines).
  void signalDetectionLine();
  // A start refused: the camera behind a GigE Vision board sends compressed frames.
  void signalKWBCompressionConflict();

 public slots:
  void slotEndStream();
  void slotEndBoardGrab();
  void slot_pixel_capture_stop();

 private:
  void run();
  void resetCounters();
  bool openCameraStream(uint8_t mode);
  bool setupCameraFormat();
  bool applyStreamSettings();
  void countPackets(ZUN_BUFFER buffer);
  void storeFrame(ZUN_BUFFER buffer);
  bool publishFrame();
  void stopCameraStream();
  void freeStream();
  // Unregisters the stream's events, then frees it with its buffers.
  void closeStream();
  // The end of a grab: a captured frame back on screen, its trigger cleared.
  void restoreCapturedFrame();
  bool shouldTakeFrame();
  void displayLoop();
  void emitAnalysisSignals();
  // Under frameLock (write), after a frame was converted: true when the
  // frame meets the capture condition (marked hit, so later frames drop).
  bool watchPixelCapture();
  // After frameLock was released: the board's stop waits for its event
  // threads, one of which (the pixel-shift merge) takes frameLock.
  void stopOnPixelCapture();
  // A captured frame ends the acquisition: callbacks drop what comes after it.
  static bool dropsFrames();
  // A taken frame for the image saver, then for the video recorder.
  void offerFrame(const void* data, uint64_t size, bool compressed);
  void offerToSaver(const void* data, uint64_t size, bool compressed);
  void offerToRecorder(const void* data, uint64_t size);
  void stopSavingAndRecording();
  void message(const char* english, const char* chinese, int level);
  void reportStatus(const char* english, const char* chinese, ZUN_STATUS status);
  bool readDimension(const char* feature, const char* chinese, int64_t* value);

  static void onEndOfFrame(ZUN_BUFFER buffer, void* context);
  static void onEndOfStream(ZUN_BUFFER buffer, void* context);
  static void onTimeout(ZUN_BUFFER buffer, void* context);
  static void onFrameLost(ZUN_BUFFER buffer, void* context);
  static void onImageDataError(ZUN_BUFFER buffer, void* context);
  void endOfFrame(ZUN_BUFFER buffer);

  // Image files (QUIThreadFiles.cpp).
  bool loadZqiFile(const QString& path);
  bool loadRawFile(const QString& path);
  bool publishLoadedFrame();
  void applyViewFlips();

  // The board path (QUIThreadBoard.cpp).
  bool openBoardAcquisition(uint8_t mode);
  // `thumbnail`: the plain board path's thumbnail step after the height.
  bool setupBoardGeometry(bool thumbnail);
  bool startBoardGrab(int frames);
  bool setupBoardFormat();
  void computeBufferCount();
  bool detectCentralLineMode();
  void stopBoardAcquisition();
  void runCameraCommand(const char* command);
  bool boardOpen() const;
  static void onBoardFrame(void* context);
  static void onGrabStop(void* context);
  static void onBoardFrameLost(void* context);
  static void onBoardTimeout(void* context);
  static void onFrameIgnored(void* context);
  static void onBoardIncompleteFrame(void* context);
  static void onCentralLineFrame(void* context);
  void boardFrame();
  void centralLineFrame();
  bool openSynthesisAcquisition();
  static void onSynthesisFrame(void* context);
  void synthesisFrame();
  void runSynthesisLoop();
  bool registerBoardEvents(unsigned frameEvent, VORN_CALLBACK frameCallback);
  void reportIncompleteFrame(ZUN_BUFFER buffer, int64_t blockId);
  void checkBlockId(uint64_t blockId);

  static constexpr int kAnalysisDivider = 3;
  mutable std::mutex settingsMutex;
  AcquisitionSettings settings_;
  ZUN_STREAM stream = nullptr;
  uint32_t streamTimeout = 5000;
  uint32_t bufferFormat = 0x80801;
  uint64_t lastBlockId = 0;
  uint64_t frameBytes = 0;
  std::vector<ZUN_BUFFER> buffers;
  std::atomic<bool> newFrame{false};
  // The capture stopped the source: set until the next start.
  std::atomic<bool> captureStopped{false};
  bool firstFrame = true;
  uint8_t acquisitionMode = 0;
  int bufferCount = 3;
  bool jpegCompressed = false;  // board frames arrive as JPEG streams
  bool centralLineMode = false; // board frames are central-line records (3-D line-profile camera)
  int bufferIndex = 0;          // board buffer the next end-of-frame event refers to
  int rawFileOffset = 0;        // header bytes the last ".raw" load skipped
  // Bytes before the main image in the frame store (the board's thumbnail);
  // set with each stored frame.
  std::atomic<uint32_t> dataOffset{0};
  FrameBuffer frameStore;
  std::unique_ptr<ZunImageSaverThread> imageSaver_;
  std::atomic<ZunVideoX264*> videoRecorder{nullptr};
  int incompleteCount = 0;
  QElapsedTimer incompleteTimer;
  QElapsedTimer extractTimer;
  WorkerThread worker;
  std::vector<std::unique_ptr<FrameBuffer>> subFrames;
  // Lines that each camera frame's extended data holds (0 none), and the
  // current frame's block.
  std::atomic<int> extendedLineCount{0};
  QMutex extendedDataMutex;
  std::array<uint8_t, kDetectedLineBlockBytes> extendedData{};
  std::atomic<int> thumbnailFactor{0};  // 0 no thumbnail
  std::mutex thumbnailMutex;            // guards the two pointers the main window hands in
  QReadWriteLock* thumbnailLock = nullptr;
  ImageBuffer* thumbnailImage = nullptr;  // the pixel-shift mode's four stores
};
