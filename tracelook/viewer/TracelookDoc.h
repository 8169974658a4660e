// The log viewer's document: it holds the viewer settings only.
#pragma once

#include <mfc/docview.h>

#include <optional>
#include <string>

#include "viewer_settings.h"

namespace tracelook {

class CTracelookDoc : public mfc::CDocument {
 public:
  DECLARE_DYNCREATE(CTracelookDoc)
  CTracelookDoc();

  // Nothing is ever read from a file: opening one only updates the view again.
  mfc::BOOL OnOpenDocument(mfc::LPCTSTR) override { return mfc::TRUE; }
  // Never modified, so closing never asks to save.
  void SetModifiedFlag(mfc::BOOL modified = mfc::TRUE) override { m_bModified = modified; }

  void LoadViewerSettings(const std::optional<std::wstring>& path = std::nullopt);
  // Shows "Fail to save ini path<...>." when the file cannot be created.
  void SaveViewerSettings(const std::optional<std::wstring>& path = std::nullopt);
  void CopySettingsTo(ViewerSettings& target) const { target = settings_; }
  void SetSettings(const ViewerSettings& settings) { settings_ = settings; }
  const ViewerSettings& Settings() const { return settings_; }
  void SetAlwaysOnTop(bool on) { settings_.alwaysOnTop = on; }

 private:
  ViewerSettings settings_;
};

}  // namespace tracelook
