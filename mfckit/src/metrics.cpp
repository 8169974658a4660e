/*
 * Holds the sizes, caption font and language flag shared by the kit, and adapts the sizes to the
 * application's scale. Scaling has to happen before layout code reads the sizes.
 */
#include <mfckit/metrics.h>

#include <mutex>

KitMetrics g_kitMetrics;
CFont g_fontCaption;
BOOL g_bMessageBoxEnglish = FALSE;

namespace {
bool g_scaled = false;
std::mutex g_scaleLock;
}  // namespace

void ScaleKitMetricsOnce(double scale) {
  std::lock_guard lock(g_scaleLock);
  if (g_scaled) return;
  // Set even for scale 1.0, so the first call decides and later scales are ignored until
  // ResetKitMetrics.
  g_scaled = true;
  if (scale == 1.0) return;
  static constexpr int KitMetrics::*entries[] = {
      &KitMetrics::CaptionHeight, &KitMetrics::FrameWidth, &KitMetrics::ResizeMargin,
      &KitMetrics::CaptionButtonWidth, &KitMetrics::CaptionButtonHeight, &KitMetrics::MenuBarHeight,
      &KitMetrics::MenuCheckWidth, &KitMetrics::MenuItemIndent, &KitMetrics::MsgTextWidth,
      &KitMetrics::MsgIconSize, &KitMetrics::MsgMargin, &KitMetrics::MsgSpacing,
      &KitMetrics::MsgButtonHeight, &KitMetrics::MsgButtonWidth, &KitMetrics::CaptionInnerMargin};
  // The cast truncates: 25 at scale 1.5 is 37.5 and becomes 37.
  for (auto e : entries) g_kitMetrics.*e = static_cast<int>(g_kitMetrics.*e * scale);
}

void ResetKitMetrics() {
  std::lock_guard lock(g_scaleLock);
  g_kitMetrics = KitMetrics{};
  g_scaled = false;
}

double AppDpiScale() {
  auto* source = dynamic_cast<IDpiScaleSource*>(AfxGetApp());
  return source ? source->GetDpiScale() : 1.0;
}

int GetCaptionTextWidth(const CString& text) {
  CWnd* main = AfxGetMainWnd();
  // Measuring needs the main window's device context; without one the width is 0.
  if (!main || !main->GetSafeHwnd()) return 0;
  CDC* dc = main->GetDC();
  if (!dc) return 0;
  CFont* old = g_fontCaption.m_hObject ? dc->SelectObject(&g_fontCaption) : nullptr;
  int width = dc->GetTextExtent(text).cx;
  if (old) dc->SelectObject(old);
  main->ReleaseDC(dc);
  return width;
}
