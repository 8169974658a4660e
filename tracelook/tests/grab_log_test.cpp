// The log a real grab writes: loaded whole, then tailed while a second grab
// process appends to it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "grab_run.h"
#include "log_sources.h"
#include "log_view_model.h"
#include "temp_dir.h"

namespace tracelook {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(GrabLog, LoadsAndTailsTheLibrarysLog) {
  TempDir root("tracelook_grab");
  ASSERT_EQ(RunGrab(root.path), 0);
  fs::path log = GrabLogFolder(root.path) / "Logs0.txt";
  ASSERT_TRUE(fs::exists(log));

  ViewerSettings settings;
  LogSources engine;
  LogViewModel model(&engine.Timer(), &settings);
  ASSERT_TRUE(model.LoadLogFile(log.wstring()));
  std::size_t loaded = model.Records().size();
  ASSERT_GT(loaded, 10u);
  EXPECT_EQ(model.SkippedLines(), 0u);
  bool sawInfo = false, sawSource = false;
  for (std::size_t i = 0; i < loaded; ++i) {
    LogRecord r = GetRecord(model.Records(), i);
    sawInfo |= r.level == kLevelInfo;
    sawSource |= r.sourceFile == "Grabcore" && r.sourceLine > 0;
    EXPECT_FALSE(r.timeText.empty());
  }
  EXPECT_TRUE(sawInfo);
  EXPECT_TRUE(sawSource);

  engine.SubscribeToUpdate([&] {
    std::vector<LogLine> lines = engine.CollectLines();
    model.ProcessLines(lines);
    return !lines.empty();
  });
  ASSERT_NE(engine.AddLogFileReader(log.wstring()), nullptr);
  std::this_thread::sleep_for(100ms);
  ASSERT_EQ(RunGrab(root.path), 0);
  // Every line the second process appended arrives while tailing: in the end
  // the model holds as many records as the whole file now has.
  LogViewModel whole(nullptr, &settings);
  ASSERT_TRUE(whole.LoadLogFile(log.wstring()));
  ASSERT_GT(whole.Records().size(), loaded + loaded / 2);
  auto until = std::chrono::steady_clock::now() + 20s;
  while (model.Records().size() < whole.Records().size() && std::chrono::steady_clock::now() < until) {
    engine.Executor().PumpMessages(20ms);
  }
  EXPECT_EQ(model.Records().size(), whole.Records().size());
  EXPECT_EQ(model.SkippedLines(), 0u);
  LogRecord last = GetRecord(model.Records(), model.Records().size() - 1);
  LogRecord expected = GetRecord(whole.Records(), whole.Records().size() - 1);
  EXPECT_EQ(last.message, expected.message);
  EXPECT_EQ(last.timeText, expected.timeText);
}

}  // namespace
}  // namespace tracelook
