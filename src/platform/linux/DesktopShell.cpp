#include "DesktopShell.h"

#include "NativeFile.h"

#include <QProcess>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vigilor {
namespace {

// xdg-open's exit status when no program can show the document.
constexpr int kNoMethodAvailable = 3;

// Runs `program` (its exact bytes) with no arguments in a session of its own.
// A short-lived child starts it and exits at once, so the program outlives
// this one and leaves no zombie behind. False when it could not be started.
bool startDetached(const QByteArray& program) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    return false;
  }
  char* const arguments[] = {const_cast<char*>(program.constData()), nullptr};
  const pid_t child = ::fork();
  if (child == 0) {
    // Only async-signal-safe calls from here: the parent has other threads.
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::signal(SIGPIPE, SIG_DFL);
      ::execve(program.constData(), arguments, environ);
      const int error = errno;
      static_cast<void>(::write(report[1], &error, sizeof error));  // closed by a good exec
      ::_exit(127);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  ::close(report[1]);
  bool started = false;
  if (child > 0) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got = 0;
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    started = WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
  }
  ::close(report[0]);
  return started;
}

}  // namespace

QUrl DesktopShell::documentUrl(const QString& pathOrUrl) {
  // An existing file stays a file whatever its name looks like (blanks, "#",
  // a relative path that would pass for a host name), and its URL holds the
  // name's exact bytes: QUrl keeps an escaped byte that is not UTF-8 as it is.
  if (nativeEntryExists(pathOrUrl)) {
    return QUrl::fromEncoded("file://" +
                             nativePath(nativeAbsolutePath(pathOrUrl)).toPercentEncoding("/"));
  }
  return QUrl::fromUserInput(pathOrUrl);
}

void DesktopShell::openDocument(const QString& pathOrUrl, const QObject* context,
                                WhenOpenFails whenFails) {
  const QUrl url = documentUrl(pathOrUrl);

  // Not started detached: only xdg-open's end tells whether anything could
  // show the document. It may run as long as the program it started, so it
  // is watched, never waited for.
  auto* opener = new QProcess(&openers_);
  opener->setProgram(QStringLiteral("xdg-open"));
  opener->setArguments({url.toString(QUrl::FullyEncoded)});
  opener->setProcessChannelMode(QProcess::ForwardedChannels);
  opener->setStandardInputFile(QProcess::nullDevice());
  QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
  QObject::connect(opener, &QProcess::errorOccurred, opener,
                   [opener](QProcess::ProcessError error) {
                     if (error == QProcess::FailedToStart) {
                       opener->deleteLater();
                     }
                   });
  if (whenFails) {
    // Queued, so the caller never hears of a failure inside this call.
    const QObject* receiver = context != nullptr ? context : &openers_;
    QObject::connect(
        opener, &QProcess::errorOccurred, receiver,
        [whenFails](QProcess::ProcessError error) {
          if (error == QProcess::FailedToStart) {
            whenFails(OpenFailure::kNoProgram);
          }
        },
        Qt::QueuedConnection);
    QObject::connect(
        opener, &QProcess::finished, receiver,
        [whenFails](int exitCode, QProcess::ExitStatus status) {
          if (status == QProcess::NormalExit && exitCode == 0) {
            return;
          }
          whenFails(status == QProcess::NormalExit && exitCode == kNoMethodAvailable
                        ? OpenFailure::kNoProgram
                        : OpenFailure::kProgramFailed);
        },
        Qt::QueuedConnection);
  }
  opener->start();
}

bool DesktopShell::startProgram(const QString& path) { return startDetached(nativePath(path)); }

}  // namespace vigilor
