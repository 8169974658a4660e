// Records, filters, time texts and the saved-log format.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "log_record.h"
#include "saved_log.h"
#include "temp_dir.h"
#include "win32_calls.h"

namespace tracelook {
namespace {

// The 0 after the month fills the day-of-week slot of SYSTEMTIME. The arguments are local wall
// time, so the UTC value returned depends on the zone the tests run in.
FILETIME LocalTime(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s, WORD ms) {
  return ToUtcFileTime(ToFileTime(SYSTEMTIME{y, mo, 0, d, h, mi, s, ms}));
}

// Returns the text of a std::exception thrown by f, or an empty string when f returns normally.
// Comparing with a non-empty text therefore also fails when nothing was thrown.
std::string ErrorText(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

TEST(TimeTexts, FormatsAndRejectsZero) {
  EXPECT_EQ(ErrorText([] { FormatLocalDateTime(FILETIME{}); }), "FILETIME == 0!");
  EXPECT_EQ(FormatLocalDateTime(LocalTime(2024, 1, 2, 3, 4, 5, 6)), "2024/01/02 03:04:05.006");
  // Summer time: the zone is two hours ahead of UTC.
  FILETIME summer = LocalTime(2024, 7, 1, 12, 0, 0, 0);
  // FILETIME holds UTC, and ToSystemTime leaves it so: 12:00 local less two hours gives 10. The
  // next check converts back to local time and sees 12 again.
  EXPECT_EQ(ToSystemTime(summer).wHour, 10);
  EXPECT_EQ(FormatLocalTimeOfDay(summer), "12:00:00.000");
  EXPECT_EQ(FormatRelativeTime(0.5), "0.500000");
  EXPECT_EQ(FormatRelativeTime(3.25), "3.250000");
  // A number too large for the text form comes out as zero, not as some 300 digits.
  EXPECT_EQ(FormatRelativeTime(1e300), "0.000000");
  // Month 13 makes the conversion fail. Only the first 20 characters, exactly the length of the
  // call's name, are compared, which leaves the rest of the error text open.
  EXPECT_EQ(ErrorText([] { ToFileTime(SYSTEMTIME{2020, 13, 0, 1, 0, 0, 0, 0}); }).substr(0, 20),
            "SystemTimeToFileTime");
}

TEST(TimeTexts, WaitForAnyObject) {
  UniqueHandle a = CreateAutoResetEvent();
  UniqueHandle b = CreateAutoResetEvent();
  // A timeout is reported as false with index 0, so the index means something only when the first
  // value is true.
  EXPECT_EQ(WaitForAnyObject({a.get(), b.get()}, 10), std::make_pair(false, std::size_t{0}));
  // b is signalled first, yet the wait reports a: among several signalled handles the lowest index
  // wins. That wait resets a, an auto-reset event, so the next one finds only b and returns index
  // 1.
  SignalEvent(b.get());
  SignalEvent(a.get());
  EXPECT_EQ(WaitForAnyObject({a.get(), b.get()}, 10), std::make_pair(true, std::size_t{0}));
  EXPECT_EQ(WaitForAnyObject({a.get(), b.get()}, 10), std::make_pair(true, std::size_t{1}));
  // One more than the 64 handles a single WaitForMultipleObjects call accepts.
  std::vector<HANDLE> tooMany(65, a.get());
  try {
    WaitForAnyObject(tooMany, 0);
    // Reached only when the wait did not throw. It records the failure and returns from the test.
    FAIL();
  } catch (const Win32Error& e) {
    EXPECT_EQ(e.Call(), "WaitForMultipleObjects");
  }
}

TEST(LogRecords, ParseLogLine) {
  struct Case {
    const char* line;
    // Tags rank in a fixed order, not by position or severity: critical wins although info comes
    // last, and warning (2) wins over an earlier error. Without a tag the level is 0.
    int level;
    // The text between the braces. With no opening brace it is the whole line, and with no closing
    // one it is everything after the opening brace.
    const char* timeText;
    const char* file;
    int sourceLine;
    // Starts two characters after the first ">", which skips the separating space. In "<a:b:7>x"
    // the x stands in that place and is dropped, leaving an empty message.
    const char* message;
  };
  const Case cases[] = {
      {"{12:00:01} <f> m", 0, "12:00:01", "f", 0, "m"},
      {"<a:b:7>x", 0, "<a:b:7>x", "a:b", 7, ""},
      {"[info]|1|{t}<x.cpp:12> ends at >", 1, "t", "x.cpp", 12, "ends at >"},
      {"[critical] [warning] [error] [info] <f:1> m", 4, "[critical] [warning] [error] [info] <f:1> m", "f", 1,
       "m"},
      {"[error] [warning] <f:1> m", 2, "[error] [warning] <f:1> m", "f", 1, "m"},
      // The library's own lines: level and thread padded to eight places.
      {"[warning ]|4242    |{2026/12/15 10:11:12.123456}<ZunCore.cpp:88> ZunCore => open", 2,
       "2026/12/15 10:11:12.123456", "ZunCore.cpp", 88, "ZunCore => open"},
      {"[info    ]|1|{t}<f: -3>", 1, "t", "f", -3, ""},
      // ">" before "<": the location runs to the end of the line.
      {"a > b <c:9", 0, "a > b <c:9", "c", 9, "b <c:9"},
      {"{unclosed <f:2> m", 0, "unclosed <f:2> m", "f", 2, "m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    LogRecord r = ParseLogLine(c.line);
    EXPECT_EQ(r.level, c.level);
    EXPECT_EQ(r.timeText, c.timeText);
    EXPECT_EQ(r.sourceFile, c.file);
    EXPECT_EQ(r.sourceLine, c.sourceLine);
    EXPECT_EQ(r.message, c.message);
  }
}

TEST(LogRecords, StoredFormKeepsFieldsAndDropsProcessName) {
  RecordList list;
  // The two halves of the FILETIME differ so that swapping them would change the ticks, and 1.25
  // is exact in binary, so the times can be compared with plain equality.
  LogRecord r{3, 1.25, FILETIME{7, 8}, 42, "name", "msg", "tt", "src.cpp", 99};
  AppendRecord(list, r);
  LogRecord back = GetRecord(list, 0);
  EXPECT_EQ(back.level, 3);
  EXPECT_EQ(back.time, 1.25);
  EXPECT_EQ(FileTimeTicks(back.systemTime), FileTimeTicks(r.systemTime));
  EXPECT_EQ(back.pid, 42u);
  EXPECT_EQ(back.processName, "");
  EXPECT_EQ(back.message, "msg");
  EXPECT_EQ(back.timeText, "tt");
  EXPECT_EQ(back.sourceFile, "src.cpp");
  EXPECT_EQ(back.sourceLine, 99);
}

TEST(LogFilters, MatchLiterallyIgnoringCase) {
  EXPECT_EQ(EscapeRegex("a$()*+.?[\\]^{|}b"), "a\\$\\(\\)\\*\\+\\.\\?\\[\\\\\\]\\^\\{\\|\\}b");
  auto inc = [](const char* p) { return MakeLogFilter(p, FilterType::Include); };
  auto exc = [](const char* p) { return MakeLogFilter(p, FilterType::Exclude); };
  LogFilter disabled = inc("never");
  // A disabled filter counts as absent. Alone it lets "text" pass, as an empty list does; beside
  // an enabled include that does not match, the line is still rejected.
  disabled.enabled = false;
  struct Case {
    FilterList filters;
    const char* text;
    // Expected result: a matching exclude rejects even a line that an include matches, and where
    // there are enabled includes, one match among them is enough.
    bool passes;
  };
  const Case cases[] = {
      {{}, "anything", true},
      {{exc("bad")}, "all good", true},
      {{exc("bad")}, "a bad line", false},
      {{inc("open"), exc("open")}, "open it", false},
      {{inc("a.b")}, "xa.by", true},
      {{inc("a.b")}, "axb", false},
      {{inc("(x)")}, "see (x) here", true},
      {{exc("ERROR")}, "an error occurred", false},
      {{disabled}, "text", true},
      {{disabled, inc("grab")}, "text", false},
      {{inc("")}, "", true},
      {{inc("one"), inc("two")}, "number two", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MatchFilters(c.text, c.filters), c.passes);
  }
}

TEST(LogFileIndex, IndexesRecordLinesAndCountsOthers) {
  LogFileIndex index;
  index.Build("[info]<a:1> one\r\nno location here\n[error]<b:2> two\n\n[critical]<c:3> three");
  ASSERT_EQ(index.size(), 3u);
  EXPECT_EQ(index.Line(0), "[info]<a:1> one");
  // Indexes count records, not lines of text: 1 is the error line, the third line of the input.
  EXPECT_EQ(index.Level(1), kLevelError);
  EXPECT_EQ(index.Record(2).message, "three");
  EXPECT_EQ(index.SkippedLines(), 2u);
}

TEST(LogFileIndex, LoadsFilesLargerThanItsReadBuffer) {
  // The process id in the name keeps test runs going on at the same time from sharing the file.
  std::filesystem::path p = std::filesystem::temp_directory_path() / ("tracelook_index_" + std::to_string(::getpid()));
  std::string text;
  for (int i = 0; i < 40000; ++i) text += "[warning]|1|{t}<f.cpp:" + std::to_string(i) + "> message " + std::to_string(i) + "\n";
  // A single line of over 3 MiB, to be returned whole. It follows records 0 to 39999 and so has
  // index 40000; the last line has 40001, which makes 40002 in all.
  std::string huge = "[error]<big:1> " + std::string(3 << 20, 'z');
  text += huge + "\n";
  text += "[info]<last:2> no final line feed";
  std::ofstream(p, std::ios::binary) << text;
  LogFileIndex index;
  ASSERT_TRUE(index.Load(p.string()));
  ASSERT_EQ(index.size(), 40002u);
  EXPECT_EQ(index.Line(12345), "[warning]|1|{t}<f.cpp:12345> message 12345");
  EXPECT_EQ(index.Level(12345), kLevelWarning);
  EXPECT_EQ(index.Line(40000), huge);
  EXPECT_EQ(index.Record(40001).message, "no final line feed");
  std::size_t seen = 0;
  index.ForEachRecord([&](std::size_t i, std::string_view line) {
    // Comparing each 997th line and the last two keeps the loop cheap; the order and number of the
    // indexes are checked for every record through seen.
    if (i % 997 == 0 || i >= 40000) { EXPECT_EQ(line, index.Line(i)); }
    EXPECT_EQ(i, seen++);
  });
  EXPECT_EQ(seen, index.size());
  std::filesystem::remove(p);
  EXPECT_FALSE(index.Load(p.string()));
}

// --- saved-log format ---

struct SavedLogTest : ::testing::Test {
  // Must stay declared before dir, which binds to its path: members are initialised in the order
  // of declaration.
  TempDir temp{"tracelook_saved"};
  const std::filesystem::path& dir = temp.path;
  std::wstring Path(const char* name) { return (dir / name).wstring(); }
};

TEST_F(SavedLogTest, RoundTripsBothVersions) {
  // Whole milliseconds, the finest step the saved text holds, so the ticks read back can equal
  // these exactly.
  FILETIME when = LocalTime(2020, 3, 4, 5, 6, 7, 89);
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    std::wstring path = Path("round.qzlog");
    {
      // The inner block closes the stream, so everything is on disk before the file is read.
      std::ofstream out;
      WriteLogFileHeader(out, path, version);
      ASSERT_TRUE(out);
      // The tab inside the message is kept, while the blank, tab and line end after it are cut
      // off. Otherwise the line feed would start another line in the file.
      WriteLogFileLine(out, "Grabcore", 3, 4242, "message\twith tab \t\r\n", 3.25, when);
      WriteLogFileLine(out, "", 0, 0, "no time", 0.5, FILETIME{});
    }
    std::ifstream in{std::filesystem::path(path)};
    std::string first, second, third, extra;
    ASSERT_TRUE(std::getline(in, first) && std::getline(in, second) && std::getline(in, third));
    EXPECT_FALSE(std::getline(in, extra));
    // Lines end in CR LF and getline removes only the LF, so the CR is checked and taken off here.
    for (std::string* l : {&first, &second, &third}) {
      ASSERT_TRUE(l->ends_with('\r'));
      l->pop_back();
    }
    EXPECT_TRUE(first.ends_with(version == 1 ? kSavedLogIdV1 : kSavedLogIdV2));
    EXPECT_TRUE(first.starts_with("0.000000\t"));
    EXPECT_NE(first.find("\t1\t0\tTracelook.exe\t"), std::string::npos);
    EXPECT_EQ(second, "3.250000\t2020/03/04 05:06:07.089\t3\t4242\tGrabcore\tmessage\twith tab");

    LogLine line;
    // The message is the last column and takes the rest of the line, so its own tab does not split
    // it.
    ParseSavedLogLine(second, line);
    EXPECT_EQ(line.time, 3.25);
    EXPECT_EQ(FileTimeTicks(line.systemTime), FileTimeTicks(when));
    EXPECT_EQ(line.level, 3u);
    EXPECT_EQ(line.pid, 4242u);
    EXPECT_EQ(line.processName, "Grabcore");
    EXPECT_EQ(line.message, "message\twith tab");

    LogLine untimed;
    ParseSavedLogLine(third, untimed);
    // A zero FILETIME, which FormatLocalDateTime refuses, can still be saved and reads back as
    // zero, with the message intact.
    EXPECT_TRUE(IsZero(untimed.systemTime));
    EXPECT_EQ(untimed.message, "no time");
  }
}

TEST_F(SavedLogTest, MalformedLinesBecomeMessages) {
  const std::string cast = "bad lexical cast: source type value could not be interpreted as target";
  struct Case {
    const char* line;
    // Start of the expected error text; empty when the line parses.
    std::string error;
    // Columns are read from the left and keep their values when a later one fails: a bad date
    // leaves time at 1. A column must convert as a whole, so "12s" gives 0, not 12.
    double time;
    bool hasTime;
  };
  const Case cases[] = {
      {"1.5e3\t2020/03/04 05:06:07.089\t1\t2\tp\tm", "", 1500.0, true},
      {"12s\t2020/03/04 05:06:07.089\t1\t2\tp\tm", cast, 0, false},
      {"1\t2020/03/04  05:06:07.089\t1\t2\tp\tm", "FILETIME == 0!", 1, false},
      {"1\t2020-03-04 05:06:07.089\t1\t2\tp\tm", "FILETIME == 0!", 1, false},
      {"1\t05:06:07\t1\t2\tp\tm", "FILETIME == 0!", 1, false},
      {"1\t2020/13/04 05:06:07.089\t1\t2\tp\tm", "SystemTimeToFileTime", 1, false},
      // Too few columns: fails at the level column with what was read kept.
      {"2\t2020/03/04 05:06:07.089", cast, 2, true},
      {"", cast, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    LogLine line;
    // True for malformed lines as well: the failure shows up as the message, which ends with the
    // original line so that its text is not lost.
    EXPECT_TRUE(ParseSavedLogLine(c.line, line));
    EXPECT_EQ(line.time, c.time);
    EXPECT_EQ(!IsZero(line.systemTime), c.hasTime);
    if (c.error.empty()) {
      EXPECT_EQ(line.message, "m");
    } else {
      EXPECT_TRUE(line.message.starts_with("Exception: '" + c.error)) << line.message;
      EXPECT_TRUE(line.message.ends_with("' occurred processing line: " + std::string(c.line))) << line.message;
    }
  }
}

TEST_F(SavedLogTest, UnwritablePathLeavesStreamFailed) {
  std::ofstream out;
  // The missing directories are not created, and the caller learns of the failure from the
  // stream's state, not from an exception.
  WriteLogFileHeader(out, Path("missing/dir/x.qzlog"));
  EXPECT_FALSE(out);
}

// A saved log is read by an independent reader: Python's csv module with TAB
// as the delimiter sees the six columns and the identification record.
TEST_F(SavedLogTest, PythonCsvReadsSavedLog) {
  std::wstring path = Path("csv.qzlog");
  {
    std::ofstream out;
    // With no version given, the header is the Version 1 form that the script expects.
    WriteLogFileHeader(out, path);
    WriteLogFileLine(out, "Grabcore", 2, 77, "[warning]<a.cpp:3> grab slow", 1.5, LocalTime(2026, 12, 15, 10, 0, 0, 1));
  }
  std::filesystem::path script = dir / "read.py";
  // The temporary stream closes at the end of this statement, so the script is complete before
  // Python starts. QUOTE_NONE makes the reader take quote characters literally.
  std::ofstream(script) << "import csv, sys\n"
                           "rows = list(csv.reader(open(sys.argv[1], newline=''), delimiter='\\t', quoting=csv.QUOTE_NONE))\n"
                           "assert len(rows) == 2, rows\n"
                           "assert all(len(r) == 6 for r in rows), rows\n"
                           "h = rows[0]\n"
                           "assert h[0] == '0.000000' and h[2] == '1' and h[3] == '0' and h[4] == 'Tracelook.exe', h\n"
                           "assert h[5] == 'File Identification Header, Vorn Log Format Version 1', h\n"
                           "assert rows[1] == ['1.500000', '2026/12/15 10:00:00.001', '2', '77', 'Grabcore',\n"
                           "                   '[warning]<a.cpp:3> grab slow'], rows[1]\n";
  std::string command = "python3 " + script.string() + " " + std::filesystem::path(path).string();
  // A failed assert in the script ends Python with a non-zero status, as does a missing python3,
  // so the test needs Python installed.
  EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
}  // namespace tracelook
