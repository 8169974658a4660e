/*
 * Turns XML camera descriptions into a model of features, status codes, formulas and delimiters. A
 * full load handles top-level elements in document order, and registers give addresses to features
 * read earlier, so groups have to come before the registers they refer to. A probe load reads only
 * enough to find the identification feature, from which ParaseXML builds a probe that MergeProbe
 * combines with others sending the same command. Full loads end with a check that no value table
 * selects itself.
 */
#include "description.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

namespace regbridge {
namespace {

using tinyxml2::XMLElement;

// Returns text only when the first child is a text node; a missing element, an empty one, or one
// that starts with a comment or nested element gives an empty string.
std::string Text(const XMLElement* e) {
  if (!e || !e->FirstChild()) return {};
  const char* v = e->FirstChild()->Value();
  return (e->FirstChild()->ToText() && v) ? v : "";
}
std::string ChildText(const XMLElement* e, const char* name) { return Text(e->FirstChildElement(name)); }
std::string ChildTextNoSpaces(const XMLElement* e, const char* name) {
  return RemoveSpaces(ChildText(e, name));
}
// A case-sensitive search for "TRUE" anywhere in the text, so a missing element or "true" counts
// as false.
bool Flag(const XMLElement* e, const char* name) {
  return ChildText(e, name).find("TRUE") != std::string::npos;
}
// Text that is not a number gives 0, which lets callers use "not positive" as the sign for a
// default.
int32_t Decimal(const std::string& text) {
  return static_cast<int32_t>(std::strtol(RemoveSpaces(text).c_str(), nullptr, 10));
}
bool Contains(const char* name, const char* part) { return name && std::strstr(name, part); }

// Unknown or missing text yields 0, so 0 in a result can also mean that nothing was specified.
int32_t MapLookup(const std::string& text, std::initializer_list<std::pair<const char*, int>> map) {
  for (const auto& [key, value] : map)
    if (text == key) return value;
  return 0;
}

// A missing element returns the block in its default state, so callers need no null check.
AccessBlock ParseAccessBlock(const XMLElement* e) {
  AccessBlock b;
  if (!e) return b;
  b.enable = Flag(e, "Enable");
  b.timeout = e->FirstChildElement("Timeout") ? Decimal(ChildText(e, "Timeout")) : 0;
  b.is_locked = ChildTextNoSpaces(e, "pIsLocked");
  b.command_pattern = ChildTextNoSpaces(e, "CommandPattern");
  b.user_command_pattern = ChildTextNoSpaces(e, "UserCommandPattern");
  b.parser_pattern = ChildTextNoSpaces(e, "ParserPattern");
  b.delimiter_pattern = ChildTextNoSpaces(e, "DelimiterPattern");
  for (auto [base, list] : {std::pair{"CommandArg", &b.command_args}, std::pair{"ParserArg", &b.parser_args}}) {
    int n = 1;
    const XMLElement* at = e->FirstChildElement((std::string(base) + "1").c_str());
    // Arguments are numbered from 1 and each search starts after the previous element, so they
    // must appear in order. With CommandArg1, CommandArg2 and CommandArg4 the list ends after two.
    while (at) {
      // An argument without a Name still adds an empty string, which keeps the later ones at their
      // positions.
      list->push_back(ChildTextNoSpaces(at, "Name"));
      at = at->NextSiblingElement((std::string(base) + std::to_string(++n)).c_str());
    }
  }
  return b;
}

// Builds one feature from a group's child element. Its type comes from the element's own name, and
// elements without a Name attribute are ignored.
void ParseFeature(DescriptionModel& m, const XMLElement* e) {
  const char* name = e->Attribute("Name");
  if (!name) return;
  auto f = std::make_shared<QzCLFeature>();
  f->name = name;
  std::string address = ChildText(e, "Address");
  if (!address.empty()) {
    f->address = ParseHexNumber(address);
  } else if (std::string ref = ChildTextNoSpaces(e, "pValue"); !ref.empty()) {
    // The address is not known yet; ParseRegister looks up this pair of feature and register name
    // when it reaches the register.
    m.value_references.emplace_back(f->name, ref);
  }
  if (f->address == kIdentificationAddress) m.identification = f;
  f->internal_cache = Flag(e, "InternalCache");
  f->value_variable = Flag(e, "ValueVeriable");
  f->modify_baudrate = Flag(e, "ModifyBaudrate");
  f->refresh_value = Flag(e, "RefreshValue");
  f->value_auto_change = Flag(e, "ValueAutoChange");
  f->serial_read_multi_byte = Flag(e, "SerialReadMultiByte");
  f->value = ChildTextNoSpaces(e, "Value");
  const char* element = e->Name();
  // These tests are independent, so if an element name contains several of the words, the last
  // match sets type and size.
  if (Contains(element, "String")) f->type = 7, f->size = 128;
  if (Contains(element, "Integer")) f->type = 2, f->size = 16;
  if (Contains(element, "Enumeration")) {
    f->type = 6, f->size = 16;
    // A cache-only enumeration has no reply to take its first value from, so the first entry
    // supplies it.
    if (f->internal_cache && f->value.empty())
      if (const XMLElement* entry = e->FirstChildElement("EnumEntry"))
        f->value = ChildTextNoSpaces(entry, "Value");
  }
  if (Contains(element, "Boolean")) f->type = 5, f->size = 8;
  if (Contains(element, "Float")) f->type = 4, f->size = 16;
  if (Contains(element, "Command")) f->type = 8, f->size = 16;
  // Both texts start equal, meaning that no write is pending.
  f->cached_value = f->value;
  f->read_length = Decimal(ChildText(e, "ReadLength"));
  // 4096 replaces a missing, zero or negative length.
  if (f->read_length <= 0) f->read_length = 4096;
  f->write_length = Decimal(ChildText(e, "WriteLength"));
  if (f->write_length <= 0) f->write_length = 4096;
  f->is_locked = ChildTextNoSpaces(e, "pIsLocked");
  // RefreshLocks later overwrites this mode with 1 or 2, and a failed parse in ReadRegister sets
  // it to 4.
  f->access_mode = MapLookup(ChildTextNoSpaces(e, "ImposedAccessMode"),
                             {{"RW", 1}, {"RO", 2}, {"WO", 3}, {"NI", 4}, {"NA", 5}});
  f->table_mode = MapLookup(ChildTextNoSpaces(e, "ImposedTableMode"),
                            {{"NIL", 0}, {"Add", 1}, {"Remove", 2}, {"Modify", 3}});
  f->keyword = ChildTextNoSpaces(e, "Keyword");
  f->value_count = ChildTextNoSpaces(e, "ValueCount");
  for (const XMLElement* s = e->FirstChildElement("pSelected"); s; s = s->NextSiblingElement("pSelected"))
    f->selected.push_back(RemoveSpaces(Text(s)));
  f->index = ChildTextNoSpaces(e, "Index");
  f->table_index = ChildTextNoSpaces(e, "TableIndex");
  f->read = ParseAccessBlock(e->FirstChildElement("IRead"));
  f->write = ParseAccessBlock(e->FirstChildElement("IWrite"));
  f->table = ParseAccessBlock(e->FirstChildElement("ITable"));
  if (f->name.find(kBaudFeature) != std::string::npos) {
    // Starting from zero drops any preset mask, so only the listed entries count. Entry values are
    // hexadecimal flags: "1" and "10" give 0x11, which allows 9600 and 115200.
    m.baud_mask = 0;
    for (const XMLElement* s = e->FirstChildElement("EnumEntry"); s; s = s->NextSiblingElement("EnumEntry"))
      m.baud_mask |= ParseHexNumber(ChildTextNoSpaces(s, "Value"));
    // A baud feature that exists only in the cache cannot change the camera's speed, so
    // SetBaudrate refuses such a model.
    m.baud_switching = !f->internal_cache;
  }
  // Order matters, because searches by name or address return the first match.
  m.features.push_back(f);
}

// Groups without a comment and category groups are skipped; from the others each child element is
// offered to ParseFeature.
void ParseGroup(DescriptionModel& m, const XMLElement* e) {
  const char* comment = e->Attribute("Comment");
  if (!comment || std::strstr(comment, "RootCategory") || std::strstr(comment, "SubCategory")) return;
  // A probe load needs nothing beyond the identification feature, so groups after the one that
  // holds it are not read.
  if (!m.full && m.identification) return;
  for (const XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) ParseFeature(m, c);
}

// Completes a feature that pointed to this register through pValue, giving it the address, the
// register name and the invalidators that RefreshLocks searches.
void ParseRegister(DescriptionModel& m, const XMLElement* e) {
  const char* name = e->Attribute("Name");
  if (!m.full || !name) return;
  std::string address = ChildTextNoSpaces(e, "Address");
  for (auto& f : m.features) {
    // An address that is already set is kept, whether it came from the feature itself or from an
    // earlier register.
    if (f->address != 0) continue;
    if (std::find(m.value_references.begin(), m.value_references.end(), std::pair{f->name, std::string(name)}) ==
        m.value_references.end())
      continue;
    f->address = ParseHexNumber(address);
    f->reg_name = name;
    for (const XMLElement* s = e->FirstChildElement("pInvalidator"); s; s = s->NextSiblingElement("pInvalidator"))
      f->invalidators.push_back(RemoveSpaces(Text(s)));
    // A register is bound to one feature at most, the first in document order that refers to it.
    return;
  }
}

void ParseStatus(DescriptionModel& m, const XMLElement* e) {
  for (const XMLElement* s = e->FirstChildElement("EnumEntry"); s; s = s->NextSiblingElement("EnumEntry")) {
    StatusEntry entry;
    const char* name = s->Attribute("Name");
    entry.name = name ? name : "";
    entry.value = ChildTextNoSpaces(s, "Value");
    entry.eof = ChildTextNoSpaces(s, "Eof");
    // Status ids may be negative: "-1" becomes 0xFFFFFFFF in ParseHexNumber and turns back into -1
    // as an int32.
    entry.id = static_cast<int32_t>(ParseHexNumber(ChildTextNoSpaces(s, "StatusId")));
    m.status.push_back(entry);
  }
}

void ParseSwissKnife(DescriptionModel& m, const XMLElement* e) {
  const char* name = e->Attribute("Name");
  if (!m.full || !name) return;
  SwissKnifeEntry k;
  k.name = name;
  // Variables map the name used in the formula to the element's text. A repeated name keeps the
  // last text.
  for (const XMLElement* v = e->FirstChildElement("pVariable"); v; v = v->NextSiblingElement("pVariable"))
    if (const char* var = v->Attribute("Name")) k.variables[var] = Text(v);
  k.formula = ChildTextNoSpaces(e, "Formula");
  m.formulas.push_back(k);
}

void ParseDelimiter(DescriptionModel& m, const XMLElement* e) {
  // Each delimiter element starts afresh, so the last one in the document wins as a whole.
  m.delimiters = {};
  for (const XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
    std::string name = c->Name();
    // Each Command element adds one character given in hexadecimal, so "0D" followed by "0A"
    // builds a two-character terminator. Prefix and suffix are taken as literal text.
    if (name == "Command") m.delimiters.terminator += static_cast<char>(ParseHexNumber(Text(c)) & 0xFF);
    else if (name == "Status") m.delimiters.status += static_cast<char>(ParseHexNumber(Text(c)) & 0xFF);
    else if (name == "Prefix") m.delimiters.prefix += Text(c);
    else if (name == "Suffix") m.delimiters.suffix += Text(c);
  }
}

// The first feature of that name, as the camera finds it.
const QzCLFeature* FeatureNamed(const DescriptionModel& m, const std::string& name) {
  for (const auto& f : m.features)
    if (f->name == name) return f.get();
  return nullptr;
}

// Name of a value-table feature that reaches itself through the TableIndex
// and Index features it reads its selectors from, or empty.
std::string SelectorCycle(const DescriptionModel& m) {
  // A depth-first walk: kOnPath marks features whose selectors are still being followed, kDone
  // those already proven free of a cycle.
  enum Mark { kNone, kOnPath, kDone };
  std::map<const QzCLFeature*, Mark> marks;
  std::string found;
  std::function<bool(const QzCLFeature*)> visit = [&](const QzCLFeature* f) {
    // Features without a value table end the walk, because reading them needs no selector.
    if (!f || !f->value_variable || marks[f] == kDone) return false;
    // Coming back to a feature still on the path closes the loop. If A takes its TableIndex from B
    // and B its Index from A, the walk goes A, B, A and reports A.
    if (marks[f] == kOnPath) {
      found = f->name;
      return true;
    }
    marks[f] = kOnPath;
    if (visit(FeatureNamed(m, f->table_index)) || visit(FeatureNamed(m, f->index))) return true;
    // Set only after both selectors came back without a cycle, so shared selectors are walked
    // once.
    marks[f] = kDone;
    return false;
  };
  for (const auto& f : m.features)
    if (visit(f.get())) return found;
  return {};
}

// Fills the model and returns false for a document without a root element or, in a full load, for
// a selector cycle. The model may be partly filled by then, so a failed one should not be used.
bool ParseDocument(DescriptionModel& m, tinyxml2::XMLDocument& doc, bool full, std::string* error) {
  const XMLElement* root = doc.FirstChildElement();
  if (!root) return false;
  m.full = full;
  for (const XMLElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const char* name = e->Name();
    // The first matching branch wins, so an element called "StatusReg" is handled as a register
    // and not as a status list.
    if (Contains(name, "Group")) ParseGroup(m, e);
    else if (Contains(name, "Reg")) ParseRegister(m, e);
    else if (Contains(name, "Status")) ParseStatus(m, e);
    else if (Contains(name, "SwissKnife")) ParseSwissKnife(m, e);
    else if (Contains(name, "Delimiter")) ParseDelimiter(m, e);
  }
  // A probe load does not check for cycles, since it may have skipped groups and its values are
  // not read through selectors.
  if (!full) return true;
  if (std::string cycle = SelectorCycle(m); !cycle.empty()) {
    if (error) *error = "feature " + cycle + " selects its value through itself";
    return false;
  }
  return true;
}

}  // namespace

uint32_t ParseHexNumber(const std::string& text) {
  // Hexadecimal with or without "0x"; a leading minus negates (status ids).
  const char* s = text.c_str();
  bool negative = *s == '-';
  if (negative) ++s;
  // strtoul stops at the first character that is not a hex digit, so empty or unreadable text
  // gives 0.
  uint32_t v = static_cast<uint32_t>(std::strtoul(s, nullptr, 16));
  return negative ? 0u - v : v;
}

// Removes only the space character; tabs and line breaks stay.
std::string RemoveSpaces(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

// Returns what lies between the first and last '@': "A@B@C" gives "B" and "A@B@C@D" gives "B@C".
// With a single '@' it returns the rest after it, and without one the whole name.
std::string ShortTemplate(const std::string& name) {
  size_t first = name.find('@'), last = name.rfind('@');
  if (first == std::string::npos) return name;
  if (first == last) return name.substr(first + 1);
  return name.substr(first + 1, last - first - 1);
}

bool LoadDescription(DescriptionModel& model, const std::string& path, bool full, std::string* error) {
  tinyxml2::XMLDocument doc;
  // A file that cannot be read or parsed returns false without setting error, so callers cannot
  // count on a message.
  if (doc.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS) return false;
  if (ParseDocument(model, doc, full, error)) return true;
  if (error && !error->empty()) *error = path + ": " + *error;
  return false;
}

bool LoadDescriptionText(DescriptionModel& model, const char* text, size_t length, bool full, std::string* error) {
  tinyxml2::XMLDocument doc;
  if (doc.Parse(text, length) != tinyxml2::XML_SUCCESS) return false;
  return ParseDocument(model, doc, full, error);
}

// Loads in probe mode and copies what is needed to recognise the camera. It fails with -20102 if
// the file does not load or has no identification feature.
int ParaseXML(QzCLProbe& probe, const std::string& path) {
  DescriptionModel m;
  if (!LoadDescription(m, path, false) || !m.identification) return -20102;
  const AccessBlock& r = m.identification->read;
  probe.command_pattern = r.command_pattern;
  // Without a separate user command the normal command stands in for it, so MergeProbe can compare
  // both fields directly.
  probe.user_command = r.user_command_pattern.empty() ? r.command_pattern : r.user_command_pattern;
  // Appended, not assigned, so pass a fresh probe: MergeProbe looks only at the first pattern.
  probe.id_patterns.push_back(r.parser_pattern);
  probe.keyword = m.identification->keyword;
  probe.read_length = m.identification->read_length;
  probe.status = m.status;
  probe.delimiters = m.delimiters;
  return 0;
}

// Descriptions that send the same commands with the same delimiters share one list entry, so one
// command can be checked against several patterns. The probe must hold at least one pattern.
void MergeProbe(std::vector<std::shared_ptr<QzCLProbe>>& list, const QzCLProbe& probe) {
  bool matched = false;
  for (auto& p : list) {
    if (p->command_pattern != probe.command_pattern || p->user_command != probe.user_command ||
        !(p->delimiters == probe.delimiters))
      continue;
    matched = true;
    const std::string& pattern = probe.id_patterns.front();
    if (std::find(p->id_patterns.begin(), p->id_patterns.end(), pattern) == p->id_patterns.end())
      p->id_patterns.push_back(pattern);
    // The shared entry has to leave room for the longest reply that any of its descriptions
    // expects.
    p->read_length = std::max(p->read_length, probe.read_length);
  }
  if (!matched) list.push_back(std::make_shared<QzCLProbe>(probe));
}

void EnumerateDescriptionFiles(const std::string& folder, const std::string& extension,
                               std::vector<std::string>& list) {
  // With an error code, a folder that cannot be opened gives an empty range and no exception, so
  // the list just stays as it was.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::string name = entry.path().filename().string();
    // Needs at least one character before the dot: for extension "xml", "a.xml" passes but ".xml"
    // does not. The comparison is case-sensitive.
    if (name.size() <= extension.size() + 1 ||
        name.compare(name.size() - extension.size() - 1, std::string::npos, "." + extension) != 0)
      continue;
    if (entry.is_directory(ec)) continue;  // sub-folders are not searched
    // Adds bare file names, so the caller has to put the folder in front again; the order is
    // whatever the file system delivers.
    list.push_back(name);
  }
}

}  // namespace regbridge
