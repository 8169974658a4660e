// Camera parameter files: three header lines (Type, Serial, Version) and one
// camera command per line with the wait for its reply ("tprd=1000#10000"),
// lines ended by CR LF. The records a listing gives, and the two-pass load
// that sends a file to a camera.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace sensorpanel {

struct ZunFileData {
  std::string command;
  int waitMs = 2000;  // 0 marks a header record built from a listing
  bool operator==(const ZunFileData&) const = default;
};

ZunFileData ParseParameterLine(const std::string& line);
int CommandWaitTime(int cameraType, const std::string& command);

class ParameterFile {
 public:
  explicit ParameterFile(std::string path) : path_(std::move(path)) {}
  // Appends the type line and the command records; false when the file cannot
  // be read, its header is wrong, or nothing was read.
  bool ReadParameterFile(std::vector<ZunFileData>* records) const;
  // False when the file cannot be created or written completely.
  bool WriteParameterFile(const std::vector<ZunFileData>& records) const;

 private:
  std::string path_;
};

// Reads records from a file's text (what ReadParameterFile does on its bytes).
bool ParseParameterText(const std::string& text, std::vector<ZunFileData>* records);

// The records of a parameter listing, as "Save to File" writes them.
std::vector<ZunFileData> BuildParameterRecords(const std::string& listing, int cameraType);

// The file belongs to the open camera: its type line holds the camera's Type
// value (a camera without a Type value takes every file).
bool MatchesOpenCamera(const std::string& typeLine, const std::string& cameraType);

// What a load needs of the main dialog.
struct LoadHooks {
  std::function<bool(const std::string& command, int waitMs)> send;  // the command service
  std::function<void(int baud)> storeBaud;     // the rate the port reopens at
  std::function<void(int index)> progress;     // first pass: record index; second: -1 for 99 %
  // A failed record of the second pass: 0 skip, 1 skip all, 2 stop.
  std::function<int()> prompt;
  std::function<bool()> cancelled;
  std::string listCommand = "list";
};

// Sends records 1.. (record 0, the type line, is never sent) in two passes
// for the camera type.
void LoadParameterRecords(const std::vector<ZunFileData>& records, int cameraType, const LoadHooks& hooks);

}  // namespace sensorpanel
