// What the line-scan pages add to the table page: controls enabled by
// another setting, the low-pass filter switch, hooks that run once a change
// was accepted and its value stored (values spread over several fields),
// and combo boxes whose items follow the camera type.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "pages.h"

namespace sensorpanel {

// `target`'s controls are enabled exactly while `source` shows `value`.
struct EnableRule {
  std::string source;
  int value;
  std::string target;
};

// The "Enable LP Filter" box over the width edit keyed "lpfw": the listing's
// 0 clears it (the width then shows 1); checking sends the width, clearing
// sends 0, a refusal puts the box back.
struct LowPass {
  UINT checkId = 0;
  std::string checkKey = {}, widthKey = "lpfw";
};

// A value set for a parent goes down to all its descendants; with rollUp, a
// value that all children of a parent now hold goes up to the parent.
struct Hierarchy {
  std::vector<std::pair<std::string, std::vector<std::string>>> children = {};  // parent, its children
  bool rollUp = true;
};

struct LineScanRules {
  std::vector<EnableRule> enables = {};
  LowPass lowPass = {};  // checkId 0: none
  // Listing keys that set another field as well (from, to).
  std::vector<std::pair<std::string, std::string>> copies = {};
  Hierarchy hierarchy = {};  // applied to every accepted edit of the page
  bool rangeTips = false;    // every edit has a tooltip with its range ("0 ~ 900")
  // The enabling follows the listing only: the controls stay enabled until
  // a read, and a read whose listing lacks a rule's key leaves its controls
  // as they were (else the rules run from the values shown, 0 at the start).
  bool enablesFromListing = false;
};

class CLineScanPage : public CTablePage {
 public:
  CLineScanPage(const PageTable& table, std::string pageClass, LineScanRules rules = {});

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void ReadCameraParams(int opened) override;
  // The tooltip text of an edit ("" without one).
  CString RangeTip(UINT editId) const;

 protected:
  // A change of `field` was accepted and stored (edits: their applied value).
  virtual void AfterAccepted(const Field& field) {}
  void AfterSend(const Field& field, bool ok) override;
  const Field* FieldByKey(const std::string& key) const;
  // listedOnly: only the rules whose key the listing holds; source: only
  // the rules of that key.
  void ApplyRules(bool listedOnly = false, const std::string& source = {});

 private:
  void Spread(const std::string& key, double value);
  std::string ParentOf(const std::string& key) const;
  void ToggleLowPass();
  void Finish();

  LineScanRules m_rules;
  CToolTipCtrl m_ToolTip;
  const Field* m_accepted = nullptr;
};

// The control numbers of an edit row at n: edit n, spin n + 1, Set n + 2.
inline std::vector<UINT> EditIds(UINT n) { return {n, n + 1, n + 2}; }
// A button that sends its command and asks for no listing.
inline Field CommandRow(std::string caption, UINT id, std::string command, int waitMs) {
  Field f = ButtonRow(std::move(caption), id, std::move(command), waitMs, 0);
  f.after = OnSuccess::Store;
  return f;
}

// A button whose command the camera answers step by step (progress shown).
inline Field ProgressRow(std::string caption, UINT id, std::string command, int stepWaitMs, int steps) {
  Field f = CommandRow(std::move(caption), id, std::move(command), stepWaitMs);
  f.progressSteps = steps;
  return f;
}
// The flat-field calibration buttons: "FFCL=0" and, step by step, "FFCL=1".
inline std::vector<Field> FfcCalibrationRows(UINT initId, UINT execId) {
  return {CommandRow("Init", initId, "FFCL=0", 15000), ProgressRow("Exec", execId, "FFCL=1", 15000, 10)};
}

// A table taller than the page (13 rows, 12 above a region picture) wraps
// into columns of 12 rows.
inline PageTable Wrapped(PageTable t) {
  size_t rows = 0;
  for (const Field& f : t.fields) rows += f.hidden ? 0 : 1;
  if (rows > (t.region.id ? 12u : 13u)) t.rowsPerColumn = 12;
  return t;
}

// Registers a page that is its table and rules only.
void RegisterLineScanPage(const std::string& pageClass, const PageTable& table, LineScanRules rules);
// The baud-rate items of families 08, 24 and 25.
extern const std::vector<std::string> kBaudRates10;
// A calibration of family 24: on acceptance the gains it produced are listed.
Field CalibrationRow(std::string caption, UINT id, std::string command);
// Integer edits (caption, key, range), edit i at base + 10 i, read in order,
// then the extra fields.
PageTable IntEditTable(UINT idd, UINT base, const std::vector<std::tuple<std::string, std::string, Range>>& rows,
                       std::vector<Field> extra);

// The conflict reports of the line timing that families 07 and 08 share: the
// tap number limits the line period; the exposure must stay below it.
extern const Conflict kTapConflict, kExposureConflict, kPeriodConflict;

// The wire rules the line-scan pages share.
// Digital gain kept as (gain x 256) - 1: 255 is 1.0, 2047 is 8.
Field DigitalGain256Row(std::vector<UINT> ids, int waitMs = 2000);

}  // namespace sensorpanel
