// Dialog templates from text in the resource script's dialog statements.
#include <mfc/controls.h>

#include <cctype>
#include <stdexcept>

#include "host.h"

namespace mfc {

namespace {

// Style names a template may use.
const std::map<std::string, long, std::less<>>& StyleNames() {
  // The map is built on the first call and shared by all later lookups. Names of all control
  // classes sit in one flat map, so a prefix is not checked against the control: an LVS_ name in
  // an EDITTEXT line parses and sets its bits.
  static const std::map<std::string, long, std::less<>> names = {
      {"WS_OVERLAPPED", WS_OVERLAPPED},
      {"WS_POPUP", static_cast<long>(WS_POPUP)},
      {"WS_CHILD", WS_CHILD},
      {"WS_MINIMIZE", WS_MINIMIZE},
      {"WS_VISIBLE", WS_VISIBLE},
      {"WS_DISABLED", WS_DISABLED},
      {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS},
      {"WS_CLIPCHILDREN", WS_CLIPCHILDREN},
      {"WS_MAXIMIZE", WS_MAXIMIZE},
      {"WS_CAPTION", WS_CAPTION},
      {"WS_BORDER", WS_BORDER},
      {"WS_DLGFRAME", WS_DLGFRAME},
      {"WS_VSCROLL", WS_VSCROLL},
      {"WS_HSCROLL", WS_HSCROLL},
      {"WS_SYSMENU", WS_SYSMENU},
      {"WS_THICKFRAME", WS_THICKFRAME},
      {"WS_GROUP", WS_GROUP},
      {"WS_TABSTOP", WS_TABSTOP},
      {"WS_MINIMIZEBOX", WS_MINIMIZEBOX},
      {"WS_MAXIMIZEBOX", WS_MAXIMIZEBOX},
      {"DS_SETFONT", DS_SETFONT},
      {"DS_MODALFRAME", DS_MODALFRAME},
      {"DS_FIXEDSYS", DS_FIXEDSYS},
      {"DS_CENTER", DS_CENTER},
      {"DS_CONTROL", 0x0400},
      {"DS_3DLOOK", 0x0004},
      {"DS_SHELLFONT", DS_SETFONT | DS_FIXEDSYS},
      {"WS_EX_CLIENTEDGE", 0x200},
      {"WS_EX_STATICEDGE", 0x20000},
      {"WS_EX_TRANSPARENT", 0x20},
      {"WS_EX_TOOLWINDOW", 0x80},
      {"WS_EX_APPWINDOW", 0x40000},
      {"WS_EX_CONTROLPARENT", 0x10000},
      {"BS_PUSHBUTTON", BS_PUSHBUTTON},
      {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
      {"BS_CHECKBOX", BS_CHECKBOX},
      {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
      {"BS_RADIOBUTTON", BS_RADIOBUTTON},
      {"BS_3STATE", BS_3STATE},
      {"BS_AUTO3STATE", BS_AUTO3STATE},
      {"BS_GROUPBOX", BS_GROUPBOX},
      {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON},
      {"BS_OWNERDRAW", BS_OWNERDRAW},
      {"BS_LEFT", 0x100},
      {"BS_RIGHT", 0x200},
      {"BS_CENTER", 0x300},
      {"BS_MULTILINE", 0x2000},
      {"BS_FLAT", 0x8000},
      {"BS_BITMAP", 0x80},
      {"BS_ICON", 0x40},
      {"BS_PUSHLIKE", 0x1000},
      {"BS_NOTIFY", 0x4000},
      {"BS_LEFTTEXT", 0x20},
      {"ES_LEFT", ES_LEFT},
      {"ES_CENTER", ES_CENTER},
      {"ES_RIGHT", ES_RIGHT},
      {"ES_MULTILINE", ES_MULTILINE},
      {"ES_PASSWORD", ES_PASSWORD},
      {"ES_AUTOHSCROLL", ES_AUTOHSCROLL},
      {"ES_AUTOVSCROLL", 0x40},
      {"ES_READONLY", ES_READONLY},
      {"ES_WANTRETURN", ES_WANTRETURN},
      {"ES_NUMBER", ES_NUMBER},
      {"ES_UPPERCASE", 0x8},
      {"ES_LOWERCASE", 0x10},
      {"ES_NOHIDESEL", 0x100},
      {"SS_LEFT", SS_LEFT},
      {"SS_CENTER", SS_CENTER},
      {"SS_RIGHT", SS_RIGHT},
      {"SS_ICON", 0x3},
      {"SS_BLACKRECT", 0x4},
      {"SS_GRAYRECT", 0x5},
      {"SS_WHITERECT", 0x6},
      {"SS_BLACKFRAME", 0x7},
      {"SS_WHITEFRAME", 0x9},
      {"SS_ETCHEDHORZ", 0x10},
      {"SS_ETCHEDVERT", 0x11},
      {"SS_ETCHEDFRAME", 0x12},
      {"SS_LEFTNOWORDWRAP", 0xC},
      {"SS_OWNERDRAW", 0xD},
      {"SS_BITMAP", SS_BITMAP},
      {"SS_NOPREFIX", 0x80},
      {"SS_NOTIFY", SS_NOTIFY},
      {"SS_CENTERIMAGE", SS_CENTERIMAGE},
      {"SS_SUNKEN", 0x1000},
      {"SS_REALSIZEIMAGE", 0x800},
      {"SS_ENDELLIPSIS", 0x4000},
      {"CBS_SIMPLE", 0x1},
      {"CBS_DROPDOWN", CBS_DROPDOWN},
      {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
      {"CBS_SORT", CBS_SORT},
      {"CBS_AUTOHSCROLL", 0x40},
      {"CBS_HASSTRINGS", 0x200},
      {"CBS_OWNERDRAWFIXED", 0x10},
      {"CBS_NOINTEGRALHEIGHT", 0x400},
      {"LBS_NOTIFY", LBS_NOTIFY},
      {"LBS_SORT", LBS_SORT},
      {"LBS_NOINTEGRALHEIGHT", 0x100},
      {"LBS_HASSTRINGS", 0x40},
      {"LBS_OWNERDRAWFIXED", 0x10},
      {"LBS_EXTENDEDSEL", 0x800},
      {"LBS_MULTIPLESEL", 0x8},
      {"LBS_USETABSTOPS", 0x80},
      {"LBS_NOSEL", 0x4000},
      {"UDS_WRAP", UDS_WRAP},
      {"UDS_SETBUDDYINT", UDS_SETBUDDYINT},
      {"UDS_ALIGNRIGHT", UDS_ALIGNRIGHT},
      {"UDS_ALIGNLEFT", UDS_ALIGNLEFT},
      {"UDS_AUTOBUDDY", UDS_AUTOBUDDY},
      {"UDS_ARROWKEYS", UDS_ARROWKEYS},
      {"UDS_HORZ", UDS_HORZ},
      {"UDS_NOTHOUSANDS", UDS_NOTHOUSANDS},
      {"TBS_HORZ", TBS_HORZ},
      {"TBS_VERT", TBS_VERT},
      {"TBS_NOTICKS", TBS_NOTICKS},
      {"TBS_AUTOTICKS", 0x1},
      {"TBS_BOTH", 0x8},
      {"TBS_TOP", 0x4},
      {"TBS_BOTTOM", 0x0},
      {"TBS_ENABLESELRANGE", 0x20},
      {"PBS_SMOOTH", PBS_SMOOTH},
      {"PBS_VERTICAL", 0x4},
      {"LVS_ICON", 0x0},
      {"LVS_REPORT", LVS_REPORT},
      {"LVS_SMALLICON", 0x2},
      {"LVS_LIST", 0x3},
      {"LVS_SINGLESEL", LVS_SINGLESEL},
      {"LVS_SHOWSELALWAYS", LVS_SHOWSELALWAYS},
      {"LVS_SORTASCENDING", 0x10},
      {"LVS_SORTDESCENDING", 0x20},
      {"LVS_OWNERDATA", 0x1000},
      {"LVS_OWNERDRAWFIXED", 0x400},
      {"LVS_NOCOLUMNHEADER", 0x4000},
      {"LVS_NOSORTHEADER", 0x8000},
      {"LVS_EDITLABELS", 0x200},
      {"LVS_ALIGNLEFT", 0x800},
      {"LVS_AUTOARRANGE", 0x100},
      {"TCS_TABS", 0x0},
      {"TCS_MULTILINE", 0x200},
      {"TCS_BUTTONS", 0x100},
      {"TCS_FIXEDWIDTH", 0x400},
      {"SBS_HORZ", 0x0},
      {"SBS_VERT", 0x1},
      {"HDS_HORZ", 0x0},
      {"HDS_BUTTONS", 0x2}};
  return names;
}

// One statement's defaults and kind.
struct Statement {
  // Compared exactly, so the keyword in the text must be upper case.
  const char* name;
  ControlKind kind;
  // True where a text or id comes before the control id. EDITTEXT, for example, starts directly
  // with its id.
  bool hasText;
  // Body adds these bits to WS_CHILD | WS_VISIBLE before it reads the statement's own style, so a
  // NOT in the text can clear them.
  DWORD style;
};
// Keep the names unique: the search in Body does not stop at a match, so the later of two equal
// names would win. A class without a row here is still reachable through the CONTROL statement.
const Statement kStatements[] = {
    {"LTEXT", ControlKind::Static, true, SS_LEFT | WS_GROUP},
    {"RTEXT", ControlKind::Static, true, SS_RIGHT | WS_GROUP},
    {"CTEXT", ControlKind::Static, true, SS_CENTER | WS_GROUP},
    {"ICON", ControlKind::Static, true, 0x3},
    {"PUSHBUTTON", ControlKind::Button, true, BS_PUSHBUTTON | WS_TABSTOP},
    {"DEFPUSHBUTTON", ControlKind::Button, true, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"CHECKBOX", ControlKind::Button, true, BS_CHECKBOX | WS_TABSTOP},
    {"AUTOCHECKBOX", ControlKind::Button, true, BS_AUTOCHECKBOX | WS_TABSTOP},
    {"RADIOBUTTON", ControlKind::Button, true, BS_RADIOBUTTON},
    {"AUTORADIOBUTTON", ControlKind::Button, true, BS_AUTORADIOBUTTON},
    {"STATE3", ControlKind::Button, true, BS_3STATE | WS_TABSTOP},
    {"AUTO3STATE", ControlKind::Button, true, BS_AUTO3STATE | WS_TABSTOP},
    {"GROUPBOX", ControlKind::Button, true, BS_GROUPBOX},
    {"EDITTEXT", ControlKind::Edit, false, ES_LEFT | WS_BORDER | WS_TABSTOP},
    {"COMBOBOX", ControlKind::ComboBox, false, 0x1 | WS_TABSTOP},
    {"LISTBOX", ControlKind::ListBox, false, LBS_NOTIFY | WS_BORDER},
    {"SCROLLBAR", ControlKind::ScrollBar, false, 0},
};

// A recursive descent parser that works line by line. NextLine cuts a line into tokens, the
// statement methods take them in order, and Fail ends the whole parse with an exception that
// carries the line number.
class Parser {
 public:
  // Neither argument is copied: the text and the symbol table must outlive the parser.
  Parser(std::string_view text, const ResourceSymbols& symbols) : text_(text), symbols_(symbols) {}

  // Returns the dialogs in text order, with an id that occurs twice kept twice. Each turn of the
  // loop starts at a #define or at the first line of a dialog, because Header and Body consume
  // everything up to END. A text without statements gives an empty result.
  std::vector<std::pair<UINT, DialogTemplate>> Run() {
    std::vector<std::pair<UINT, DialogTemplate>> out;
    while (NextLine()) {
      if (Peek() == "#define") {
        Take();
        std::string name = Take();
        // Number, not Value: a #define takes a literal and cannot refer to another name. It holds
        // for the lines after it, and a second #define of the name replaces the first.
        defines_[name] = Number(Take());
        continue;
      }
      // The id comes before the keyword, as in "IDD_ABOUT DIALOG 0, 0, 200, 100".
      std::string first = Take();
      std::string kw = Take();
      if (kw != "DIALOG" && kw != "DIALOGEX")
        Fail("expected DIALOG or DIALOGEX, found '" + kw + "'");
      UINT id = static_cast<UINT>(Value(first));
      DialogTemplate t;
      // Holds if the dialog has no STYLE line. A STYLE line replaces it as a whole, since Header
      // evaluates that line from 0.
      t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
      t.controls.clear();
      t.x = Int();
      Comma();
      t.y = Int();
      Comma();
      t.cx = Int();
      Comma();
      t.cy = Int();
      // Reads the lines from here through END, controls included.
      Header(t);
      out.emplace_back(id, std::move(t));
    }
    return out;
  }

 private:
  // Reads the lines between the DIALOG line and BEGIN, in whatever order they come. An EXSTYLE
  // line is evaluated so that unknown names are reported, but its value is not stored.
  void Header(DialogTemplate& t) {
    for (;;) {
      if (!NextLine()) Fail("missing BEGIN");
      std::string kw = Take();
      if (kw == "STYLE")
        t.style = static_cast<DWORD>(Styles(0));
      else if (kw == "EXSTYLE")
        Styles(0);
      else if (kw == "CAPTION")
        t.caption = String();
      else if (kw == "FONT") {
        // The point size and the face are kept; the remaining tokens of the line are skipped.
        t.pointSize = Int();
        Comma();
        t.face = String();
        while (!AtEnd()) Take();  // weight, italic, charset
      } else if (kw == "MENU" || kw == "CLASS" || kw == "LANGUAGE" || kw == "CHARACTERISTICS" ||
                 kw == "VERSION") {
        while (!AtEnd()) Take();
      } else if (kw == "BEGIN" || kw == "{") {
        // Body consumes the END line too, so the dialog is complete when it returns.
        Body(t);
        return;
      } else {
        Fail("unknown dialog statement '" + kw + "'");
      }
      // A token left over after a statement is an error rather than silently dropped.
      EndOfLine();
    }
  }

  // Reads one control per line until END. A statement cannot run on to a second line, because Take
  // fails at the end of the current one.
  void Body(DialogTemplate& t) {
    EndOfLine();
    for (;;) {
      if (!NextLine()) Fail("missing END");
      std::string kw = Take();
      if (kw == "END" || kw == "}") {
        EndOfLine();
        return;
      }
      // A fresh control for each line, so nothing carries over from the one before.
      DialogControl c;
      // The general form: text, id, class, style, rectangle and an optional extended style. The
      // style comes before the rectangle here, and after it in the short forms below.
      if (kw == "CONTROL") {
        c.text = TextOrId();
        Comma();
        // An id written as -1 becomes 0xFFFF, the value that IDC_STATIC has in Value.
        c.id = static_cast<UINT>(Int()) & 0xFFFF;  // template ids are 16 bits
        Comma();
        // The class may be quoted or a bare word. At the end of the line Peek yields a blank, so
        // front() is valid and Take then reports the error.
        CString cls = Peek().front() == '"' ? String() : CString(Take());
        Comma();
        // CONTROL has no defaults of its own kind, so a button written this way gets WS_TABSTOP
        // only if the line names it.
        c.style = static_cast<DWORD>(Styles(WS_CHILD | WS_VISIBLE));
        Comma();
        Rect(c);
        if (Optional(",")) c.exStyle = static_cast<DWORD>(Styles(0));
        // A class that is no known control is kept by name as a custom control.
        if (auto kind = ControlKindOfClass(cls))
          c.kind = *kind;
        else {
          c.kind = ControlKind::Custom;
          c.className = cls;
        }
      } else {
        const Statement* st = nullptr;
        for (const Statement& s : kStatements)
          if (kw == s.name) st = &s;
        // Must come before st is used below.
        if (!st) Fail("unknown control statement '" + kw + "'");
        c.kind = st->kind;
        if (st->hasText) {
          c.text = TextOrId();
          Comma();
        }
        c.id = static_cast<UINT>(Int()) & 0xFFFF;  // template ids are 16 bits
        Comma();
        Rect(c);
        // Set before the optional style is read, as Styles starts from it: "NOT WS_TABSTOP" on a
        // PUSHBUTTON takes the tab stop away.
        c.style = WS_CHILD | WS_VISIBLE | st->style;
        if (Optional(",")) c.style = static_cast<DWORD>(Styles(static_cast<long>(c.style)));
        // Positional: an extended style can be given only after a style.
        if (Optional(",")) c.exStyle = static_cast<DWORD>(Styles(0));
      }
      EndOfLine();
      t.controls.push_back(std::move(c));
    }
  }

  // Stores the four numbers as written; no units are converted here.
  void Rect(DialogControl& c) {
    c.x = Int();
    Comma();
    c.y = Int();
    Comma();
    c.cx = Int();
    Comma();
    c.cy = Int();
  }

  // A style expression: names and numbers joined by |, each may be NOT'ed
  // (which clears its bits from the statement's defaults).
  long Styles(long defaults) {
    // With defaults WS_CHILD | WS_VISIBLE (0x50000000), "NOT WS_VISIBLE | WS_BORDER" first gives
    // 0x40000000 and then 0x40800000.
    long v = defaults;
    bool first = true;
    for (;;) {
      // The first term is required, and every further one needs a bar before it. Whatever else
      // follows, a comma for instance, stays for the caller.
      if (!first && !Optional("|")) return v;
      first = false;
      // NOT covers just the one term after it.
      bool negate = Optional("NOT");
      long bits = Value(Take());
      v = negate ? (v & ~bits) : (v | bits);
    }
  }

  // A name or number in place of text is stored as decimal digits: a symbol with the value 128
  // gives the text "128".
  CString TextOrId() {
    if (!AtEnd() && Peek().front() == '"') return String();
    return CString(std::to_string(Value(Take())));
  }

  // ---- tokens of the current line ----
  bool NextLine() {
    while (pos_ < text_.size()) {
      size_t end = text_.find('\n', pos_);
      // The last line may lack its newline. pos_ then ends up past the text, which ends the loop
      // on the next call.
      if (end == std::string_view::npos) end = text_.size();
      line_ = text_.substr(pos_, end - pos_);
      pos_ = end + 1;
      // Blank and comment lines are counted too, so the numbers in error messages match the text.
      ++lineNo_;
      Tokenize();
      if (!tokens_.empty()) return true;
    }
    return false;
  }
  // Splits line_ into tokens. A string token keeps its opening quote and loses the closing one,
  // which tells it from a word: "OK" is stored as a quote followed by OK. No token is ever empty.
  void Tokenize() {
    tokens_.clear();
    next_ = 0;
    size_t i = 0;
    while (i < line_.size()) {
      char ch = line_[i];
      // The cast matters, as isspace is undefined for negative values and UTF-8 bytes can be
      // negative chars. A carriage return counts as space, so CRLF text works.
      if (std::isspace(static_cast<unsigned char>(ch))) {
        ++i;
        continue;
      }
      // Looked for only where a token starts, so slashes inside a string or a word do not begin a
      // comment.
      if (ch == '/' && i + 1 < line_.size() && line_[i + 1] == '/') break;
      if (ch == '"') {
        // A quote inside a string is written twice.
        std::string s = "\"";
        ++i;
        for (;;) {
          // A string must close on the line it opens on.
          if (i >= line_.size()) Fail("unterminated string");
          if (line_[i] == '"') {
            if (i + 1 < line_.size() && line_[i + 1] == '"') {
              s += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          s += line_[i++];
        }
        tokens_.push_back(s);
        continue;
      }
      if (ch == ',' || ch == '|') {
        tokens_.push_back(std::string(1, ch));
        ++i;
        continue;
      }
      // A word also ends at a comma, bar or quote, so "10,20" gives three tokens without any
      // spaces.
      size_t j = i;
      while (j < line_.size() && !std::isspace(static_cast<unsigned char>(line_[j])) &&
             line_[j] != ',' && line_[j] != '|' && line_[j] != '"')
        ++j;
      tokens_.push_back(std::string(line_.substr(i, j - i)));
      i = j;
    }
  }
  bool AtEnd() const { return next_ >= tokens_.size(); }
  // At the end of the line this gives a blank, which equals no token and still has a front() to
  // test.
  const std::string& Peek() const {
    static const std::string none = " ";
    return AtEnd() ? none : tokens_[next_];
  }
  // Returns a copy, so the result stays usable after NextLine has replaced the tokens.
  std::string Take() {
    if (AtEnd()) Fail("unexpected end of line");
    return tokens_[next_++];
  }
  // Consumes the token only if it matches. A quoted comma cannot match, because its token begins
  // with a quote.
  bool Optional(const char* tok) {
    if (!AtEnd() && tokens_[next_] == tok) {
      ++next_;
      return true;
    }
    return false;
  }
  void Comma() {
    if (!Optional(",")) Fail("expected ','");
  }
  void EndOfLine() {
    if (!AtEnd()) Fail("unexpected '" + tokens_[next_] + "'");
  }
  // Drops the quote mark that Tokenize left in front and resolves the escapes.
  CString String() {
    std::string t = Take();
    if (t.empty() || t[0] != '"') Fail("expected a string, found '" + t + "'");
    // Escapes of the resource compiler: \n, \t, \\ .
    std::string out;
    for (size_t i = 1; i < t.size(); ++i) {
      // A lone backslash at the very end of the string is kept as it is.
      if (t[i] == '\\' && i + 1 < t.size()) {
        char e = t[++i];
        // An escaped character without a meaning of its own stands for itself, so two backslashes
        // give one.
        out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
      } else {
        out += t[i];
      }
    }
    return CString(out);
  }
  int Int() { return static_cast<int>(Value(Take())); }
  // Base 0 follows the C prefixes: 0x10 is 16 and 010 is 8. Trailing characters are refused, so
  // 100L is an error.
  long Number(const std::string& t) {
    char* end = nullptr;
    long v = std::strtol(t.c_str(), &end, 0);
    if (t.empty() || *end) Fail("expected a number, found '" + t + "'");
    return v;
  }
  // Resolves a number or a name. The order decides which meaning wins: a #define in the text hides
  // a symbol of the caller, and both hide a style name or the built-in ids at the end.
  long Value(const std::string& t) {
    if (!t.empty() && (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-'))
      return Number(t);
    if (auto it = defines_.find(t); it != defines_.end()) return it->second;
    if (auto it = symbols_.find(t); it != symbols_.end()) return it->second;
    if (auto it = StyleNames().find(t); it != StyleNames().end()) return it->second;
    if (t == "IDC_STATIC") return 0xFFFF;
    if (t == "IDOK") return IDOK;
    if (t == "IDCANCEL") return IDCANCEL;
    Fail("unknown name '" + t + "'");
  }
  // Being noreturn lets Value end without a return statement.
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::invalid_argument("dialog template line " + std::to_string(lineNo_) + ": " + what);
  }

  std::string_view text_;
  const ResourceSymbols& symbols_;
  // Kept for the whole text, so a #define serves all dialogs after it.
  std::map<std::string, long, std::less<>> defines_;
  // Start of the line that NextLine reads next.
  size_t pos_ = 0;
  int lineNo_ = 0;
  // A view into text_, not a copy.
  std::string_view line_;
  std::vector<std::string> tokens_;
  // Index of the token to take next; Tokenize sets it back to 0.
  size_t next_ = 0;
};

}  // namespace

// Throws std::invalid_argument at the first error, so a caller gets either every dialog or none.
std::vector<std::pair<UINT, DialogTemplate>> ParseDialogTemplates(std::string_view text,
                                                                  const ResourceSymbols& symbols) {
  return Parser(text, symbols).Run();
}

int LoadDialogTemplates(std::string_view text, const ResourceSymbols& symbols) {
  auto dialogs = ParseDialogTemplates(text, symbols);  // all or nothing
  // In text order, after the whole text has parsed.
  for (auto& [id, t] : dialogs) RegisterDialog(id, std::move(t));
  // Moving the templates out leaves the vector's length unchanged, so this is still the number
  // registered.
  return static_cast<int>(dialogs.size());
}

}  // namespace mfc
