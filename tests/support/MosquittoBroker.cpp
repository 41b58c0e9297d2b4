/*
 * Writes a mosquitto configuration into a temporary folder and runs the broker as a child process
 * whose merged output is appended to mosquitto.log there. The constructor builds the
 * configuration: persistence, logging, a loopback listener on a port picked in advance, an
 * optional password file made with mosquitto_passwd and optional TLS certificates made with
 * openssl. start() launches the process and probes the port until it accepts connections. stop(),
 * kill9(), freeze() and thaw() send signals, and frozen_ tracks a SIGSTOP so that stop() can send
 * SIGCONT before SIGTERM. Failing helper programs are reported as non-fatal test failures.
 */
#include "MosquittoBroker.h"

#include "TempDir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <utility>

#include <unistd.h>

namespace vigilor::test {

namespace {

// Binding port 0 lets the system pick a free port. The server closes when it goes out of scope,
// which releases the port so the broker can bind it by number.
int freePort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  return server.serverPort();
}

// Runs a helper to completion in workDir, waiting at most 30 s. A timeout, a crash or a nonzero
// exit code adds a non-fatal test failure with the helper's merged output and returns false.
bool run(const QString& program, const QStringList& arguments, const QString& workDir) {
  QProcess process;
  process.setWorkingDirectory(workDir);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " failed: " << process.readAll().toStdString();
    return false;
  }
  return true;
}

}  // namespace

MosquittoBroker::MosquittoBroker(Options options)
    : options_(std::move(options)), port_(freePort()) {
  process_.setWorkingDirectory(dir_.path());
  process_.setProcessChannelMode(QProcess::MergedChannels);
  // Appending keeps the output of every start in one file, so after a restart log() still shows
  // the earlier run.
  process_.setStandardOutputFile(dir_.filePath(QStringLiteral("mosquitto.log")), QIODevice::Append);

  // The location is the temporary folder with a trailing slash, so the persistence file is written
  // inside that folder.
  QByteArray config = options_.persistence
                          ? "persistence true\npersistence_location " + dir_.path().toUtf8() + "/\n"
                          : QByteArray("persistence false\n");
  // Log lines go to stderr, which the merged channels route into mosquitto.log. The listener binds
  // only 127.0.0.1.
  config +=
      "log_dest stderr\n"
      "log_type all\n"
      "listener " +
      QByteArray::number(port_) + " 127.0.0.1\n";
  // Run as root, the broker would become the "mosquitto" user, which cannot
  // read the test's private folder.
  if (geteuid() == 0) {
    config += "user root\n";
  }
  if (options_.user.isEmpty()) {
    config += "allow_anonymous true\n";
  } else {
    const QString passwords = dir_.filePath(QStringLiteral("passwords"));
    // Creates an empty file readable only by the owner. mosquitto_passwd -b then adds the user
    // with the password taken from the command line.
    TempDir::writeBytes(passwords, {});
    QFile::setPermissions(passwords, QFile::ReadOwner | QFile::WriteOwner);
    run(QStringLiteral("/usr/bin/mosquitto_passwd"),
        {QStringLiteral("-b"), passwords, options_.user, options_.password}, dir_.path());
    config += "allow_anonymous false\npassword_file " + passwords.toUtf8() + '\n';
  }
  // makeCertificates runs only when tls is set; these lines name the files that it writes into the
  // folder.
  if (options_.tls && makeCertificates()) {
    config += "cafile " + caFile().toUtf8() + "\ncertfile " +
              dir_.filePath(QStringLiteral("server.crt")).toUtf8() + "\nkeyfile " +
              dir_.filePath(QStringLiteral("server.key")).toUtf8() + '\n';
  }
  TempDir::writeBytes(dir_.filePath(QStringLiteral("mosquitto.conf")), config);
  // With startNow false only the configuration is written, but the port is already fixed, so a
  // test can hand it to clients before start().
  if (options_.startNow) {
    start();
  }
}

MosquittoBroker::~MosquittoBroker() { stop(); }

// Makes three openssl files in the folder: a self-signed CA and its key, then a key and signing
// request for CN localhost, then the server certificate signed by that CA. server.ext adds
// subjectAltName entries for localhost and 127.0.0.1. The && chain stops at the first failing
// step.
bool MosquittoBroker::makeCertificates() {
  const QString openssl = QStringLiteral("/usr/bin/openssl");
  // A new P-256 EC key written without a passphrase (-nodes), so the broker can read it
  // unattended.
  const QStringList key{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                        QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
  TempDir::writeBytes(dir_.filePath(QStringLiteral("server.ext")),
                      "subjectAltName=DNS:localhost,IP:127.0.0.1\n"
                      "basicConstraints=CA:FALSE\n"
                      "keyUsage=digitalSignature,keyEncipherment\n"
                      "extendedKeyUsage=serverAuth\n");
  return run(openssl,
             QStringList{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-days"),
                         QStringLiteral("2"), QStringLiteral("-subj"),
                         QStringLiteral("/CN=Vigilor test CA"), QStringLiteral("-keyout"),
                         QStringLiteral("ca.key"), QStringLiteral("-out"),
                         QStringLiteral("ca.crt")} +
                 key,
             dir_.path()) &&
         run(openssl,
             QStringList{QStringLiteral("req"), QStringLiteral("-subj"),
                         QStringLiteral("/CN=localhost"), QStringLiteral("-keyout"),
                         QStringLiteral("server.key"), QStringLiteral("-out"),
                         QStringLiteral("server.csr")} +
                 key,
             dir_.path()) &&
         run(openssl,
             {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-days"),
              QStringLiteral("2"), QStringLiteral("-in"), QStringLiteral("server.csr"),
              QStringLiteral("-CA"), QStringLiteral("ca.crt"), QStringLiteral("-CAkey"),
              QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
              QStringLiteral("-extfile"), QStringLiteral("server.ext"), QStringLiteral("-out"),
              QStringLiteral("server.crt")},
             dir_.path());
}

bool MosquittoBroker::start() {
  if (running()) {
    return true;
  }
  process_.start(QStringLiteral("/usr/sbin/mosquitto"),
                 {QStringLiteral("-c"), dir_.filePath(QStringLiteral("mosquitto.conf"))});
  if (!process_.waitForStarted(10000)) {
    ADD_FAILURE() << "mosquitto did not start";
    return false;
  }
  // A started process is not yet listening. The loop tries a TCP connect every 20 ms plus up to
  // 500 ms of wait, for at most 10 s. It ends early if the process exits.
  QElapsedTimer elapsed;
  elapsed.start();
  while (elapsed.elapsed() < 10000 && running()) {
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port_));
    if (probe.waitForConnected(500)) {
      return true;
    }
    QThread::msleep(20);
  }
  ADD_FAILURE() << "mosquitto does not listen on port " << port_ << ":\n" << log().toStdString();
  return false;
}

void MosquittoBroker::stop() {
  if (!running()) {
    return;
  }
  thaw();  // a stopped process handles no SIGTERM
  process_.terminate();
  // If SIGTERM has not ended the broker within 10 s, it falls back to SIGKILL.
  if (!process_.waitForFinished(10000)) {
    kill9();
  }
}

void MosquittoBroker::kill9() {
  if (!running()) {
    return;
  }
  process_.kill();
  process_.waitForFinished(10000);
  // A killed process cannot stay stopped, so the flag is cleared for a later start().
  frozen_ = false;
}

// The flag keeps a second freeze() from sending SIGSTOP again and lets thaw() know a SIGCONT is
// due.
void MosquittoBroker::freeze() {
  if (running() && !frozen_) {
    ::kill(static_cast<pid_t>(process_.processId()), SIGSTOP);
    frozen_ = true;
  }
}

void MosquittoBroker::thaw() {
  if (running() && frozen_) {
    ::kill(static_cast<pid_t>(process_.processId()), SIGCONT);
  }
  // The flag is cleared even when the broker is not running, so freeze() works again on a
  // restarted broker.
  frozen_ = false;
}

QString MosquittoBroker::host() const {
  return options_.tls ? QStringLiteral("localhost") : QStringLiteral("127.0.0.1");
}

QString MosquittoBroker::serverCertificateFile() const {
  return dir_.filePath(QStringLiteral("server.crt"));
}

QString MosquittoBroker::caFile() const {
  return options_.tls ? dir_.filePath(QStringLiteral("ca.crt")) : QString();
}

MqttOptions MosquittoBroker::clientOptions(const QString& clientId) const {
  MqttOptions options;
  options.host = host();
  options.port = port_;
  options.tls = options_.tls;
  options.user = options_.user;
  options.password = options_.password;
  options.clientId = clientId;
  return options;
}

// Returns an empty string when the log file cannot be opened, for example when the broker was
// never started.
QString MosquittoBroker::log() const {
  QFile file(dir_.filePath(QStringLiteral("mosquitto.log")));
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace vigilor::test
