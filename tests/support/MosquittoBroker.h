#pragma once

#include "MqttClient.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace vigilor::test {

// The mosquitto broker on 127.0.0.1 and a free port, with its files in a
// temporary folder. It can be stopped, killed and started again on the same
// port, so clients see it go away and come back.
class MosquittoBroker {
 public:
  struct Options {
    QString user;  // empty: anonymous clients are let in
    QString password;
    // TLS only, with a server certificate for localhost and 127.0.0.1 signed
    // by a CA made for the test (caFile()).
    bool tls = false;
    bool startNow = true;  // false: the port is chosen, start() starts it
    // Keeps the retained messages across a stop() and start(), as a broker
    // installed with its default configuration does.
    bool persistence = false;
  };

  MosquittoBroker() : MosquittoBroker(Options{}) {}
  explicit MosquittoBroker(Options options);
  ~MosquittoBroker();
  MosquittoBroker(const MosquittoBroker&) = delete;
  MosquittoBroker& operator=(const MosquittoBroker&) = delete;

  // Starts it and waits until the port takes connections; false (with a
  // test failure added) when it does not come up.
  bool start();
  // SIGTERM: the broker closes its connections, so clients' last wills are
  // not published. Waits until it has gone.
  void stop();
  // SIGKILL: connections simply break.
  void kill9();
  // SIGSTOP and SIGCONT: a broker that hangs, its connections open and
  // filling up, and one that wakes again.
  void freeze();
  void thaw();
  bool running() const { return process_.state() != QProcess::NotRunning; }

  int port() const { return port_; }
  // "localhost" with TLS (the name the certificate carries), else "127.0.0.1".
  QString host() const;
  // The test CA's certificate (PEM); point SSL_CERT_FILE at it to trust it.
  QString caFile() const;
  // The broker's own certificate (PEM), signed by that CA.
  QString serverCertificateFile() const;
  // What a client needs to connect as the broker's user, with TLS if it has it.
  MqttOptions clientOptions(const QString& clientId = {}) const;
  // The broker's log, for a failure message.
  QString log() const;

 private:
  bool makeCertificates();

  Options options_;
  QTemporaryDir dir_;
  QProcess process_;
  int port_ = 0;
  bool frozen_ = false;
};

}  // namespace vigilor::test
