// What the analysis windows take from the workbench: the document's frame and
// its lock, the image the main window shows, the board's buffer format, the
// output pane and a few main-window operations. The main frame implements
// AnalysisHost once and hands it to each tool window's Attach.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include <mfc/dialog.h>

#include "bad_pixels.h"
#include "frame_queue.h"
#include "frame_view.h"
#include "image_buffer.h"

namespace grabstudio {

class AnalysisHost {
 public:
  virtual ~AnalysisHost() = default;
  // The document's frame lock (CGrabstudioDoc::m_csImages); taken before the
  // analysis image's lock.
  virtual std::mutex& FrameLock() = 0;
  // The latest raw frame (m_pFrameImage); read with FrameLock held.
  virtual ImageBuffer* RawFrame() = 0;
  // The image the main window shows (its converted colour image or the raw
  // frame); read with FrameLock held.
  virtual const ImageBuffer* DisplayImage() { return RawFrame(); }
  virtual bool ShowsConvertedImage() { return false; }
  // The channel count of the image the tools work on (GetImageChannels).
  virtual int ImageChannels() {
    std::lock_guard<std::mutex> frame(FrameLock());
    const ImageBuffer* image = DisplayImage();
    return image && !IsImageBufferEmpty(image) ? image->channels : 0;
  }
  // The board's image format: bits of one pixel over all its components
  // (8 to 64, as the data format gives them) and its colour code (the image
  // type; 1 and 3 are three components).
  virtual int BufferBits() = 0;
  virtual int ColorCode() { return 0; }
  virtual void OutputMessage(const std::string& text) = 0;
  // "Grab (Stop)" of the main frame; the stop itself runs on a worker.
  virtual void StopGrab() {}
  // A grab, or the stop of one, is under way: the frame may still be written.
  virtual bool GrabUnderWay() { return false; }
  virtual void CenterOnImagePoint(int x, int y) {}
  // The main image window takes the keyboard focus; has it repainted (posted).
  virtual void FocusImageWindow() {}
  virtual void PostImagePaint() {}
  // The main window's ROI (right and bottom one past) and its setter.
  virtual analysis::PixelRect RoiRect() { return {}; }
  virtual bool SetRoiRect(int x, int y, int width, int height, bool whole) { return false; }
  // The main image window, for the line profiles: the window positions of the
  // first visible image pixel and just after the last one (false when no image
  // is shown) with the image pixels of those two positions (mapped from their
  // exact, unrounded values), a window point as an image pixel (not clamped),
  // the point of the last left click, and the display's bit reduction of deep frames.
  virtual bool VisiblePixelRange(mfc::POINT& first, mfc::POINT& end, mfc::POINT& firstPixel, mfc::POINT& endPixel) {
    return false;
  }
  virtual mfc::POINT MapPointToImage(mfc::POINT window) { return window; }
  virtual mfc::POINT ClickPoint() { return {0, 0}; }
  virtual mfc::SIZE ImageWindowSize() { return {0, 0}; }
  virtual bool AdaptiveDepth() { return true; }
  virtual int BitRangeLsb() { return 0; }
  // The main frame dropped the toolbar's last buttons (g_bToolbarReduced):
  // the histogram window then has no minimise and maximise buttons.
  virtual bool ToolbarReduced() { return false; }
  // The statistics frame queue the frame callback offers every frame to.
  virtual analysis::StatisticsFrameQueue* FrameQueue() { return nullptr; }
  // The application's dialog font, which every child of a tool window gets
  // (none without an application).
  virtual mfc::CFont* DialogFont() { return nullptr; }
  // A font of the application's family at `size` pixels, scaled by its DPI
  // factor: the labels of the chart and the panes, the data grid's cells.
  virtual void CreateAppFont(mfc::CFont& font, int size);
};

inline analysis::FrameView ViewOf(const ImageBuffer* image) {
  analysis::FrameView v;
  if (!image || IsImageBufferEmpty(image)) return v;
  v.data = image->data;
  v.width = image->width;
  v.height = image->height;
  v.channels = image->channels;
  v.bits = image->bits;
  v.stride = static_cast<size_t>(image->stride);
  return v;
}

// The channel count of the host's raw frame (0 without one), read under the
// frame lock.
inline int RawFrameChannels(AnalysisHost& host) {
  std::lock_guard<std::mutex> frame(host.FrameLock());
  const ImageBuffer* raw = host.RawFrame();
  return raw && !IsImageBufferEmpty(raw) ? raw->channels : 0;
}

// The process-wide analysis image of the histogram, advanced histogram, ROI
// statistics and ROI bad-pixel dialogs, and its lock.
extern ImageBuffer* g_pAnalysisImage;
extern std::mutex g_csAnalysisImage;

// The in-use flags of the four dialogs that share the analysis image; the one
// that closes last releases its pixels.
enum class AnalysisUser { Histogram, AdvancedHistogram, RoiStatistics, RoiBadPixel };
void SetAnalysisUserActive(AnalysisUser user, bool active);
void ReleaseAnalysisImageIfUnused();

// Creates a tool window hidden from its template (the templates are
// registered on first use).
bool CreateToolWindow(mfc::CDialog& dialog, mfc::CWnd* parent);
// The host's application font at `size` pixels; without a host the face the
// windows fall back on.
void CreateLabelFont(AnalysisHost* host, mfc::CFont& font, int size);
// Gives every child of `window`, and their children, the host's dialog font.
void ApplyDialogFont(mfc::CWnd& window, AnalysisHost& host);

// A kept frame (found, trapped) back into the host's frame: the grab has
// been stopped; the frame is taken under the frame lock, and only into a frame
// of the same format.
void RestoreFrame(AnalysisHost& host, const ImageBuffer* kept, std::mutex& keptLock);

// The output pane's line when a tool's memory cannot be allocated.
inline constexpr const char* kMemoryShort = "Allocate Virtual Memory Fail.";

// The tool windows' message box: the information icon, the software name as
// caption.
void ShowToolMessage(mfc::CWnd* owner, const mfc::CString& text);

// "%d" of a value, as the windows show numbers.
inline mfc::CString DecimalText(long long v) {
  mfc::CString s;
  s.Format("%lld", v);
  return s;
}

// A dialog item's text as a decimal integer (0 when it holds no number).
int DlgItemValue(const mfc::CWnd* dialog, int id);

// Copies `source` into `target` (reallocating it for the source's format);
// false when the memory cannot be had.
bool SnapshotImage(const ImageBuffer* source, ImageBuffer* target);

}  // namespace grabstudio
