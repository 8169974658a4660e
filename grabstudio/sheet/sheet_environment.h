// What the configuration sheet and the workbench's dialogs work with: the
// main frame's active document, the facts and settings of the application,
// its profile, its dialog font and its message box.
#pragma once

#include <mfc/mfc.h>

#include <functional>

#include "application.h"
#include "grabstudio_doc.h"

namespace grabstudio {

struct SheetEnvironment {
  CGrabstudioDoc* document = nullptr;  // nullptr: no active document
  WorkbenchState* app = nullptr;       // the facts the sheet refreshes (the document's)
  AppSettings* settings = nullptr;     // the application settings the system dialogs edit
  Profile* profile = nullptr;
  mfc::CFont* dialogFont = nullptr;  // the workbench's dialog font; nullptr keeps the templates'
  mfc::CString softwareName = "Grabstudio";
  // The workbench's message box (information icon, one button); tests replace it.
  std::function<int(mfc::CWnd* parent, const mfc::CString& text)> showMessage;

  int ShowMessage(mfc::CWnd* parent, const mfc::CString& text) const;
  // Every child window of `wnd` gets the dialog font.
  void ApplyFont(mfc::CWnd* wnd) const;
};

}  // namespace grabstudio
