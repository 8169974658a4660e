/*
 * Registers a cooler page built from the family's shared table.
 */
#include "area1_pages.h"

namespace sensorpanel {
namespace {

const PageTable& Table() {
  static const PageTable t = ReadsControlsFirst(FamilyTecTable(264, 40, false));
  return t;
}

class CCam23TecDlg : public CCoolerPage {
 public:
  CCam23TecDlg() : CCoolerPage(Table(), "CCam23TecDlg") {}
};

}  // namespace

void RegisterCCam23TecDlg() {
  // The 40 here must match the one given to FamilyTecTable, so that table and extras agree.
  RegisterTablePageWith("CCam23TecDlg", Table(), FamilyTecExtras(40),
                        [] { return std::make_unique<CCam23TecDlg>(); });
}

}  // namespace sensorpanel
