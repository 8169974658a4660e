// A simulated camera that speaks the text command protocol: CR-terminated
// commands, key=value settings, a parameter listing, ">Ok" and the error
// markers ">128" to ">133", progress markers for long operations, a baud-rate
// switch, and switches for the misbehaviour real cameras show.
#pragma once

#include <sim/firmware_receiver.h>
#include <sim/serial_peer.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace sim {

// The parameter set of one camera type, read from a small INI-style file.
struct CameraType {
  struct Param {
    std::string key;
    std::string value;          // default value text
    bool numeric = false;
    bool read_only = false;
    bool bare = false;          // a query is answered with the value alone
    double min = 0, max = 0;    // bounds of numeric parameters
  };
  struct Action {
    int steps = 0;              // progress markers sent, one per step
    int step_ms = 0;            // time one step takes
  };
  std::string type, serial, version;
  uint32_t baud = 9600;         // rate the camera starts at
  bool echo = false;            // echo every command line before the reply
  // "short": the protocol of the oldest line: "info" and "list" are unknown,
  // "inf" (and "sta") give the listing with the keys Type, SN and Ver and
  // every setting as ">key=value"; its keys keep their case ("t" and "T"
  // are two settings).
  std::string style;
  std::vector<Param> params;    // listing order
  std::map<std::string, Action> actions;        // key (upper case) -> action
  // key (upper case) -> (other key, value): writes to key give ">130" while
  // the other parameter holds that value.
  std::map<std::string, std::pair<std::string, std::string>> conflicts;
  // Data tables ("[tables]" entries "wkey=rcmd | row row ..."): the write
  // key (upper case) whose values are rows, the command (upper case) that
  // reads the rows back, and the rows the camera holds before anything was
  // written.
  struct Table {
    std::string write, read;
    std::vector<std::string> rows;
    std::string prefix = {};  // put before every row the read answers ("bp=")
  };
  std::vector<Table> tables;
  // Data grids ("[grids]" entries "wkey=rcmd | rows | columns"): writes
  // "wkey=row,column,v1,v2..." set the values of a row from that column on;
  // "rcmd=row" answers one line "column=value" per column.
  struct Grid {
    std::string write, read;
    int rows = 0, columns = 0;
  };
  std::vector<Grid> grids;
  // Commands (upper case) that edit a table ("[table edits]" entries
  // "cmd=wkey | remove" or "cmd=wkey | clear"): remove the row given as the
  // value (">131" when the table holds none), or empty the table.
  struct TableEdit {
    std::string write, op;
  };
  std::map<std::string, TableEdit> tableEdits;
  // Entry tables ("[entries]" entries "wkey=entries | save key | read key"):
  // taken entry by entry ("KEY=index,value", index from 1), stored with their
  // save command and listed with their read command (one "entry=value" line
  // per entry, entries from 0).
  struct EntryTable {
    int entries = 0;
    std::string save, read;     // upper-case keys; empty: none
  };
  std::map<std::string, EntryTable> entryTables;  // write key (upper case) -> table

  // Parses the text of a type file; nullopt with *error set when malformed.
  static std::optional<CameraType> Parse(const std::string& text, std::string* error);
  static std::optional<CameraType> Load(const std::string& path, std::string* error);
};

class CommandCamera : public SerialPeer {
 public:
  // Misbehaviour switches; tests flip them at any time.
  struct Switches {
    bool silent = false;        // take commands, never answer (time-outs)
    bool garbage = false;       // noise bytes before every reply
    size_t split = 0;           // send replies in pieces of this many bytes
    int split_gap_ms = 5;       // pause between pieces
    bool busy = false;          // every command answers ">132" (status does not allow)
    std::set<std::string> refuse = {};    // keys or whole lines (upper case) answered ">131"
    std::set<std::string> conflict = {};  // keys (upper case) whose commands answer ">130"
  };

  explicit CommandCamera(CameraType type);
  ~CommandCamera() override;
  CommandCamera(const CommandCamera&) = delete;
  CommandCamera& operator=(const CommandCamera&) = delete;

  void Receive(const uint8_t* data, size_t length) override;
  void SetTransmit(Transmit transmit) override;
  void SetBaudRate(uint32_t baud) override;

  void SetSwitches(const Switches& switches);
  // Where every received command line is appended as well (empty: none).
  void SetLogFile(const std::string& path);
  // Every complete command line received at the camera's rate, in order.
  std::vector<std::string> CommandLog() const;
  // The rows written to a table since the camera started (write key, any case).
  std::vector<std::string> TableRows(const std::string& writeKey) const;
  std::string Value(const std::string& key) const;
  uint32_t CameraBaud() const;
  // Blocks until every queued reply byte has been handed to the line.
  void Flush();
  // The firmware image of a kind ('F', 'M', 'X') as received, and whether
  // the camera accepted its upgrade.
  std::vector<uint8_t> FirmwareImage(char kind) const;
  bool FirmwareFlashed(char kind) const;
  // A table as written so far, and as last stored by its save command
  // (empty before the first save); both empty for an unknown key.
  std::vector<int> TableEntries(const std::string& key) const;
  std::vector<int> StoredTable(const std::string& key) const;

 private:
  struct Item {
    std::string bytes;
    int delay_ms = 0;
    uint32_t switch_baud = 0;   // non-zero: change the camera's rate here
  };
  void Execute(const std::string& line);
  void Reply(const std::string& text);
  void Queue(Item item);
  void SenderLoop();
  CameraType::Param* Find(const std::string& key);
  const CameraType::Table* FindTable(const std::string& key, bool write) const;
  const CameraType::Grid* FindGrid(const std::string& key) const;
  std::string GridCommand(const CameraType::Grid& grid, bool write, const std::string& value);
  std::string Listing() const;

  CameraType type_;
  // User sets: SAVE=n keeps the settings as set n (1 to 15), LOAD=n takes
  // them back (0: the factory settings); "conf" tells the set in use.
  std::map<int, std::vector<CameraType::Param>> sets_;
  std::map<std::string, std::vector<std::string>> received_;  // write key -> rows written
  std::map<std::string, std::vector<int>> grid_values_;        // grid write key -> rows x columns
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Item> queue_;
  bool sending_ = false;
  bool stop_ = false;
  Transmit transmit_;
  Switches switches_;
  uint32_t line_baud_ = 0;      // 0: the line never told (always in step)
  uint32_t camera_baud_;
  std::string line_;
  std::vector<std::string> log_;
  std::string log_file_;
  uint32_t noise_ = 0x1234567;
  FirmwareReceiver firmware_;
  struct TableState {
    std::vector<int> entries, stored;
  };
  std::map<std::string, TableState> tables_;   // by write key
  // Handles a table write, save or read; false when the key is none of them.
  bool TableCommand(const std::string& key, const std::string& value, std::string* reply);
  std::thread sender_;
};

}  // namespace sim
