#include "TestServers.h"

#include "Unprivileged.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

namespace vigilor::test {

ServerProcess::ServerProcess(const QString& script, const QStringList& arguments) {
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(
      QStringLiteral(VIGILOR_TEST_PYTHON),
      QStringList{QStringLiteral(VIGILOR_TEST_SERVERS) + QLatin1Char('/') + script} + arguments);
  // The server prints its port once it listens.
  for (int attempt = 0; attempt < 100 && port_ == 0; ++attempt) {
    if (!process_.canReadLine()) {
      if (!process_.waitForReadyRead(100) && process_.state() == QProcess::NotRunning) break;
      continue;
    }
    const QByteArray line = process_.readLine().trimmed();
    if (line.startsWith("PORT ")) {
      port_ = line.mid(5).toInt();
    }
  }
  if (port_ == 0) {
    ADD_FAILURE() << "test server " << script.toStdString() << " did not start";
  }
}

ServerProcess::~ServerProcess() {
  process_.closeWriteChannel();
  if (!process_.waitForFinished(3000)) {
    process_.kill();
    process_.waitForFinished(3000);
  }
}

QString ServerProcess::address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

namespace {

QStringList lines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList smtpModeArguments(SmtpServer::Mode mode) {
  switch (mode) {
    case SmtpServer::Mode::kDropData:
      return {QStringLiteral("--drop-data")};
    case SmtpServer::Mode::kStartTls:
      return {QStringLiteral("--starttls")};
    case SmtpServer::Mode::kPlain:
      break;
  }
  return {};
}

}  // namespace

SmtpServer::SmtpServer(const QString& storeDir, const QString& user, const QString& password,
                       Mode mode)
    : storeDir_(storeDir),
      process_(QStringLiteral("smtp_server.py"),
               QStringList{QStringLiteral("--store"), storeDir, QStringLiteral("--user"), user,
                           QStringLiteral("--password"), password} +
                   smtpModeArguments(mode)) {}

int SmtpServer::authAttempts() const {
  return static_cast<int>(lines(storeDir_ + QStringLiteral("/auth-attempts")).size());
}

int SmtpServer::messageCount() const {
  return static_cast<int>(QDir(storeDir_).entryList({QStringLiteral("*.eml")}, QDir::Files).size());
}

QJsonObject SmtpServer::message(int n) const {
  QFile file(QStringLiteral("%1/%2.json").arg(storeDir_).arg(n));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object();
}

QByteArray SmtpServer::attachment(int n, int index) const {
  QFile file(QStringLiteral("%1/%2-%3.bin").arg(storeDir_).arg(n).arg(index));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

FtpServer::FtpServer(const QString& root, const QString& user, const QString& password, bool tls)
    : process_(QStringLiteral("ftp_server.py"),
               QStringList{QStringLiteral("--root"), root, QStringLiteral("--user"), user,
                           QStringLiteral("--password"), password, QStringLiteral("--record"),
                           recordDir_.filePath(QStringLiteral("commands"))} +
                   (tls ? QStringList{QStringLiteral("--tls")} : QStringList{})) {}

int FtpServer::passwordsReceived() const {
  return static_cast<int>(
      lines(recordDir_.filePath(QStringLiteral("commands"))).count(QStringLiteral("PASS")));
}

QStringList FtpServer::dataConnectionCommands() const {
  QStringList commands = lines(recordDir_.filePath(QStringLiteral("commands")));
  commands.removeAll(QStringLiteral("PASS"));
  return commands;
}

HttpServer::HttpServer(const QString& storeDir, int status, bool tls)
    : storeDir_(storeDir),
      process_(QStringLiteral("http_server.py"),
               QStringList{QStringLiteral("--store"), storeDir, QStringLiteral("--status"),
                           QString::number(status)} +
                   (tls ? QStringList{QStringLiteral("--tls")} : QStringList{})) {}

int HttpServer::requestCount() const {
  return static_cast<int>(
      QDir(storeDir_).entryList({QStringLiteral("*.json")}, QDir::Files).size());
}

QJsonObject HttpServer::request(int n) const {
  QFile file(QStringLiteral("%1/%2.json").arg(storeDir_).arg(n));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object();
}

QString HttpServer::header(int n, const QString& name) const {
  const QJsonArray headers = request(n)[QStringLiteral("headers")].toArray();
  for (const QJsonValue& pair : headers) {
    if (pair[0].toString().compare(name, Qt::CaseInsensitive) == 0) {
      return pair[1].toString();
    }
  }
  return {};
}

QByteArray HttpServer::body(int n) const {
  QFile file(QStringLiteral("%1/%2.body").arg(storeDir_).arg(n));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray HttpServer::field(int n, const QString& name) const {
  QFile file(QStringLiteral("%1/%2-%3.bin").arg(storeDir_).arg(n).arg(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

SilentServer::SilentServer(const QByteArray& greeting, QMap<QByteArray, QByteArray> replies)
    : greeting_(greeting), replies_(std::move(replies)) {
  server_.listen(QHostAddress::LocalHost, 0);
  QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      if (!greeting_.isEmpty()) {
        socket->write(greeting_ + "\r\n");
      }
      QObject::connect(socket, &QTcpSocket::readyRead, socket,
                       [this, socket] { readCommands(socket); });
    }
  });
}

void SilentServer::readCommands(QTcpSocket* socket) {
  while (socket->readBufferSize() == 0 && socket->canReadLine()) {
    const QByteArray line = socket->readLine().trimmed();
    received_ << line;
    const QByteArray command = line.split(' ').value(0).toUpper();
    if (command == "EPRT") {
      lastEprt_ = line.mid(5);
    }
    if (replies_.contains(command)) {
      socket->write(replies_.value(command) + "\r\n");
    }
    if (command == "STOR" && connectBack_.has_value()) {
      connectBack(lastEprt_);
    }
    if (!stopReadingAfter_.isEmpty() && command == stopReadingAfter_) {
      // Qt stops taking bytes from the system once its buffer is full.
      socket->setReadBufferSize(1);
    }
  }
}

void SilentServer::connectBack(const QByteArray& eprtArgument) {
  // "|1|127.0.0.1|port|"
  const QList<QByteArray> fields = eprtArgument.split('|');
  auto* data = new QTcpSocket(&server_);
  if (connectBack_ == Data::kLeaveUnread) {
    data->setReadBufferSize(1);  // Qt stops taking bytes from the system
  } else {
    QObject::connect(data, &QTcpSocket::readyRead, data, [data] { data->readAll(); });
  }
  data->connectToHost(QString::fromLatin1(fields.value(2)), fields.value(3).toUShort());
}

QString SilentServer::address() const {
  return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort());
}

namespace {

// A port nobody listens on at the moment it is asked for.
quint16 freePort() {
  QTcpServer probe;
  return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

bool acceptsConnections(quint16 port) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  return socket.waitForConnected(200);
}

}  // namespace

VlcRtspCamera::VlcRtspCamera() {
  // 20 s of a moving ball, 320 x 240 at 15 pictures a second.
  const QString video = dir_.filePath(QStringLiteral("camera.mp4"));
  const int made = QProcess::execute(
      QStringLiteral("gst-launch-1.0"),
      {QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("num-buffers=300"),
       QStringLiteral("pattern=ball"), QStringLiteral("!"),
       QStringLiteral("video/x-raw,width=320,height=240,framerate=15/1"), QStringLiteral("!"),
       QStringLiteral("x264enc"), QStringLiteral("speed-preset=ultrafast"),
       QStringLiteral("key-int-max=15"), QStringLiteral("!"), QStringLiteral("h264parse"),
       QStringLiteral("!"), QStringLiteral("mp4mux"), QStringLiteral("!"),
       QStringLiteral("filesink"), QStringLiteral("location=") + video});
  if (made != 0) {
    ADD_FAILURE() << "gst-launch-1.0 could not make the test video";
    return;
  }
  // VLC reads the video and keeps its settings in a home of its own.
  openToEveryone(dir_.path());
  const QString home = dir_.filePath(QStringLiteral("home"));
  QDir().mkpath(home);
  giveToUnprivileged(home);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), home);
  process_.setProcessEnvironment(environment);
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.setStandardOutputFile(QProcess::nullDevice());
  const quint16 port = freePort();
  const QString at = QStringLiteral("rtsp://127.0.0.1:%1/cam").arg(port);
  startUnprivileged(
      process_, QStringLiteral("cvlc"),
      {QStringLiteral("--quiet"), QStringLiteral("--loop"), QStringLiteral("--sout-keep"), video,
       QStringLiteral("--sout"), QStringLiteral("#rtp{sdp=%1}").arg(at)});
  if (!process_.waitForStarted(5000)) {
    ADD_FAILURE() << "cvlc did not start: " << process_.errorString().toStdString();
    return;
  }
  const QDeadlineTimer deadline(15'000);
  while (!acceptsConnections(port)) {
    if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) {
      ADD_FAILURE() << "cvlc does not listen on port " << port;
      return;
    }
    QThread::msleep(100);
  }
  url_ = at;
}

VlcRtspCamera::~VlcRtspCamera() {
  if (process_.state() == QProcess::NotRunning) {
    return;
  }
  process_.terminate();
  if (!process_.waitForFinished(3000)) {
    process_.kill();
    process_.waitForFinished(3000);
  }
}

}  // namespace vigilor::test
