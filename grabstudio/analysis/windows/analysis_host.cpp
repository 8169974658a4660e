#include "analysis_host.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace grabstudio {

namespace {
ImageBuffer analysisImage;
std::atomic<bool> analysisUsers[4];
}  // namespace

ImageBuffer* g_pAnalysisImage = &analysisImage;
std::mutex g_csAnalysisImage;

void SetAnalysisUserActive(AnalysisUser user, bool active) { analysisUsers[static_cast<int>(user)] = active; }

void ReleaseAnalysisImageIfUnused() {
  // The flags are read under the image's lock, so a dialog that goes into use
  // meanwhile copies its frame after the release, never into freed pixels.
  std::lock_guard<std::mutex> hold(g_csAnalysisImage);
  for (const auto& used : analysisUsers)
    if (used) return;
  ReleaseImageBuffer(g_pAnalysisImage);
}

void AnalysisHost::CreateAppFont(mfc::CFont& font, int size) { CreateLabelFont(nullptr, font, size); }

void CreateLabelFont(AnalysisHost* host, mfc::CFont& font, int size) {
  if (host) return host->CreateAppFont(font, size);
  font.DeleteObject();
  font.CreateFont(-size, 0, 0, 0, mfc::FW_NORMAL, 0, 0, 0, mfc::DEFAULT_CHARSET, 0, 0, 0, 0, "Microsoft YaHei");
}

void ApplyDialogFont(mfc::CWnd& window, AnalysisHost& host) {
  if (mfc::CFont* font = host.DialogFont(); font && font->m_hObject && window.m_hWnd)
    window.SendMessageToDescendants(mfc::WM_SETFONT, reinterpret_cast<mfc::WPARAM>(font->m_hObject), mfc::TRUE,
                                    mfc::TRUE);
}

void LoadAnalysisTemplates();

bool CreateToolWindow(mfc::CDialog& dialog, mfc::CWnd* parent) {
  LoadAnalysisTemplates();
  return dialog.Create(dialog.m_nIDTemplate, parent);
}

void RestoreFrame(AnalysisHost& host, const ImageBuffer* kept, std::mutex& keptLock) {
  host.StopGrab();
  // Until the stop has ended the processing thread may overwrite the frame
  // copied in below; a stop that hangs is given up after five seconds.
  for (int i = 0; i < 500 && host.GrabUnderWay(); ++i) {
    mfc::PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::lock_guard<std::mutex> frame(host.FrameLock());
  std::lock_guard<std::mutex> hold(keptLock);
  ImageBuffer* raw = host.RawFrame();
  if (raw && !IsImageBufferEmpty(kept) && raw->width == kept->width && raw->height == kept->height &&
      raw->bits == kept->bits && raw->channels == kept->channels)
    CopyImageBuffer(kept, raw);
}

void ShowToolMessage(mfc::CWnd* owner, const mfc::CString& text) {
  mfc::ShowMessageBox(text, mfc::AfxGetApp() ? mfc::AfxGetApp()->m_pszAppName : mfc::CString(), mfc::MB_ICONINFORMATION,
                      owner);
}

int DlgItemValue(const mfc::CWnd* dialog, int id) {
  mfc::CString text;
  if (const mfc::CWnd* item = dialog->GetDlgItem(id)) item->GetWindowText(text);
  return std::atoi(text);
}

bool SnapshotImage(const ImageBuffer* source, ImageBuffer* target) {
  if (IsImageBufferEmpty(source)) return false;
  if (!TryAllocImageBuffer(target, source->bits, source->channels, source->width, source->height)) return false;
  CopyImageBuffer(source, target);
  return true;
}

}  // namespace grabstudio
