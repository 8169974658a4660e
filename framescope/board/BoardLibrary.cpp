/*
 * Finds the board library below the installation directory named in the registry, loads it through
 * a single QLibrary and keeps the resolved addresses in a table. The names come from the header's
 * export list, so a name and its address share one index. The table and the load flag are the
 * shared state: loading fills both, unloading clears both, and the query functions only read them.
 */
#include "BoardLibrary.h"

#include "InstallDirectory.h"

#include <QFile>
#include <QLibrary>
#include <QString>
#include <string>

#include <win32/registry.h>
#include <win32/system.h>

namespace BoardLibrary::detail {
void* entries[kCount] = {};
unsigned char isLoaded = 0;
}  // namespace BoardLibrary::detail

namespace {

QLibrary* library = nullptr;

constexpr const char* kNames[] = {
#define FRAMESCOPE_NAME(name) "Vorn" #name,
    FRAMESCOPE_BOARD_EXPORTS(FRAMESCOPE_NAME)
#undef FRAMESCOPE_NAME
};

void clearEntries() {
  for (void*& e : BoardLibrary::detail::entries) e = nullptr;
}

// A Windows path of the library to this platform's file.
QString hostPath(const std::string& windowsPath) {
  return QString::fromStdString(win32::HostLibraryName(windowsPath));
}

}  // namespace

std::string installDirectory(const char* key) {
  // Only a string value is accepted; one of another type, or one that does not fit into these 1024
  // bytes with its terminator, gives the empty result.
  char value[1024] = {};
  win32::DWORD size = sizeof value;
  if (win32::RegGetValueA(win32::HKEY_LOCAL_MACHINE, key, "Directory", win32::RRF_RT_REG_SZ, nullptr, value, &size) !=
      win32::ERROR_SUCCESS)
    return {};
  return value;
}

int BoardLibrary::resolvedCount() {
  int n = 0;
  for (void* e : detail::entries) n += e != nullptr;
  return n;
}

bool BoardLibrary::loaded() { return detail::isLoaded == 1; }

// After a failed first load the QLibrary object still holds the path it tried, so the pointer
// alone does not prove a loaded file.
QString BoardLibrary::loadedPath() { return loaded() && library ? library->fileName() : QString(); }

int loadBoardLibrary() {
  clearEntries();
  const std::string directory = installDirectory("SOFTWARE\\MOLB\\Grabstudio");
  // The directory is taken as it stands: nothing goes between it and the rest.
  QString path = hostPath(directory + "\\Dll\\C\\x86\\Grabcore.dll");
  if (!QFile::exists(path)) path = hostPath(directory + "\\Drivers\\Grabcore\\x86\\Grabcore.dll");
  if (!QFile::exists(path)) return -1;
  if (!library) library = new QLibrary;
  library->setFileName(path);
  if (!library->load()) return -1;
  BoardLibrary::detail::isLoaded = 1;
  // An export the file lacks leaves a null entry and the load still returns 0.
  for (int i = 0; i < BoardLibrary::detail::kCount; ++i)
    BoardLibrary::detail::entries[i] = reinterpret_cast<void*>(library->resolve(kNames[i]));
  return 0;
}

int unloadBoardLibrary() {
  // QLibrary's destructor leaves the library mapped until the process ends.
  delete library;
  library = nullptr;
  BoardLibrary::detail::isLoaded = 0;
  clearEntries();
  return 0;
}
