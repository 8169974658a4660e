#include "CrashHandler.h"

#include <QCoreApplication>
#include <QString>

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "QBaseMessageBox.h"
#include "ViewerSettings.h"

namespace {

constexpr const char* kReportOption = "--crash-report";

// Everything the handler needs is prepared at installation: inside it only
// async-signal-safe calls run, and nothing allocates.
char dumpPrefix[400];     // "./" + application name
char programPath[1024];   // this program, started again to show the report
long utcOffsetSeconds = 0;  // local time's offset when installed
// This process's end of the line to the reporter: a child forked at
// installation that waits for the handler's request and then becomes the
// report program. Forking inside the handler could hang on the allocator's
// locks of a crash inside malloc.
int reporterSocket = -1;

// Appends `value` as at least `width` decimal digits.
char* putNumber(char* out, unsigned long long value, int width) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n < width) digits[n++] = '0';
  while (n > 0) *out++ = digits[--n];
  return out;
}

char* putText(char* out, const char* text) {
  while (*text) *out++ = *text++;
  return out;
}

// "yyyy-MM-dd_hh_mm_ss" of `seconds` since 1970 (days to civil date).
char* putStamp(char* out, long long seconds) {
  long long days = seconds / 86400, rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long mp = (5 * dayOfYear + 2) / 153;
  const long long day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const long long month = mp < 10 ? mp + 3 : mp - 9;
  const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  const long long fields[] = {year, month, day, rest / 3600, rest / 60 % 60, rest % 60};
  const char separators[] = {'-', '-', '_', '_', '_'};
  for (int i = 0; i < 6; ++i) {
    out = putNumber(out, static_cast<unsigned long long>(fields[i]), i == 0 ? 4 : 2);
    if (i < 5) *out++ = separators[i];
  }
  return out;
}

void onFatal(int signal, siginfo_t* info, void*) {
  char dumpPath[512];
  char* end = putText(dumpPath, dumpPrefix);
  end = putStamp(end, static_cast<long long>(time(nullptr)) + utcOffsetSeconds);
  end = putText(end, ".dmp");
  *end = '\0';
  const int fd = ::open(dumpPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    void* frames[64];
    const int n = backtrace(frames, 64);
    backtrace_symbols_fd(frames, n, fd);
    ::close(fd);
  }
  // The report box runs in a fresh process: this one's state cannot be trusted.
  // The request is "code address\n", the address the faulting data address
  // (si_addr: the memory touched, not the instruction that touched it); the
  // reporter's end closes when its box does.
  char request[64];
  char* at = putNumber(request, static_cast<unsigned>(signal), 1);
  *at++ = ' ';
  const void* faultingDataAddress = info ? info->si_addr : nullptr;
  at = putNumber(at, reinterpret_cast<uintptr_t>(faultingDataAddress), 1);
  *at++ = '\n';
  if (reporterSocket >= 0 && send(reporterSocket, request, static_cast<size_t>(at - request), MSG_NOSIGNAL) > 0) {
    char ignored;
    while (recv(reporterSocket, &ignored, 1, 0) < 0 && errno == EINTR) {
    }
  }
  _exit(128 + signal);
}

// The reporter child: only async-signal-safe calls until the exec (the
// parent has threads). The parent's end closing without a request ends it.
[[noreturn]] void runReporter(int socket) {
  char request[64];
  size_t length = 0;
  while (length < sizeof request - 1) {
    const ssize_t got = recv(socket, request + length, sizeof request - 1 - length, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) _exit(0);
    length += static_cast<size_t>(got);
    if (request[length - 1] == '\n') break;
  }
  request[length] = '\0';
  char* address = request;
  while (*address && *address != ' ') ++address;
  if (*address) *address++ = '\0';
  for (char* end = address; *end; ++end)
    if (*end == '\n') *end = '\0';
  // The report program keeps the socket open until its box closes.
  fcntl(socket, F_SETFD, 0);
  char* const argv[] = {programPath, const_cast<char*>(kReportOption), request, address, nullptr};
  execv(programPath, argv);
  _exit(127);
}

void startReporter() {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    runReporter(ends[1]);
  }
  close(ends[1]);
  if (child < 0) {
    close(ends[0]);
    return;
  }
  reporterSocket = ends[0];
}

}  // namespace

void installCrashHandler() {
  const QByteArray name = ("./" + QCoreApplication::applicationName()).toLocal8Bit();
  std::snprintf(dumpPrefix, sizeof dumpPrefix, "%s", name.constData());
  const ssize_t length = readlink("/proc/self/exe", programPath, sizeof programPath - 1);
  programPath[length > 0 ? length : 0] = '\0';
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  utcOffsetSeconds = local.tm_gmtoff;
  // The first backtrace loads the unwinder and allocates; the handler's must not.
  void* frames[4];
  backtrace(frames, 4);
  startReporter();
  struct sigaction action {};
  action.sa_sigaction = onFatal;
  action.sa_flags = SA_SIGINFO | SA_RESETHAND;
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(s, &action, nullptr);
}

int showCrashReport(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], kReportOption) != 0) return -1;
  initViewerResources();
  QBaseMessageBox::warning(nullptr, QStringLiteral("Software exception"),
                           QStringLiteral("Exception code %1,address %2")
                               .arg(QString::fromLatin1(argv[2]), QString::fromLatin1(argv[3])),
                           512, 512);
  return 0;
}
