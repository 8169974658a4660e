// Log-file types and the file readers, driven directly as the engine's
// worker drives them: wait on the reader's handle, then Notify.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "file_reader.h"
#include "saved_log.h"
#include "temp_dir.h"

namespace tracelook {
namespace {

namespace fs = std::filesystem;

// Drives the log-type detection, the file readers and the tab-separated parser against small files
// in a temporary folder. A reader test writes a file, builds a reader on it and calls Initialize,
// then changes the file and calls Pump, which waits for the notification, runs Notify on the
// test's own thread and takes the lines out of the shared buffer. Initialize has to come before
// the change under test, because a reader starts at the end the file has then. Readers are locals
// of the tests, so they are gone before the fixture's timer and buffer, which they use.
struct ReaderTest : ::testing::Test {
  TempDir temp{"tracelook_reader"};
  // Bound to temp.path, so temp has to stay declared above it: members are initialised in the
  // order of their declaration.
  const fs::path& dir = temp.path;
  HighResolutionTimer timer;
  VectorLineBuffer buffer;

  // The default mode replaces the content, std::ios::app adds to it. The stream is a temporary
  // that ends with its statement, so the bytes are written out and the file is closed before the
  // path is returned.
  fs::path Write(const std::string& name, const std::string& bytes, std::ios::openmode mode = std::ios::trunc) {
    fs::path p = dir / name;
    std::ofstream(p, std::ios::binary | std::ios::out | mode) << bytes;
    return p;
  }
  // Waits for the reader's change notification and lets it read.
  std::vector<LogLine> Pump(FileReader& reader) {
    // The wait is bounded, so a notification that never comes fails the test instead of hanging
    // it. EXPECT rather than ASSERT lets Notify run even then, and a function that returns a value
    // could not use ASSERT.
    auto [signalled, index] = WaitForAnyObject({reader.GetHandle()}, 5000);
    EXPECT_TRUE(signalled);
    reader.Notify();
    return buffer.GetLines();
  }
  static std::vector<std::string> Messages(const std::vector<LogLine>& lines) {
    std::vector<std::string> out;
    for (const LogLine& l : lines) out.push_back(l.message);
    return out;
  }
};

TEST_F(ReaderTest, DetectsTypes) {
  // The identification stands in the sixth field of an otherwise normal record, and the line ends
  // in CR LF.
  std::string v1 = "0.000000\t2026/01/01 00:00:00.000\t1\t0\tTracelook.exe\t" + std::string(kSavedLogIdV1) + "\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    LogFileType type;
  };
  // Tabs count only in a ".log" file, in either letter case, and on the second line: three or four
  // fields there give TabSeparated, five give PlainText, and so does a file with a single line. A
  // byte order mark decides by itself, even with no text after it.
  const Case cases[] = {
      {"empty.log", "", LogFileType::Unreadable},
      {"v1.txt", v1, LogFileType::SavedLogV1},
      {"v2.qzlog", "x\t" + std::string(kSavedLogIdV2) + " \t\n", LogFileType::SavedLogV2},
      {"tabs.log", "head\na\tb\tc\n", LogFileType::TabSeparated},
      {"TABS3.LOG", "head\na\tb\tc\td\n", LogFileType::TabSeparated},
      {"tabs4.log", "head\na\tb\tc\td\te\n", LogFileType::PlainText},
      {"one.log", "a\tb\tc\n", LogFileType::PlainText},
      {"tabs.txt", "head\na\tb\tc\n", LogFileType::PlainText},
      {"bom8.txt", "\xEF\xBB\xBFhello\n", LogFileType::Utf8},
      {"be.txt", "\xFE\xFF", LogFileType::Utf16BigEndian},
      {"le.txt", "\xFF\xFE", LogFileType::Utf16LittleEndian},
      {"Logs0.txt", "[info]|1|{t}<a:1> x\n", LogFileType::PlainText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DetectLogFileType(Write(c.name, c.bytes).wstring()), c.type);
  }
  // A missing file gives the same answer as the empty one above.
  EXPECT_EQ(DetectLogFileType((dir / "missing.txt").wstring()), LogFileType::Unreadable);
}

TEST_F(ReaderTest, TailsFromTheEndAndHoldsBackUnfinishedLines) {
  fs::path p = Write("Logs0.txt", "old line\nhalf of an old");
  DBLogReader reader(timer, buffer, LogFileType::PlainText, p.wstring());
  reader.Initialize();
  Write("Logs0.txt", " line\nfirst\nsecond wri", std::ios::app);
  // " line" ends a line that began before the reader started, so that line is dropped whole and
  // its tail is not reported as a record. "second wri" has no line feed yet and waits for the next
  // write.
  EXPECT_EQ(Messages(Pump(reader)), (std::vector<std::string>{"first"}));
  Write("Logs0.txt", "tten in two parts\r\n", std::ios::app);
  std::vector<LogLine> lines = Pump(reader);
  ASSERT_EQ(Messages(lines), (std::vector<std::string>{"second written in two parts"}));
  EXPECT_EQ(lines[0].processName, "");  // DBLogReader names no process
  EXPECT_EQ(lines[0].source, &reader);
}

// A line still waiting for its line feed when the file is cut ends there,
// before the report; it is not lost.
TEST_F(ReaderTest, TruncationGivesShrinkAndRereads) {
  // 100 bytes, so that the rewrite below is clearly shorter: the reader has reached byte 110 with
  // "unfinished", and the new content has 13 bytes.
  fs::path p = Write("Logs1.txt", std::string(99, 'x') + "\n");
  DBLogReader reader(timer, buffer, LogFileType::PlainText, p.wstring());
  reader.Initialize();
  Write("Logs1.txt", "unfinished", std::ios::app);
  EXPECT_TRUE(Pump(reader).empty());
  Write("Logs1.txt", "new one\nnext\n");
  // The read that notices the cut delivers the pending text and the report, but nothing of the new
  // content yet.
  EXPECT_EQ(Messages(Pump(reader)), (std::vector<std::string>{"unfinished", "FILE_SHRANK"}));
  // The next notification reads the file again from its start.
  Write("Logs1.txt", "more\n", std::ios::app);
  EXPECT_EQ(Messages(Pump(reader)), (std::vector<std::string>{"new one", "next", "more"}));
}

// A writer that renames its full file and starts a new one under the name:
// the rest of the renamed file comes first, then "FILE_SHRANK" (the list
// starts over), then the new file from its start.
TEST_F(ReaderTest, RenamedFileIsReadToItsEndThenTheNewOneFollowed) {
  fs::path p = Write("Logs0.txt", "old start\n");
  DBLogReader reader(timer, buffer, LogFileType::PlainText, p.wstring());
  reader.Initialize();
  Write("Logs0.txt", "old end\nunfinished", std::ios::app);
  // The append, the rename and the new file all come before the one Pump, so a single read has to
  // cross from the old file to the new. Unlike after a truncation, "new one" arrives together with
  // the report.
  fs::rename(p, dir / "Logs0.1.txt");
  Write("Logs0.txt", "new one\n");
  EXPECT_EQ(Messages(Pump(reader)), (std::vector<std::string>{"old end", "unfinished", "FILE_SHRANK", "new one"}));
  Write("Logs0.txt", "new three\n", std::ios::app);
  EXPECT_EQ(Messages(Pump(reader)).back(), "new three");
}

TEST_F(ReaderTest, OverlongLineIsCutAndMarked) {
  fs::path p = Write("long.txt", "");
  FileReader reader(timer, buffer, p.wstring());
  reader.Initialize();
  Write("long.txt", "before\n" + std::string(kMaxLineBytes + 1000, 'a') + "\nafter\n", std::ios::app);
  std::vector<LogLine> lines = Pump(reader);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].message, "before");
  // The first kMaxLineBytes bytes are kept and the rest is counted: 1000 here. The line after it
  // is still found at its proper start.
  EXPECT_EQ(lines[1].message, std::string(kMaxLineBytes, 'a') + " [line cut: 1000 more bytes]");
  EXPECT_EQ(lines[2].message, "after");
  // A plain FileReader takes the process name from the file's name, and does so in PreProcess.
  reader.PreProcess(lines[0]);
  EXPECT_EQ(lines[0].processName, "long.txt");
}

TEST_F(ReaderTest, UnicodeFilesAreDecoded) {
  struct Case {
    const char* name;
    LogFileType type;
    // The UTF-16 texts below hold zero bytes, so they are built with an explicit length of 10:
    // four units for the characters, the last two a surrogate pair, and one for the line feed.
    std::string bom;
    std::string text;  // "é€😀\n" in the file's encoding
  };
  const Case cases[] = {
      {"u8.txt", LogFileType::Utf8, "\xEF\xBB\xBF", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n"},
      {"le.txt", LogFileType::Utf16LittleEndian, "\xFF\xFE",
       std::string("\xE9\x00\xAC\x20\x3D\xD8\x00\xDE\n\x00", 10)},
      {"be.txt", LogFileType::Utf16BigEndian, "\xFE\xFF", std::string("\x00\xE9\x20\xAC\xD8\x3D\xDE\x00\x00\n", 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path p = Write(c.name, c.bom);
    DBLogReader reader(timer, buffer, c.type, p.wstring());
    reader.Initialize();
    // A write split inside a UTF-16 unit is joined again.
    Write(c.name, c.text.substr(0, 3), std::ios::app);
    EXPECT_TRUE(Pump(reader).empty());
    // In the UTF-8 case the cut after three bytes falls inside the euro sign: C3 A9 is complete,
    // E2 still lacks two bytes.
    Write(c.name, c.text.substr(3), std::ios::app);
    EXPECT_EQ(Messages(Pump(reader)), (std::vector<std::string>{"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"}));
  }
}

TEST_F(ReaderTest, SavedLogLinesKeepTheirFieldsAndOnlyTheHeaderIsDropped) {
  fs::path p = dir / "saved.qzlog";
  {
    // The stream is passed in unopened and WriteLogFileHeader opens it on the path. The block
    // closes it, so the header is on disk before the reader starts behind it.
    std::ofstream out;
    WriteLogFileHeader(out, p.wstring());
  }
  DBLogReader reader(timer, buffer, LogFileType::SavedLogV1, p.wstring());
  reader.Initialize();
  {
    std::ofstream out(p, std::ios::app | std::ios::binary);
    WriteLogFileLine(out, "proc", 2, 9, "first record", 1.0, FILETIME{0, 30000000});
    // Not a saved record, yet it is not dropped: it comes out as a line that carries the parse
    // error.
    out << "garbage\n";
  }
  std::vector<LogLine> lines = Pump(reader);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].message, "first record");
  EXPECT_EQ(lines[0].level, 2u);
  EXPECT_EQ(lines[0].pid, 9u);
  EXPECT_EQ(lines[0].processName, "proc");
  EXPECT_TRUE(lines[1].message.starts_with("Exception: 'bad lexical cast")) << lines[1].message;
  // After a truncation the file is read from the start: the identification
  // record is skipped, every other line kept.
  {
    std::ofstream out;
    WriteLogFileHeader(out, p.wstring());
    WriteLogFileLine(out, "proc", 1, 1, "again", 0, FILETIME{0, 30000000});
  }
  // The rewritten file is shorter, so this read gives the shrink report. Its result is discarded
  // to keep the report out of the lines compared below.
  Pump(reader);
  // Adds no bytes, so the next read finds just what the rewrite left: the header, which is
  // skipped, and "again".
  std::ofstream(p, std::ios::app | std::ios::binary) << "";
  lines = Pump(reader);
  ASSERT_EQ(Messages(lines), (std::vector<std::string>{"again"}));
}

TEST_F(ReaderTest, StreamThatCannotOpenStopsTailing) {
  fs::path p = dir / "gone.txt";
  FileReader reader(timer, buffer, p.wstring());
  reader.Initialize();
  // Notify is called directly, without Pump, as the file was never created and no change to it can
  // be awaited.
  reader.Notify();
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(Messages(buffer.GetLines()), (std::vector<std::string>{"Stopped tailing " + p.string()}));
  // Until the engine removes it, every further notification says it again.
  reader.Notify();
  EXPECT_EQ(Messages(buffer.GetLines()), (std::vector<std::string>{"Stopped tailing " + p.string()}));
}

// A time of day that cannot be a time spoils its own line only, whether it
// comes first or later.
TEST_F(ReaderTest, BadTimeOfDayIsAnErrorOfItsOwnLine) {
  // One value has an hour that a 12-hour clock lacks, the other a minute above 59.
  for (const char* bad : {"13:00:00 PM", "10:75:00"}) {
    SCOPED_TRACE(bad);
    fs::path p = Write("times.log", "head\n1\t10:00:00\t[1] m\n");
    DBLogReader reader(timer, buffer, LogFileType::TabSeparated, p.wstring());
    reader.Initialize();
    Write("times.log",
          std::string("2\t") + bad + "\t[2] bad\n3\t10:00:05\t[3] a\n4\t" + bad + "\t[4] bad\n5\t10:00:07\t[5] b\n",
          std::ios::app);
    std::vector<LogLine> lines = Pump(reader);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines[0].message.starts_with("Error parsing line: SystemTimeToFileTime")) << lines[0].message;
    EXPECT_EQ(lines[1].message, "a");
    EXPECT_EQ(FormatLocalDateTime(lines[1].systemTime), "2000/01/01 10:00:05.000");
    EXPECT_TRUE(lines[2].message.starts_with("Error parsing line: SystemTimeToFileTime")) << lines[2].message;
    EXPECT_EQ(lines[3].message, "b");
    // 10:00:07 less 10:00:05. The bad line before "a" does not become the base of the relative
    // times.
    EXPECT_EQ(lines[3].time, 2.0);  // seconds after the first line read
  }
}

TEST(TabSeparated, ParsesTimesAndProcesses) {
  TimeOfDayTracker tracker;
  LogLine a, b, c;
  ParseTabSeparatedLine(tracker, "1\t11:59:30 PM\t[1234] hello", a);
  // Earlier in the day than the line before it, so the tracker moves on to the next date: 23:59:30
  // on the 1st is followed by 00:00:10 on the 2nd. The half second is dropped.
  ParseTabSeparatedLine(tracker, "2\t00:00:10.500\tplain text", b);
  EXPECT_EQ(FormatLocalDateTime(a.systemTime), "2000/01/01 23:59:30.000");
  EXPECT_EQ(FormatLocalDateTime(b.systemTime), "2000/01/02 00:00:10.000");
  EXPECT_EQ(a.pid, 1234u);
  EXPECT_EQ(a.processName, "[unavailable]");
  EXPECT_EQ(a.message, "hello");
  EXPECT_EQ(b.processName, "[kernel]");
  EXPECT_EQ(b.message, "plain text");
  // A plain number is taken as relative seconds and leaves the system time zero. "[x]" holds no
  // process number, so it stays in the message, whereas "[1234]" was removed.
  ParseTabSeparatedLine(tracker, "3\t2.5\t[x] hello", c);
  EXPECT_EQ(c.time, 2.5);
  EXPECT_TRUE(IsZero(c.systemTime));
  EXPECT_EQ(c.processName, "[unavailable]");
  EXPECT_EQ(c.message, "[x] hello");

  // A fresh tracker, so the dates start at 2000/01/01 again. Hour 12 without AM or PM is read as
  // hour 0.
  TimeOfDayTracker noon;
  LogLine d, e;
  ParseTabSeparatedLine(noon, "1\t12:00:01\tm", d);
  EXPECT_EQ(FormatLocalDateTime(d.systemTime), "2000/01/01 00:00:01.000");
  // Text that has no form of a time gives zero times and no error, unlike a time with parts out of
  // range.
  ParseTabSeparatedLine(noon, "1\tnot a time\tm", e);
  EXPECT_EQ(e.time, 0);
  EXPECT_TRUE(IsZero(e.systemTime));
}

}  // namespace
}  // namespace tracelook
