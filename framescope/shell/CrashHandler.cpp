#include "CrashHandler.h"

#include <QCoreApplication>
#include <QString>

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "QBaseMessageBox.h"

namespace {

// The "./" + application name part, built at installation: the handler must not allocate.
char dumpPrefix[400];

void onFatal(int signal, siginfo_t* info, void*) {
  char dumpPath[512], stamp[32] = {};
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  strftime(stamp, sizeof stamp, "%Y-%m-%d_%H_%M_%S", &local);
  std::snprintf(dumpPath, sizeof dumpPath, "%s%s.dmp", dumpPrefix, stamp);
  const int fd = ::open(dumpPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    void* frames[64];
    const int n = backtrace(frames, 64);
    backtrace_symbols_fd(frames, n, fd);
    ::close(fd);
  }
  QBaseMessageBox::warning(nullptr, QStringLiteral("Software exception"),
                           QStringLiteral("Exception code %1,address %2")
                               .arg(static_cast<unsigned>(signal))
                               .arg(reinterpret_cast<quintptr>(info ? info->si_addr : nullptr)),
                           512, 512);
  _exit(128 + signal);
}

}  // namespace

void installCrashHandler() {
  const QByteArray name = ("./" + QCoreApplication::applicationName()).toLocal8Bit();
  std::snprintf(dumpPrefix, sizeof dumpPrefix, "%s", name.constData());
  struct sigaction action {};
  action.sa_sigaction = onFatal;
  action.sa_flags = SA_SIGINFO | SA_RESETHAND;
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(s, &action, nullptr);
}
