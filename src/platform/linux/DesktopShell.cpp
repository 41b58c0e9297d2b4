#include "DesktopShell.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace vigilor {
namespace {

// xdg-open's exit status when no program can show the document.
constexpr int kNoMethodAvailable = 3;

}  // namespace

void DesktopShell::openDocument(const QString& pathOrUrl, const QObject* context,
                                WhenOpenFails whenFails) {
  // An existing file stays a file whatever its name looks like (blanks,
  // "#", a relative path that would pass for a host name).
  const QFileInfo file(pathOrUrl);
  const QUrl url =
      file.exists() ? QUrl::fromLocalFile(file.absoluteFilePath()) : QUrl::fromUserInput(pathOrUrl);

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

bool DesktopShell::startProgram(const QString& path) { return QProcess::startDetached(path, {}); }

}  // namespace vigilor
