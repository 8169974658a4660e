// The program's one application object and its entry.
#include "GrabstudioApp.h"

grabstudio::CGrabstudioApp theApp;

int main(int argc, char** argv) { return mfc::RunApplication(argc, argv); }
