// The viewer's settings file and what its windows do with records.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "executor.h"
#include "file_reader.h"
#include "log_view_model.h"
#include "saved_log.h"
#include "temp_dir.h"

namespace tracelook {
namespace {

namespace fs = std::filesystem;

struct CoreTest : ::testing::Test {
  TempDir temp{"tracelook_core"};
  const fs::path& dir = temp.path;
  ViewerSettings settings;
  HighResolutionTimer timer;
  LogViewModel model{&timer, &settings};

  std::wstring Path(const char* name) { return (dir / name).wstring(); }
  std::string Slurp(const std::wstring& path) {
    std::ifstream in{fs::path(path), std::ios::binary};
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Add(int level, const std::string& message) {
    LogRecord r;
    r.level = level;
    r.message = message;
    r.sourceFile = "f.cpp";
    r.sourceLine = -1;
    r.timeText = "t";
    model.AddRecord(r);
  }
};

TEST_F(CoreTest, SettingsFileLoadsAddsAndSaves) {
  ViewerSettings defaults;
  LoadViewerSettings(defaults, Path("missing.ini"));
  EXPECT_TRUE(defaults.showErrors && defaults.showFatals && defaults.showWarning && defaults.showInfos);
  EXPECT_FALSE(defaults.alwaysOnTop);

  std::ofstream(fs::path(Path("a.ini")), std::ios::binary)
      << "ShowErrors = true\r\nShowFatals =True\r\nShowInfos =true\r\nAlwaysOnTop =true\r\n"
         "IncludeList =\r\nExcludeList =c.exe\r\nExcludeList =a.exe\r\n";
  settings.excludeList = {L"a.exe", L"b.exe"};
  LoadViewerSettings(settings, Path("a.ini"));
  EXPECT_FALSE(settings.showErrors);  // a space before true
  EXPECT_FALSE(settings.showFatals);  // True is not true
  EXPECT_TRUE(settings.showInfos);
  EXPECT_TRUE(settings.showWarning);  // not in the file: unchanged
  EXPECT_TRUE(settings.alwaysOnTop);
  EXPECT_EQ(settings.excludeList, (std::set<std::wstring>{L"a.exe", L"b.exe", L"c.exe"}));
  EXPECT_EQ(settings.includeList, (std::set<std::wstring>{L""}));

  settings.includeList.insert({L"b", L"a"});
  ASSERT_TRUE(SaveViewerSettings(settings, Path("b.ini")));
  EXPECT_EQ(Slurp(Path("b.ini")),
            "ShowErrors =false\r\nShowFatals =false\r\nShowWarning =true\r\nShowInfos =true\r\nAlwaysOnTop =true\r\n"
            "IncludeList =a\r\nIncludeList =b\r\nExcludeList =a.exe\r\nExcludeList =b.exe\r\nExcludeList =c.exe\r\n");
  EXPECT_FALSE(SaveViewerSettings(settings, Path("no/such/dir.ini")));
  EXPECT_EQ(DefaultSettingsPath().substr(DefaultSettingsPath().size() - 11), L"default.ini");
}

TEST_F(CoreTest, RowsFollowSwitchesAndFilters) {
  Add(0, "plain");
  Add(2, "warning one");
  Add(1, "info grab");
  settings.showWarning = false;
  // The focused record is hidden: the focus goes to the nearest shown before it.
  EXPECT_EQ(model.RefilterRows(1), 0);
  ASSERT_EQ(model.RowCount(), 2u);
  EXPECT_EQ(model.RowColumnText(0, 1), "1");
  EXPECT_EQ(model.RowColumnText(0, 3), "plain");
  EXPECT_EQ(model.RowColumnText(1, 0), "Info");
  EXPECT_EQ(model.RowColumnText(1, 1), "2");
  EXPECT_EQ(model.RowColumnText(1, 5), "4294967295");
  EXPECT_EQ(model.RowColumnText(1, 9), "");
  EXPECT_EQ(model.RowCopyText(1), "Info\t2\tt\tinfo grab\tf.cpp\t4294967295");

  settings.showWarning = true;
  settings.includeList = {L"GRAB"};
  model.RebuildFilterList();
  EXPECT_EQ(model.RefilterRows(1), -1);  // nothing shown at or before it
  ASSERT_EQ(model.RowCount(), 1u);
  EXPECT_EQ(model.RecordOfRow(0), 2u);

  // Only the first hundred entries of a list filter.
  settings.includeList.clear();
  for (int i = 0; i < 150; ++i) settings.excludeList.insert(L"x" + std::to_wstring(1000 + i));
  model.RebuildFilterList();
  Add(1, "x1010");
  Add(1, "x1149");
  model.RefilterRows(-1);
  EXPECT_EQ(model.RowCount(), 4u);
  EXPECT_EQ(model.RowColumnText(3, 3), "x1149");
}

TEST_F(CoreTest, SearchWrapsAround) {
  for (const char* m : {"alpha", "beta", "Gamma", "beta"}) Add(1, m);
  model.RefilterRows(-1);
  EXPECT_EQ(model.SearchRows("BETA", +1, -1), 1);
  EXPECT_EQ(model.SearchRows("beta", +1, 1), 3);
  EXPECT_EQ(model.SearchRows("beta", +1, 3), 1);
  EXPECT_EQ(model.SearchRows("alpha", -1, 0), 0);  // from row 0 back to the last, then round
  EXPECT_EQ(model.SearchRows("gamma", -1, 0), 2);
  EXPECT_EQ(model.SearchRows("nowhere", +1, 2), -1);
  EXPECT_EQ(model.SearchRows("", +1, 2), -1);
}

TEST_F(CoreTest, BatchesAddRecordsAndShrinkClears) {
  std::vector<LogLine> batch(4);
  batch[0].message = "<a.cpp:1> one";
  batch[1].message = "Stopped tailing x";
  batch[2].message = "FILE_SHRANK";
  batch[3].message = "[info]<a.cpp:2> after the shrink";
  // A record is made of the message alone: the line's level, time, process
  // id and name (a saved log's columns) are not taken.
  batch[0].level = 3;
  batch[0].time = 1.5;
  batch[0].pid = 7;
  batch[0].processName = "a.exe";
  timer.Get();
  EXPECT_TRUE(model.ProcessLines({batch[0], batch[1]}));
  ASSERT_EQ(model.Records().size(), 1u);
  EXPECT_EQ(model.SkippedLines(), 1u);
  const LogRecord first = GetRecord(model.Records(), 0);
  EXPECT_EQ(first.level, 0);
  EXPECT_EQ(first.time, 0.0);
  EXPECT_EQ(first.pid, 0u);
  EXPECT_EQ(first.processName, "");
  // The report clears what came before it; what follows it is kept.
  EXPECT_TRUE(model.ProcessLines(batch));
  ASSERT_EQ(model.Records().size(), 1u);
  EXPECT_EQ(GetRecord(model.Records(), 0).message, "after the shrink");
  EXPECT_EQ(model.RowCount(), 1u);
}

// Clearing (the command, or a rotated log's "FILE_SHRANK") gives back the
// room of the records it drops, so a long run does not keep the largest
// list it ever held.
TEST_F(CoreTest, ClearAllGivesBackTheRecordsRoom) {
  for (int i = 0; i < 20000; ++i) Add(1, "message of record " + std::to_string(i));
  ASSERT_GT(model.Records().capacity(), 20000u);
  model.ClearAll();
  EXPECT_EQ(model.RowCount(), 0u);
  EXPECT_LE(model.Records().capacity(), 1000u);
  std::vector<LogLine> batch(1);
  batch[0].message = "FILE_SHRANK";
  for (int i = 0; i < 20000; ++i) Add(1, "message of record " + std::to_string(i));
  model.ProcessLines(batch);
  EXPECT_LE(model.Records().capacity(), 1000u);
}

// A saved log holds each record's own message, level and process, as the
// engine's reader reads them back.
TEST_F(CoreTest, LoadedLogSavesEachRecordsOwnMessage) {
  std::ofstream(fs::path(Path("Logs0.txt")))
      << "[info    ]|12      |{2026/12/15 10:11:12.000001}<ZunCore.cpp:88> ZunCore => opened\n"
         "a line without location\n"
         "[error]|12      |{2026/12/15 10:11:13.5}<ZunBoard.cpp:7> failed <twice>\n";
  ASSERT_TRUE(model.LoadLogFile(Path("Logs0.txt")));
  EXPECT_FALSE(model.LoadLogFile(Path("Logs1.txt")));
  ASSERT_EQ(model.Records().size(), 2u);
  EXPECT_EQ(model.SkippedLines(), 1u);
  ASSERT_TRUE(model.SaveAllMessages(Path("saved.qzlog")));
  EXPECT_FALSE(model.SaveAllMessages(Path("no/dir/saved.qzlog")));

  EXPECT_EQ(DetectLogFileType(Path("saved.qzlog")), LogFileType::SavedLogV1);
  std::ifstream in{fs::path(Path("saved.qzlog"))};
  std::string line;
  std::getline(in, line);
  const struct {
    int level;
    const char* message;
  } expected[] = {{1, "ZunCore => opened"}, {3, "failed <twice>"}};  // padded level names classify too
  for (const auto& e : expected) {
    ASSERT_TRUE(std::getline(in, line));
    line.pop_back();  // CR
    LogLine parsed;
    ParseSavedLogLine(line, parsed);
    EXPECT_EQ(parsed.message, e.message);
    EXPECT_EQ(static_cast<int>(parsed.level), e.level);
    EXPECT_EQ(parsed.pid, 0u);
  }
  EXPECT_FALSE(std::getline(in, line));
}

}  // namespace
}  // namespace tracelook
