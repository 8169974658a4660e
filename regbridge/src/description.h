// Camera description files: the records built from one XML file and the two
// parse modes (light for probing, full for a probed camera).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace regbridge {

constexpr uint64_t kIdentificationAddress = 0x10000004;
constexpr const char* kBaudFeature = "DeviceSerialPortBaudRate";

struct StatusEntry {
  std::string name, value, eof;
  int32_t id = 0;
};

struct SwissKnifeEntry {
  std::string name, formula;
  std::map<std::string, std::string> variables;  // variable name -> register name
};

struct DelimiterSet {
  std::string terminator, status, prefix, suffix;
  bool operator==(const DelimiterSet&) const = default;
};

struct AccessBlock {
  bool enable = false;
  int32_t timeout = 10;
  std::string is_locked, command_pattern, user_command_pattern, parser_pattern, delimiter_pattern;
  std::vector<std::string> command_args, parser_args;
};

struct QzCLFeature {
  std::string name, reg_name, keyword, value, cached_value, is_locked, value_count, table_index, index;
  uint64_t address = 0;
  int32_t read_length = 4096, write_length = 4096;
  int32_t type = 0, size = 0;
  int32_t access_mode = 0, table_mode = 0;
  bool valid = false;
  bool internal_cache = false, value_variable = false, modify_baudrate = false,
       refresh_value = false, value_auto_change = false, serial_read_multi_byte = false;
  std::vector<std::string> selected, invalidators;
  AccessBlock read, write, table;
  std::map<std::string, std::vector<std::string>> value_table;  // selector -> values
  bool selecting = false;  // its value is being read as another feature's selector
};
using FeaturePtr = std::shared_ptr<QzCLFeature>;

struct DescriptionModel {
  std::vector<StatusEntry> status;
  std::vector<SwissKnifeEntry> formulas;
  DelimiterSet delimiters;
  std::vector<FeaturePtr> features;
  std::vector<std::pair<std::string, std::string>> value_references;
  uint32_t baud_mask = 0;
  bool baud_switching = false;
  bool full = false;
  FeaturePtr identification;
};

struct QzCLProbe {
  std::string user_command, command_pattern, keyword;
  int32_t read_length = 4096;
  std::vector<std::string> id_patterns;
  std::vector<StatusEntry> status;
  DelimiterSet delimiters;
};

uint32_t ParseHexNumber(const std::string& text);
std::string RemoveSpaces(std::string text);
// Text of a file name between its first and its last '@'.
std::string ShortTemplate(const std::string& file_name);

// A full parse refuses a description whose value-table features select
// their value through themselves (TableIndex or Index naming the feature, or
// features naming each other); `error` then names the feature.
bool LoadDescription(DescriptionModel& model, const std::string& path, bool full, std::string* error = nullptr);
bool LoadDescriptionText(DescriptionModel& model, const char* text, size_t length, bool full,
                         std::string* error = nullptr);
// Light parse of one file into a probe description: 0 or -20102.
int ParaseXML(QzCLProbe& probe, const std::string& path);
// Merges a parsed probe into the list (files sharing one identification
// method become one description with several ID scan patterns).
void MergeProbe(std::vector<std::shared_ptr<QzCLProbe>>& list, const QzCLProbe& probe);
// Appends the names of the files "*.<extension>" in the folder.
void EnumerateDescriptionFiles(const std::string& folder, const std::string& extension,
                               std::vector<std::string>& list);

}  // namespace regbridge
