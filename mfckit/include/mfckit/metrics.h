// Pixel sizes shared by the skinned dialog, its menu and its message box, and
// the process-wide caption font and message-box language.
#pragma once

#include <mfc/mfc.h>

using namespace mfc;

struct KitMetrics {
  int CaptionHeight = 28;
  int FrameWidth = 2;
  int ResizeMargin = 5;
  int CaptionButtonWidth = 20;
  int CaptionButtonHeight = 20;
  int MenuBarHeight = 24;
  int MenuCheckWidth = 25;
  int MenuItemIndent = 5;
  int MsgTextWidth = 240;
  int MsgIconSize = 32;
  int MsgMargin = 30;
  int MsgSpacing = 20;
  int MsgButtonHeight = 25;
  int MsgButtonWidth = 80;
  int CaptionInnerMargin = 2;  // the workbench build's resize border and title gap
};

// The metrics as scaled for this process.
extern KitMetrics g_kitMetrics;
// Scales every entry by scale (truncating) the first time it is called in the
// process, unless scale is exactly 1.0; later calls do nothing.
void ScaleKitMetricsOnce(double scale);
// Back to the 96-dpi values and unscaled (tests only).
void ResetKitMetrics();

// The application object's DPI scale, when it offers one.
class IDpiScaleSource {
 public:
  virtual ~IDpiScaleSource() = default;
  virtual double GetDpiScale() const = 0;
};
double AppDpiScale();

extern CFont g_fontCaption;
extern BOOL g_bMessageBoxEnglish;

// Width of text in the caption font on the main window's DC; 0 without one.
int GetCaptionTextWidth(const CString& text);
