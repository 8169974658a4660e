// The serial-detection settings program: one modal dialog.
#include "LinkpickerDlg.h"

using namespace mfc;

namespace {

class CLinkpickerApp : public CWinApp {
 public:
  CLinkpickerApp() : CWinApp("Linkpicker") {}
  BOOL InitInstance() override {
    // Resources come first because the dialog's constructor already loads the icon.
    RegisterLinkpickerResources();
    CLinkpickerDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    // FALSE ends the program once the dialog has closed, without starting a message loop.
    return FALSE;
  }
};

CLinkpickerApp theApp;

}  // namespace

int main(int argc, char** argv) { return RunApplication(argc, argv); }
