// The log viewer program.
#include <mfc/mfc.h>

#include "TracelookApp.h"

tracelook::CTracelookApp theApp;

// The command mode for tests (--script), set up before the application starts.
void StartScriptMode(int argc, char** argv);

int main(int argc, char** argv) {
  StartScriptMode(argc, argv);
  return mfc::RunApplication(argc, argv);
}
