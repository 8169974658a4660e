/*
 * Parses driver INF text into an ordered list of sections and answers lookups on it. Load reads
 * the file and passes it to Parse; Value finds a key and resolves a %name% through the Strings
 * section. ModelFor follows the chain from a manufacturer to its models sections, and from the
 * matching model's install section to the service it adds.
 */
#include "inf.h"

#include <sstream>

#include "fs_util.h"
#include "win32/system.h"

namespace win32 {

namespace {
std::string Trim(std::string s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  size_t b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}
std::string Unquote(std::string s) {
  s = Trim(std::move(s));
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}
std::vector<std::string> Fields(const std::string& value) {
  std::vector<std::string> out;
  std::stringstream in(value);
  std::string f;
  while (std::getline(in, f, ',')) out.push_back(Trim(f));
  return out;
}
}  // namespace

bool InfFile::Load(const char* path) {
  std::string text;
  if (!path || !ReadWholeFile(HostPath(path), &text)) return false;
  Parse(text);
  return true;
}

void InfFile::Parse(const std::string& text) {
  sections_.clear();
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {  // ';' outside quotes starts a comment
      // The quote state starts afresh on each line, so an unclosed quote protects a ';' no further
      // than the end of its line.
      if (line[i] == '"') quoted = !quoted;
      if (line[i] == ';' && !quoted) {
        line.resize(i);
        break;
      }
    }
    line = Trim(line);
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']') {
      // A repeated header starts a separate entry, and Section finds the first one.
      sections_.push_back({Trim(line.substr(1, line.size() - 2)), {}});
      continue;
    }
    // Text before the first header belongs to no section and is dropped.
    if (sections_.empty()) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos)
      sections_.back().second.push_back({"", line});
    else
      sections_.back().second.push_back({Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))});
  }
}

const InfFile::Lines* InfFile::Section(const std::string& name) const {
  for (const auto& [n, lines] : sections_)
    if (EqualNoCase(n, name)) return &lines;
  return nullptr;
}

std::string InfFile::Expand(std::string value) const {
  value = Unquote(value);
  // Handles a value that is one token as a whole; a token inside longer text stays as written. So
  // does a token with no entry in Strings, percent signs included.
  if (value.size() > 2 && value.front() == '%' && value.back() == '%') {
    std::string resolved = Value("Strings", value.substr(1, value.size() - 2));
    if (!resolved.empty()) return resolved;
  }
  return value;
}

std::string InfFile::Value(const std::string& section, const std::string& key) const {
  // Strings entries are unquoted but not expanded. Otherwise an entry such as A=%A% would send
  // Value and Expand calling each other without end.
  if (const Lines* lines = Section(section))
    for (const auto& [k, v] : *lines)
      if (EqualNoCase(k, key)) return section == "Strings" ? Unquote(v) : Expand(v);
  return std::string();
}

std::optional<InfFile::Model> InfFile::ModelFor(const std::string& hardwareId) const {
  const Lines* manufacturers = Section("Manufacturer");
  if (!manufacturers) return std::nullopt;
  for (const auto& [maker, value] : *manufacturers) {
    // "Models,NTamd64": the models section and its decorated variants.
    std::vector<std::string> names = Fields(value);
    if (names.empty()) continue;
    std::vector<std::string> sections{names[0]};
    for (size_t i = 1; i < names.size(); ++i) sections.push_back(names[0] + "." + names[i]);
    for (const std::string& s : sections) {
      const Lines* models = Section(s);
      if (!models) continue;
      for (const auto& [description, entry] : *models) {
        std::vector<std::string> f = Fields(entry);
        // Field 0 names the install section; the identifiers start at field 1.
        for (size_t i = 1; i < f.size(); ++i) {
          if (!EqualNoCase(f[i], hardwareId)) continue;
          Model m{Expand(description), f[0], ""};
          // The install section's services: "<install>[.decoration].Services".
          for (const auto& [name, lines] : sections_) {
            // 9 is the length of ".Services", and the size check keeps prefix and suffix from
            // overlapping. For install "Drv", both "Drv.Services" (3 + 9 = 12 characters) and
            // "Drv.NTamd64.Services" pass.
            if (name.size() < m.install.size() + 9 || !EqualNoCase(name.substr(0, m.install.size()), m.install) ||
                !EqualNoCase(name.substr(name.size() - 9), ".Services"))
              continue;
            // The first field is the service name. With several AddService lines the last one
            // stays, and with none the service is left empty.
            for (const auto& [k, v] : lines)
              if (EqualNoCase(k, "AddService") && !Fields(v).empty()) m.service = Fields(v)[0];
          }
          return m;
        }
      }
    }
  }
  return std::nullopt;
}

}  // namespace win32
