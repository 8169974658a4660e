/*
 * Moves point lists between the pages and CSV files chosen through the page host. ImportPoints and
 * ExportPoints ask for a path and return a result without telling the user of it; ImportPointsTold
 * wraps the import and passes a failure to InformUser, which picks the language.
 */
#include <csv_file.h>

#include "area1_pages.h"

namespace sensorpanel {

void InformUser(ICameraPageHost* host, const std::string& english, const std::string& chinese) {
  // Language 1 gets the English text and 0 the Chinese; with another value, or no host, nothing is
  // shown.
  if (host && (host->Language() == 0 || host->Language() == 1))
    host->ShowInformation((host->Language() == 1 ? english : chinese).c_str());
}

PointFileResult ImportPoints(ICameraPageHost* host, std::vector<IntPair>* points) {
  CString path;
  if (!host || !host->ChooseFile(false, "csv", "csv(*.csv)|*.csv||", &path)) return PointFileResult::Cancelled;
  std::vector<CsvPoint> read;
  if (!CCsvFile(std::string(path)).ReadPoints(&read).ok) return PointFileResult::Unreadable;
  if (read.empty()) return PointFileResult::Empty;
  // The caller's list is replaced only here, so a cancelled, unreadable or empty import leaves it
  // unchanged.
  points->assign(read.begin(), read.end());
  return PointFileResult::Read;
}

bool ImportPointsTold(ICameraPageHost* host, std::vector<IntPair>* points, Texts empty) {
  switch (ImportPoints(host, points)) {
    case PointFileResult::Read:
      return true;
    case PointFileResult::Unreadable:
      InformUser(host, "File format error, please select", "文件格式错误，请重新选择");
      return false;
    case PointFileResult::Empty:
      InformUser(host, empty.english, empty.chinese);
      return false;
    case PointFileResult::Cancelled:
      return false;
  }
  return false;
}

PointFileResult ExportPoints(ICameraPageHost* host, const std::vector<IntPair>& points) {
  CString path;
  if (!host || !host->ChooseFile(true, "csv", "csv(*.csv)|*.csv||", &path)) return PointFileResult::Cancelled;
  const std::vector<CsvPoint> out(points.begin(), points.end());
  // For an export, Read means written and Unreadable means the write failed.
  return CCsvFile(std::string(path)).WritePoints(out, out.size()).ok ? PointFileResult::Read
                                                                                     : PointFileResult::Unreadable;
}

}  // namespace sensorpanel
