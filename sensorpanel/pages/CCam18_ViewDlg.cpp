/*
 * Sets up a region page on CAreaViewPage with switches for binning and subsampling. The table is
 * static and the same for every camera type, so what depends on the type, the alignment of the
 * rows, is set on the page itself, once at set-up and again before a read.
 */
#include "area_view.h"

namespace sensorpanel {
namespace {

// The row limits suit the finer step of 2: the highest start, 6002, plus the smallest height, 2,
// gives the full 6004.
const ViewLayout kLayout = {248, 1314, {1316, 1320}, {1329, 1321}, {1315, 1319}, {1323, 1322}, 1328, 1330,
                            {1324, 1325, 1327, 1326}, {"rirs", "rirc", "rics", "ricc"}, {0, 6002}, {2, 6004},
                            {0, 7904}, {16, 7920}, 16, 16, 4, 4, 4, 7920, 6004, true, 10000, false, true, false, false,
                            "7920(H) X 6004(V)", false};

// Binning and subsampling cannot be on together.
const Conflict kBinningNote = {"Please check: Subsampling settings.\n\t\t\t\t\t\t\t Note: Binning && Subsampling "
                               "Nonsimultaneous Support.",
                               "请检查:二次抽样设置。\n\t\t\t\t\t\t\t 注意:合并模式和二次抽样非同时抽样支持。",
                               {"Subsampling", "Binning && Subsampling"},
                               {"二次抽样", "合并模式和二次抽样"}};
// The mirror of the note above: each names the other setting as the one to check, so the two must
// not be swapped between their rows.
const Conflict kSubsamplingNote = {"Please check: Binning settings.\n\t\t\t\t\t\t\t Note: Binning && Subsampling "
                                   "Nonsimultaneous Support.",
                                   "请检查:合并模式设置。\n\t\t\t\t\t\t\t 注意:合并模式和二次抽样非同时抽样支持。",
                                   {"Binning && Subsampling", "Binning"},
                                   {"合并模式和二次抽样", "合并模式"}};

const PageTable& Table() {
  static const PageTable table = ViewTable(
      kLayout,
      {WithConflict(Waiting(RadioRow("Binning:", {"Disable", "Enable"}, {1003, 1004}, "binn"), 10000), kBinningNote),
       WithConflict(Waiting(RadioRow("Subsampling:", {"Disable", "Enable"}, {1007, 1008}, "subs"), 10000),
                    kSubsamplingNote)},
      {"rirs", "rirc", "rics", "ricc", "sroi", "binn", "subs"});
  return table;
}

// The row alignment and step are 2 on camera type 39, 4 on type 38.
class CCam18_ViewDlg : public CAreaViewPage {
 public:
  CCam18_ViewDlg() : CAreaViewPage(Table(), "CCam18_ViewDlg", kLayout) {}
  BOOL OnInitDialog() override {
    // The base set-up runs first, so that the row alignment chosen by camera type is applied last.
    CAreaViewPage::OnInitDialog();
    AlignRows();
    return TRUE;
  }

 protected:
  // The type is asked for again here, so the values about to be read meet the alignment of the
  // camera the host now reports.
  void BeforeRead() override { AlignRows(); }

 private:
  void AlignRows() {
    ICameraPageHost* host = PageHost();
    // Without a host the coarser 4 applies. A start row of 6, for example, fits the step of 2 but
    // not that of 4.
    const int rows = host && host->CameraType() == 39 ? 2 : 4;
    SetEditAlign("rirs", rows, rows);
    SetEditAlign("rirc", rows, rows);
  }
};

}  // namespace

void RegisterCCam18_ViewDlg() {
  RegisterAreaPage("CCam18_ViewDlg", Table(), ViewExtra(kLayout), [] { return std::make_unique<CCam18_ViewDlg>(); });
}

}  // namespace sensorpanel
