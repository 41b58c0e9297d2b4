#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

namespace vigilor {

namespace {

constexpr int kConnectTimeoutMs = 2000;
const QByteArray kRaise = QByteArrayLiteral("raise\n");

}  // namespace

QString SingleInstance::socketName(const QString& settingsFile) {
  // Socket names are short and may not hold slashes: the file's path hashed.
  const QByteArray path = QFileInfo(settingsFile).absoluteFilePath().toUtf8();
  return QStringLiteral("vigilor-") +
         QString::fromLatin1(
             QCryptographicHash::hash(path, QCryptographicHash::Sha1).toHex().left(20));
}

SingleInstance::SingleInstance(const QString& settingsFile, QObject* parent)
    : QObject(parent),
      lock_(settingsFile + QStringLiteral(".lock")),
      socketName_(socketName(settingsFile)) {
  // Held for as long as the program runs: only a holder that is gone makes
  // the lock stale, never its age.
  lock_.setStaleLockTime(0);
  QDir().mkpath(QFileInfo(settingsFile).absolutePath());
}

bool SingleInstance::claim() {
  if (!lock_.tryLock(0)) {
    askRunningToRaise();
    return false;
  }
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
  return true;
}

void SingleInstance::askRunningToRaise() const {
  QLocalSocket socket;
  socket.connectToServer(socketName_);
  if (!socket.waitForConnected(kConnectTimeoutMs)) {
    return;  // still starting, or busy: it runs all the same
  }
  socket.write(kRaise);
  socket.waitForBytesWritten(kConnectTimeoutMs);
  socket.disconnectFromServer();
}

}  // namespace vigilor
