/*
 * Turns camera parameter text into command records, writes records back to a file, and replays
 * them to a camera. Reading goes from the file's bytes through ParseParameterText to one record
 * per line. Saving starts from a listing, which BuildParameterRecords filters before
 * WriteParameterFile formats it. The load works only through its hooks and keeps its state in
 * local variables, so commands sent early in a run decide what the second pass repeats.
 */
#include "param_file.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "protocol.h"

namespace sensorpanel {
namespace {

constexpr size_t kLineLimit = 255;

bool IsSectionLine(const std::string& command) {
  std::string upper = Upper(command);
  return Contains(upper, "INIT") || Contains(upper, "FACTUR");
}

}  // namespace

// "tprd=1000#10000" gives the command "tprd=1000" and the wait 10000. Without a '#', or with one
// in first place, the command stays empty and the wait keeps its default of 2000.
ZunFileData ParseParameterLine(const std::string& line) {
  ZunFileData record;
  size_t hash = line.find('#');
  if (hash != std::string::npos && hash > 0) {
    record.command = line.substr(0, hash);
    record.waitMs = static_cast<int>(LeadingLong(line.substr(hash + 1)));
  }
  return record;
}

// The first match wins and the search is case-sensitive, so "baud=9600" waits 2000 ms for every
// camera type, while "BAUD=9600" falls through to 10000.
int CommandWaitTime(int cameraType, const std::string& command) {
  if (Contains(command, "baud")) return 2000;
  if ((cameraType == 13 || cameraType == 14) && Contains(command, "dmod")) return 3000;
  if (cameraType == 28 && Contains(command, "pagn")) return 4000;
  return 10000;
}

bool ParseParameterText(const std::string& text, std::vector<ZunFileData>* records) {
  std::istringstream in(text);
  std::string line;
  bool valid = true;
  // Records are appended, so success is judged by growth and not by size. After a false return the
  // vector may already hold the new type line.
  const size_t before = records->size();
  int number = 1;
  for (; std::getline(in, line); ++number) {
    // The file is read as text: its CR LF line ends count as one character.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kLineLimit) break;  // an over-long line ends the reading
    if (number == 1) {
      if (Contains(line, "Type")) records->push_back({line, 2000});
      else valid = false;
    } else if (number == 2) {
      valid = valid && Contains(line, "Serial");
    } else if (number == 3) {
      valid = valid && Contains(line, "Version");
      if (!valid) return false;
    } else {
      ZunFileData record = ParseParameterLine(line);
      // Lines without a '#' are kept as records with an empty command; LoadParameterRecords passes
      // over them.
      if (!IsSectionLine(record.command)) records->push_back(record);
    }
  }
  // A header line that is missing is as wrong as one that is not the header.
  return valid && number > 3 && records->size() > before;
}

bool ParameterFile::ReadParameterFile(std::vector<ZunFileData>* records) const {
  std::ifstream file(path_, std::ios::binary);
  if (!file) return false;
  std::stringstream text;
  text << file.rdbuf();
  return ParseParameterText(text.str(), records);
}

bool ParameterFile::WriteParameterFile(const std::vector<ZunFileData>& records) const {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path_.c_str(), "wb"), std::fclose);
  if (!file) return false;
  std::string text;
  for (const ZunFileData& r : records) {
    text += r.command;
    if (r.waitMs > 0) text += "#" + std::to_string(r.waitMs);
    text += "\r\n";
  }
  if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size()) return false;
  // Buffered bytes may reach the disk only on closing, so the result of fclose counts too.
  // release() keeps the unique_ptr from closing the file a second time.
  return std::fclose(file.release()) == 0;
}

// A line counts only once its '\r' is found, so text after the last one is dropped. "\n tprd =
// 1000\r" becomes "tprd=1000".
std::vector<ZunFileData> BuildParameterRecords(const std::string& listing, int cameraType) {
  std::vector<ZunFileData> records;
  size_t start = 0;
  for (size_t cr; (cr = listing.find('\r', start)) != std::string::npos; start = cr + 1) {
    std::string line;
    // Line feeds and blanks go as well: a listing's lines begin with a line feed.
    for (char c : listing.substr(start, cr - start))
      if (c != '\r' && c != '\n' && c != '>' && c != ' ') line += c;
    if (line.empty() || Contains(line, "Ok") || Contains(line, "ok") || Contains(line, "OK")) continue;
    if (Contains(line, "conf")) continue;
    // Wait 0 makes the writer leave out the "#" suffix, so header lines are saved bare.
    bool header = Contains(line, "Type") || Contains(line, "Serial") || Contains(line, "Version");
    records.push_back({line, header ? 0 : CommandWaitTime(cameraType, line)});
  }
  return records;
}

bool MatchesOpenCamera(const std::string& typeLine, const std::string& cameraType) {
  return Contains(typeLine, cameraType);
}

void LoadParameterRecords(const std::vector<ZunFileData>& records, int cameraType, const LoadHooks& hooks) {
  bool baudChanged = false, sync1Seen = false, tdiv2Seen = false, skipAll = false;
  int epid = 0;
  std::vector<ZunFileData> retry;
  auto noteBaud = [&](const std::string& upper) {
    if (!Contains(upper, "BAUD")) return;
    // "BAUD=115200" yields 115200, the text behind five characters. The rate is stored before the
    // command itself goes out.
    hooks.storeBaud(static_cast<int>(LeadingLong(upper.size() > 5 ? upper.substr(5) : "")));
    baudChanged = true;
  };
  auto send = [&](const std::string& command, int wait) {
    bool ok = hooks.send(command, wait);
    // The flag is never cleared: from the first baud command on, each accepted command is followed
    // by a listing. The listing's own result is ignored.
    if (ok && baudChanged) hooks.send(hooks.listCommand, 3000);
    return ok;
  };

  for (size_t i = 1; i < records.size() && !hooks.cancelled(); ++i) {
    const ZunFileData& r = records[i];
    std::string upper = Upper(r.command);
    // A line without a wait is no command (the writer makes such lines only of
    // header texts): nothing to send.
    if (r.command.empty() || Contains(upper, "TEMP")) continue;
    noteBaud(upper);
    if (cameraType == 16) {
      if (Contains(upper, "MTDI")) continue;
      if (Contains(upper, "TDIV=2")) tdiv2Seen = true;
    }
    if (Contains(upper, "SYNC=1")) sync1Seen = true;
    bool ok = send(r.command, r.waitMs);
    if (!ok) retry.push_back(r);
    hooks.progress(static_cast<int>(i));
    if (Contains(upper, "EPID")) ++epid;
    // Successful records are repeated too: each EPID line, and whatever follows the first or
    // second one. After the third the count is 3 and ordinary commands are no longer queued. A
    // failed record was queued above, so none enters twice.
    if (ok && (Contains(upper, "EPID") || (epid != 0 && epid != 3))) retry.push_back(r);
  }

  for (const ZunFileData& r : retry) {
    if (hooks.cancelled()) break;
    std::string upper = Upper(r.command);
    noteBaud(upper);
    // Both flags come from the first pass, and tdiv2Seen can be set only for type 16.
    if (Contains(upper, "LSCF") && !sync1Seen) continue;
    if (Contains(upper, "ZMOD") && !tdiv2Seen) continue;
    bool ok = send(upper, r.waitMs);
    if (!ok) {
      if (hooks.cancelled()) break;
      // There is no third attempt: a record that fails here is given up, with a prompt unless
      // "skip all" was chosen earlier.
      if (!skipAll) {
        int choice = hooks.prompt();
        if (choice == 2) break;
        skipAll = choice == 1;
      }
    }
    hooks.progress(-1);
  }
}

}  // namespace sensorpanel
