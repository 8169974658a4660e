// The configuration program's file readers on arbitrary text. Input: one byte
// choosing the reader (even: parameter file, odd: language file); for a
// language file the text up to the first line feed is the model looked up.
// The rest is the file. Parameter files also go through the records a
// listing gives, and every record read is written back and read again.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "language.h"
#include "param_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool language = data[0] & 1;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (language) {
    size_t end = text.find('\n');
    std::string model = end == std::string::npos ? text : text.substr(0, end);
    std::map<std::string, std::string> map;
    sensorpanel::ReadLanguageSection(end == std::string::npos ? "" : text.substr(end + 1), model, &map);
    return 0;
  }
  std::vector<sensorpanel::ZunFileData> records;
  if (sensorpanel::ParseParameterText(text, &records) && !records.empty())
    sensorpanel::MatchesOpenCamera(records[0].command, "QE9K5CL-13KF");
  std::vector<sensorpanel::ZunFileData> listed = sensorpanel::BuildParameterRecords(text, data[0] >> 1);
  // What the writer makes of the records, the reader takes again.
  char path[] = "/tmp/sensorpanel_fuzz_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return 0;
  close(fd);
  if (sensorpanel::ParameterFile(path).WriteParameterFile(listed)) {
    std::vector<sensorpanel::ZunFileData> again;
    sensorpanel::ParameterFile(path).ReadParameterFile(&again);
  }
  unlink(path);
  return 0;
}
