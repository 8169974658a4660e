// The firmware container reader, the version rules and the CSV readers on
// arbitrary bytes. Input: the text up to the first line feed is the camera's
// version text (and the file title of the degrade rule); the rest is the
// file, read as a container and as both CSV kinds.
#include <cstdint>
#include <string>
#include <vector>

#include "csv_file.h"
#include "firmware_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string all(reinterpret_cast<const char*>(data), size);
  const size_t end = all.find('\n');
  const std::string version = end == std::string::npos ? all : all.substr(0, end);
  sensorpanel::CameraVersions v;
  sensorpanel::ParseCameraVersion(version, &v);
  sensorpanel::McuChipKind(version);
  sensorpanel::IsMcuUpgradeAllowed(version, version);
  std::vector<uint8_t> bytes(data + (end == std::string::npos ? size : end + 1), data + size);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::vector<sensorpanel::CsvPoint> points;
  const sensorpanel::CsvResult read = sensorpanel::CCsvFile::ParsePoints(text, &points);
  if (!read.ok && read.line <= 0) __builtin_trap();
  std::vector<sensorpanel::CsvRow> rows;
  sensorpanel::CCsvValueFile::ParseValues(text, &rows);
  std::string model;
  uint8_t ranges[8];
  const size_t before = bytes.size();
  if (sensorpanel::UnwrapContainer(&bytes, &model, ranges) == sensorpanel::FirmwareCheck::Ok &&
      (bytes.size() + 144 != before || model.size() > 32))
    __builtin_trap();
  sensorpanel::Crc16Modbus(bytes.data(), bytes.size());
  return 0;
}
