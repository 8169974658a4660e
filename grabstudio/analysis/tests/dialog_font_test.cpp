// The ROI Parameter dialog opened by the workbench: its buttons and its
// table take the workbench's dialog font.
#include <gtest/gtest.h>

#include <QTimer>

#include <filesystem>
#include <mutex>
#include <unistd.h>

#include "analysis_host.h"
#include "roi_parameter_dialog.h"

namespace grabstudio {
namespace {

using namespace mfc;

// The main frame as the dialog sees its owner: a window that is also the
// analysis host, with a dialog font of its own.
class FontOwner : public CWnd, public AnalysisHost {
 public:
  FontOwner() { font.CreatePointFont(140, "DejaVu Sans"); }
  std::mutex& FrameLock() override { return lock; }
  ImageBuffer* RawFrame() override { return nullptr; }
  int BufferBits() override { return 8; }
  void OutputMessage(const std::string&) override {}
  CFont* DialogFont() override { return &font; }
  CFont font;
  std::mutex lock;
};

TEST(RoiParameterFont, ControlsTakeTheWorkbenchDialogFont) {
  FontOwner owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
  CROIParameterDlg dlg(&owner);
  dlg.m_strPath = (std::filesystem::temp_directory_path() / ("roi-font-" + std::to_string(getpid()) + ".ini")).string();
  dlg.m_nImageWidth = dlg.m_nImageHeight = 64;
  std::vector<HGDIOBJ> fonts;
  QTimer::singleShot(0, [&] {
    for (const int id : {1090, 1091, 1432, static_cast<int>(IDOK), static_cast<int>(IDCANCEL)})
      if (CWnd* control = dlg.GetDlgItem(id); control && control->GetFont()) fonts.push_back(control->GetFont()->m_hObject);
      else fonts.push_back(nullptr);
    dlg.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  ASSERT_EQ(fonts.size(), 5u);
  for (size_t i = 0; i < fonts.size(); ++i) EXPECT_EQ(fonts[i], owner.font.m_hObject) << "control " << i;
  std::filesystem::remove(dlg.m_strPath);
  owner.DestroyWindow();
}

}  // namespace
}  // namespace grabstudio
