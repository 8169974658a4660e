// The one settings-page pattern, driven by a table of fields: radio groups,
// spin-paired integer edits with a Set button, check boxes and fixed-command
// buttons. The page reads its keys from the kept listing in a fixed order,
// clamps an edit to its spin range when it loses the focus, sends "key=value"
// on a click, a Set or Enter, and shows the previous value again when the
// camera refuses. A page class is its table plus a few hooks.
#pragma once

#include <string>
#include <vector>

#include <climits>

#include "page_contract.h"

namespace sensorpanel {

enum class FieldKind { Radio, Edit, Check, Button };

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
  int ActiveEdit() const { return m_nActiveEdit; }
  Range SpinRange(const std::string& key) const;

 protected:
  // Hooks: before and after the keys are read (range set-ups).
  virtual void BeforeRead() {}
  virtual void AfterRead() {}
  void SetSpinRange(const std::string& key, Range range);
  ICameraPageHost* PageHost() const;
  void ShowValues();          // UpdateData(FALSE)
  void RestoreUnappliedEdit();
  void ApplyFocusedEdit();

 private:
  int FieldOf(const std::string& key) const;
  int EditIndex(int field) const;  // the field's position among the edits
  void ClampEdit(int field);
  void ApplyEdit(int field);
  void ChooseRadio(int field, int button);
  void ToggleCheck(int field);
  void PressButton(int field);
  bool Send(const Field& field, const std::string& command);

  const PageTable& m_table;
  std::vector<int> m_shown, m_applied;
  std::vector<int> m_edits;   // field indexes of the edits, in table order
  int m_nActiveEdit = -1;
};

}  // namespace sensorpanel
