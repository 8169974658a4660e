/*
 * Registers the cooler page of dialog 393, built from the shared family table; the table and the
 * template extras must be given the same 55.
 */
#include "area1_pages.h"

namespace sensorpanel {
namespace {

const PageTable& Table() {
  static const PageTable t = ReadsControlsFirst(FamilyTecTable(393, 55, true));
  return t;
}

class CCam04TecDlg : public CCoolerPage {
 public:
  CCam04TecDlg() : CCoolerPage(Table(), "CCam04TecDlg") {}
};

}  // namespace

void RegisterCCam04TecDlg() {
  RegisterTablePageWith("CCam04TecDlg", Table(), FamilyTecExtras(55),
                        [] { return std::make_unique<CCam04TecDlg>(); });
}

}  // namespace sensorpanel
