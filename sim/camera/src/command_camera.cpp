/*
 * Plays a serial camera: host bytes become command lines, each line is answered from the loaded
 * camera type, and a sender thread puts the answers on the line. Parse turns the type text into
 * parameters, tables and actions. Receive cuts lines at CR and passes them to Execute, which
 * updates the state and queues Items. SenderLoop alone transmits and switches the running camera's
 * rate, so replies and switches keep their queue order. The state is guarded by mutex_, which
 * helpers such as Find, GridCommand and TableCommand do not take themselves. SetTransmit must come
 * first, or replies are dropped.
 */
#include <sim/command_camera.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace sim {
namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::string Upper(std::string s) {
  // toupper is undefined for negative values, so bytes above 127 go through unsigned char.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Empty parts in the middle are kept, but getline yields nothing after a final bar: "a||b" gives
// three parts, "a|" one and an empty text none. The part counts checked in Parse rest on this.
std::vector<std::string> SplitBar(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string part;
  while (std::getline(in, part, '|')) out.push_back(Trim(part));
  return out;
}

bool ToNumber(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  // The whole text has to be used up: "12" passes, "12x" fails. *value may have been written even
  // on failure.
  return end && *end == '\0';
}

// Camera Link serial rates a camera accepts with BAUD=.
constexpr uint32_t kRates[] = {9600, 19200, 38400, 57600, 115200, 230400, 460800};

}  // namespace

std::optional<CameraType> CameraType::Parse(const std::string& text, std::string* error) {
  CameraType type;
  std::string section;
  std::stringstream in(text);
  std::string raw;
  int number = 0;
  // Counts on number being raised before a line is examined, so the message names the line at
  // fault.
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(in, raw)) {
    ++number;
    // Everything from a semicolon on is a comment, so a value cannot contain one. Trim also takes
    // off the CR of files with CRLF line ends.
    std::string line = Trim(raw.substr(0, raw.find(';')));
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']') return fail("bad section");
      section = line.substr(1, line.size() - 2);
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos) return fail("no '='");
    std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    if (key.empty()) return fail("empty key");
    if (section == "camera") {
      if (key == "Type") type.type = value;
      else if (key == "Serial") type.serial = value;
      else if (key == "Version") type.version = value;
      else if (key == "baud") type.baud = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
      else if (key == "echo") type.echo = value == "1";
      else if (key == "style") type.style = value;
      else return fail("unknown camera key " + key);
    } else if (section == "params") {
      auto parts = SplitBar(value);
      Param p;
      p.key = key;
      p.value = parts.empty() ? "" : parts[0];
      // Tested before the numeric form, because "v | ro | bare" has three parts just like "v | min
      // | max".
      if ((parts.size() == 2 || parts.size() == 3) && parts[1] == "ro") {
        p.read_only = true;
        if (parts.size() == 3 && parts[2] != "bare") return fail("bad parameter " + key);
        p.bare = parts.size() == 3;
      } else if (parts.size() == 3) {
        p.numeric = ToNumber(parts[1], &p.min) && ToNumber(parts[2], &p.max);
        double v;
        // The default has to be a number as well, or the type is rejected.
        if (!p.numeric || !ToNumber(p.value, &v)) return fail("bad bounds of " + key);
      } else if (parts.size() != 1) {
        return fail("bad parameter " + key);
      }
      type.params.push_back(p);
    } else if (section == "actions") {
      auto parts = SplitBar(value);
      if (parts.size() != 2) return fail("bad action " + key);
      type.actions[Upper(key)] = {std::atoi(parts[0].c_str()), std::atoi(parts[1].c_str())};
    } else if (section == "tables") {
      auto parts = SplitBar(value);
      if (parts.empty() || parts.size() > 3 || parts[0].empty()) return fail("bad table " + key);
      // The optional third part is the prefix put before each row in an answer. Keys are stored in
      // upper case, as Execute compares them that way.
      CameraType::Table t{Upper(key), Upper(parts[0]), {}, parts.size() == 3 ? parts[2] : ""};
      if (parts.size() >= 2) {
        std::stringstream rows(parts[1]);  // separated by spaces
        for (std::string row; rows >> row;) t.rows.push_back(row);
      }
      type.tables.push_back(std::move(t));
    } else if (section == "grids") {
      auto parts = SplitBar(value);
      if (parts.size() != 3 || parts[0].empty()) return fail("bad grid " + key);
      CameraType::Grid g{Upper(key), Upper(parts[0]), std::atoi(parts[1].c_str()), std::atoi(parts[2].c_str())};
      // Sizes must be positive because the constructor multiplies them into a cell count. atoi
      // gives 0 for text that is no number, which ends up here too.
      if (g.rows <= 0 || g.columns <= 0) return fail("bad grid size " + key);
      type.grids.push_back(std::move(g));
    } else if (section == "table edits") {
      auto parts = SplitBar(value);
      if (parts.size() != 2 || (parts[1] != "remove" && parts[1] != "clear")) return fail("bad table edit " + key);
      type.tableEdits[Upper(key)] = {Upper(parts[0]), parts[1]};
    } else if (section == "entries") {
      // entries | save key | read key
      auto parts = SplitBar(value);
      double entries;
      if (parts.empty() || parts.size() > 3 || !ToNumber(parts[0], &entries) || entries < 1)
        return fail("bad table " + key);
      EntryTable& t = type.entryTables[Upper(key)];
      t.entries = static_cast<int>(entries);
      if (parts.size() > 1) t.save = Upper(parts[1]);
      if (parts.size() > 2) t.read = Upper(parts[2]);
    } else if (section == "conflicts") {
      size_t colon = value.find(':');
      if (colon == std::string::npos) return fail("bad conflict " + key);
      // The other key is folded to upper case, but the value keeps its case and any spaces after
      // the colon, and is later compared exactly.
      type.conflicts[Upper(key)] = {Upper(value.substr(0, colon)), value.substr(colon + 1)};
    } else {
      return fail("entry outside a known section");
    }
  }
  if (type.type.empty()) return fail("no Type");
  return type;
}

std::optional<CameraType> CameraType::Load(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path;
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  return Parse(text.str(), error);
}

// type_ is declared before camera_baud_, so the rate is read from the type already moved in. The
// opposite member order would read it too early.
CommandCamera::CommandCamera(CameraType type)
    : type_(std::move(type)), camera_baud_(type_.baud) {
  if (CameraType::Param* p = Find("baud")) p->value = std::to_string(camera_baud_);  // the listing tells the rate
  for (const CameraType::Grid& g : type_.grids)
    grid_values_[g.write].assign(static_cast<size_t>(g.rows) * static_cast<size_t>(g.columns), 0);
  // Taken after the baud parameter was set, so LOAD=0 also brings back the starting rate.
  sets_[0] = type_.params;
  for (const auto& [key, table] : type_.entryTables) tables_[key].entries.assign(static_cast<size_t>(table.entries), 0);
  // Started last, since the thread uses the members at once.
  sender_ = std::thread([this] { SenderLoop(); });
}

CommandCamera::~CommandCamera() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock so that the sender cannot miss it between testing its condition and going
    // to sleep. Replies still queued are discarded.
    stop_ = true;
  }
  cv_.notify_all();
  sender_.join();
}

void CommandCamera::SetTransmit(Transmit transmit) {
  std::lock_guard<std::mutex> lock(mutex_);
  transmit_ = std::move(transmit);
}

void CommandCamera::SetBaudRate(uint32_t baud) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only records the rate; the next Receive compares it with the camera's own.
  line_baud_ = baud;
}

void CommandCamera::SetSwitches(const Switches& switches) {
  std::lock_guard<std::mutex> lock(mutex_);
  switches_ = switches;
}

void CommandCamera::SetLogFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  log_file_ = path;
}

std::vector<std::string> CommandCamera::CommandLog() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

std::vector<std::string> CommandCamera::TableRows(const std::string& writeKey) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = received_.find(Upper(writeKey));
  // Starting rows of the type are not included until a table edit has copied them into received_.
  return it == received_.end() ? std::vector<std::string>{} : it->second;
}

const CameraType::Table* CommandCamera::FindTable(const std::string& key, bool write) const {
  for (const CameraType::Table& t : type_.tables)
    if ((write ? t.write : t.read) == key) return &t;
  return nullptr;
}

std::string CommandCamera::Value(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& p : type_.params)
    if (Upper(p.key) == Upper(key)) return p.value;
  return {};
}

uint32_t CommandCamera::CameraBaud() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return camera_baud_;
}

void CommandCamera::Flush() {
  std::unique_lock<std::mutex> lock(mutex_);
  // sending_ covers the item already taken off the queue but not yet handed over. Calling this
  // from the transmit callback would wait forever, as sending_ stays set until the callback
  // returns.
  cv_.wait(lock, [this] { return queue_.empty() && !sending_; });
}

void CommandCamera::Receive(const uint8_t* data, size_t length) {
  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Bytes sent at another rate arrive as noise the camera cannot frame.
    if (line_baud_ != 0 && line_baud_ != camera_baud_) {
      // Also drops a command begun at the right rate, so its first half cannot join later bytes.
      line_.clear();
      return;
    }
    for (size_t i = 0; i < length; ++i) {
      char c = static_cast<char>(data[i]);
      if (c == '\r') {
        // line_ outlives the call, so a command may arrive in several pieces. Beyond 4096
        // characters the rest is ignored up to the CR, and the shortened line is still executed.
        lines.push_back(line_);
        line_.clear();
      } else if (c != '\n' && c != '\0' && line_.size() < 4096) {
        line_ += c;
      }
    }
  }
  // Run after the lock is released, because Execute takes mutex_ itself and a std::mutex cannot be
  // locked twice by one thread.
  for (const auto& line : lines) Execute(line);
}

// The caller holds mutex_, except in the constructor, where no other thread runs yet. The pointer
// goes stale when LOAD replaces the parameters.
CameraType::Param* CommandCamera::Find(const std::string& key) {
  // The oldest line's keys keep their case; the others' do not.
  const bool exact = type_.style == "short";
  for (auto& p : type_.params)
    if (exact ? p.key == key : Upper(p.key) == Upper(key)) return &p;
  return nullptr;
}

std::string CommandCamera::Listing() const {
  std::string text = "\nType=" + type_.type + "\r\nSerial=" + type_.serial + "\r\nVersion=" +
                     type_.version + "\r";
  for (const auto& p : type_.params) text += "\n" + p.key + "=" + p.value + "\r";
  return text + ">Ok\r";
}

void CommandCamera::Execute(const std::string& raw) {
  std::string line = Trim(raw);
  bool silent;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back(line);
    if (!log_file_.empty()) {
      // Opened and closed for each line, so a reader finds complete lines while the camera is
      // still running.
      std::ofstream(log_file_, std::ios::app) << line << "\n";
    }
    silent = switches_.silent;
    // The echo is queued directly, ahead of the reply, so it gets neither noise nor splitting.
    if (!silent && type_.echo) queue_.push_back({line + "\r", 0, 0});
  }
  if (silent || line.empty()) return;
  cv_.notify_all();

  std::string upper = Upper(line);
  // The oldest line's commands carry no '=': "GAIN5" sets gain to 5.
  if (type_.style == "short" && upper.find('=') == std::string::npos) {
    size_t digits = upper.find_first_of("-0123456789.");
    // A line that starts with the number has no key to split off and is left alone.
    if (digits != std::string::npos && digits > 0) {
      upper.insert(digits, "=");
      // Both copies get the '=' at the same index, because eq is found in upper but also used to
      // cut line.
      line.insert(digits, "=");
    }
  }
  // A missing '=' marks a query or plain command; "KEY=" is still a write, with an empty value.
  size_t eq = upper.find('=');
  std::string key = eq == std::string::npos ? upper : upper.substr(0, eq);
  std::string value = eq == std::string::npos ? "" : Trim(line.substr(eq + 1));
  // The key as a setting is looked up by (the oldest line's keep their case).
  const std::string settingKey =
      type_.style == "short" ? (eq == std::string::npos ? line : line.substr(0, eq)) : key;

  std::lock_guard<std::mutex> guard(mutex_);
  // Only queues, so the caller must hold mutex_. Noise is added before splitting and counts
  // towards the pieces. With split 4, the 11 bytes of "GAIN=5\r>Ok\r" leave as 4, 4 and 3, with
  // the pause before the second and third.
  auto reply = [&](const std::string& text) {
    std::string bytes = text;
    if (switches_.garbage) {
      std::string noise;
      for (int i = 0; i < 6; ++i) {
        // A fixed starting value makes the noise the same in each run.
        noise_ = noise_ * 1103515245u + 12345u;
        noise += static_cast<char>('a' + (noise_ >> 16) % 26);
      }
      bytes = noise + bytes;
    }
    if (switches_.split == 0 || bytes.size() <= switches_.split) {
      queue_.push_back({bytes, 0, 0});
    } else {
      for (size_t at = 0; at < bytes.size(); at += switches_.split)
        queue_.push_back({bytes.substr(at, switches_.split), at ? switches_.split_gap_ms : 0, 0});
    }
  };

  const bool shortStyle = type_.style == "short";
  // The first matching branch wins, so the switches override everything below, and built-in
  // commands hide parameters of the same name. A bare "BAUD", "SAVE" or "LOAD" fails its '=' test
  // and can reach the parameter lookup as a query.
  if (switches_.busy) {
    reply(">132\r");
  } else if (switches_.refuse.count(key) || switches_.refuse.count(upper)) {
    reply(">131\r");
  } else if (switches_.conflict.count(key)) {
    reply(">130\r");
  } else if (shortStyle && (upper == "LIST" || upper == "INFO")) {
    reply(">128\r");
  } else if (shortStyle && (upper == "INF" || upper == "STA")) {
    std::string text = "\nType=" + type_.type + "\r\nSN=" + type_.serial + "\r\nVer=" + type_.version + "\r";
    for (const auto& p : type_.params) text += "\n>" + p.key + "=" + p.value + "\r";
    reply(text + ">Ok\r");
  } else if (upper == "LIST") {
    reply(Listing());
  } else if (upper == "INFO") {
    reply("\nType=" + type_.type + "\r\nSerial=" + type_.serial + "\r\nVersion=" + type_.version +
          "\r>Ok\r");
  } else if (key == "BAUD" && eq != std::string::npos) {
    uint32_t rate = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    // Text that is no number becomes 0, which is not in the list and is refused like any other
    // unknown rate.
    if (std::find(std::begin(kRates), std::end(kRates), rate) == std::end(kRates)) {
      reply(">131\r");
    } else {
      // The parameter changes at once, camera_baud_ only when the sender reaches the switch item.
      // Until then Value and CameraBaud can differ.
      if (CameraType::Param* p = Find("baud")) p->value = std::to_string(rate);
      reply(">Ok\r");
      queue_.push_back({"", 0, rate});  // the camera switches once the reply is out
    }
  } else if ((key == "SAVE" || key == "LOAD") && eq != std::string::npos) {
    int n = std::atoi(value.c_str());
    // Set 0 can be loaded but not saved, which keeps the factory settings intact. Loading a set
    // that was not saved is refused.
    if (n < 0 || n > 15 || (key == "SAVE" && n == 0) || (key == "LOAD" && !sets_.count(n))) {
      reply(">131\r");
    } else {
      if (key == "SAVE") sets_[n] = type_.params;
      else type_.params = sets_[n];
      // Looked up after the parameters were replaced, as an earlier pointer would be stale.
      if (CameraType::Param* p = Find("conf")) p->value = std::to_string(n);
      // Copied again so that the stored set carries its own number in "conf". Sets hold parameters
      // only; tables, grids and entries are not part of them.
      if (key == "SAVE") sets_[n] = type_.params;
      reply(">Ok\r");
      // A set that holds another rate: the camera runs at it from now on.
      if (CameraType::Param* p = Find("baud"); key == "LOAD" && p) {
        uint32_t rate = static_cast<uint32_t>(std::strtoul(p->value.c_str(), nullptr, 10));
        // Queued behind the ">Ok", so the host still gets that answer at the old rate.
        if (rate && rate != camera_baud_) queue_.push_back({"", 0, rate});
      }
    }
  } else if (FirmwareReceiver::Answer answer; firmware_.Handle(key, value, &answer)) {
    // These replies bypass the reply helper, so they carry their own delays and get no noise or
    // splitting.
    for (auto& [text, delay] : answer.replies) queue_.push_back({text, delay, 0});
    // The camera restarts at the rate it starts at.
    if (answer.restart) queue_.push_back({"", 0, type_.baud});
  } else if (const CameraType::Table* t = FindTable(key, eq != std::string::npos)) {
    if (eq != std::string::npos) {
      // Rows are appended as sent, in order and with duplicates.
      received_[t->write].push_back(value);
      reply(">Ok\r");
    } else {
      // Rows written since the start replace the ones the camera came with.
      auto written = received_.find(t->write);
      std::string text;
      for (const std::string& row : written != received_.end() ? written->second : t->rows)
        text += t->prefix + row + "\r";
      reply(text + ">Ok\r");
    }
  } else if (const CameraType::Grid* g = FindGrid(key); g && eq != std::string::npos) {
    reply(GridCommand(*g, key == g->write, value));
  } else if (auto e = type_.tableEdits.find(key); e != type_.tableEdits.end() && FindTable(e->second.write, true)) {
    // An edit works on the rows the camera holds: the written ones, else those it came with.
    auto [it, fresh] = received_.try_emplace(e->second.write);
    // The first edit copies the starting rows, so that removing one leaves the others readable.
    // FindTable cannot return null here, as the branch condition has checked it.
    if (fresh) it->second = FindTable(e->second.write, true)->rows;
    std::vector<std::string>& rows = it->second;
    if (e->second.op == "clear") {
      // The emptied list stays in received_, so a later read gives no rows instead of the starting
      // ones.
      rows.clear();
      reply(">Ok\r");
    } else if (auto row = std::find(rows.begin(), rows.end(), value); eq != std::string::npos && row != rows.end()) {
      // Removes the first exact match; a duplicate row stays until it is removed in turn.
      rows.erase(row);
      reply(">Ok\r");
    } else {
      reply(">131\r");
    }
  } else if (std::string text; TableCommand(key, value, &text)) {
    reply(text);
  } else if (auto a = type_.actions.find(key); a != type_.actions.end()) {
    // Markers count up from 192, each sent after step_ms: three steps give ">192", ">193", ">194"
    // and then ">Ok".
    for (int i = 0; i < a->second.steps; ++i)
      queue_.push_back({">" + std::to_string(192 + i) + "\r", a->second.step_ms, 0});
    reply(">Ok\r");
  } else if (CameraType::Param* p = Find(settingKey); p == nullptr) {
    reply(">128\r");
  } else if (eq == std::string::npos) {
    // A bare parameter answers "5" where others answer "GAIN=5"; both end with ">Ok".
    reply((p->bare ? p->value : p->key + "=" + p->value) + "\r>Ok\r");
  } else if (p->read_only) {
    reply(">132\r");
  } else if (auto c = type_.conflicts.find(key);
             c != type_.conflicts.end() && Find(c->second.first) &&
             Find(c->second.first)->value == c->second.second) {
    // This refuses writes alone, since a query has already been answered above.
    reply(">130\r");
  } else if (p->numeric) {
    double v;
    // With bounds 1 to 10, "abc" gives ">133", "11" gives ">131" and "10" is accepted. The text is
    // stored as sent, so "05" reads back as "05".
    if (!ToNumber(value, &v)) reply(">133\r");
    else if (v < p->min || v > p->max) reply(">131\r");
    else {
      p->value = value;
      reply(">Ok\r");
    }
  } else {
    p->value = value;
    reply(">Ok\r");
  }
  cv_.notify_all();
}

const CameraType::Grid* CommandCamera::FindGrid(const std::string& key) const {
  for (const CameraType::Grid& g : type_.grids)
    if (g.write == key || g.read == key) return &g;
  return nullptr;
}

// Checks the fields before touching a cell, so a refused write changes nothing. The caller holds
// mutex_.
std::string CommandCamera::GridCommand(const CameraType::Grid& g, bool write, const std::string& value) {
  std::vector<long> fields;
  std::stringstream in(value);
  for (std::string field; std::getline(in, field, ',');) {
    char* end = nullptr;
    const long v = std::strtol(field.c_str(), &end, 10);
    // An empty field between commas is malformed too; the emptiness test covers what strtol would
    // leave unnoticed.
    if (field.empty() || *end != '\0') return ">133\r";
    fields.push_back(v);
  }
  if (fields.empty() || fields[0] < 0 || fields[0] >= g.rows) return ">131\r";
  std::vector<int>& cells = grid_values_[g.write];
  // Cells lie row after row. With 16 columns, "2,3,7,8" starts at 32 and puts 7 in cell 35 and 8
  // in cell 36.
  const size_t row = static_cast<size_t>(fields[0]) * static_cast<size_t>(g.columns);
  if (!write) {
    std::string text;
    for (int c = 0; c < g.columns; ++c) text += std::to_string(c) + "=" + std::to_string(cells[row + c]) + "\r";
    return text + ">Ok\r";
  }
  // A write needs a row, a column and at least one value, and the values must end within the row:
  // two values from column 3 need at least 5 columns.
  if (fields.size() < 3 || fields[1] < 0 || fields[1] + static_cast<long>(fields.size()) - 2 > g.columns)
    return ">131\r";
  for (size_t i = 2; i < fields.size(); ++i) cells[row + static_cast<size_t>(fields[1]) + i - 2] = static_cast<int>(fields[i]);
  return ">Ok\r";
}

// Returns true once the key belongs to a table, even when the answer is an error, so that Execute
// looks no further. The caller holds mutex_.
bool CommandCamera::TableCommand(const std::string& key, const std::string& value, std::string* reply) {
  for (auto& [write, table] : type_.entryTables) {
    TableState& state = tables_[write];
    if (key == write) {
      const size_t comma = value.find(',');
      double index, entry;
      if (comma == std::string::npos || !ToNumber(Trim(value.substr(0, comma)), &index) ||
          !ToNumber(Trim(value.substr(comma + 1)), &entry))
        *reply = ">133\r";
      else if (index < 1 || index > table.entries || index != static_cast<int>(index))
        *reply = ">131\r";
      else {
        // Writes count from 1 but the listing from 0: "3,250" sets entries[2], listed as "2=250".
        // The range was checked before the cast, and a fraction in the entry is cut off, 7.9
        // becoming 7.
        state.entries[static_cast<size_t>(index) - 1] = static_cast<int>(entry);
        *reply = ">Ok\r";
      }
      return true;
    }
    if (!table.save.empty() && key == table.save) {
      // Copies the whole table at once; later writes leave the stored copy alone until the next
      // save.
      state.stored = state.entries;
      *reply = ">Ok\r";
      return true;
    }
    if (!table.read.empty() && key == table.read) {
      reply->clear();
      // Lists the entries as written so far, not the copy kept by the last save.
      for (size_t i = 0; i < state.entries.size(); ++i)
        *reply += "\n" + std::to_string(i) + "=" + std::to_string(state.entries[i]) + "\r";
      *reply += ">Ok\r";
      return true;
    }
  }
  return false;
}

std::vector<int> CommandCamera::TableEntries(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = tables_.find(Upper(key));
  return it == tables_.end() ? std::vector<int>{} : it->second.entries;
}

std::vector<int> CommandCamera::StoredTable(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = tables_.find(Upper(key));
  return it == tables_.end() ? std::vector<int>{} : it->second.stored;
}

std::vector<uint8_t> CommandCamera::FirmwareImage(char kind) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return firmware_.Image(kind);
}

bool CommandCamera::FirmwareFlashed(char kind) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return firmware_.Flashed(kind);
}

void CommandCamera::SenderLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) return;
    Item item = std::move(queue_.front());
    queue_.pop_front();
    // Set in the same locked stretch as the pop, so Flush cannot see an empty queue while these
    // bytes are still unsent.
    sending_ = true;
    if (item.delay_ms > 0) {
      // The wait releases mutex_, so commands are still taken during a delay and their replies
      // queue up behind this item. Stopping ends the wait early.
      cv_.wait_for(lock, std::chrono::milliseconds(item.delay_ms), [this] { return stop_; });
      if (stop_) return;
    }
    // Earlier items have been handed over by now, so the ">Ok" to a rate change went out at the
    // old rate.
    if (item.switch_baud) camera_baud_ = item.switch_baud;
    Transmit transmit = transmit_;
    // The callback runs without the lock, so it may call back into the camera. Working on a copy
    // lets SetTransmit replace the original meanwhile.
    lock.unlock();
    if (!item.bytes.empty() && transmit)
      transmit(reinterpret_cast<const uint8_t*>(item.bytes.data()), item.bytes.size());
    lock.lock();
    sending_ = false;
    // Wakes Flush, which waits on the same condition variable.
    cv_.notify_all();
  }
}

}  // namespace sim
