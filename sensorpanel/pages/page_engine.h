// The one settings-page pattern, driven by a table of fields: radio groups,
// combo boxes, integer, decimal and text edits with a Set button, check
// boxes and fixed-command buttons. The page reads its keys from the kept
// listing in a fixed order, clamps an edit to its limits when it loses the
// focus, sends "key=value" on a click, a selection, a Set or Enter, shows the
// previous value again when the camera refuses, and reports a parameter
// conflict where its table gives the texts. A page class is its table plus a
// few hooks.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <climits>

#include "page_contract.h"

namespace sensorpanel {

enum class FieldKind {
  Radio,
  Edit,     // integer; ids: edit, spin (0: none, the range is fixed), Set (0: none)
  Check,
  Button,
  Combo,    // drop list of options; sends the index, its mapped value or its text
  Decimal,  // double; ids: edit, spin (0: none), Set (0: none); spin steps by `step`
  Text,     // text sent as typed, after the character check; ids: edit, Set (0: none)
};

// How a combo box's selection is sent and read.
enum class ComboSend {
  Index,  // key=index (or values[index] where values are given)
  Text,   // key=the item's text; the listing's value selects the item with that text
  Baud,   // the baud-rate rule: "BAUD=" + text, the port reopened, then a check listing
};

// The report of a refused change (">130"): the text and the names of the
// settings involved, per language.
struct Conflict {
  std::string english, chinese;
  std::vector<std::string> namesEnglish, namesChinese;
  bool empty() const { return english.empty() && chinese.empty(); }
};

// What a successful change does besides showing the value.
enum class OnSuccess {
  Store,      // the shown (and applied) value takes the value sent
  List,       // the page asks for the listing instead (it reloads every page)
  ListOnly,   // as List, and the value is not stored (the listing brings it)
};

struct Range {
  int lower = 0, upper = 0;
};

struct Field {
  FieldKind kind = FieldKind::Radio;
  std::string caption;                 // the label (check box and button: their text)
  std::vector<std::string> options;    // radio button texts, in order
  std::vector<UINT> ids;               // radios: one per button; edit: edit, spin, Set; others: one
  std::string key;                     // sent as key=value (Button: the whole command)
  std::vector<int> values;             // radio values (empty: the button's position)
  Range range;                         // edits: the spin range
  int waitMs = 2000;
  OnSuccess after = OnSuccess::Store;
  int listWaitMs = 3000;
  bool hidden = false;                 // created without WS_VISIBLE
  bool enter = true;                   // Enter in this edit applies it
  bool restoreFirst = true;            // a check box change first restores the unapplied edit
  // Added for combo boxes, decimal and text edits and the rules of their pages.
  ComboSend send = ComboSend::Index;
  std::string readKey;                 // the listing key when it differs from `key`
  std::string format;                  // the sent value: "%d" (integers), "%.3f" (decimals) ...
  std::string shownFormat;             // decimals as shown (default: `format`), trailing zeros dropped
  double lower = 0, upper = 0, step = 0;  // decimal limits and spin step; an integer edit with a step
                                          // has a spin that the page steps (then clamps and aligns)
  int align = 0;                       // integer edits: a kill-focus rounds down to a multiple
  std::string allowed;                 // text edits: the characters the camera accepts (empty: printable)
  size_t maxLength = 0;                // text edits: 0 unlimited
  Conflict conflict;                   // shown on ">130"
  // Decimals the camera counts in units of 1/scale: listed and sent as the
  // whole number of shown value x scale (0: sent as shown).
  double scale = 0;
  // Added for pages with many rows: a check box or button placed to the
  // right of the previous one on its row.
  bool sameRow = false;
};

struct PageTable {
  UINT idd = 0;
  std::vector<Field> fields;
  std::vector<std::string> readOrder;  // keys read by ReadCameraParams, in order
};

// Table rows as the page files write them.
inline Field RadioRow(std::string caption, std::vector<std::string> options, std::vector<UINT> ids, std::string key,
                      OnSuccess after = OnSuccess::Store, int listWaitMs = 3000) {
  Field f;
  f.kind = FieldKind::Radio;
  f.caption = std::move(caption);
  f.options = std::move(options);
  f.ids = std::move(ids);
  f.key = std::move(key);
  f.after = after;
  f.listWaitMs = listWaitMs;
  return f;
}
inline Field EditRow(std::string caption, std::vector<UINT> ids, std::string key, Range range, int waitMs = 2000,
                     OnSuccess after = OnSuccess::Store, int listWaitMs = 3000) {
  Field f;
  f.kind = FieldKind::Edit;
  f.caption = std::move(caption);
  f.ids = std::move(ids);
  f.key = std::move(key);
  f.range = range;
  f.waitMs = waitMs;
  f.after = after;
  f.listWaitMs = listWaitMs;
  return f;
}
inline Field ButtonRow(std::string caption, UINT id, std::string command, int waitMs, int listWaitMs) {
  Field f;
  f.kind = FieldKind::Button;
  f.caption = std::move(caption);
  f.ids = {id};
  f.key = std::move(command);
  f.waitMs = waitMs;
  f.after = OnSuccess::ListOnly;
  f.listWaitMs = listWaitMs;
  return f;
}
inline Field Hidden(Field f) {
  f.hidden = true;
  return f;
}
inline Field CheckRow(std::string caption, UINT id, std::string key, OnSuccess after = OnSuccess::Store,
                      int listWaitMs = 3000) {
  Field f;
  f.kind = FieldKind::Check;
  f.caption = std::move(caption);
  f.ids = {id};
  f.key = std::move(key);
  f.after = after;
  f.listWaitMs = listWaitMs;
  return f;
}
inline Field ComboRow(std::string caption, std::vector<std::string> items, UINT id, std::string key,
                      OnSuccess after = OnSuccess::Store, int listWaitMs = 3000) {
  Field f;
  f.kind = FieldKind::Combo;
  f.caption = std::move(caption);
  f.options = std::move(items);
  f.ids = {id};
  f.key = std::move(key);
  f.after = after;
  f.listWaitMs = listWaitMs;
  return f;
}
// The "Baud Rate:" combo: its items are the rates, read from "baud".
inline Field BaudRow(UINT id, std::vector<std::string> rates = {"9600", "19200", "38400", "57600", "115200"}) {
  Field f = ComboRow("Baud Rate:", std::move(rates), id, "baud");
  f.send = ComboSend::Baud;
  return f;
}
// ids: edit, spin (0: none), Set (0: none). format is the sent value ("%.3f").
inline Field DecimalRow(std::string caption, std::vector<UINT> ids, std::string key, double lower, double upper,
                        double step, std::string format, int waitMs = 2000, OnSuccess after = OnSuccess::Store,
                        int listWaitMs = 3000) {
  Field f;
  f.kind = FieldKind::Decimal;
  f.caption = std::move(caption);
  f.ids = std::move(ids);
  f.key = std::move(key);
  f.lower = lower;
  f.upper = upper;
  f.step = step;
  f.format = std::move(format);
  f.waitMs = waitMs;
  f.after = after;
  f.listWaitMs = listWaitMs;
  return f;
}
inline Field TextRow(std::string caption, std::vector<UINT> ids, std::string key, std::string allowed,
                     size_t maxLength, int waitMs = 2000) {
  Field f;
  f.kind = FieldKind::Text;
  f.caption = std::move(caption);
  f.ids = std::move(ids);
  f.key = std::move(key);
  f.allowed = std::move(allowed);
  f.maxLength = maxLength;
  f.waitMs = waitMs;
  return f;
}
inline Field WithConflict(Field f, Conflict c) {
  f.conflict = std::move(c);
  return f;
}
inline Field ReadFrom(Field f, std::string readKey) {
  f.readKey = std::move(readKey);
  return f;
}
inline Field OnSameRow(Field f) {
  f.sameRow = true;
  return f;
}
inline Field Aligned(Field f, int align) {
  f.align = align;
  return f;
}
inline Field Stepped(Field f, int step) {
  f.step = step;
  return f;
}

// Drops trailing zeros, then a trailing decimal point ("1.500" -> "1.5", "2.000" -> "2").
std::string TrimDecimalZeros(std::string text);
// The value of a printf format with one int or double argument.
std::string FormatInt(const std::string& format, int value);
std::string FormatDouble(const std::string& format, double value);

// A long transfer of numbered steps (coefficient and table writes) with the
// progress dialog. A failed step asks `onFailure` what to do; a transfer with
// skipped steps is partial and never followed by its save command.
enum class StepChoice { Retry, Skip, SkipAll, Stop };
enum class TransferResult { Complete, Partial, Cancelled, Failed, SaveFailed };
struct Transfer {
  int steps = 0;
  std::function<std::string(int step)> command;  // the command of step 0 .. steps-1
  int waitMs = 5000;
  std::string save;                              // sent after a complete transfer (empty: none)
  int saveWaitMs = 5000;
  // No callback: a failed step stops the transfer (Failed).
  std::function<StepChoice(int step)> onFailure;
};
TransferResult RunTransfer(ICameraPageHost* host, const Transfer& transfer);

// The resource-script text of a page's dialog template, laid out from its table.
std::string PageTemplateText(const PageTable& table);
// Registers the class's factory and its dialog template.
void RegisterTablePage(const std::string& pageClass, const PageTable& table,
                       std::function<std::unique_ptr<CCameraPage>()> factory);

class CTablePage : public CCameraPage {
 public:
  CTablePage(const PageTable& table, std::string pageClass);

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void ReadCameraParams(int opened) override;

  // The state a test or a hook looks at.
  int Shown(const std::string& key) const;
  int Applied(const std::string& key) const;
  double ShownDecimal(const std::string& key) const;
  std::string ShownText(const std::string& key) const;
  int ActiveEdit() const { return m_nActiveEdit; }
  Range SpinRange(const std::string& key) const;

 protected:
  // Hooks: before and after the keys are read (range set-ups), and after a
  // field's command was answered (ok: accepted).
  virtual void BeforeRead() {}
  virtual void AfterRead() {}
  virtual void AfterSend(const Field& field, bool ok) {}
  // The step an integer edit is aligned to (pages whose step follows the
  // camera type override it).
  // (The default is the table's, or what SetEditAlign gave.)
  virtual int EditAlign(const Field& field) const;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void SetSpinRange(const std::string& key, Range range);
  void SetDecimalLimits(const std::string& key, double lower, double upper);
  ICameraPageHost* PageHost() const;
  const PageTable& FieldTable() const { return m_table; }
  // Sends a command of the page with the refresh rule of `field`; reports a
  // conflict from the field's texts. The command is the page's own (hooks).
  bool SendFieldCommand(const Field& field, const std::string& command);
  // The listing of the open camera is asked for again ("sta" on type 1).
  bool RefreshListing(int waitMs);
  void ShowValues();          // UpdateData(FALSE)
  void RestoreUnappliedEdit();
  // Added for pages whose hooks move other values: the shown and applied
  // value of a field, shown at once; the alignment of an integer edit as the
  // camera type asks; and the key an edit sends when a selector of the page
  // chooses it.
  void SetFieldValue(const std::string& key, double value);
  void SetEditAlign(const std::string& key, int align, int step = 0);
  virtual std::string CommandKey(const Field& field) const { return field.key; }
  // A conflict report that the page composes itself (texts chosen at run time).
  void ShowConflictReport(const Conflict& conflict);
  // Enter in an edit of the page (target: the window with the focus) clamps and applies it.
  void ApplyFocusedEdit(HWND target = nullptr);

 private:
  int FieldOf(const std::string& key) const;
  int EditIndex(int field) const;  // the field's position among the edits
  void ClampEdit(int field);
  void ApplyEdit(int field);
  void ChooseRadio(int field, int button);
  void ToggleCheck(int field);
  void PressButton(int field);
  void ChooseCombo(int field);
  void ChooseBaud(int field);
  void StepDecimal(int field, int delta);
  bool IsEditKind(int field) const;
  void ShowEdit(int field, double value);
  bool ReadEdit(int field, double* value);
  std::string CommandValue(int field, double value) const;
  void ReportConflict(const Field& field);

  const PageTable& m_table;
  std::vector<double> m_shown, m_applied;
  std::vector<std::string> m_textShown, m_textApplied;
  std::vector<std::pair<double, double>> m_limits;  // decimal limits as set by hooks
  std::vector<int> m_edits;   // field indexes of the edits, in table order
  int m_nActiveEdit = -1;
  std::vector<int> m_aligns, m_steps;  // integer edits' alignment and spin step, from the table unless a hook set them
  void StepEdit(int field, int delta);
};

}  // namespace sensorpanel
