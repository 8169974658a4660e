// The table download and the register workers against recording peers: the
// accesses each run makes, in order, and the one message or log line it ends with.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <fstream>

#include "RegisterThread.h"
#include "SendTablesThread.h"
#include "ZunFrameGrabber.h"
#include "camera_model.h"

namespace {

// Each test runs the worker in a temporary current directory, because the tables are looked up by
// a path relative to it. The worker owns the camera model; the fixture keeps only a raw pointer
// for setting up failures and reading the access log.
class SendTables : public ::testing::Test {
 public:
  void SetUp() override {
    previous_ = QDir::currentPath();
    ASSERT_TRUE(QDir(dir_.path()).mkdir("SeperateCoding"));
    QDir::setCurrent(dir_.path());
    auto model = std::make_unique<CameraModel>();
    // The pointer has to be taken before the move, since the unique_ptr is empty afterwards.
    camera = model.get();
    worker.setCamera(std::move(model));
    // Direct connections run the lambdas in the emitting thread. The worker object belongs to the
    // test thread, which runs no event loop, so queued signals would not arrive before the checks.
    QObject::connect(&worker, &SendTablesThread::signalMessage, &worker, [this](QString m) { messages << m; },
                     Qt::DirectConnection);
    QObject::connect(&worker, &SendTablesThread::signalProgressValue, &worker, [this](int v) { progress.push_back(v); },
                     Qt::DirectConnection);
    QObject::connect(&worker, &SendTablesThread::signalThreadExit, &worker, [this] { ++exits; }, Qt::DirectConnection);
    LanguageType = 1;
  }
  // Leaving the temporary directory comes before dir_ is destroyed, as some platforms refuse to
  // remove a process's current directory.
  void TearDown() override { QDir::setCurrent(previous_); }

  // A table file: a header, then the lines given (default: 256 entries "i,n").
  void table(int number, std::vector<std::string> lines = {}) {
    // An empty list selects the default entries, so this helper cannot write a table without
    // entries; the "header only" case writes its file itself.
    if (lines.empty())
      for (int i = 0; i < 256; ++i) lines.push_back(std::to_string(i) + "," + std::to_string(number));
    std::ofstream out(QDir(dir_.path()).filePath(QString("SeperateCoding/%1.csv").arg(number)).toStdString());
    out << "input,output\n";
    for (const auto& l : lines) out << l << "\n";
  }
  // Tests call this first and then replace single tables, which works because opening the stream
  // truncates the file.
  void allTables() {
    for (int n = 1; n <= 8; ++n) table(n);
  }
  // Waiting for the thread's end lets the tests read messages, progress and the log without a
  // lock.
  void run() {
    worker.start();
    worker.wait();
  }

  QTemporaryDir dir_;
  QString previous_;
  SendTablesThread worker;
  CameraModel* camera = nullptr;
  QStringList messages;
  std::vector<int> progress;
  int exits = 0;
};

TEST_F(SendTables, AllEightTablesThenTheCompletionWrite) {
  allTables();
  table(2, [] {
    std::vector<std::string> lines;
    for (int i = 0; i < 300; ++i) lines.push_back("1,2");  // entries after the 256th are not read
    return lines;
  }());
  run();
  EXPECT_EQ(messages, QStringList{"Write tables ok"});
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(progress.back(), 8);
  // Every entry costs three accesses: index write, data write and read back. Eight tables of 256
  // entries make 2048 entries and 6144 accesses, and the completion write is the one on top.
  ASSERT_EQ(camera->log.size(), 3u * 2048u + 1u);
  for (uint32_t t = 0; t < 8; ++t)
    for (uint32_t i = 0; i < 256; ++i) {
      const size_t at = (t * 256 + i) * 3;
      // The line's second number goes to the high half and its first to the low half. Table 2 (t
      // == 1) holds "1,2" throughout, giving 2 * 65536 + 1 = 131073; elsewhere the default line
      // "i,n" gives n * 65536 + i.
      const uint32_t data = t == 1 ? 2u * 65536 + 1 : (t + 1) * 65536 + i;
      ASSERT_EQ(camera->log[at].address, 0xA870u);
      // The index word carries the entry number in the high half and the table number, counted
      // from 0, in the low half.
      EXPECT_EQ(camera->log[at].dword(), i * 65536 + t);
      EXPECT_EQ(camera->log[at + 1].address, 0xA874u);
      EXPECT_EQ(camera->log[at + 1].dword(), data);
      EXPECT_FALSE(camera->log[at + 2].write);
    }
  EXPECT_EQ(camera->log.back().address, 0xA878u);
  EXPECT_EQ(camera->log.back().dword(), 0u);
}

TEST_F(SendTables, EntryLinesBecomeDataWords) {
  // "5,2" gives 2 * 65536 + 5 = 131077. A negative first number is not cut to 16 bits, so "-1,0"
  // fills the high half too. Missing or unreadable numbers count as 0, and blanks before a number
  // or text after it are ignored.
  const std::pair<std::string, uint32_t> cases[] = {
      {"5,2", 131077}, {"-1,0", 0xFFFFFFFF}, {"0,-1", 0xFFFF0000}, {"", 0}, {"abc", 0}, {"7", 7}, {" 3, 4 x", 0x40003}};
  std::vector<std::string> lines;
  for (const auto& c : cases) lines.push_back(c.first);
  // Padding to 256 entries keeps the run from ending with the error for a short table.
  lines.resize(256, "0,0");
  allTables();
  table(1, lines);
  run();
  // Access i * 3 + 1 is the data write of entry i, between its index write and its read back.
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(camera->log[i * 3 + 1].dword(), cases[i].second) << cases[i].first;
}

TEST_F(SendTables, FirstFailureEndsTheRunWithItsMessage) {
  struct Case {
    const char* what;
    std::function<void(SendTables&)> setUp;
    const char* message;
    // A write that fails is not in the log: when the first data write fails, only the index write
    // before it counts, hence 1.
    int accesses;  // -1: not checked
    int lastProgress;
  };
  // Entries are sent as they are read, so a table of 255 entries still makes 255 * 3 accesses
  // before its error. In the index case, write 2 * 256 + 10 (from 0) is entry 10 of the third
  // table, and its word is 10 * 65536 + 2 = 655362, the value in the message.
  const Case cases[] = {
      {"no file 1", [](SendTables&) {}, "File 1.csv does not exist", 0, 0},
      {"file 4 missing", [](SendTables& f) { for (int n = 1; n <= 3; ++n) f.table(n); }, "File 4.csv does not exist",
       3 * 768, 3},
      {"255 entries in 3", [](SendTables& f) { f.allTables(); f.table(3, std::vector<std::string>(255, "1,1")); },
       "3.csv，Error code:0xF002", 768 * 2 + 255 * 3, 2},
      {"header only", [](SendTables& f) {
         f.allTables();
         std::ofstream(f.dir_.filePath("SeperateCoding/1.csv").toStdString()) << "h\n";
       },
       "1.csv，Error code:0xF002", 0, 0},
      {"line too long", [](SendTables& f) { f.allTables(); f.table(2, {std::string(300, '1')}); },
       "2.csv，Error code:0xF002", 768, 1},
      {"index write fails", [](SendTables& f) { f.allTables(); f.camera->failWritesAt = {{0xA870, 2 * 256 + 10}}; },
       "Write address : 0XA870，value 655362 error", -1, 2},
      {"data write fails", [](SendTables& f) { f.allTables(); f.camera->failWritesAt = {{0xA874, 0}}; },
       "Write address : 0XA874，value 65536 error", 1, 0},
      {"read back differs", [](SendTables& f) { f.allTables(); f.camera->readRules[0xA874] = [](int) { return 9u; }; },
       "0xF003", 3, 0},
      {"completion fails", [](SendTables& f) { f.allTables(); f.camera->failWritesAt = {{0xA878, 0}}; },
       "Write address : 0XA878，value 0 error", 3 * 2048, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting each case without tables keeps the files of the preceding case from hiding a
    // missing one.
    QDir(dir_.filePath("SeperateCoding")).removeRecursively();
    QDir(dir_.path()).mkdir("SeperateCoding");
    // A new model brings its own log and failure rules, so the camera pointer must be set again
    // before the case's setUp uses it.
    auto model = std::make_unique<CameraModel>();
    camera = model.get();
    worker.setCamera(std::move(model));
    messages.clear();
    progress.clear();
    c.setUp(*this);
    run();
    EXPECT_EQ(messages, QStringList{c.message});
    if (c.accesses >= 0) {
      EXPECT_EQ(camera->log.size(), static_cast<size_t>(c.accesses));
    }
    // No failing run may leave a completion write behind, whichever step failed.
    EXPECT_EQ(camera->writesTo(0xA878), 0);
    // The value 0 is reported even when the first file is missing; otherwise back() would be
    // called on an empty vector here.
    EXPECT_EQ(progress.back(), c.lastProgress);
  }
  // The exit count is not reset between cases, so it must equal the number of runs: one exit
  // signal each, failed or not.
  EXPECT_EQ(exits, static_cast<int>(std::size(cases)));
}

TEST_F(SendTables, ChineseTexts) {
  // SetUp puts the language back to 1 for the next test of this fixture.
  LanguageType = 0;
  run();
  EXPECT_EQ(messages, QStringList{"文件 1.csv 不存在"});
}

// --- The camera register worker --------------------------------------------------

TEST(RegisterWords, AddressAndValueTexts) {
  // The texts are hexadecimal without a prefix, in either letter case, and use up to the full 64
  // bits.
  EXPECT_EQ(hexTextToUInt64("a874"), 0xA874u);
  EXPECT_EQ(hexTextToUInt64("FFFFFFFFFFFFFFFF"), ~uint64_t{0});
  EXPECT_EQ(hexTextToUInt64("00000001000000A0"), 0x1000000A0u);
  // A decimal point selects the bits of a 32-bit float, so "1." is 0x3F800000 while "16" stays the
  // integer 16. An integer beyond the signed 32-bit range, such as 3000000000, gives 0, as does a
  // lone sign.
  const std::pair<const char*, uint32_t> values[] = {{"16", 16},          {"1.5", 0x3FC00000}, {"-1", 0xFFFFFFFF},
                                                     {"3000000000", 0},  {"-", 0},          {"1.", 0x3F800000},
                                                     {"+7", 7},          {".5", 0x3F000000}};
  for (const auto& [text, word] : values) EXPECT_EQ(registerValueWord(text), word) << text;
}

TEST(RegisterWorker, ReadsAndWritesOneWord) {
  RegisterThread worker;
  auto model = std::make_unique<CameraModel>();
  CameraModel* camera = model.get();
  worker.setCamera(std::move(model));
  std::vector<std::pair<bool, int>> results;
  QObject::connect(&worker, &RegisterThread::signal_read_write_status, &worker,
                   [&](bool read, int word) { results.emplace_back(read, word); }, Qt::DirectConnection);
  // The three requests follow each other without a wait, and each must still deliver its own
  // result, in the order of the calls.
  worker.startWrite("a874", "16");
  worker.startRead("a874");
  worker.startRead("FFFFFFFFFFFFFFFF");
  worker.wait();
  // The read at the last address reports a result but leaves no log entry, so two accesses face
  // three results.
  ASSERT_EQ(camera->log.size(), 2u);
  EXPECT_EQ(camera->log[0].address, 0xA874u);
  // The value 16 goes out with its lowest byte first.
  EXPECT_EQ(camera->log[0].bytes, (std::vector<uint8_t>{0x10, 0, 0, 0}));
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0], std::make_pair(false, 0));
  EXPECT_EQ(results[1], std::make_pair(true, 16));
  EXPECT_NE(worker.status, 0);  // nothing at the last address
}

// --- The board register worker ---------------------------------------------------

struct BoardModel : BoardAccess {
  std::vector<std::pair<unsigned, unsigned>> writes;
  std::map<unsigned, unsigned> registers;
  int result = 1;
  int crcCount = 0;
  int readRegister(VORN_BOARD_HANDLE, unsigned address, unsigned* value) override {
    // As on a failed read, the caller's value stays untouched unless the result is 1.
    if (result == 1) *value = registers[address];
    return result;
  }
  int writeRegister(VORN_BOARD_HANDLE, unsigned address, unsigned value) override {
    // Writes are recorded even when the model is set to report a failure.
    writes.emplace_back(address, value);
    return result;
  }
  int getInfo(VORN_BOARD_HANDLE, unsigned id, int* value) override {
    EXPECT_EQ(id, 0x30000010u);
    *value = crcCount;
    // Two successive readings differ by 2, which is the count at the end of each line checked
    // below.
    crcCount += 2;  // two errors in every step's second
    return 1;
  }
  // Without real pauses the 3375 steps of the sweep finish quickly.
  void sleepMs(int) override {}
};

TEST(BoardRegisterWorker, ReadWriteAndTheFullCrcSweep) {
  BoardRegisterThread worker;
  auto model = std::make_unique<BoardModel>();
  BoardModel* board = model.get();
  worker.setBoard(std::move(model));
  std::vector<std::pair<int, unsigned>> results;
  QStringList lines;
  QObject::connect(&worker, &BoardRegisterThread::signal_read_write_status, &worker,
                   [&](int op, unsigned value) { results.emplace_back(op, value); }, Qt::DirectConnection);
  QObject::connect(&worker, &BoardRegisterThread::signalShowInfor, &worker, [&](QString l) { lines << l; },
                   Qt::DirectConnection);
  worker.startWrite("1c", "ff");
  worker.wait();
  EXPECT_EQ(board->writes, (std::vector<std::pair<unsigned, unsigned>>{{0x1C, 0xFF}}));
  board->registers[0xA0] = 0xABCD;
  // Only the low 32 bits of the address text reach the board: 0x1000000A0 reads register 0xA0.
  worker.startRead("00000001000000A0");
  worker.wait();
  EXPECT_EQ(results.back(), std::make_pair(0, 0xABCDu));
  EXPECT_EQ(worker.status, 1);
  // The status passes on the board's own result, here -1 in place of 1.
  board->result = -1;
  worker.startRead("10");
  worker.wait();
  EXPECT_EQ(worker.status, -1);

  board->result = 1;
  // Emptying the list makes the write count below cover the sweep alone.
  board->writes.clear();
  worker.startCrcVerify();
  worker.wait();
  ASSERT_EQ(lines.size(), 3375);
  EXPECT_EQ(lines.first(), "0x11B: 79, 0x11C: a0, 0x11A: 0, 0x166: 1, 0x167: 1, 0x160: 1 => CRC: 2.");
  EXPECT_EQ(lines[1199], "0x11B: 79, 0x11C: af, 0x11A: ff, 0x166: 1f, 0x167: 1, 0x160: f => CRC: 2.");
  EXPECT_EQ(lines.last(), "0x11B: 71, 0x11C: af, 0x11A: ff, 0x166: 1, 0x167: 39, 0x160: f => CRC: 2.");
  // Six registers at three board writes each make 18 writes per step.
  ASSERT_EQ(board->writes.size(), 3375u * 18u);
  // One step: six indirect writes of number, value and 1.
  const std::vector<std::pair<unsigned, unsigned>> step(board->writes.begin(), board->writes.begin() + 18);
  const std::vector<std::pair<unsigned, unsigned>> expected = {
      {0x100A0, 0x11B}, {0x100A4, 0x79}, {0x100AC, 1}, {0x100A0, 0x11C}, {0x100A4, 0xA0}, {0x100AC, 1},
      {0x100A0, 0x11A}, {0x100A4, 0x00}, {0x100AC, 1}, {0x100A0, 0x166}, {0x100A4, 1},    {0x100AC, 1},
      {0x100A0, 0x167}, {0x100A4, 1},    {0x100AC, 1}, {0x100A0, 0x160}, {0x100A4, 1},    {0x100AC, 1}};
  EXPECT_EQ(step, expected);
  EXPECT_EQ(results.back().first, 2);

  // A Close right after the click: the stop is not undone by the worker's start.
  lines.clear();
  worker.startCrcVerify();
  worker.stopAndWait();
  // No line at all is also right, as the stop may come before the first step begins.
  EXPECT_LE(lines.size(), 1) << "the sweep ends after the step under way";
}

}  // namespace
