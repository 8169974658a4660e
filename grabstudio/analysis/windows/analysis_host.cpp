#include "analysis_host.h"

namespace grabstudio {

namespace {
ImageBuffer analysisImage;
std::atomic<bool> analysisUsers[4];
}  // namespace

ImageBuffer* g_pAnalysisImage = &analysisImage;
std::mutex g_csAnalysisImage;

void SetAnalysisUserActive(AnalysisUser user, bool active) { analysisUsers[static_cast<int>(user)] = active; }

void ReleaseAnalysisImageIfUnused() {
  for (const auto& used : analysisUsers)
    if (used) return;
  std::lock_guard<std::mutex> hold(g_csAnalysisImage);
  ReleaseImageBuffer(g_pAnalysisImage);
}

void LoadAnalysisTemplates();

bool CreateToolWindow(mfc::CDialog& dialog, mfc::CWnd* parent) {
  LoadAnalysisTemplates();
  return dialog.Create(dialog.m_nIDTemplate, parent);
}

bool SnapshotImage(const ImageBuffer* source, ImageBuffer* target) {
  if (IsImageBufferEmpty(source)) return false;
  if (!TryAllocImageBuffer(target, source->bits, source->channels, source->width, source->height)) return false;
  CopyImageBuffer(source, target);
  return true;
}

}  // namespace grabstudio
