// "Apply" of the configuration sheet with no board entry chosen keeps the
// document's board and takes the firmware type from the board's version
// when the version can be read, and keeps the type it had when not.
#include <QTimer>

#include "GrabcoreParams.h"
#include "sheet_fixture.h"

namespace grabstudio {
namespace {

using namespace test;

class FirmwareType : public SheetFixture {
 protected:
  // Runs the sheet and presses "Apply" with no board entry selected, after
  // `before` ran inside the sheet.
  void ApplyWithoutBoardEntry(const std::function<void()>& before) {
    CSheetConfigurationContainer sheet(env);
    QTimer::singleShot(0, [&] {
      mfc::PumpMessages();
      for (BoardEntry& e : sheet.model.boards) e.selected = false;
      before();
      sheet.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
    });
    sheet.DoModal();
  }
};

TEST_F(FirmwareType, ComesFromTheVersionAndStaysWhenItCannotBeRead) {
  int version = 0;
  ASSERT_EQ(VornGetInfo(doc->board, VRN_FPGA_VERSION, &version), 1);
  const int type = (static_cast<unsigned>(version) >> 16) & 0xFF;
  app.fpgaFirmwareType = static_cast<uint8_t>(type + 1);
  ApplyWithoutBoardEntry([] {});
  EXPECT_EQ(app.fpgaFirmwareType.load(), type);

  app.fpgaFirmwareType = 10;
  ApplyWithoutBoardEntry([&] { VornClose(doc->board); });  // the document still holds the handle
  EXPECT_EQ(app.fpgaFirmwareType.load(), 10);
  doc->board = VORN_INVALID_HANDLE;
}

}  // namespace
}  // namespace grabstudio
