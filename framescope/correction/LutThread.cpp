/*
 * Moves the LUT, defect-pixel and flat-field tables between the dialog and the open camera on a
 * worker thread. startRead() and startWrite() end an earlier run, set the mode and start the
 * thread; run() picks the routine by table kind and device, and most of these routines pass their
 * entries through entryLoop(). That loop reports progress, asks the user after a failure and stops
 * when `running` is cleared. Tables are read into local vectors and given to the dialog's tables
 * after the loop. A run ends with an exit signal for its mode.
 */
#include "LutThread.h"

#include <vornc/vornc.h>

#include <cstring>

#include "CameraFeature.h"
#include "ViewerGlobals.h"
#include "ZunFeatureStruct.h"
#include "ZunFrameGrabber.h"  // LanguageType


namespace {

using Feature = CameraFeature;

// A table larger than this is not taken from a camera's maximum: the vectors
// would exhaust memory before the first entry.
constexpr int64_t kLargestTable = int64_t{1} << 24;

// The same text in both languages. The callers fill %1 and %2 with arg(), so both texts need the
// same placeholders in the same order.
struct Question {
  const char* english;
  const char* chinese;
};

// Row is y and column is x in both languages.
constexpr Question kLutSetFailed{"Set LUT index=%1 , value=%2 failure,Whether or not to continue?",
                                 "设置LUT索引为%1,特征值为%2失败,是否继续?"};
constexpr Question kLutSetCommandFailed{
    "Set LUT index=%1, value=%2 failure,Whether or not to continue?",
    "设置LUT索引为%1,特征值为%2失败,是否继续?"};
constexpr Question kLutIndexFailed{"Set LUT index=%1 failure,Whether or not to continue?",
                                   "设置LUT索引为%1失败,是否继续?"};
constexpr Question kLutIndexCommandFailed{"SetLUT  index=%1 failure,Whether or not to continue?",
                                          "设置LUT索引为%1失败,是否继续?"};
constexpr Question kLutGetFailed{"LUT index = %1,get value failure,Whether or not to continue?",
                                 "LUT索引为%1,获取特征值失败,是否继续?"};
constexpr Question kSelectFailed{"Set DefectPixelSelect =%1 failure,Whether or not to continue?",
                                 "设置坏点选择为%1失败,是否继续?"};
constexpr Question kSelectGetFailed{
    "DefectPixelSelect =%1 , get row or column failure,Whether or not to continue?",
    "坏点选择为%1,获取行或列失败,是否继续?"};
constexpr Question kAddFailed{"Add row=%1 column= %2 failure,Whether or not to continue?",
                              "添加行为%1,列为%2失败,是否继续?"};
constexpr Question kRemoveFailed{"Remove row=%1 column= %2 failure,Whether or not to continue?",
                                 "删除行为%1,列为%2失败,是否继续?"};
constexpr Question kFlatSetFailed{"Set index=%1 data=%2 failure,Whether or not to continue?",
                                  "设置索引为%1,数据为%2失败,是否继续?"};
constexpr Question kFfcSetFailed{"Set index=%1 value=%2 failure,Whether or not to continue?",
                                 "设置索引为%1,数据为%2失败,是否继续?"};
constexpr Question kFlatIndexFailed{"Set Flat Field Index=%1 failure,Whether or not to continue?",
                                    "设置平场指数为%1失败,是否继续?"};
constexpr Question kFlatGetFailed{
    "Flat Field Index=%1,get value failure,Whether or not to continue?",
    "平场指数为%1,获取特征值失败,是否继续?"};
constexpr Question kFfcIndexFailed{"Set FFC index=%1 failure,Whether or not to continue?",
                                   "设置FFC索引为%1失败,是否继续?"};
constexpr Question kFfcGetFailed{"FFC index=%1,get value failure,Whether or not to continue?",
                                 "FFC索引为%1,获取特征值失败,是否继续?"};

QString ask(const Question& q) {
  return LanguageType == 0 ? QString::fromUtf8(q.chinese) : QString(q.english);
}

// Turns a highest index or a count into a number of entries: a maximum of 255 means 256 entries, a
// count of 255 means 255. When the size is refused, *count is left as it was.
bool tableSize(int64_t maximumOrCount, bool isMaximum, int* count) {
  const int64_t n = isMaximum ? maximumOrCount + 1 : maximumOrCount;
  if (n < 0 || n > kLargestTable) return false;
  *count = static_cast<int>(n);
  return true;
}

}  // namespace

LutThread::LutThread(LutTables* dialogTables) : owner(dialogTables) {}

// Does not ask the run to end. Callers clear `running` first, or the wait would last for the whole
// table.
void LutThread::waitForEnd() {
  waitWithEvents([this] { return !isRunning(); });
}

// The order matters: clearing `running` lets an earlier run leave its loop, and only after the
// wait may readMode change, since that run still reads it. `running` must be set again before
// start(), or entryLoop() would return at its first entry.
void LutThread::startRead() {
  running = false;
  waitForEnd();
  continueAnswer = false;
  readMode = true;
  running = true;
  start(QThread::InheritPriority);
}

void LutThread::startWrite() {
  running = false;
  waitForEnd();
  readMode = false;
  running = true;
  start(QThread::InheritPriority);
}

void LutThread::stop() {
  running = false;
  waitForEnd();
}

// True only for device kind 1 with "Ascii_Only" somewhere in its protocol text. A feature that is
// missing or cannot be read counts as no.
bool LutThread::isAsciiOnly() const {
  if (g_openDeviceKind != 1) return false;
  Feature protocol("DeviceProtocol");
  char buffer[128] = {};
  return protocol && protocol.toText(buffer, sizeof buffer) &&
         std::strstr(buffer, "Ascii_Only") != nullptr;
}

// Runs step() for entries 0 to count - 1 and calls done(), if given, for each entry it leaves
// behind. Under SameEntry a failed entry is tried again until it succeeds or the loop ends, so
// done() sees no failures; under NextEntry it is reported with false and passed over.
void LutThread::entryLoop(int count, Retry retry, const std::function<Step(int)>& step,
                          const std::function<void(int, bool)>& done, int firstProgress) {
  for (int i = 0; i < count;) {
    if (!running) return;
    // Sent before the entry is handled. Three entries show 0, 1, 2, or 1, 2, 3 when firstProgress
    // is 1.
    emit signal_progress_value(i + firstProgress);
    const Step s = step(i);
    if (!s.ok) {
      // The user was told and decides: the run's result stays a success.
      emit signal_messagebox(s.question);
      // The answer is read as soon as the emit returns, so the receiver must have set
      // continueAnswer by then.
      if (!continueAnswer) return;
      if (retry == Retry::SameEntry) continue;
    }
    if (done) done(i, s.ok);
    ++i;
  }
}

void LutThread::run() {
  // Stays off for the whole run. The table routines report failure by returning false, so control
  // still reaches the line at the end that turns it on again.
  g_featureEventsEnabled = false;
  continueAnswer = false;
  bool result = false;
  const bool ascii = isAsciiOnly();
  emit signal_progress_range(100);
  emit signal_progress_value(0);
  switch (tableKind) {
    case 0:
      // The commanded way is left to devices of kind 1 that speak only the ASCII protocol.
      result = (g_openDeviceKind == 6 || !ascii) ? lutDirect() : lutCommanded();
      break;
    case 1: {
      const char* names[12] = {"DefectPixelCorrectionEnable",
                               g_openDeviceKind == 1 ? "DefectPixelReadOut" : "DefectPixelRead",
                               "DefectPixelTotal",
                               "DefectPixelSelect",
                               "DefectPixelReadX",
                               "DefectPixelReadY",
                               "DefectPixelWriteX",
                               "DefectPixelWriteY",
                               "DefectPixelWriteX",
                               "DefectPixelWriteY",
                               "DefectPixelAdd",
                               "DefectPixelRemove"};
      // The names must be in place before the routines below run: defectTable() and locateDefect()
      // take the read-out command from entry 1, whose name depends on the device kind.
      for (int i = 0; i < 12; ++i) defectFeatureNames[i] = names[i];
      // Without points the whole table is moved; with points only those defects are added or
      // removed.
      result = points.empty() ? defectTable() : defectPoints();
      // Sent whatever the result, since a run that failed or was stopped may already have moved
      // the selection or changed entries.
      emit signal_update_feature_property(QStringLiteral("DefectPixelTotal"));
      emit signal_update_feature_property(QStringLiteral("DefectPixelSelect"));
      break;
    }
    case 2:
      if (g_openDeviceKind != 1) {
        result = flatField("FlatFieldIndex", "FlatFieldData", "FlatFieldCount", false);
      } else {
        // The null count name marks the FFC variant, whose size comes from the index feature's
        // maximum.
        result = flatField("FFCIndex", "FFCValue", nullptr, ascii);
      }
      break;
    default:
      break;
  }
  // The points are cleared before the end is told: the window may set the
  // next run's points as soon as it hears of it.
  points.clear();
  // readMode also stands for the removal of defect points, so a removal ends with the read signal.
  if (readMode) {
    emit signal_read_thread_exit(result);
  } else {
    emit signal_write_thread_exit(result);
  }
  g_featureEventsEnabled = true;
}

bool LutThread::lutDirect() {
  if (readMode) return lutRead(false);
  const int count = static_cast<int>(owner->lutIndex.size());
  emit signal_progress_range(count);
  Feature index("LUTIndex"), value("LUTValue");
  if (!index || !value) {
    return false;
  }
  entryLoop(count, Retry::SameEntry, [&](int i) {
    // Each entry goes to its own index, also after the table was sorted.
    const int at = owner->lutIndex[static_cast<size_t>(i)];
    // An index without a value of its own is written as 0.
    const int v =
        i < static_cast<int>(owner->lutValue.size()) ? owner->lutValue[static_cast<size_t>(i)] : 0;
    if (index.set(at) && value.set(v)) return Step{};
    return Step{false, ask(kLutSetFailed).arg(at).arg(v)};
  });
  // Reached also when the user declined to go on or the run was stopped. False is kept for
  // features that could not be had.
  return true;
}

bool LutThread::lutCommanded() {
  if (readMode) {
    Feature readOut("LUTReadOut");
    Feature index("LUTIndex");
    if (!readOut || !index || !readOut.execute()) {
      return false;
    }
    // Both handles are given back before lutRead() takes its own handle on LUTIndex.
    readOut.reset();
    index.reset();
    return lutRead(true);
  }
  const int count = static_cast<int>(owner->lutIndex.size());
  emit signal_progress_range(count);
  Feature write("LUTWrite"), index("LUTIndex"), value("LUTValue");
  if (!write || !index || !value) {
    return false;
  }
  entryLoop(count, Retry::SameEntry, [&](int i) {
    const int at = owner->lutIndex[static_cast<size_t>(i)];
    const int v =
        i < static_cast<int>(owner->lutValue.size()) ? owner->lutValue[static_cast<size_t>(i)] : 0;
    if (!index.setDirect(at) || !value.setDirect(v))
      return Step{false, ask(kLutSetCommandFailed).arg(at).arg(v)};
    // The command follows once the index and value of this entry are set, and is given for each
    // entry anew.
    write.execute();
    return Step{};
  });
  return true;
}

// Reads one value for each index from 0 to the maximum the camera states. `commanded` changes only
// the wording of a question, as the caller has already run the read-out.
bool LutThread::lutRead(bool commanded) {
  Feature index("LUTIndex");
  int64_t maximum = 0;
  int count = 0;
  if (!index || !index.maximum(&maximum) || !tableSize(maximum, true, &count)) {
    return false;
  }
  Feature value("LUTValue");
  if (!value) {
    return false;
  }
  emit signal_progress_range(count);
  // Filled with zeros so that the table has its full size even when the loop ends early: after 100
  // of 4096 entries, the rest read 0.
  std::vector<int> values(static_cast<size_t>(count), 0);
  entryLoop(count, Retry::SameEntry, [&](int i) {
    if (!index.set(i))
      return Step{false, ask(commanded ? kLutIndexCommandFailed : kLutIndexFailed).arg(i)};
    int64_t v = 0;
    if (!value.get(&v)) return Step{false, ask(kLutGetFailed).arg(i)};
    values[static_cast<size_t>(i)] = static_cast<int>(v);
    return Step{};
  });
  std::vector<int> indexes(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) indexes[static_cast<size_t>(i)] = i;
  // The dialog's vectors are replaced only here, so the early returns above leave the old table as
  // it was.
  owner->lutIndex = std::move(indexes);
  owner->lutValue = std::move(values);
  return true;
}

bool LutThread::defectTable() {
  if (readMode) {
    {
      // The read-out comes before the total and the entries are asked for. A camera without this
      // command is no failure; the total is then read directly. The inner scope frees the handle
      // at once.
      Feature readOut(defectFeatureNames[1].constData());
      if (readOut) readOut.execute();
    }
    int64_t total = 0;
    int count = 0;
    {
      Feature totalFeature("DefectPixelTotal");
      if (!totalFeature || !totalFeature.get(&total) || !tableSize(total, false, &count)) {
        return false;
      }
    }
    Feature select("DefectPixelSelect"), readY("DefectPixelReadY"), readX("DefectPixelReadX");
    if (!select || !readY || !readX) {
      return false;
    }
    emit signal_progress_range(count);
    // Holds just the entries that were read, so a stopped run gives a shorter table. A failed
    // entry is retried, not skipped, hence record i belongs to selection i.
    std::vector<DataRecord> kept;
    entryLoop(count, Retry::SameEntry, [&](int i) {
      if (!select.setDirect(i)) return Step{false, ask(kSelectFailed).arg(i)};
      int64_t x = 0, y = 0;
      if (!readY.get(&y) || !readX.get(&x)) return Step{false, ask(kSelectGetFailed).arg(i)};
      kept.push_back({static_cast<int32_t>(x), static_cast<int32_t>(y), 0});
      return Step{};
    });
    owner->defects.setRecords(std::move(kept));
    return true;
  }
  // A copy, because the report sent for each entry can lead to changes in the dialog's table while
  // the loop still counts by these positions.
  const std::vector<DataRecord> records = owner->defects.records();
  emit signal_progress_range(static_cast<int>(records.size()));
  Feature add("DefectPixelAdd"), writeY("DefectPixelWriteY"), writeX("DefectPixelWriteX");
  if (!add || !writeY || !writeX) {
    return false;
  }
  entryLoop(
      static_cast<int>(records.size()), Retry::NextEntry,
      [&](int i) {
        const DataRecord& r = records[static_cast<size_t>(i)];
        // Both coordinates must be set before the add command, which names no pixel itself. A
        // record holds x first and y second.
        if (writeY.setDirect(r.second) && writeX.setDirect(r.first) && add.execute()) return Step{};
        // The question names the row first: a defect at x 12, y 34 is shown as row 34, column 12.
        return Step{false, ask(kAddFailed).arg(r.second).arg(r.first)};
      },
      [&](int i, bool ok) {
        const DataRecord& r = records[static_cast<size_t>(i)];
        emit signal_read_write_success(false, ok, QPoint(r.first, r.second));
      });
  return true;
}

// Steps the camera's selection through its defect list until the coordinates read back match the
// point. It works by that side effect and returns nothing: on other device kinds, after a failed
// access or without a match, the caller goes on to its removal all the same.
void LutThread::locateDefect(const QPoint& point) {
  if (g_openDeviceKind != 2 && g_openDeviceKind != 3 && g_openDeviceKind != 7) return;
  {
    Feature readOut(defectFeatureNames[1].constData());
    if (readOut) readOut.execute();
  }
  int64_t total = 0;
  {
    Feature totalFeature("DefectPixelTotal");
    if (!totalFeature || !totalFeature.get(&total)) return;
  }
  Feature select("DefectPixelSelect"), readY("DefectPixelReadY"), readX("DefectPixelReadX");
  if (!select || !readY || !readX) return;
  for (int64_t i = 0; i < total && i < kLargestTable; ++i) {
    int64_t x = 0, y = 0;
    if (!select.setDirect(i) || !readY.get(&y) || !readX.get(&x)) return;
    if (x == point.x() && y == point.y()) return;  // the selection stays on it
  }
}

bool LutThread::defectPoints() {
  // With points set, the read mode means removal and the write mode means adding.
  const bool remove = readMode;
  Feature command(remove ? "DefectPixelRemove" : "DefectPixelAdd");
  Feature writeY("DefectPixelWriteY"), writeX("DefectPixelWriteX");
  if (!command || !writeY || !writeX) {
    return false;
  }
  const int count = static_cast<int>(points.size());
  emit signal_progress_range(count);
  // Removal takes the points from the last to the first.
  const auto pointAt = [&](int i) {
    // With three points, i = 0, 1, 2 takes points 2, 1, 0 for a removal.
    return points[static_cast<size_t>(remove ? count - 1 - i : i)];
  };
  entryLoop(
      count, Retry::NextEntry,
      [&](int i) {
        const QPoint p = pointAt(i);
        // The selection is moved to the defect before its coordinates are written and the remove
        // command is given.
        if (remove) locateDefect(p);
        if (writeY.setDirect(p.y()) && writeX.setDirect(p.x()) && command.execute()) return Step{};
        return Step{false, ask(remove ? kRemoveFailed : kAddFailed).arg(p.y()).arg(p.x())};
      },
      [&](int i, bool ok) { emit signal_read_write_success(remove, ok, pointAt(i)); },
      remove ? 1 : 0);  // a removal counts its points from 1
  return true;
}

// Does one of three jobs: writes a single entry when points are set, writes the whole table, or
// reads it. `commanded` adds the read-out and write commands to the plain index and data access.
bool LutThread::flatField(const char* indexName, const char* dataName, const char* countName,
                          bool commanded) {
  const bool ffc = countName == nullptr;
  if (!points.empty()) {
    const QPoint entry = points.front();
    // Not allocated unless commanded, and then counts as present, so the check below serves both
    // variants.
    Feature write("FFCWrite", commanded);
    Feature index(indexName), data(dataName);
    if (!write || !index || !data || !index.set(entry.x()) || !data.set(entry.y())) {
      return false;
    }
    if (commanded) write.execute();
    // Both modes write the entry; readMode is only passed on in the report. A failure above sends
    // no report and shows in the run's result alone.
    emit signal_read_write_success(readMode, true, entry);
    return true;
  }
  if (!readMode) {
    const std::vector<DataRecord> records = owner->flatField.records();
    emit signal_progress_range(static_cast<int>(records.size()));
    Feature write("FFCWrite", commanded);
    Feature index(indexName), data(dataName);
    if (!write || !index || !data) {
      return false;
    }
    entryLoop(static_cast<int>(records.size()), Retry::SameEntry, [&](int i) {
      // Each record goes to its own index, also after the table was sorted.
      const DataRecord& r = records[static_cast<size_t>(i)];
      // The commanded variant sets the features directly, the other through the camera panel's
      // setter.
      const bool ok = commanded ? index.setDirect(r.first) && data.setDirect(r.second)
                                : index.set(r.first) && data.set(r.second);
      if (!ok)
        return Step{false,
                    ask(commanded ? kFfcSetFailed : kFlatSetFailed).arg(r.first).arg(r.second)};
      if (commanded) write.execute();
      return Step{};
    });
    return true;
  }
  int count = 0;
  Feature index(indexName);
  if (!ffc) {
    Feature countFeature(countName);
    int64_t n = 0;
    if (!countFeature || !countFeature.get(&n) || !tableSize(n, false, &count) || !index) {
      return false;
    }
  } else {
    Feature readOut("FFCReadOut", commanded);
    int64_t maximum = 0;
    bool ok = readOut && index && index.maximum(&maximum);
    // A maximum of 0 or less is taken as not yet known: the read-out is run and the maximum asked
    // again. If it then says 1023, the table has 1024 entries.
    if (ok && commanded && maximum <= 0) {
      ok = readOut.execute();
      readOut.reset();
      ok = ok && index.maximum(&maximum);
    }
    if (!ok || !tableSize(maximum, true, &count)) {
      return false;
    }
  }
  Feature data(dataName);
  if (!data) {
    return false;
  }
  emit signal_progress_range(count);
  std::vector<DataRecord> kept;
  entryLoop(count, Retry::SameEntry, [&](int i) {
    if (!index.set(i))
      return Step{false, ask(commanded ? kFfcIndexFailed : kFlatIndexFailed).arg(i)};
    int64_t v = 0;
    if (!data.get(&v)) return Step{false, ask(commanded ? kFfcGetFailed : kFlatGetFailed).arg(i)};
    // The position serves as the index. It equals i, since a failed entry is tried again before
    // the loop moves on.
    kept.push_back({static_cast<int32_t>(kept.size()), static_cast<int32_t>(v), 1});
    return Step{};
  });
  // Reached after a stopped loop too, and then the table holds only the entries read so far; the
  // LUT is filled up with zeros instead.
  owner->flatField.setRecords(std::move(kept));
  return true;
}
