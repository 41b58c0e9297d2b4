/*
 * Starts and queries the outside servers the tests talk to: the Python recording servers (SMTP,
 * FTP, HTTP) through ServerProcess, a root-run vsftpd, an in-process SilentServer that stalls on
 * purpose, and VLC as an RTSP camera. Each recording wrapper passes a store or record folder to
 * its server on the command line and later reads counts and contents back from the files written
 * there, so results reflect what the server has flushed by the time of the call. Start-up failures
 * are reported with ADD_FAILURE rather than thrown, so the object still exists and the test goes
 * on to fail on its own checks.
 */
#include "TestServers.h"

#include "TempDir.h"
#include "Unprivileged.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

namespace vigilor::test {

ServerProcess::ServerProcess(const QString& script, const QStringList& arguments) {
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(
      QStringLiteral(VIGILOR_TEST_PYTHON),
      QStringList{QStringLiteral(VIGILOR_TEST_SERVERS) + QLatin1Char('/') + script} + arguments);
  // The server prints its port once it listens.
  for (int attempt = 0; attempt < 100 && port_ == 0; ++attempt) {
    // With no full line buffered, wait up to 100 ms for more; give up early only when the process
    // has exited, so the loop spends at most about 100 × 100 ms (10 s) looking for the port.
    if (!process_.canReadLine()) {
      if (!process_.waitForReadyRead(100) && process_.state() == QProcess::NotRunning) break;
      continue;
    }
    const QByteArray line = process_.readLine().trimmed();
    // Any other output before the port line is read and dropped; "PORT 8025" gives port_ 8025.
    if (line.startsWith("PORT ")) {
      port_ = line.mid(5).toInt();
    }
  }
  if (port_ == 0) {
    ADD_FAILURE() << "test server " << script.toStdString() << " did not start";
  }
}

ServerProcess::~ServerProcess() {
  // Closing stdin is the server's signal to quit; kill follows only if it is still running after 3
  // s.
  process_.closeWriteChannel();
  if (!process_.waitForFinished(3000)) {
    process_.kill();
    process_.waitForFinished(3000);
  }
}

QString ServerProcess::address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

namespace {

// A missing or unreadable file gives an empty list, so the counts built on it read 0 before the
// server has recorded anything.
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
    // Plain mode adds no arguments, which is the server's default behaviour.
    case SmtpServer::Mode::kPlain:
      break;
  }
  return {};
}

}  // namespace

// storeDir_ is declared before process_, so it is set before the server starts.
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
  // One .eml file per accepted message, so the count is exactly the number of files present.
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

// recordDir_ is declared before process_, so the temporary folder already exists when its path is
// passed to the server.
FtpServer::FtpServer(const QString& root, const QString& user, const QString& password, bool tls)
    : process_(QStringLiteral("ftp_server.py"),
               QStringList{QStringLiteral("--root"), root, QStringLiteral("--user"), user,
                           QStringLiteral("--password"), password, QStringLiteral("--record"),
                           recordDir_.filePath(QStringLiteral("commands"))} +
                   (tls ? QStringList{QStringLiteral("--tls")} : QStringList{})) {}

int FtpServer::passwordsReceived() const {
  // The record holds one line per command, and a password is recorded as the bare word PASS, so an
  // exact match counts them.
  return static_cast<int>(
      lines(recordDir_.filePath(QStringLiteral("commands"))).count(QStringLiteral("PASS")));
}

QStringList FtpServer::dataConnectionCommands() const {
  QStringList commands = lines(recordDir_.filePath(QStringLiteral("commands")));
  // Every recorded line other than PASS is a data-connection command.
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
    // Header names compare case-insensitively and the first matching pair wins; each pair is
    // [name, value].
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

namespace {

// A port nobody listens on at the moment it is asked for.
quint16 freePort() {
  // Port 0 lets the system choose; the probe closes when it goes out of scope, freeing the port
  // for the caller. 0 means no port could be had.
  QTcpServer probe;
  return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

bool acceptsConnections(quint16 port) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  return socket.waitForConnected(200);
}

// Asks a server to end, and ends it when it does not.
void stopProcess(QProcess& process) {
  if (process.state() == QProcess::NotRunning) {
    return;
  }
  // terminate sends SIGTERM; kill follows only after 3 s without an exit.
  process.terminate();
  if (!process.waitForFinished(3000)) {
    process.kill();
    process.waitForFinished(3000);
  }
}

bool runTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  // Success needs all three: finished within 30 s, no crash, exit code 0.
  const bool ok = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
                  process.exitCode() == 0;
  const QByteArray text = process.readAll();
  // Merged output goes into the failure message, so openssl's or chown's own complaint shows in
  // the test log.
  if (!ok) {
    ADD_FAILURE() << program.toStdString() << " failed: " << text.toStdString();
  }
  if (output != nullptr) {
    *output = text;
  }
  return ok;
}

const QString kVsftpd = QStringLiteral("/usr/sbin/vsftpd");

}  // namespace

QString certificateFileSha256(const QString& pemPath) {
  QByteArray output;
  if (!runTool(QStringLiteral("/usr/bin/openssl"),
               {QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-fingerprint"),
                QStringLiteral("-sha256"), QStringLiteral("-in"), pemPath},
               &output)) {
    // A failed tool has already recorded a test failure; the empty result makes later comparisons
    // fail as well.
    return {};
  }
  // "sha256 Fingerprint=AB:CD:..."
  return QString::fromLatin1(output.mid(output.indexOf('=') + 1).trimmed());
}

// The installation check comes first, so a machine without vsftpd reports that even when not root.
QString VsftpdServer::unavailableReason() {
  if (!QFile::exists(kVsftpd)) {
    return QStringLiteral("vsftpd is not installed (tools/install-deps.sh installs it)");
  }
  if (::geteuid() != 0) {
    return QStringLiteral("vsftpd needs root to change root for its sessions");
  }
  return {};
}

// port_ is chosen once here and kept, so restarts reuse the same address a test has already handed
// to its client.
VsftpdServer::VsftpdServer(bool tls) : tls_(tls), port_(freePort()) {
  const QDir dir(dir_.path());
  // The session's root belongs to root and is not writable, as vsftpd
  // insists; uploads go into a folder of the "ftp" user it becomes.
  dir.mkpath(QStringLiteral("root/incoming"));
  dir.mkpath(QStringLiteral("empty"));
  // Owner rwx and others r-x (0705), so the folder is not group-writable and the ftp user can
  // traverse it.
  QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                         QFile::ReadOther | QFile::ExeOther);
  runTool(QStringLiteral("/usr/bin/chown"),
          {QStringLiteral("ftp"), dir.filePath(QStringLiteral("root/incoming"))});
  // Without a certificate the server is not started at all; the test then fails on its connection
  // attempts.
  if (tls_ && !makeCertificate()) {
    return;
  }
  start();
}

VsftpdServer::~VsftpdServer() { stop(); }

bool VsftpdServer::makeCertificate() {
  // Old files are removed first so that a failed openssl run cannot leave the previous certificate
  // in use.
  QFile::remove(dir_.filePath(QStringLiteral("cert.pem")));
  QFile::remove(dir_.filePath(QStringLiteral("key.pem")));
  // A P-256 key without a passphrase (-nodes) so vsftpd can load it unattended, valid for two
  // days, for CN localhost.
  return runTool(QStringLiteral("/usr/bin/openssl"),
                 {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                  QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                  QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                  QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                  QStringLiteral("/CN=localhost"), QStringLiteral("-keyout"),
                  dir_.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
                  dir_.filePath(QStringLiteral("cert.pem"))});
}

bool VsftpdServer::start() {
  const auto path = [this](const char* name) {
    return dir_.filePath(QString::fromLatin1(name)).toUtf8();
  };
  // background=NO keeps vsftpd in the foreground as the QProcess child, so stop() can end it.
  QByteArray config =
      "listen=YES\nlisten_address=127.0.0.1\nlisten_port=" + QByteArray::number(port_) +
      "\nbackground=NO\n"
      "anonymous_enable=YES\nlocal_enable=NO\nwrite_enable=YES\nanon_upload_enable=YES\n"
      // Replacing and deleting a file, as a camera's account may.
      "anon_other_write_enable=YES\nanon_umask=022\nno_anon_password=YES\n"
      "anon_root=" +
      path("root") + "\nsecure_chroot_dir=" + path("empty") +
      "\npasv_enable=YES\nport_enable=YES\nconnect_from_port_20=NO\n"
      // Containers refuse the system calls of its sandbox and namespaces.
      "seccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\n"
      "xferlog_enable=YES\nxferlog_std_format=NO\nlog_ftp_protocol=YES\n"
      "vsftpd_log_file=" +
      path("vsftpd.log") + '\n';
  if (tls_) {
    config +=
        "ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\n"
        "force_anon_data_ssl=YES\nssl_ciphers=HIGH\nrsa_cert_file=" +
        path("cert.pem") + "\nrsa_private_key_file=" + path("key.pem") + '\n';
  }
  // The configuration is rewritten on every start, so a restart picks up the current paths and
  // certificate.
  TempDir::writeBytes(dir_.filePath(QStringLiteral("vsftpd.conf")), config);
  process_.setProcessChannelMode(QProcess::MergedChannels);
  // Append keeps the output of earlier runs after replaceCertificate, for the failure message
  // below.
  process_.setStandardOutputFile(dir_.filePath(QStringLiteral("vsftpd.out")), QIODevice::Append);
  process_.start(kVsftpd, {dir_.filePath(QStringLiteral("vsftpd.conf"))});
  QElapsedTimer waited;
  waited.start();
  // Polls every 50 ms for up to 5 s, ending early if vsftpd exits, as it does on a configuration
  // error.
  while (waited.elapsed() < 5000 && process_.state() != QProcess::NotRunning) {
    if (acceptsConnections(static_cast<quint16>(port_))) {
      return true;
    }
    QThread::msleep(50);
  }
  ADD_FAILURE() << "vsftpd did not start: "
                << TempDir::readBytes(dir_.filePath(QStringLiteral("vsftpd.out"))).toStdString();
  return false;
}

void VsftpdServer::stop() { stopProcess(process_); }

bool VsftpdServer::replaceCertificate() {
  // Stopping first frees the port, so the restart can bind the same one again.
  stop();
  return makeCertificate() && start();
}

QString VsftpdServer::uploaded(const QString& name) const {
  return dir_.filePath(QStringLiteral("root/incoming/") + name);
}

QString VsftpdServer::certificateSha256() const {
  return certificateFileSha256(dir_.filePath(QStringLiteral("cert.pem")));
}

QStringList VsftpdServer::dataAndDeleteCommands() const {
  QStringList commands;
  // Lines like: ... FTP command: Client "127.0.0.1", "EPSV"
  for (const QString& line : lines(dir_.filePath(QStringLiteral("vsftpd.log")))) {
    const qsizetype at = line.indexOf(QStringLiteral("FTP command: "));
    if (at < 0) {
      continue;
    }
    const QString command = line.section(QLatin1Char('"'), 3, 3).section(QLatin1Char(' '), 0, 0);
    if (QStringList{QStringLiteral("EPRT"), QStringLiteral("PORT"), QStringLiteral("EPSV"),
                    QStringLiteral("PASV"), QStringLiteral("DELE")}
            .contains(command.toUpper())) {
      // Uppercased so a client sending lower-case commands still matches the expected names.
      commands << command.toUpper();
    }
  }
  return commands;
}

SilentServer::SilentServer(const QByteArray& greeting, QMap<QByteArray, QByteArray> replies)
    : greeting_(greeting), replies_(std::move(replies)) {
  // Port 0 lets the system choose; address() reads back the port it got.
  server_.listen(QHostAddress::LocalHost, 0);
  QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
    // Accepted sockets are children of server_ and are deleted with it.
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
  // Once stopReadingAfter has set the buffer size to 1, this condition fails, so later readyRead
  // signals process nothing more on that socket.
  while (socket->readBufferSize() == 0 && socket->canReadLine()) {
    const QByteArray line = socket->readLine().trimmed();
    received_ << line;
    // Only the first word counts, uppercased, so "stor x.jpg" is matched as STOR.
    const QByteArray command = line.split(' ').value(0).toUpper();
    if (command == "EPRT") {
      // Skips "EPRT " and keeps the argument, which connectBack later parses.
      lastEprt_ = line.mid(5);
    }
    if (replies_.contains(command)) {
      // The reply goes out before any connect-back, as a real server sends 150 before opening the
      // data connection.
      socket->write(replies_.value(command) + "\r\n");
    }
    if (command == "STOR" && connectBack_.has_value()) {
      connectBack(lastEprt_, socket);
    }
    if (!stopReadingAfter_.isEmpty() && command == stopReadingAfter_) {
      // Qt stops taking bytes from the system once its buffer is full.
      socket->setReadBufferSize(1);
    }
  }
}

void SilentServer::connectBack(const QByteArray& eprtArgument, QTcpSocket* control) {
  // "|1|127.0.0.1|port|"
  const QList<QByteArray> fields = eprtArgument.split('|');
  // Parented to server_, so data sockets live until the server is destroyed.
  auto* data = new QTcpSocket(&server_);
  if (connectBack_ == Data::kLeaveUnread) {
    data->setReadBufferSize(1);  // Qt stops taking bytes from the system
  } else {
    QObject::connect(data, &QTcpSocket::readyRead, data, [data] { data->readAll(); });
  }
  if (!replyOnData_.isEmpty()) {
    // The control socket may be gone by the time data arrives; QPointer turns to null then and
    // nothing is written.
    const QPointer<QTcpSocket> controlSocket(control);
    QObject::connect(data, &QTcpSocket::readyRead, data, [this, controlSocket, data] {
      // The "answered" property makes the reply go out once per data connection, however many
      // readyRead signals follow.
      if (controlSocket && data->property("answered").isNull()) {
        data->setProperty("answered", true);
        controlSocket->write(replyOnData_ + "\r\n");
        // abort drops the connection at once, without flushing, so the client sees it lost
        // mid-transfer.
        data->abort();
      }
    });
  }
  data->connectToHost(QString::fromLatin1(fields.value(2)), fields.value(3).toUShort());
}

QString SilentServer::address() const {
  return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort());
}

VlcRtspCamera::VlcRtspCamera() {
  // 20 s of a moving ball, 320 x 240 at 15 pictures a second.
  const QString video = dir_.filePath(QStringLiteral("camera.mp4"));
  // 300 pictures at 15 per second make 20 s; key-int-max=15 puts a key frame every second, so a
  // client joining mid-loop can start decoding within a second.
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
  // The home is handed to that user so VLC can write its settings there.
  giveToUnprivileged(home);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), home);
  process_.setProcessEnvironment(environment);
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Standard output is discarded; errors still reach the test's own stderr.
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
  // VLC can take several seconds to open its RTSP port; polling every 100 ms for up to 15 s,
  // ending early if cvlc has exited.
  const QDeadlineTimer deadline(15'000);
  while (!acceptsConnections(port)) {
    if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) {
      ADD_FAILURE() << "cvlc does not listen on port " << port;
      return;
    }
    QThread::msleep(100);
  }
  // url_ is set only after the port accepts connections, so an empty url means start-up failed.
  url_ = at;
}

VlcRtspCamera::~VlcRtspCamera() { stopProcess(process_); }

}  // namespace vigilor::test
