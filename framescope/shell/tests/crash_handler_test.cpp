// The crash handler in a process of the test's own. Started again by the
// handler with "--crash-report", this program writes the report's arguments to
// the file that CRASH_REPORT_FILE names in place of showing the box.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "CrashHandler.h"

namespace {

// Waits for `pid` to end, up to `seconds`; false (and the process killed) when it hangs.
bool waitForEnd(pid_t pid, int seconds, int& status) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return false;
}

// A double free of a block too large for the thread caches, in a process with
// threads: the allocator detects it and aborts while it holds its arena's lock.
[[noreturn]] void crashInsideTheAllocator(const QString& folder) {
  QDir::setCurrent(folder);
  int argc = 1;
  char name[] = "Crasher";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  installCrashHandler();
  std::thread([] {}).join();  // from now on the allocator takes its locks
  void* volatile block = std::malloc(4000);
  void* volatile neighbour = std::malloc(4000);
  std::free(block);
  std::free(block);
  std::free(neighbour);
  _exit(1);
}

}  // namespace

// A crash inside malloc or free still leaves its stack trace and starts the
// report program, and the process ends with the signal's status once the
// report is done.
TEST(CrashHandler, ACrashInsideTheAllocatorEndsWithTraceAndReport) {
  const QString folder = QString(qgetenv("VORN_DATA_DIR")) + "/crash";
  QDir(folder).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString reportFile = folder + "/report.txt";
  qputenv("CRASH_REPORT_FILE", reportFile.toLocal8Bit());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) crashInsideTheAllocator(folder);
  int status = 0;
  ASSERT_TRUE(waitForEnd(child, 60, status)) << "the crashed process hangs in its handler";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGABRT) << status;
  const QStringList dumps = QDir(folder).entryList({"Crasher*.dmp"}, QDir::Files);
  ASSERT_EQ(dumps.size(), 1);
  EXPECT_TRUE(QRegularExpression("^Crasher\\d{4}-\\d\\d-\\d\\d_\\d\\d_\\d\\d_\\d\\d\\.dmp$").match(dumps.first()).hasMatch())
      << dumps.first().toStdString();
  EXPECT_GT(QFileInfo(folder + "/" + dumps.first()).size(), 0) << "the stack trace";
  QFile report(reportFile);
  ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << "the report program was not started";
  EXPECT_TRUE(report.readAll().startsWith("6 ")) << "the signal's number first";
}

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--crash-report") == 0) {
    QFile report(QString::fromLocal8Bit(qgetenv("CRASH_REPORT_FILE")));
    if (!report.open(QIODevice::WriteOnly)) return 1;
    report.write(QByteArray(argv[2]) + ' ' + QByteArray(argv[3]) + '\n');
    return 0;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
