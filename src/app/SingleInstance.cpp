#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <utility>

namespace vigilor {

namespace {

constexpr int kConnectTimeoutMs = 2000;
const QByteArray kRaise = QByteArrayLiteral("raise\n");

// Whether the process that wrote a lock file still runs. A lock from another
// host (a shared home folder) is taken as held.
bool holderIsAlive(const QLockFile& lock) {
  qint64 pid = 0;
  QString host;
  QString application;
  if (!lock.getLockInfo(&pid, &host, &application)) {
    return true;  // being written by a start just now, or unreadable: leave it be
  }
  if (host != QSysInfo::machineHostName()) {
    return true;
  }
  return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

}  // namespace

QString SingleInstance::socketName(const QString& settingsFile) {
  // Socket names are short and may not hold slashes: the file's path hashed.
  const QByteArray path = QFileInfo(settingsFile).absoluteFilePath().toUtf8();
  return QStringLiteral("vigilor-") +
         QString::fromLatin1(
             QCryptographicHash::hash(path, QCryptographicHash::Sha1).toHex().left(20));
}

QString SingleInstance::userRuntimeFolder() {
  // Qt checks that the folder is the user's own and private, and makes one
  // under the temporary folder when the session names none.
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

SingleInstance::SingleInstance(const QString& settingsFile, QString runtimeFolder, QObject* parent)
    : QObject(parent),
      settingsFile_(settingsFile),
      runtimeFolder_(std::move(runtimeFolder)),
      socketName_(socketName(settingsFile)) {
  QDir().mkpath(QFileInfo(settingsFile).absolutePath());
}

SingleInstance::Attempt SingleInstance::tryLock(const QString& path) {
  auto lock = std::make_unique<QLockFile>(path);
  // Held for as long as the program runs: only a holder that is gone makes
  // the lock stale, never its age.
  lock->setStaleLockTime(0);
  if (lock->tryLock(0)) {
    lock_ = std::move(lock);
    return Attempt::kTaken;
  }
  // A stale lock that cannot be removed (its folder turned read-only since)
  // is no watcher.
  if (lock->error() == QLockFile::LockFailedError && holderIsAlive(*lock)) {
    return Attempt::kHeldByLiving;
  }
  return Attempt::kCannotLock;
}

SingleInstance::Claim SingleInstance::claim() {
  problem_.clear();
  Attempt attempt = tryLock(settingsFile_ + QStringLiteral(".lock"));
  if (attempt == Attempt::kCannotLock && runtimeFolder_.isEmpty()) {
    runtimeFolder_ = userRuntimeFolder();
  }
  if (attempt == Attempt::kCannotLock && !runtimeFolder_.isEmpty()) {
    attempt = tryLock(runtimeFolder_ + QLatin1Char('/') + socketName_ + QStringLiteral(".lock"));
  }
  switch (attempt) {
    case Attempt::kHeldByLiving:
      if (askRunningToRaise()) {
        return Claim::kRaised;
      }
      problem_ = QStringLiteral(
                     "Vigilor already runs with the settings file %1, but it does not answer. "
                     "End it before starting another.")
                     .arg(QDir::toNativeSeparators(settingsFile_));
      return Claim::kNotAnswering;
    case Attempt::kCannotLock:
      problem_ = QStringLiteral(
                     "No lock could be made beside %1 or in %2, so a second start with these "
                     "settings would not be noticed.")
                     .arg(QDir::toNativeSeparators(settingsFile_),
                          QDir::toNativeSeparators(runtimeFolder_));
      break;
    case Attempt::kTaken:
      break;
  }
  listen();
  return Claim::kOurs;
}

QString SingleInstance::lockPath() const { return lock_ ? lock_->fileName() : QString(); }

void SingleInstance::listen() {
  // A socket left by a watcher that was killed is ours to replace.
  QLocalServer::removeServer(socketName_);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  server_.listen(socketName_);
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (socket->readAll().startsWith(kRaise.trimmed())) {
          onRaiseRequested();
        }
        socket->disconnectFromServer();
      });
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
}

bool SingleInstance::askRunningToRaise() const {
  QLocalSocket socket;
  socket.connectToServer(socketName_);
  if (!socket.waitForConnected(kConnectTimeoutMs)) {
    return false;
  }
  socket.write(kRaise);
  const bool written = socket.waitForBytesWritten(kConnectTimeoutMs);
  socket.disconnectFromServer();
  return written;
}

}  // namespace vigilor
