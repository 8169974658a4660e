#include <csv_file.h>

#include "area1_pages.h"

namespace sensorpanel {

void InformUser(ICameraPageHost* host, const std::string& english, const std::string& chinese) {
  if (host && (host->Language() == 0 || host->Language() == 1))
    host->ShowInformation((host->Language() == 1 ? english : chinese).c_str());
}

PointFileResult ImportPoints(CWnd* owner, std::vector<IntPair>* points) {
  CFileDialog dialog(TRUE, "csv", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "csv(*.csv)|*.csv||", owner);
  if (dialog.DoModal() != IDOK) return PointFileResult::Cancelled;
  std::vector<CsvPoint> read;
  if (!CCsvFile(std::string(dialog.GetPathName())).ReadPoints(&read).ok) return PointFileResult::Unreadable;
  if (read.empty()) return PointFileResult::Empty;
  points->assign(read.begin(), read.end());
  return PointFileResult::Read;
}

bool ImportPointsTold(CWnd* owner, ICameraPageHost* host, std::vector<IntPair>* points, Texts empty) {
  switch (ImportPoints(owner, points)) {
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

PointFileResult ExportPoints(CWnd* owner, const std::vector<IntPair>& points) {
  CFileDialog dialog(FALSE, "csv", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "csv(*.csv)|*.csv||", owner);
  if (dialog.DoModal() != IDOK) return PointFileResult::Cancelled;
  const std::vector<CsvPoint> out(points.begin(), points.end());
  return CCsvFile(std::string(dialog.GetPathName())).WritePoints(out, out.size()).ok ? PointFileResult::Read
                                                                                     : PointFileResult::Unreadable;
}

}  // namespace sensorpanel
