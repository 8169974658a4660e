#include "page_engine.h"
#include "page_data.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace sensorpanel {
namespace {

// Template layout in dialog units: one row per visible field.
constexpr int kRowHeight = 16, kLabelWidth = 96, kOptionWidth = 66, kTop = 8, kLeft = 8;
constexpr int kPageWidth = 400;  // the tab area's width

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

bool IsEdit(FieldKind k) { return k == FieldKind::Edit || k == FieldKind::Decimal || k == FieldKind::Text; }
UINT IdAt(const Field& f, size_t i) { return i < f.ids.size() ? f.ids[i] : 0; }
UINT SpinId(const Field& f) { return f.kind == FieldKind::Text ? 0 : IdAt(f, 1); }
UINT SetId(const Field& f) { return IdAt(f, f.kind == FieldKind::Text ? 1 : 2); }
bool OptionShown(const Field& f, size_t i) { return f.shownOptions <= 0 || i < static_cast<size_t>(f.shownOptions); }

// Without a list of its own a text takes every byte but those that could end
// the command line or add another (control bytes, CR and LF among them, and
// "="); spaces and bytes of other scripts go out as typed.
bool AcceptedCharacter(const Field& f, char c) {
  if (!f.allowed.empty()) return f.allowed.find(c) != std::string::npos;
  const unsigned char b = static_cast<unsigned char>(c);
  return b >= ' ' && b != 0x7f && c != '=';
}

}  // namespace

bool ParseInt(const char* s, int* value) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s, &end, 10);
  if (end == s || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  while (*end == ' ') ++end;
  if (*end != '\0') return false;
  *value = static_cast<int>(v);
  return true;
}

std::string TrimDecimalZeros(std::string text) {
  // The zeros of an exponent ("1.5e+20") are no decimals.
  if (text.find('.') == std::string::npos || text.find_first_of("eE") != std::string::npos) return text;
  while (!text.empty() && text.back() == '0') text.pop_back();
  while (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

std::string FormatInt(const std::string& format, int value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format.empty() ? "%d" : format.c_str(), value);
  return buf;
}

std::string FormatDouble(const std::string& format, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format.empty() ? "%.3f" : format.c_str(), value);
  return buf;
}

TransferResult RunTransfer(ICameraPageHost* host, const Transfer& t) {
  if (!host) return TransferResult::Failed;
  struct Guard {
    ICameraPageHost* h;
    ~Guard() {
      if (h) h->EndTransfer();
    }
  } guard{t.progressAt ? nullptr : host};
  if (!t.progressAt) host->BeginTransfer(t.steps);
  bool skipped = false, skipAll = false;
  int done = 0;
  for (int step = 0; step < t.steps;) {
    if (t.cancelBeforeStep && host->TransferCancelled()) return TransferResult::Cancelled;
    if (host->SendCommand(t.command(step).c_str(), t.waitMs, 1)) {
      if (t.onSuccess) t.onSuccess(step);
      if (host->TransferCancelled()) return TransferResult::Cancelled;
      ++done;
      host->SetTransferProgress(t.progressAt ? t.progressAt(step) : done);
      ++step;
      continue;
    }
    if (t.onRefused) t.onRefused(step);
    if (host->TransferCancelled()) return TransferResult::Cancelled;
    const StepChoice choice = skipAll ? StepChoice::Skip : t.onFailure ? t.onFailure(step) : StepChoice::Stop;
    switch (choice) {
      case StepChoice::Retry:
        continue;
      case StepChoice::SkipAll:
        skipAll = true;
        [[fallthrough]];
      case StepChoice::Skip:
        skipped = true;
        // A skipped step is behind us too: the share before the next moves on.
        if (t.progressAt) host->SetTransferProgress(t.progressAt(step));
        ++step;
        continue;
      case StepChoice::Stop:
        // What was written stays in the camera, but the table is not whole.
        return done > 0 || skipped ? TransferResult::Partial : TransferResult::Failed;
    }
  }
  if (skipped) return TransferResult::Partial;
  if (!t.save.empty() && !host->SendCommand(t.save.c_str(), t.saveWaitMs, 1)) return TransferResult::SaveFailed;
  return TransferResult::Complete;
}

namespace {

// A check box or button marked sameRow joins the row of the check box or
// button shown before it (a button, of a radio row too); an edit without
// Set, the row of such an edit or of a check box; an edit with Set, the row
// of such an edit.
bool JoinsRow(const Field& f, const Field* previous) {
  const auto narrow = [](const Field& g) { return g.kind == FieldKind::Check || g.kind == FieldKind::Button; };
  const auto bare = [](const Field& g) { return IsEdit(g.kind) && !SetId(g); };
  const auto withSet = [](const Field& g) { return IsEdit(g.kind) && SetId(g); };
  return f.sameRow && !f.hidden && previous &&
         ((narrow(f) && narrow(*previous)) || (f.kind == FieldKind::Button && previous->kind == FieldKind::Radio) ||
          (bare(f) && (bare(*previous) || previous->kind == FieldKind::Check)) || (withSet(f) && withSet(*previous)));
}

// A group member names a field by its key, or by "#" and its first id.
bool Names(const std::string& member, const Field& f) {
  if (member.empty()) return false;
  if (member[0] == '#') return !f.ids.empty() && member == "#" + std::to_string(f.ids[0]);
  return member == f.key;
}

// The group a field belongs to (-1: none).
int GroupOf(const PageTable& table, const Field& f) {
  for (size_t g = 0; g < table.groups.size(); ++g)
    for (const std::string& member : table.groups[g].members)
      if (Names(member, f)) return static_cast<int>(g);
  return -1;
}

bool GroupShown(const PageTable& table, size_t g) {
  for (const std::string& member : table.groups[g].members)
    for (const Field& f : table.fields)
      if (Names(member, f) && !f.hidden) return true;
  return false;
}

// The template's order: the fields of no group in table order, then each
// group's title (an entry -1 - group, for a titled group that is shown) and
// its fields.
std::vector<int> LayoutOrder(const PageTable& table) {
  std::vector<int> order;
  for (size_t i = 0; i < table.fields.size(); ++i)
    if (GroupOf(table, table.fields[i]) < 0) order.push_back(static_cast<int>(i));
  for (size_t g = 0; g < table.groups.size(); ++g) {
    if (!table.groups[g].title.empty()) order.push_back(-1 - static_cast<int>(g));
    for (const std::string& key : table.groups[g].members)
      for (size_t i = 0; i < table.fields.size(); ++i)
        if (Names(key, table.fields[i]) && GroupOf(table, table.fields[i]) == static_cast<int>(g)) {
          order.push_back(static_cast<int>(i));
          break;
        }
  }
  return order;
}

int CountRows(const PageTable& table) {
  int rows = 0;
  const Field* previous = nullptr;
  for (int entry : LayoutOrder(table)) {
    if (entry < 0) {
      const size_t g = static_cast<size_t>(-1 - entry);
      if (GroupShown(table, g)) rows += table.groups[g].columns.empty() ? 1 : 2;
      previous = nullptr;
      continue;
    }
    const Field& f = table.fields[entry];
    if (f.hidden) continue;
    if (!JoinsRow(f, previous)) ++rows;
    previous = &f;
  }
  return rows;
}

// About how wide a text stands in the dialog font, capitals counting wider
// than other characters (in quarter units while summing).
int TextWidth(const std::string& text) {
  int quarters = 0;
  for (char c : text) quarters += std::isupper(static_cast<unsigned char>(c)) ? 20 : 13;
  return (quarters + 3) / 4;
}

int ButtonWidth(const Field& f) { return std::max(50, 5 * static_cast<int>(f.caption.size()) + 10); }

}  // namespace

namespace {

// The table's own rows per column; else a table taller than the tab area (13
// rows, 12 above a region picture) wraps into columns of 12 rows, so that no
// control lies below the page's end.
int RowsPerColumn(const PageTable& table) {
  if (table.rowsPerColumn > 0) return table.rowsPerColumn;
  return CountRows(table) > (table.region.id ? 12 : 13) ? 12 : INT_MAX;
}

}  // namespace

int RowsBottom(const PageTable& table) {
  return kTop + std::min(CountRows(table), RowsPerColumn(table)) * kRowHeight;
}

std::string PageTemplateText(const PageTable& table) {
  std::ostringstream t;
  // Long pages wrap their rows into columns of rowsPerColumn rows.
  const int perColumn = RowsPerColumn(table);
  const int visible = CountRows(table);
  // Columns are compact so that two fit the tab area: shorter labels and
  // edits, radio buttons as wide as their texts.
  const bool compact = visible > perColumn;
  const int labelWidth = compact ? 72 : kLabelWidth, editWidth = compact ? 56 : 70, comboWidth = compact ? 80 : 100;
  const int setWidth = compact ? 28 : 30;
  // An edit with its spin and Set, and the gap before what joins its row.
  const int editSetSpan = editWidth + 14 + setWidth + 6;
  const int columnWidth = 200;  // compact label, edit, spin and Set, and a gap
  // Radio buttons are as wide as their widest text, the circle and a gap, at
  // least the standard width on a full page; compact columns drop that minimum.
  auto optionWidth = [&](const Field& f) {
    int longest = 0;
    for (const std::string& o : f.options) longest = std::max(longest, TextWidth(o));
    return std::max(compact ? 30 : kOptionWidth, 20 + longest);
  };
  // A radio row goes on over as many lines as its options need, so that it
  // never runs into the next column or past the page's right edge.
  auto optionsPerLine = [&](const Field& f) {
    const int options = std::max<int>(1, static_cast<int>(f.ids.size()));
    if (f.kind == FieldKind::Radio && f.perLine > 0) return std::min(f.perLine, options);
    if (f.kind != FieldKind::Radio) return options;
    const int room = compact ? columnWidth - labelWidth - 4 : kPageWidth - 2 * kLeft - labelWidth;
    return std::clamp(room / optionWidth(f), 1, options);
  };
  auto linesOf = [&](const Field& f) {
    return f.kind == FieldKind::Radio ? (static_cast<int>(f.ids.size()) + optionsPerLine(f) - 1) / optionsPerLine(f) : 1;
  };
  int line = 0, right = kPageWidth - kLeft;  // the page is wide enough for its widest row
  int lastLine = 0;                   // the line of the field shown last
  const Field* previous = nullptr;    // the field shown last, and where a field joining its row starts
  int nextX = 0;
  // The lines of a group's shown fields, its title's line not counted.
  auto groupLines = [&](size_t g) {
    int lines = 0;
    const Field* before = nullptr;
    for (int entry : LayoutOrder(table)) {
      if (entry < 0 || GroupOf(table, table.fields[entry]) != static_cast<int>(g) || table.fields[entry].hidden) continue;
      if (!JoinsRow(table.fields[entry], before)) lines += linesOf(table.fields[entry]);
      before = &table.fields[entry];
    }
    return lines;
  };
  struct Box {
    size_t group;
    int line, left, lines;
    bool shown;
  };
  std::vector<Box> boxes;
  for (int entry : LayoutOrder(table)) {
    if (entry < 0) {
      // A group's title line; the group stays in one column.
      const size_t g = static_cast<size_t>(-1 - entry);
      const std::vector<std::string>& heads = table.groups[g].columns;
      const int lines = groupLines(g) + (heads.empty() ? 0 : 1);
      const bool shown = GroupShown(table, g);
      if (shown && compact && line % perColumn + 1 + lines > perColumn) line = (line / perColumn + 1) * perColumn;
      const int left = kLeft + (line / perColumn) * columnWidth;
      boxes.push_back({g, line, left, lines, shown});
      // The column heads stand over the edits of the rows below, on the line after the title.
      for (size_t c = 0; c < heads.size(); ++c)
        t << "    LTEXT " << Quoted(heads[c]) << ", " << kFirstColumnHeadId + 8 * g + c << ", "
          << left + labelWidth + static_cast<int>(c) * editSetSpan << ", " << kTop + ((line + 1) % perColumn) * kRowHeight + 2
          << ", " << editSetSpan - 6 << ", 10" << (shown ? "" : ", NOT WS_VISIBLE") << "\n";
      if (shown) line += heads.empty() ? 1 : 2;
      previous = nullptr;
      continue;
    }
    const size_t index = static_cast<size_t>(entry);
    const Field& f = table.fields[index];
    const bool joined = JoinsRow(f, previous);
    // A check box in a row of boxes (labelled, or joining another control's
    // row) is as wide as its text and the box; any other, as wide as a row's
    // label and edit.
    const bool boxRow = f.kind == FieldKind::Check && (!f.label.empty() || joined);
    const int checkWidth = boxRow ? TextWidth(f.caption) + 18 : 120;
    // A field that does not fit below the last one in its column starts the next column.
    if (!joined && !f.hidden && compact && line % perColumn + linesOf(f) > perColumn) line = (line / perColumn + 1) * perColumn;
    const int at = joined ? lastLine : line;
    const int y = kTop + (at % perColumn) * kRowHeight;
    const int left = joined ? nextX : kLeft + (at / perColumn) * columnWidth;
    // The control's left: after the row's label, a joined edit and a check
    // box without a label where the row goes on.
    const bool ownLabel = f.kind == FieldKind::Check || f.kind == FieldKind::Button;
    const bool labelled = ownLabel ? !f.label.empty() : !(joined && IsEdit(f.kind));
    const std::string& labelText = ownLabel ? f.label : f.caption;
    const int x = labelled ? left + labelWidth : left;
    const int option = optionWidth(f), perLine = optionsPerLine(f);
    if (!f.hidden) {
      previous = &f;
      lastLine = at;
      if (!joined) line += linesOf(f);
      // A button joining a radio row goes on after the row's first line.
      nextX = f.kind == FieldKind::Check    ? x + (boxRow ? checkWidth + 4 : 126)
              : IsEdit(f.kind) && SetId(f)  ? x + editSetSpan
              : IsEdit(f.kind)              ? x + editWidth + (SpinId(f) ? 10 : 0) + 6
              : f.kind == FieldKind::Radio  ? x + perLine * option + 2
                                            : x + ButtonWidth(f) + 6;
    }
    const std::string hide = f.hidden ? " | NOT WS_VISIBLE" : "";    // inside a style expression
    const std::string hideStyle = f.hidden ? ", NOT WS_VISIBLE" : "";  // as the style field
    if (!f.hidden) {
      right = std::max(right, f.kind == FieldKind::Radio    ? x + perLine * option
                              : f.kind == FieldKind::Combo  ? x + comboWidth
                              : f.kind == FieldKind::Check  ? x + checkWidth
                              : f.kind == FieldKind::Button ? x + 120
                                                            : x + editWidth + 44);
    }
    // A caption longer than its place goes on over two lines beside its row,
    // within the row's height so that it stays clear of the next row's. The
    // estimate runs up to an eighth short of the dialog font's real widths
    // ("Area Exposure Time:" in a compact column), so it is judged with that
    // margin: a caption cut after its first line would lose its end.
    const bool twoLines = TextWidth(labelText) * 9 > labelWidth * 8;
    if (labelled)
      t << "    LTEXT " << Quoted(labelText) << ", " << kFirstLabelId + index << ", " << left << ", "
        << (twoLines ? y - 1 : y + 2) << ", "
        << labelWidth - 4 << ", " << (twoLines ? kRowHeight : 10) << hideStyle << "\n";
    switch (f.kind) {
      case FieldKind::Radio:
        for (size_t i = 0; i < f.ids.size(); ++i)
          t << "    CONTROL " << Quoted(i < f.options.size() ? f.options[i] : "") << ", " << f.ids[i]
            << ", \"Button\", BS_RADIOBUTTON | WS_TABSTOP" << (i == 0 ? " | WS_GROUP" : "")
            << (OptionShown(f, i) ? hide : " | NOT WS_VISIBLE") << ", "
            << x + static_cast<int>(i) % perLine * option << ", " << y + static_cast<int>(i) / perLine * kRowHeight
            << ", " << option - 4 << ", 12\n";
        break;
      case FieldKind::Edit:
      case FieldKind::Decimal:
      case FieldKind::Text: {
        t << "    EDITTEXT " << f.ids[0] << ", " << x << ", " << y << ", " << editWidth << ", 12, ES_AUTOHSCROLL"
          << (f.display ? " | ES_READONLY" : "") << hide << "\n";
        // A decimal's spin steps the text itself; an integer's sets its buddy.
        if (const UINT spin = SpinId(f))
          t << "    CONTROL \"\", " << spin << ", \"msctls_updown32\", "
            << (f.kind == FieldKind::Edit && f.step == 0 ? "UDS_SETBUDDYINT | " : "")
            << "UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS"
            << hide << ", " << x + editWidth << ", " << y << ", 10, 12\n";
        if (const UINT set = SetId(f))
          t << "    PUSHBUTTON \"Set\", " << set << ", " << x + editWidth + 14 << ", " << y << ", " << setWidth
            << ", 12" << hideStyle << "\n";
        break;
      }
      case FieldKind::Check:
        t << "    CONTROL " << Quoted(f.caption) << ", " << f.ids[0] << ", \"Button\", BS_AUTOCHECKBOX | WS_TABSTOP"
          << hide << ", " << x << ", " << y << ", " << checkWidth << ", 12\n";
        break;
      case FieldKind::Button:
        // Wide enough for its caption.
        t << "    PUSHBUTTON " << Quoted(f.caption) << ", " << f.ids[0] << ", " << x << ", " << y << ", "
          << ButtonWidth(f) << ", 14"
          << hideStyle << "\n";
        if (f.readingId)
          t << "    LTEXT \"0\", " << f.readingId << ", " << x + ButtonWidth(f) + 6 << ", " << y + 3 << ", 80, 10"
            << hideStyle << "\n";
        break;
      case FieldKind::Combo:
        t << "    COMBOBOX " << f.ids[0] << ", " << x << ", " << y << ", " << comboWidth << ", 120, CBS_DROPDOWNLIST | WS_VSCROLL"
          << hide << "\n";
        break;
    }
  }
  // A box runs from its title's line to below its last row, across its
  // column. The boxes come first, beneath the controls they hold, so that
  // clicks reach those controls.
  std::ostringstream frames;
  for (const Box& b : boxes) {
    const int y = kTop + (b.line % perColumn) * kRowHeight + 1;
    frames << "    GROUPBOX " << Quoted(table.groups[b.group].title) << ", "
           << kFirstGroupId + b.group << ", " << b.left - 4 << ", " << y << ", "
           << (compact ? columnWidth - 2 : kPageWidth - 8) << ", " << (b.lines + 1) * kRowHeight - 2
           << (b.shown ? "" : ", NOT WS_VISIBLE") << "\n";
  }
  if (table.region.id)
    t << "    CONTROL \"\", " << table.region.id << ", \"" << CRangeSlider::kClassName << "\", 0, " << kLeft << ", "
      << kTop + std::min(line, perColumn) * kRowHeight + 4 << ", 240, 14\n";
  t << "END\n";
  std::ostringstream head;
  // Tall tables get a template tall enough for all their rows.
  const int height = std::max(230, kTop + (std::min(visible, perColumn) + (table.region.id ? 2 : 0)) * kRowHeight + kTop);
  head << table.idd << " DIALOGEX 0, 0, " << (compact ? right + kLeft : kPageWidth) << ", " << height
       << "\nSTYLE DS_SETFONT | WS_CHILD\nFONT 8, \"MS Shell Dlg\"\nBEGIN\n";
  return head.str() + frames.str() + t.str();
}

void CreatePageFont(CFont* font, ICameraPageHost* host, int size) {
  LOGFONT lf{};
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "MS Shell Dlg");
  if (CFont* dialog = host ? host->DialogFont() : nullptr) dialog->GetLogFont(&lf);
  lf.lfHeight = -size;
  font->CreateFontIndirect(&lf);
}

void RegisterTablePage(const std::string& pageClass, const PageTable& table,
                       std::function<std::unique_ptr<CCameraPage>()> factory) {
  LoadDialogTemplates(PageTemplateText(table));
  RegisterPageClass(pageClass, std::move(factory));
}

void RegisterPlainTablePage(const std::string& pageClass, const PageTable& table) {
  RegisterTablePage(pageClass, table, [&table, pageClass] { return std::make_unique<CTablePage>(table, pageClass); });
}

CTablePage::CTablePage(const PageTable& table, std::string pageClass)
    : CCameraPage(table.idd, std::move(pageClass)),
      m_table(table),
      m_shown(table.fields.size(), 0),
      m_applied(table.fields.size(), 0),
      m_textShown(table.fields.size()),
      m_textApplied(table.fields.size()),
      m_limits(table.fields.size()),
      m_aligns(table.fields.size()),
      m_steps(table.fields.size()) {
  for (size_t i = 0; i < table.fields.size(); ++i) {
    const Field& f = table.fields[i];
    if (IsEdit(f.kind) && !f.display) m_edits.push_back(static_cast<int>(i));
    m_shown[i] = f.startShown;
    m_applied[i] = f.startApplied;
    m_limits[i] = {f.lower, f.upper};
    m_aligns[i] = f.align;
    m_steps[i] = static_cast<int>(f.step);
  }
  for (const Field& f : table.fields) m_values.push_back(f.values);
  if (table.firstEditActive && !m_edits.empty()) m_nActiveEdit = 0;
  // Made before the window: it registers the picture's window class.
  if (table.region.id) m_region = std::make_unique<CRangeSlider>(CRangeSlider::Build::Panel);
}

ICameraPageHost* CTablePage::PageHost() const { return Host(); }

bool CTablePage::IsEditKind(int f) const { return IsEdit(m_table.fields[f].kind); }

int CTablePage::ComboCount(int f) const {
  const auto* combo = static_cast<const CComboBox*>(GetDlgItem(static_cast<int>(m_table.fields[f].ids[0])));
  return combo ? combo->GetCount() : static_cast<int>(m_table.fields[f].options.size());
}

std::string CTablePage::ComboText(int f, int index) const {
  CString text;
  if (const auto* combo = static_cast<const CComboBox*>(GetDlgItem(static_cast<int>(m_table.fields[f].ids[0]))))
    combo->GetLBText(index, text);
  else if (index >= 0 && index < static_cast<int>(m_table.fields[f].options.size()))
    return m_table.fields[f].options[index];
  return text.str();
}

int CTablePage::FieldOf(const std::string& key) const {
  for (size_t i = 0; i < m_table.fields.size(); ++i) {
    const Field& f = m_table.fields[i];
    if (f.kind != FieldKind::Button && (f.key == key || (!f.readKey.empty() && f.readKey == key)))
      return static_cast<int>(i);
  }
  return -1;
}

int CTablePage::EditIndex(int field) const {
  for (size_t i = 0; i < m_edits.size(); ++i)
    if (m_edits[i] == field) return static_cast<int>(i);
  return -1;
}

int CTablePage::Shown(const std::string& key) const {
  const int f = FieldOf(key);
  return f < 0 ? 0 : static_cast<int>(std::lround(m_shown[f]));
}

int CTablePage::Applied(const std::string& key) const {
  const int f = FieldOf(key);
  return f < 0 ? 0 : static_cast<int>(std::lround(m_applied[f]));
}

double CTablePage::ShownDecimal(const std::string& key) const {
  const int f = FieldOf(key);
  return f < 0 ? 0 : m_shown[f];
}

std::string CTablePage::ShownText(const std::string& key) const {
  const int f = FieldOf(key);
  return f < 0 ? std::string() : m_textShown[f];
}

Range CTablePage::SpinRange(const std::string& key) const {
  Range r;
  const int f = FieldOf(key);
  if (f < 0 || m_table.fields[f].kind != FieldKind::Edit) return r;
  const UINT spin = SpinId(m_table.fields[f]);
  if (!spin) return m_table.fields[f].range;
  if (auto* s = static_cast<CSpinButtonCtrl*>(GetDlgItem(static_cast<int>(spin)))) s->GetRange32(r.lower, r.upper);
  return r;
}

void CTablePage::SetSpinRange(const std::string& key, Range range) {
  const int f = FieldOf(key);
  if (f < 0 || m_table.fields[f].kind != FieldKind::Edit) return;
  if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(static_cast<int>(SpinId(m_table.fields[f])))))
    spin->SetRange32(range.lower, range.upper);
}

void CTablePage::SetDecimalLimits(const std::string& key, double lower, double upper) {
  const int f = FieldOf(key);
  if (f >= 0) m_limits[f] = {lower, upper};
}

BOOL CTablePage::OnInitDialog() {
  CCameraPage::OnInitDialog();
  for (size_t i = 0; i < m_table.fields.size(); ++i) {
    const Field& field = m_table.fields[i];
    if (field.kind == FieldKind::Combo) {
      if (auto* combo = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(field.ids[0]))))
        for (const std::string& item : field.options) combo->AddString(item.c_str());
      continue;
    }
    if (!IsEdit(field.kind) || !SpinId(field)) continue;
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(static_cast<int>(SpinId(field))))) {
      if (field.kind == FieldKind::Edit) spin->SetRange32(field.range.lower, field.range.upper);
      spin->SetBuddy(GetDlgItem(static_cast<int>(field.ids[0])));
    }
  }
  if (m_region) {
    if (m_region->SubclassDlgItem(m_table.region.id, this)) {
      m_region->m_bHorizontal = TRUE;
      SetRegionWidth(m_table.region.sensorWidth);
    } else {
      m_region.reset();
    }
  }
  ShowValues();
  return TRUE;
}

void CTablePage::SetFieldValue(const std::string& key, double value) {
  const int f = FieldOf(key);
  if (f < 0) return;
  m_shown[f] = m_applied[f] = value;
  if (IsEditKind(f)) ShowEdit(f, value);
}

void CTablePage::ShowField(const std::string& key, bool show) {
  const int f = FieldOf(key);
  if (f < 0) return;
  const Field& field = m_table.fields[f];
  std::vector<UINT> ids;
  for (size_t i = 0; i < field.ids.size(); ++i)
    if (field.kind != FieldKind::Radio || OptionShown(field, i)) ids.push_back(field.ids[i]);
  ids.push_back(kFirstLabelId + static_cast<UINT>(f));
  for (UINT id : ids)
    if (CWnd* w = id ? GetDlgItem(static_cast<int>(id)) : nullptr) w->ShowWindow(show ? SW_SHOW : SW_HIDE);
  const int g = GroupOf(m_table, m_table.fields[f]);
  CWnd* box = g >= 0 ? GetDlgItem(static_cast<int>(kFirstGroupId) + g) : nullptr;
  if (!box || m_table.groups[g].title.empty()) return;
  bool any = false;
  for (const Field& member : m_table.fields)
    if (GroupOf(m_table, member) == g)
      for (UINT id : member.ids)
        if (CWnd* w = id ? GetDlgItem(static_cast<int>(id)) : nullptr)
          any = any || (w->GetStyle() & WS_VISIBLE);
  box->ShowWindow(any ? SW_SHOW : SW_HIDE);
  for (size_t c = 0; c < m_table.groups[g].columns.size(); ++c)
    if (CWnd* head = GetDlgItem(static_cast<int>(kFirstColumnHeadId + 8 * g + c))) head->ShowWindow(any ? SW_SHOW : SW_HIDE);
}

void CTablePage::EnableField(const std::string& key, bool enable) {
  const int f = FieldOf(key);
  if (f < 0) return;
  for (UINT id : m_table.fields[f].ids)
    if (CWnd* w = id ? GetDlgItem(static_cast<int>(id)) : nullptr) w->EnableWindow(enable);
}

void CTablePage::SetRegionWidth(int width) {
  m_nRegionWidth = width;
  if (!m_region) return;
  m_region->m_nMin = 0;
  m_region->m_nMax = width;
  m_region->SetRange(0, width);
}

void CTablePage::UpdateRegionPicture() {
  if (!m_region) return;
  const int start = Applied(m_table.region.startKey), width = Applied(m_table.region.widthKey);
  if (!m_table.region.enableKey.empty() && !Shown(m_table.region.enableKey))
    m_region->SetRange(0, m_nRegionWidth);  // no region: the whole sensor
  else
    m_region->SetRange(start, start + width);  // a region past the sensor's end is cut at it
}

void CTablePage::SetComboValues(const std::string& key, std::vector<int> values) {
  const int f = FieldOf(key);
  if (f >= 0) m_values[f] = std::move(values);
}

void CTablePage::SetComboItems(UINT id, const std::vector<std::string>& items) {
  auto* combo = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(id)));
  if (!combo) return;
  const int selected = combo->GetCurSel();
  combo->ResetContent();
  for (const std::string& item : items) combo->AddString(item.c_str());
  combo->SetCurSel(selected < static_cast<int>(items.size()) ? selected : -1);
}

void CTablePage::SetCheckState(UINT id, bool on) {
  for (size_t i = 0; i < m_table.fields.size(); ++i)
    if (m_table.fields[i].kind == FieldKind::Check && m_table.fields[i].ids[0] == id) m_shown[i] = on;
  CheckDlgButton(static_cast<int>(id), on ? 1 : 0);
}

void CTablePage::ShowChangedEdit(int f, double value) {
  const Field& field = m_table.fields[f];
  if (field.kind != FieldKind::Decimal || field.changedFormat.empty()) return ShowEdit(f, value);
  SetDlgItemText(static_cast<int>(field.ids[0]), TrimDecimalZeros(FormatDouble(field.changedFormat, value)).c_str());
}

void CTablePage::ShowEdit(int f, double value) {
  const Field& field = m_table.fields[f];
  const int id = static_cast<int>(field.ids[0]);
  switch (field.kind) {
    case FieldKind::Edit:
      SetDlgItemInt(id, static_cast<UINT>(static_cast<int>(std::lround(value))), TRUE);
      break;
    case FieldKind::Decimal:
      SetDlgItemText(
          id, TrimDecimalZeros(FormatDouble(field.shownFormat.empty() ? field.format : field.shownFormat, value)).c_str());
      break;
    case FieldKind::Text:
      SetDlgItemText(id, m_textShown[f].c_str());
      break;
    default:
      break;
  }
}

void CTablePage::ShowValues() {
  for (size_t i = 0; i < m_table.fields.size(); ++i) {
    const Field& f = m_table.fields[i];
    const int v = static_cast<int>(std::lround(m_shown[i]));
    switch (f.kind) {
      case FieldKind::Radio:
        for (size_t b = 0; b < f.ids.size(); ++b) {
          const int value = f.values.empty() ? static_cast<int>(b) : f.values[b];
          CheckDlgButton(static_cast<int>(f.ids[b]), value == v ? 1 : 0);
        }
        break;
      // Controls without a key are the page's own: they keep what they show.
      case FieldKind::Combo:
        if (auto* combo = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(f.ids[0]))); combo && !f.key.empty())
          combo->SetCurSel(v);
        break;
      case FieldKind::Check:
        if (!f.key.empty()) CheckDlgButton(static_cast<int>(f.ids[0]), v ? 1 : 0);
        break;
      case FieldKind::Edit:
      case FieldKind::Decimal:
      case FieldKind::Text:
        if (!f.display) ShowEdit(static_cast<int>(i), m_shown[i]);
        break;
      case FieldKind::Button:
        break;
    }
  }
}

void CTablePage::TakeControls() {
  for (size_t i = 0; i < m_table.fields.size(); ++i) {
    const Field& f = m_table.fields[i];
    if (f.key.empty()) continue;
    switch (f.kind) {
      case FieldKind::Radio:
        for (size_t b = 0; b < f.ids.size(); ++b)
          if (IsDlgButtonChecked(static_cast<int>(f.ids[b]))) m_shown[i] = f.values.empty() ? static_cast<int>(b) : f.values[b];
        break;
      case FieldKind::Combo:
        if (auto* combo = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(f.ids[0])))) {
          if (const int sel = combo->GetCurSel(); sel >= 0) m_shown[i] = sel;
        }
        break;
      case FieldKind::Check:
        m_shown[i] = IsDlgButtonChecked(static_cast<int>(f.ids[0])) ? 1 : 0;
        break;
      case FieldKind::Edit:
      case FieldKind::Decimal:
        if (double v; !f.display && ReadEdit(static_cast<int>(i), &v, false)) m_shown[i] = v;
        break;
      case FieldKind::Text:
        if (!f.display) {
          CString text;
          GetDlgItemText(static_cast<int>(f.ids[0]), text);
          m_textShown[i] = text.str();
        }
        break;
      case FieldKind::Button:
        break;
    }
  }
}

void CTablePage::ReadCameraParams(int) {
  ICameraPageHost* host = PageHost();
  if (m_table.readTakesControls) TakeControls();
  BeforeRead();
  for (const std::string& key : m_table.readOrder) {
    const int f = FieldOf(key);
    if (f < 0 || !host) continue;
    const Field& field = m_table.fields[f];
    int v;
    double d;
    CString text;
    switch (field.kind) {
      case FieldKind::Decimal:
        if (field.readWhole) {
          if (!host->GetParamInt(key.c_str(), &v)) break;
          d = v;
        } else if (!host->GetParamDouble(key.c_str(), &d)) {
          break;
        }
        if (field.scale != 0) d = (d - field.scaleOffset) / field.scale;
        m_shown[f] = m_applied[f] = d;
        break;
      case FieldKind::Text:
        if (!host->GetParamText(key.c_str(), &text)) break;
        m_textShown[f] = m_textApplied[f] = text.str();
        break;
      case FieldKind::Combo:
        if (field.send == ComboSend::Index) {
          if (!host->GetParamInt(key.c_str(), &v)) break;
          int index = v;
          const std::vector<int>& values = m_values[f];
          if (!values.empty()) {
            index = -1;
            for (size_t i = 0; i < values.size(); ++i)
              if (values[i] == v) index = static_cast<int>(i);
          }
          if (index >= 0 && index < ComboCount(f)) m_shown[f] = index;
          else if (field.unlistedClears) m_shown[f] = -1;
        } else if (host->GetParamText(key.c_str(), &text)) {
          // Text items select by their text; rates compare as numbers.
          const bool baud = field.send == ComboSend::Baud;
          const int rate = std::atoi(text);
          for (int i = 0; i < ComboCount(f); ++i) {
            const std::string item = ComboText(f, i);
            if (baud ? std::atoi(item.c_str()) != rate || rate == 0 : item != text.str()) continue;
            m_shown[f] = static_cast<double>(i);
            if (baud) host->SetBaudRate(rate);
            break;
          }
        }
        break;
      default:
        if (!host->GetParamInt(key.c_str(), &v)) break;
        // A value no button of a mapped group stands for checks none, or
        // leaves the choice where the row says so.
        if (field.kind == FieldKind::Radio && !field.unlistedClears && !m_values[f].empty() &&
            std::find(m_values[f].begin(), m_values[f].end(), v) == m_values[f].end())
          break;
        m_shown[f] = v;
        if (field.kind == FieldKind::Check) m_shown[f] = v != 0;
        if (field.kind == FieldKind::Edit) m_applied[f] = v;
        break;
    }
  }
  ShowValues();
  UpdateRegionPicture();
  AfterRead();
}

void CTablePage::RestoreUnappliedEdit() {
  for (int f : m_edits)
    if (m_table.fields[f].unindexed) RestoreUnindexedEdit(f);
  if (m_nActiveEdit < 0 || m_nActiveEdit >= static_cast<int>(m_edits.size())) return;
  const int f = m_edits[m_nActiveEdit];
  m_shown[f] = m_applied[f];
  m_textShown[f] = m_textApplied[f];
  const Field& field = m_table.fields[f];
  if (field.kind == FieldKind::Decimal && !field.restoreFormat.empty()) {
    const std::string text = FormatDouble(field.restoreFormat, m_applied[f]);
    SetDlgItemText(static_cast<int>(field.ids[0]), (field.restoreKeepsZeros ? text : TrimDecimalZeros(text)).c_str());
  } else
    ShowEdit(f, m_applied[f]);
}

void CTablePage::RestoreUnindexedEdit(int f) {
  m_textShown[f] = m_textApplied[f];
  ShowEdit(f, 0);
}

bool CTablePage::ReadEdit(int f, double* value, bool prompt) {
  const Field& field = m_table.fields[f];
  const int id = static_cast<int>(field.ids[0]);
  CString text;
  GetDlgItemText(id, text);
  const bool decimal = field.kind == FieldKind::Decimal;
  double d = 0;
  int v = 0;
  if (decimal ? ParseDecimal(text.str(), &d) : ParseInt(text, &v)) {
    *value = decimal ? d : v;
    return true;
  }
  // Text that is no number gets the data exchange's own prompt, which then
  // gives the edit the focus again.
  if (prompt) {
    CDataExchange dx(this, TRUE);
    try {
      if (decimal) DDX_Text(&dx, id, d);
      else DDX_Text(&dx, id, v);
    } catch (const CUserException&) {
    }
  }
  return false;
}

void CTablePage::ClampEdit(int f) {
  if (m_table.fields[f].kind == FieldKind::Text) return;
  double v;
  // Text that is no number is not sent: the edit shows its applied value again.
  if (!ReadEdit(f, &v)) v = m_applied[f];
  v = Clamped(f, v);
  m_shown[f] = v;
  ShowChangedEdit(f, v);
}

double CTablePage::Clamped(int f, double v) const {
  const Field& field = m_table.fields[f];
  if (field.kind == FieldKind::Decimal) {
    const auto [lo, hi] = m_limits[f];
    if (v > hi) v = hi;
    if (v < lo) v = lo;
  } else {
    // Region start and width keep to their own ranges, not to each other: the
    // picture cuts a region that runs past the sensor's end.
    const Range r = SpinRange(field.key);
    if (v > r.upper) v = r.upper;
    if (v < r.lower) v = r.lower;
    // Rounded down to the alignment even below the range's minimum, where
    // that is no multiple of it: the camera judges the value sent.
    if (const int align = EditAlign(field); align > 1) {
      long long n = static_cast<long long>(v);
      n -= ((n % align) + align) % align;
      v = static_cast<double>(n);
    }
  }
  return v;
}

void CTablePage::ShowPageMessage(const std::string& english, const std::string& chinese, bool englishOtherwise) {
  ICameraPageHost* host = PageHost();
  if (!host) return;
  if (host->Language() == 1 || (englishOtherwise && host->Language() != 0)) host->ShowInformation(english.c_str());
  if (host->Language() == 0) host->ShowInformation(chinese.c_str());
}

bool CTablePage::RefreshListing(int waitMs) {
  ICameraPageHost* host = PageHost();
  if (!host) return false;
  if (host->CameraType() == 1) return host->SendCommand("sta", 4000, 1);
  return host->SendCommand(host->ListCommand(), waitMs, 1);
}

void CTablePage::ReportConflict(const Field& field) { ShowConflictReport(field.conflict); }

void CTablePage::ShowConflictReport(const Conflict& conflict) {
  ICameraPageHost* host = PageHost();
  const int language = host ? host->Language() : -1;
  if (!host || conflict.empty() || (language != 0 && language != 1)) return;
  const std::string& text = language == 0 ? conflict.chinese : conflict.english;
  std::vector<CString> names;
  for (const std::string& n : language == 0 ? conflict.namesChinese : conflict.namesEnglish) names.emplace_back(n.c_str());
  host->ShowConflict(text.c_str(), names);
}

bool CTablePage::SendFieldCommand(const Field& field, const std::string& command,
                                  const std::function<void()>& accepted) {
  ICameraPageHost* host = PageHost();
  if (!host) return false;
  // Some pages add the application's extra reply time to their waits.
  const int wait = field.waitMs + (field.extraTime ? host->ExtraTimeoutMs() : 0);
  const bool ok = field.progressSteps > 0 ? host->SendCommandWithProgress(command.c_str(), wait, field.progressSteps)
                                          : host->SendCommand(command.c_str(), wait, 1);
  if (!ok) {
    if (host->LastError() == -3) ReportConflict(field);
    AfterSend(field, false);
    return false;
  }
  if (accepted) accepted();
  if (field.after != OnSuccess::Store) RefreshListing(field.listWaitMs);
  AfterSend(field, true);
  return true;
}

std::string CTablePage::EncodeValue(const Field& field, double value) const {
  if (field.kind == FieldKind::Decimal && field.scale != 0)
    return FormatInt("%d", static_cast<int>(value * field.scale + field.scaleOffset));  // truncated toward zero
  if (field.kind == FieldKind::Decimal) return FormatDouble(field.format, value);
  return FormatInt(field.format, static_cast<int>(std::lround(value)));
}

void CTablePage::ApplyEdit(int f) {
  const Field& field = m_table.fields[f];
  if (m_nActiveEdit != EditIndex(f) && !field.unindexed && field.restoreFirst) RestoreUnappliedEdit();
  // A stepped edit (a region) is always sent clamped and on its step.
  if (EditAlign(field) > 0) ClampEdit(f);
  if (field.kind == FieldKind::Text) {
    CString typed;
    GetDlgItemText(static_cast<int>(field.ids[0]), typed);
    const std::string text = typed.str();
    const TextMessages& m = field.textMessages;
    bool accepted = true;
    for (char c : text) accepted = accepted && AcceptedCharacter(field, c);
    const auto tell = [&](const std::string& english, const std::string& chinese) {
      ICameraPageHost* host = PageHost();
      if (!m.plain) ShowPageMessage(english, chinese);
      else if (host) host->ShowPlainMessage((host->Language() == 0 ? chinese : english).c_str());
    };
    if (text.empty() && !m.emptyEnglish.empty()) return tell(m.emptyEnglish, m.emptyChinese);
    if (field.maxLength && text.size() > field.maxLength && !m.tooLongEnglish.empty())
      return tell(m.tooLongEnglish, m.tooLongChinese);
    if (text.empty() || !accepted || (field.maxLength && text.size() > field.maxLength)) {
      // Never sent: it could end the command or start another.
      ShowPageMessage("The text holds characters the camera does not accept", "文本含有相机不接受的字符");
      if (field.unindexed) return RestoreUnindexedEdit(f);
      m_nActiveEdit = EditIndex(f);
      RestoreUnappliedEdit();
      return;
    }
    m_textShown[f] = text;
    ICameraPageHost* host = PageHost();
    if (host && host->SendTextCommand((CommandKey(field) + "=" + text).c_str(), field.waitMs)) {
      m_textApplied[f] = text;
    } else {
      m_textShown[f] = m_textApplied[f];
      ShowEdit(f, 0);
    }
    return;
  }
  double v;
  if (!ReadEdit(f, &v)) {  // refused before sending, as the camera would
    m_nActiveEdit = EditIndex(f);
    RestoreUnappliedEdit();
    return;
  }
  m_shown[f] = v;
  const std::string value = EncodeValue(field, v);
  // A decimal keeps the value as sent; one the camera counts in steps of its
  // own (scale) keeps the typed value, the count being its wire form.
  if (field.kind == FieldKind::Decimal && field.scale == 0) v = std::atof(value.c_str());
  // The accepted value is the applied one before a listing is asked for: the
  // listing then brings the camera's value where it holds the key.
  const auto store = [&] {
    if (field.after != OnSuccess::ListOnly) m_applied[f] = m_shown[f] = v;
  };
  if (!SendFieldCommand(field, CommandKey(field) + "=" + value, store)) return;
  ShowChangedEdit(f, m_shown[f]);
  if (field.key == m_table.region.startKey || field.key == m_table.region.widthKey) UpdateRegionPicture();
}

// The edit is written only after an accepted send: a value left unchanged
// keeps its text, even one typed beyond the limits, and a refused one stays
// as typed until the applied value is put back.
void CTablePage::SendOnLeave(int f, bool enter) {
  const Field& field = m_table.fields[f];
  double typed;
  if (!ReadEdit(f, &typed)) {  // no number: the applied value again
    typed = m_applied[f];
    ShowEdit(f, typed);
  }
  m_shown[f] = typed;
  const double v = Clamped(f, typed);
  // Leaving sends a change only; Enter sends the value in any case.
  if (v == m_leaveReference && !enter) return;
  if (!SendFieldCommand(field, field.key + "=" + EncodeValue(field, v))) return;
  m_shown[f] = v;
  if (field.after == OnSuccess::Store) m_applied[f] = m_leaveReference = v;
  ShowChangedEdit(f, v);
}

void CTablePage::ChooseRadio(int f, int button) {
  const Field& field = m_table.fields[f];
  if (field.restoreFirst) RestoreUnappliedEdit();
  const int v = field.values.empty() ? button : field.values[button];
  const bool store = field.after != OnSuccess::ListOnly;
  const bool accepted = SendFieldCommand(field, CommandKey(field) + "=" + FormatInt(field.format, v), [&] {
    if (store && field.listingWins) m_shown[f] = v;
  });
  if (accepted && store && !field.listingWins) m_shown[f] = v;
  if (accepted || !field.refusedStays) ShowValues();
}

void CTablePage::ChooseCombo(int f) {
  const Field& field = m_table.fields[f];
  auto* combo = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(field.ids[0])));
  const int index = combo ? combo->GetCurSel() : -1;
  if (index < 0 || index >= ComboCount(f)) return;
  if (field.send == ComboSend::Baud) return ChooseBaud(f);
  if (field.restoreFirst) RestoreUnappliedEdit();
  if (field.key.empty()) {  // a choice the page uses itself: nothing is sent
    m_shown[f] = index;
    return;
  }
  const std::vector<int>& values = m_values[f];
  const bool mapped = !values.empty() && index < static_cast<int>(values.size());
  const std::string value = field.send == ComboSend::Text ? ComboText(f, index)
                            : !mapped                      ? FormatInt(field.format, index)
                                                           : FormatInt(field.format, values[index]);
  const bool store = field.after != OnSuccess::ListOnly;
  const bool accepted = SendFieldCommand(field, CommandKey(field) + "=" + value, [&] {
    if (store && field.listingWins) m_shown[f] = index;
  });
  if (accepted && store && !field.listingWins) m_shown[f] = index;
  if (accepted || !field.refusedStays) ShowValues();
}

void CTablePage::ChooseBaud(int f) {
  const Field& field = m_table.fields[f];
  ICameraPageHost* host = PageHost();
  auto* combo = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(field.ids[0])));
  if (!host || !combo) return;
  const int index = combo->GetCurSel();
  const std::string rate = ComboText(f, index);
  if (field.baudChosenFirst) m_shown[f] = index;
  host->SetBaudRate(std::atoi(rate.c_str()));
  if (field.restoreFirst) RestoreUnappliedEdit();
  // Pages whose waits grow with the frame period give both waits the extra time.
  const int extra = field.extraTime ? host->ExtraTimeoutMs() : 0;
  // The controls are not written: the list keeps the chosen entry, the rate
  // the port now uses, whatever the camera answered.
  const bool accepted = host->SendCommand(("BAUD=" + rate).c_str(), 1000 + extra, 1);
  if (accepted) m_shown[f] = index;
  if (accepted || field.baudListsOnFailure) {
    // The check at the new rate: a failed listing means the link is lost.
    if (!host->SendCommand(host->ListCommand(), 5000 + extra, 1)) {
      const int language = host->Language();
      if (language == 0) host->SetStatusAttention("波特率设置失败，请重新连接");
      if (language == 1) host->SetStatusAttention("Set Baud Rate Failure,Please Reconnect");
    }
  }
}

void CTablePage::ToggleCheck(int f) {
  const Field& field = m_table.fields[f];
  const int state = IsDlgButtonChecked(static_cast<int>(field.ids[0])) ? 1 : 0;
  if (field.restoreFirst) RestoreUnappliedEdit();
  if (field.key.empty()) {  // a switch the page uses itself: nothing is sent
    m_shown[f] = state;
    return;
  }
  const bool store = field.after != OnSuccess::ListOnly;
  if (SendFieldCommand(field, CommandKey(field) + "=" + std::to_string(state), [&] {
        if (store && field.listingWins) m_shown[f] = state;
      })) {
    if (store && !field.listingWins) m_shown[f] = state;
  } else if (!field.refusedStays) {
    CheckDlgButton(static_cast<int>(field.ids[0]), state ? 0 : 1);
  }
  if (field.key == m_table.region.enableKey) UpdateRegionPicture();
}

void CTablePage::PressButton(int f) {
  RestoreUnappliedEdit();
  if (!m_table.fields[f].key.empty()) SendFieldCommand(m_table.fields[f], m_table.fields[f].key);
}

void CTablePage::StepDecimal(int f, int delta) {
  const Field& field = m_table.fields[f];
  double v = m_shown[f];
  if (!field.stepFromShown && !ReadEdit(f, &v)) v = m_applied[f];
  auto [lo, hi] = m_limits[f];
  if (field.kind == FieldKind::Edit) {  // a stepped integer: the spin's range
    const Range r = SpinRange(field.key);
    lo = r.lower;
    hi = r.upper;
  }
  // A value at or beyond the limit it steps towards goes to that limit (a
  // down step: to its floor); any other moves by one step, which may pass
  // the limit: the edit's leaving clamp takes it back. Some fields clamp the
  // step again.
  const double floor = std::isnan(field.stepFloor) ? lo : field.stepFloor;
  if (delta < 1) v = v > floor ? v - field.step : floor;
  else v = v < hi ? v + field.step : hi;
  if (field.stepClamps) v = std::clamp(v, std::min(lo, floor), hi);
  m_shown[f] = v;
  ShowChangedEdit(f, v);
  // The kill-focus rule follows the step: a stepped value lands on the alignment.
  if (field.kind == FieldKind::Edit && field.align > 1) ClampEdit(f);
  if (!field.spinFocus) return;
  if (CWnd* edit = GetDlgItem(static_cast<int>(field.ids[0]))) edit->SetFocus();
}

void CTablePage::ApplyFocusedEdit(HWND target) {
  if (!target) {
    CWnd* focus = CWnd::GetFocus();
    if (!focus) return;
    target = focus->m_hWnd;
  }
  for (int f : m_edits) {
    const Field& field = m_table.fields[f];
    CWnd* edit = GetDlgItem(static_cast<int>(field.ids[0]));
    if (!edit || edit->m_hWnd != target || !field.enter) continue;
    if (field.sendOnLeave) return SendOnLeave(f, true);
    if (field.enterClamps) ClampEdit(f);
    ApplyEdit(f);
    return;
  }
}

BOOL CTablePage::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    ApplyFocusedEdit(msg->hwnd);  // a key message goes to the window with the focus
    return TRUE;
  }
  if ((msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) || msg->message == WM_MOUSEWHEEL) return TRUE;
  if (m_table.swallowRightButton && msg->message == WM_RBUTTONDOWN) return TRUE;
  return CCameraPage::PreTranslateMessage(msg);
}

BOOL CTablePage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header && header->code == UDN_DELTAPOS) {
    for (size_t i = 0; i < m_table.fields.size(); ++i) {
      const Field& field = m_table.fields[i];
      const bool stepped = field.kind == FieldKind::Decimal || (field.kind == FieldKind::Edit && field.step > 0);
      if (!stepped || !SpinId(field) || SpinId(field) != header->idFrom) continue;
      const int delta = reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta;
      if (field.kind == FieldKind::Decimal) StepDecimal(static_cast<int>(i), delta);
      else StepEdit(static_cast<int>(i), delta);
      *result = 0;
      return TRUE;
    }
  }
  return CCameraPage::OnNotify(wParam, lParam, result);
}

BOOL CTablePage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  for (size_t i = 0; i < m_table.fields.size(); ++i) {
    const Field& field = m_table.fields[i];
    const int f = static_cast<int>(i);
    for (size_t b = 0; b < field.ids.size(); ++b) {
      if (field.ids[b] != id || id == 0) continue;
      switch (field.kind) {
        case FieldKind::Radio:
          if (code == BN_CLICKED) ChooseRadio(f, static_cast<int>(b));
          return TRUE;
        case FieldKind::Check:
          if (code == BN_CLICKED) ToggleCheck(f);
          return TRUE;
        case FieldKind::Button:
          if (code == BN_CLICKED) PressButton(f);
          return TRUE;
        case FieldKind::Combo:
          if (code == CBN_SELCHANGE) ChooseCombo(f);
          return TRUE;
        case FieldKind::Edit:
        case FieldKind::Decimal:
        case FieldKind::Text:
          if (field.display) return TRUE;
          if (b == 0 && code == EN_SETFOCUS && field.unindexed) {
            // no index: the edit that was active keeps its unapplied value
          } else if (b == 0 && code == EN_SETFOCUS && m_nActiveEdit != EditIndex(f)) {
            RestoreUnappliedEdit();
            m_nActiveEdit = EditIndex(f);
            m_leaveReference = m_applied[f];
          } else if (b == 0 && code == EN_KILLFOCUS && field.sendOnLeave) {
            SendOnLeave(f, false);
          } else if (b == 0 && code == EN_KILLFOCUS) {
            ClampEdit(f);
          } else if (id == SetId(field) && code == BN_CLICKED) {
            ApplyEdit(f);
          }
          return TRUE;
      }
    }
  }
  return CCameraPage::OnCommand(wParam, lParam);
}

double CTablePage::AppliedDecimal(const std::string& key) const {
  const int f = FieldOf(key);
  return f < 0 ? 0 : m_applied[f];
}

// --- values moved by hooks, runtime alignment, stepped integer spins --------

int CTablePage::EditAlign(const Field& field) const {
  const auto f = static_cast<size_t>(&field - m_table.fields.data());
  return f < m_aligns.size() ? m_aligns[f] : field.align;
}

void CTablePage::SetEditAlign(const std::string& key, int align, int step) {
  if (const int f = FieldOf(key); f < 0) return;
  else {
    m_aligns[f] = align;
    if (step > 0) m_steps[f] = step;
  }
}

// One click steps by the field's step within the spin's range; the edit is
// then clamped and aligned as on leaving it. Nothing is sent.
void CTablePage::StepEdit(int f, int delta) {
  const Field& field = m_table.fields[f];
  double v = m_shown[f];
  if (!field.stepFromShown && !ReadEdit(f, &v)) v = m_applied[f];
  const Range r = SpinRange(field.key);
  if (delta > 0)
    v = v < r.upper ? v + m_steps[f] : r.upper;
  else
    v = v > r.lower ? v - m_steps[f] : r.lower;
  ShowEdit(f, v);
  if (field.stepAligns) ClampEdit(f);
  if (!field.spinFocus) return;
  if (CWnd* edit = GetDlgItem(static_cast<int>(field.ids[0]))) edit->SetFocus();
}

}  // namespace sensorpanel
