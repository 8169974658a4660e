// Load and unload of the shared library (the entry point's process attach
// and detach). Thread attach and detach do nothing.
#include "ZunBoardTable.h"
#include "ZunCore.h"
#include "ZunLogger.h"

namespace {

__attribute__((constructor)) void OnLoad() {
  SetLibraryAttached(true);
  zunlog::ReadInstallationDirectory();
}

__attribute__((destructor)) void OnUnload() {
  LibraryDetach();
  // Unload drops the logger and ends its worker, whose code leaves with the
  // library.
  zunlog::Unload();
}

}  // namespace
