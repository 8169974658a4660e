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
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <climits>
#include <limits>

#include <mfckit/controls/RangeSlider.h>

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

// What a text edit tells the user when its text cannot be sent.
struct TextMessages {
  std::string emptyEnglish, emptyChinese, tooLongEnglish, tooLongChinese;
  bool plain = false;  // in the program's plain box, Chinese for language 0 only
};

// The label of a table's field n has the id kFirstLabelId + n, so that it
// is shown and hidden with its row.
constexpr UINT kFirstLabelId = 0xD000;
// The box of a table's group g has the id kFirstGroupId + g.
constexpr UINT kFirstGroupId = 0xD800;
// The column head c of a table's group g has the id kFirstColumnHeadId + 8 g + c.
constexpr UINT kFirstColumnHeadId = 0xDC00;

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
  bool enterClamps = true;             // Enter clamps the edit before its Set (else sends it as typed)
  bool restoreFirst = true;            // a check box, radio, combo or baud-list change (an edit: its
                                       // Set) first restores the unapplied edit
  // Added for combo boxes, decimal and text edits and the rules of their pages.
  ComboSend send = ComboSend::Index;
  std::string readKey;                 // the listing key when it differs from `key`
  std::string format;                  // the sent value: "%d" (integers), "%.3f" (decimals) ...
  std::string shownFormat;             // decimals as shown (default: `format`), trailing zeros dropped
  double lower = 0, upper = 0, step = 0;  // decimal limits and spin step
  int align = 0;                       // integer edits: a kill-focus rounds down to a multiple;
                                       // the spin steps by it and Set clamps and rounds first
  std::string allowed;                 // text edits: the characters the camera accepts (empty: printable)
  size_t maxLength = 0;                // text edits: 0 unlimited
  Conflict conflict;                   // shown on ">130"
  double scale = 0;                    // decimals: the camera's value is shown / scale, sent * scale as %d
  double scaleOffset = 0;              // with scale: the camera's value is value * scale + scaleOffset
  int progressSteps = 0;               // buttons: the camera reports this many steps (waitMs each)
  bool sendOnLeave = false;            // edits without Set: leaving sends a changed value, Enter any value
  TextMessages textMessages;           // text edits: empty or too long
  // Added for pages with many rows: a check box or button placed to the
  // right of the previous one on its row (an edit without Set: of the
  // previous such edit).
  bool sameRow = false;
  // Added for the pages whose waits grow with the frame period: the wait
  // takes the host's extra reply time on top.
  bool extraTime = false;
  // Shown and applied values before the first listing (pages whose camera
  // starts from values of its own).
  double startShown = 0, startApplied = 0;
  // Decimals: the spin's down step stops here when it differs from the typed
  // value's lower limit (NaN: the lower limit).
  double stepFloor = std::numeric_limits<double>::quiet_NaN();
  // Text edits: a read-only text the page writes itself (a file path);
  // never read from the listing, edited, restored nor sent.
  bool display = false;
  // Radios: buttons on one line (0: all); the others go on below.
  int perLine = 0;
  // Radios: the buttons shown (0: all); the ones after them are created
  // hidden and still show and send their values.
  int shownOptions = 0;
  // Decimals: the applied value as an unapplied edit is put back (empty: as
  // shown), its trailing zeros dropped unless restoreKeepsZeros.
  std::string restoreFormat;
  bool restoreKeepsZeros = false;
  // Decimals: the listing's value is taken as a whole number.
  bool readWhole = false;
  // Index combos and radio groups with values: a listed value that names no
  // item or button leaves none selected (else the choice stays as it was).
  bool unlistedClears = true;
  // Baud lists: the page keeps the chosen entry before "BAUD=" is sent, so
  // the list shows it whatever the outcome (else only once the camera took
  // it: the page's value member of the list).
  bool baudChosenFirst = true;
  // Edits without an active-edit index (a user ID): taking the focus puts
  // nothing back, their Set puts nothing back first, and every put-back of
  // an unapplied edit drops their typed text too.
  bool unindexed = false;
  // Check boxes: a label before the box, which then starts a row of boxes
  // that are as wide as their texts. Buttons: a label before the button (and
  // the buttons that join its row).
  std::string label;
  // Decimals: the form the edit shows after a clamp, a spin step or an
  // accepted Set (empty: the shown form), trailing zeros dropped; the
  // listing and a put-back keep theirs.
  std::string changedFormat;
  // Check boxes, radios and combos: a refused change leaves the control as
  // the user set it until the next listing (no spring back).
  bool refusedStays = false;
  // Stepped edits: a spin click moves the keyboard focus into the edit, so
  // that an unapplied value of another edit is put back (else the focus
  // stays where it is).
  bool spinFocus = false;
  // Decimals: a spin step is clamped to the limits again (else a value at or
  // beyond a limit goes to it and any other moves by one step unbounded,
  // the edit's leaving clamp taking it back).
  bool stepClamps = false;
  // Stepped edits: a spin steps from the page's current value (else from the
  // number the edit shows, which may be typed and not yet applied).
  bool stepFromShown = false;
  // Stepped integers: the kill-focus clamp follows a spin click (else the
  // stepped value stands until the edit is next clamped).
  bool stepAligns = true;
  // Radios, check boxes and combos whose row asks for the listing: the
  // clicked value is stored before the listing is read, so the camera's
  // listed value is what the control shows (else the click's value).
  bool listingWins = false;
  // Baud lists: a failed "BAUD=" is followed by the check listing too.
  bool baudListsOnFailure = false;
  // Buttons: a static text of this id after the button, "0" until the page
  // shows there what the button read (0: none).
  UINT readingId = 0;
};

// A display-only picture of a region along the sensor (start, width keys),
// redrawn from the applied values after every listing and accepted change;
// with an enable key (a check box), the whole sensor while it is off.
struct RegionPicture {
  UINT id = 0;  // 0: the page has none
  std::string startKey, widthKey;
  int sensorWidth = 0;
  std::string enableKey = {};
};


// A titled group box around some of a table's fields, named by their keys
// (a button by its command, a field without one by "#" and its first id). The template lays out the fields of no group
// first, in table order, then each group's fields in the group's order. A
// group without a title only orders its fields; a group whose fields are all
// hidden is hidden too.
struct FieldGroup {
  std::string title;
  std::vector<std::string> members;
  // Heads on a line of their own below the title, one over each column of
  // the edits (with Set) that share their rows.
  std::vector<std::string> columns = {};
};

struct PageTable {
  UINT idd = 0;
  std::vector<Field> fields;
  std::vector<std::string> readOrder;  // keys read by ReadCameraParams, in order
  RegionPicture region = {};
  bool swallowRightButton = false;     // the right mouse button does nothing on the page
  int rowsPerColumn = 0;  // > 0: the template wraps its rows into columns of this many
  std::vector<FieldGroup> groups = {};  // a group's title takes a row of its own
  // The first edit counts as the active one, its reference for a send on
  // leaving 0, until another edit takes the focus (the matrix pages).
  bool firstEditActive = false;
  // A read takes what the controls show first, so that keys the listing
  // lacks keep the values shown (typed, unapplied text included).
  bool readTakesControls = false;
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
// A button whose fixed command changes nothing the page shows (no listing).
inline Field ActionRow(std::string caption, UINT id, std::string command, int waitMs) {
  Field f = ButtonRow(std::move(caption), id, std::move(command), waitMs, 0);
  f.after = OnSuccess::Store;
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
// The "Baud Rate:" combo: its items are the rates, read from "baud". It
// shows no entry before a listing names one.
inline Field BaudRow(UINT id, std::vector<std::string> rates = {"9600", "19200", "38400", "57600", "115200"}) {
  Field f = ComboRow("Baud Rate:", std::move(rates), id, "baud");
  f.send = ComboSend::Baud;
  f.startShown = -1;
  return f;
}
// A baud list with a value member: the chosen entry is stored once the
// camera took the rate, and the first entry shows before a listing.
inline Field BaudStoredOnAccept(Field f) {
  f.baudChosenFirst = false;
  f.startShown = 0;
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
inline Field RestoredAs(Field f, std::string format, bool keepZeros = false) {
  f.restoreFormat = std::move(format);
  f.restoreKeepsZeros = keepZeros;
  return f;
}
inline Field ReadWhole(Field f) {
  f.readWhole = true;
  return f;
}
// The table with its group boxes.
inline PageTable Grouped(PageTable t, std::vector<FieldGroup> groups) {
  t.groups = std::move(groups);
  return t;
}
inline PageTable FirstEditActive(PageTable t) {
  t.firstEditActive = true;
  return t;
}
inline Field PerLine(Field f, int buttons) {
  f.perLine = buttons;
  return f;
}
inline Field PathRow(std::string caption, UINT id) {
  Field f = TextRow(std::move(caption), {id, 0}, "", "", 0);
  f.display = true;
  return f;
}
inline Field WithConflict(Field f, Conflict c) {
  f.conflict = std::move(c);
  return f;
}
inline Field RefusedStays(Field f) {
  f.refusedStays = true;
  return f;
}
inline Field ReadFrom(Field f, std::string readKey) {
  f.readKey = std::move(readKey);
  return f;
}
inline Field WithExtraTime(Field f) {
  f.extraTime = true;
  return f;
}
// A check box with a label before it: the first of a row of boxes.
inline Field Labelled(Field f, std::string label) {
  f.label = std::move(label);
  return f;
}
// A check box or button to the right of the one before it; an edit without
// a Set button (and without a label) to the right of the edit before it,
// when that has no Set button either, or of the check box before it; an
// edit with a Set button to the right of the edit with a Set button before it.
inline Field OnSameRow(Field f) {
  f.sameRow = true;
  return f;
}
inline Field Wire(Field f, double scale, double offset = 0) {
  f.scale = scale;
  f.scaleOffset = offset;
  return f;
}
inline Field Aligned(Field f, int align) {
  f.align = align;
  return f;
}
// An integer edit whose spin steps by `step` within its range (no buddy integer).
// An edit without Set: leaving it sends a changed value, Enter sends it anyway.
inline Field SentOnLeave(Field f) {
  f.sendOnLeave = true;
  if (f.ids.size() > 2) f.ids[2] = 0;
  return f;
}
inline Field StartsAt(Field f, double shown, double applied) {
  f.startShown = shown;
  f.startApplied = applied;
  return f;
}
inline Field StartsAt(Field f, double value) { return StartsAt(std::move(f), value, value); }
inline Field StepFloor(Field f, double floor) {
  f.stepFloor = floor;
  return f;
}
inline Field Stepped(Field f, int step) {
  f.step = step;
  return f;
}
inline Field SpinFocuses(Field f) {
  f.spinFocus = true;
  return f;
}
// A stepped integer whose spin click leaves the value unclamped.
inline Field StepsUnclamped(Field f) {
  f.stepAligns = false;
  return f;
}
// A row with one of its rules set the other way than by default, e.g.
// With(row, &Field::stepClamps, true).
template <class T, class V>
Field With(Field f, T Field::*rule, V value) {
  f.*rule = value;
  return f;
}
inline PageTable ReadsControlsFirst(PageTable t) {
  t.readTakesControls = true;
  return t;
}
// The decimals of a page whose data exchange shows a double in its own form
// (a listed 1.2345 reads "1.2345"), but for those whose wire form is scaled
// or whose shown form is given: a put-back, a clamp, a step and an accepted
// Set show the row's format (or its put-back form), trailing zeros dropped.
inline PageTable ExchangedDecimals(PageTable t) {
  for (Field& f : t.fields) {
    if (f.kind != FieldKind::Decimal || f.scale != 0 || !f.shownFormat.empty()) continue;
    f.shownFormat = "%.15g";
    if (f.restoreFormat.empty()) f.restoreFormat = f.format;
    if (f.changedFormat.empty()) f.changedFormat = f.format;
  }
  return t;
}

// An integer typed in an edit or a table cell: an optional sign and digits,
// blanks around allowed; false for anything else, and the value unchanged.
bool ParseInt(const char* text, int* value);
// Drops trailing zeros, then trailing decimal points ("1.500" -> "1.5", "2.000" -> "2").
std::string TrimDecimalZeros(std::string text);
// The value of a printf format with one int or double argument.
std::string FormatInt(const std::string& format, int value);
std::string FormatDouble(const std::string& format, double value);

// The program's dialog face at a page's own size (the large texts of some pages).
void CreatePageFont(CFont* font, ICameraPageHost* host, int size);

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
  // No callback: a failed step stops the transfer (Failed). Asked only until
  // the user answers Skip All; later failures are skipped without asking.
  std::function<StepChoice(int step)> onFailure;
  // What a refused step does to the page's own list (marks it, takes it out):
  // called for every refused step, before the cancel flag and any question.
  std::function<void(int step)> onRefused;
  // Added for lists that follow each step: called after an accepted step.
  std::function<void(int step)> onSuccess;
  // Added for transfers that are one part of a longer run: the caller holds
  // the progress window for the whole run, and an accepted step shows the
  // run's position progressAt(step).
  std::function<int(int step)> progressAt;
  // Added for the flat-field point writes: the cancel flag is looked at
  // before every step too, so a Cancel pressed before a step (while the
  // caller switched the correction off) sends no step more.
  bool cancelBeforeStep = false;
};
TransferResult RunTransfer(ICameraPageHost* host, const Transfer& transfer);
// The progress window of a run a page holds itself (one or more transfers
// with progressAt, and the commands around them), open for the scope; a
// quiet run keeps its commands off the status line.
struct TransferScope {
  TransferScope(ICameraPageHost* h, int steps, bool quietStatus = false) : host(h), quiet(quietStatus) {
    host->BeginTransfer(steps);
    if (quiet) host->ShowCommandStatus(false);
  }
  ~TransferScope() {
    if (quiet) host->ShowCommandStatus(true);
    host->EndTransfer();
  }
  TransferScope(const TransferScope&) = delete;
  TransferScope& operator=(const TransferScope&) = delete;
  ICameraPageHost* host;
  bool quiet;
};

// The y (dialog units) below the rows of a table's first column, where a
// page places controls of its own.
int RowsBottom(const PageTable& table);
// The resource-script text of a page's dialog template, laid out from its table.
std::string PageTemplateText(const PageTable& table);
// Registers the class's factory and its dialog template.
void RegisterTablePage(const std::string& pageClass, const PageTable& table,
                       std::function<std::unique_ptr<CCameraPage>()> factory);
// A page class that is its table alone, without hooks.
void RegisterPlainTablePage(const std::string& pageClass, const PageTable& table);
// Registers the page class of every form 0 .. last of a family group: each
// form's table, kept for the program's life, and a Page(table, form).
template <class Page, class Form>
void RegisterFormPages(Form last, PageTable (*tableOf)(Form), const char* (*classOf)(Form)) {
  static const std::vector<PageTable> tables = [&] {
    std::vector<PageTable> t;
    for (int f = 0; f <= static_cast<int>(last); ++f) t.push_back(tableOf(static_cast<Form>(f)));
    return t;
  }();
  for (size_t f = 0; f < tables.size(); ++f) {
    const PageTable& table = tables[f];
    const Form form = static_cast<Form>(f);
    RegisterTablePage(classOf(form), table, [&table, form] { return std::make_unique<Page>(table, form); });
  }
}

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
  // The value part of an edit's command (default: the field's format or scale).
  virtual std::string EncodeValue(const Field& field, double value) const;
  // The step an integer edit is aligned to (pages whose step follows the
  // camera type override it).
  // (The default is the table's, or what SetEditAlign gave.)
  virtual int EditAlign(const Field& field) const;
  // The key a field's command is sent with (pages whose camera names a
  // setting by what it reported).
  virtual std::string CommandKey(const Field& field) const { return field.key; }
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 public:
  // Limits and lists that follow the camera (type, model, mode), set by hooks
  // and by the builders that pages of a family share.
  void SetSpinRange(const std::string& key, Range range);
  void SetDecimalLimits(const std::string& key, double lower, double upper);
  // Shown and applied value of a field, shown at once (hooks that read a key their own way).
  void SetFieldValue(const std::string& key, double value);
  // Enables or disables every control of a field.
  void EnableField(const std::string& key, bool enable);
  // Shows or hides a field's row: its controls and its label; its group's
  // box is shown while any of the group's fields is.
  void ShowField(const std::string& key, bool show);
  // The sensor width of the region picture (0 .. width), e.g. by model.
  void SetRegionWidth(int width);
  void UpdateRegionPicture();
  // The values a combo box's items send and are read as, where they follow the camera.
  void SetComboValues(const std::string& key, std::vector<int> values);
  // The items of a combo box refilled by the page (the selection is kept by index).
  void SetComboItems(UINT id, const std::vector<std::string>& items);
  // Checks or clears a check box and keeps it so (a box whose command the page sends itself).
  void SetCheckState(UINT id, bool on);
  double AppliedDecimal(const std::string& key) const;

 protected:
  ICameraPageHost* PageHost() const;
  const PageTable& FieldTable() const { return m_table; }
  // Sends a command of the page with the refresh rule of `field`; reports a
  // conflict from the field's texts. The command is the page's own (hooks).
  // `accepted` runs once the camera took the command, before any listing.
  bool SendFieldCommand(const Field& field, const std::string& command, const std::function<void()>& accepted = {});
  // The listing of the open camera is asked for again ("sta" on type 1).
  bool RefreshListing(int waitMs);
  void ShowValues();          // UpdateData(FALSE)
  // UpdateData(TRUE): what the controls show becomes the shown values (an
  // edit without a number keeps its value).
  void TakeControls();
  // A message box of the page in the current language (none for other
  // languages, or with englishOtherwise the English text for any but Chinese).
  void ShowPageMessage(const std::string& english, const std::string& chinese, bool englishOtherwise = false);
  void RestoreUnappliedEdit();
  // The alignment (and spin step) of an integer edit as the camera type asks.
  void SetEditAlign(const std::string& key, int align, int step = 0);
  // A conflict report that the page composes itself (texts chosen at run time).
  void ShowConflictReport(const Conflict& conflict);
  // Enter in an edit of the page (target: the window with the focus) clamps and applies it.
  void ApplyFocusedEdit(HWND target = nullptr);

 private:
  int FieldOf(const std::string& key) const;
  int EditIndex(int field) const;  // the field's position among the edits
  void ClampEdit(int field);
  double Clamped(int field, double value) const;  // to the edit's limits and alignment
  void ApplyEdit(int field);
  void ChooseRadio(int field, int button);
  void ToggleCheck(int field);
  void PressButton(int field);
  void ChooseCombo(int field);
  void ChooseBaud(int field);
  void StepDecimal(int field, int delta);
  void SendOnLeave(int field, bool enter);
  bool IsEditKind(int field) const;
  int ComboCount(int field) const;  // the items the combo box holds now
  std::string ComboText(int field, int index) const;
  void ShowEdit(int field, double value);
  void ShowChangedEdit(int field, double value);  // after a clamp, a spin step or an accepted Set
  // The edit's number; text that is no number prompts as the data exchange
  // does unless `prompt` is false, and gives false.
  bool ReadEdit(int field, double* value, bool prompt = true);
  void RestoreUnindexedEdit(int field);  // the applied text back into the edit
  void ReportConflict(const Field& field);

  const PageTable& m_table;
  std::vector<double> m_shown, m_applied;
  std::vector<std::string> m_textShown, m_textApplied;
  std::vector<std::pair<double, double>> m_limits;  // decimal limits as set by hooks
  std::vector<std::vector<int>> m_values;  // per field: what its items send (the table's, or set by a hook)
  double m_leaveReference = 0;             // the applied value when the send-on-leave edit got the focus
  std::unique_ptr<CRangeSlider> m_region;
  int m_nRegionWidth = 0;
  std::vector<int> m_edits;   // field indexes of the edits, in table order
  int m_nActiveEdit = -1;
  std::vector<int> m_aligns, m_steps;  // integer edits' alignment and spin step, from the table unless a hook set them
  void StepEdit(int field, int delta);
};

}  // namespace sensorpanel
