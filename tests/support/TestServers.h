#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace vigilor::test {

// One of the Python test servers (tests/servers), started on 127.0.0.1 and a
// free port it reports; stopped by closing its input.
class ServerProcess {
 public:
  ServerProcess(const QString& script, const QStringList& arguments);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return port_; }
  // "127.0.0.1:<port>", the form a server field takes.
  QString address() const;

 private:
  QProcess process_;
  int port_ = 0;
};

// aiosmtpd with AUTH LOGIN for one user; each accepted message is read back
// through Python's MIME parser.
class SmtpServer {
 public:
  enum class Mode {
    kPlain = 1,
    kDropData,  // closes the connection when the message data comes
    kStartTls,  // offers STARTTLS with a certificate no client trusts
  };
  SmtpServer(const QString& storeDir, const QString& user, const QString& password,
             Mode mode = Mode::kPlain);
  QString address() const { return process_.address(); }
  int messageCount() const;
  // AUTH commands the server has seen, whatever their outcome.
  int authAttempts() const;
  // Header fields, body, envelope and attachments of message n (from 1).
  QJsonObject message(int n) const;
  QByteArray attachment(int n, int index) const;

 private:
  QString storeDir_;
  ServerProcess process_;
};

// pyftpdlib with one user rooted at `root`, starting in root/login; with
// `tls` it offers AUTH TLS with a certificate no client trusts.
class FtpServer {
 public:
  FtpServer(const QString& root, const QString& user, const QString& password, bool tls = false);
  QString address() const { return process_.address(); }
  // PASS commands the server has seen, whatever their outcome.
  int passwordsReceived() const;
  // The data-connection commands seen (PORT, EPRT, PASV, EPSV), in order.
  QStringList dataConnectionCommands() const;

 private:
  QTemporaryDir recordDir_;
  ServerProcess process_;
};

// Debian's vsftpd in the foreground, on 127.0.0.1 and a free port, with its
// own configuration and files in a temporary folder: anonymous uploads into
// the folder "incoming" (user "anonymous", any password), active and passive
// data connections both allowed, as real servers have them. With `tls` it
// requires TLS for the login and the data, with a fresh self-signed
// certificate. vsftpd must start as root (it changes root for each session).
class VsftpdServer {
 public:
  explicit VsftpdServer(bool tls);
  ~VsftpdServer();
  VsftpdServer(const VsftpdServer&) = delete;
  VsftpdServer& operator=(const VsftpdServer&) = delete;

  // Empty when vsftpd can run here; otherwise why not (for GTEST_SKIP).
  static QString unavailableReason();

  QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
  // Where "incoming/NAME" lands on this computer.
  QString uploaded(const QString& name) const;
  // The certificate's SHA-256 as `openssl x509 -fingerprint -sha256` prints it.
  QString certificateSha256() const;
  // Restarts on the same port with a new certificate.
  bool replaceCertificate();
  // The data-connection commands the server logged (EPRT, PORT, EPSV, PASV)
  // and the DELE commands, in order.
  QStringList dataAndDeleteCommands() const;

 private:
  bool makeCertificate();
  bool start();
  void stop();

  QTemporaryDir dir_;
  bool tls_ = false;
  int port_ = 0;
  QProcess process_;
};

// The SHA-256 of a PEM certificate file as `openssl x509 -fingerprint
// -sha256` prints it ("AB:CD:..."); empty on failure.
QString certificateFileSha256(const QString& pemPath);

// A recording HTTP server standing in for ntfy, the Telegram Bot API and web
// hooks; it answers every request with `status`. With `tls` it speaks HTTPS
// with a certificate no client trusts.
class HttpServer {
 public:
  explicit HttpServer(const QString& storeDir, int status = 200, bool tls = false);
  QString address() const { return process_.address(); }
  // "http://127.0.0.1:<port>"
  QString url() const { return QStringLiteral("http://") + address(); }
  int requestCount() const;
  // Request line, method, path, headers ([name, value] pairs) and form fields
  // (name, filename, contentType, size) of request n (from 1).
  QJsonObject request(int n) const;
  // A header's value in request n; empty when it is missing.
  QString header(int n, const QString& name) const;
  QByteArray body(int n) const;
  QByteArray field(int n, const QString& name) const;

 private:
  QString storeDir_;
  ServerProcess process_;
};

// A server on the test's own thread that greets (unless the greeting is
// empty), answers the commands it is given replies for, and then says
// nothing: a server that stalls. It can also stop taking data.
class SilentServer {
 public:
  // `replies` maps a command ("EHLO") to its reply line.
  SilentServer(const QByteArray& greeting, QMap<QByteArray, QByteArray> replies);
  QString address() const;
  QList<QByteArray> received() const { return received_; }

  // Once it has answered `command`, it reads nothing more from that
  // connection: what the client sends next fills the connection and stays.
  void stopReadingAfter(const QByteArray& command) { stopReadingAfter_ = command; }
  // After answering STOR it connects to the address of the last EPRT, as an
  // FTP server in active mode does, for the data; it reads and drops it, or
  // leaves it unread. Either way it never says that the data arrived.
  enum class Data { kRead = 1, kLeaveUnread };
  void connectBackForData(Data data) { connectBack_ = data; }
  // When the first data arrives, drops the data connection and answers the
  // STOR with `reply` (say "426 ..."), as a server that lost it does.
  void replyOnData(const QByteArray& reply) { replyOnData_ = reply; }

 private:
  void readCommands(QTcpSocket* socket);
  void connectBack(const QByteArray& eprtArgument, QTcpSocket* control);

  QTcpServer server_;
  QByteArray greeting_;
  QMap<QByteArray, QByteArray> replies_;
  QList<QByteArray> received_;
  QByteArray stopReadingAfter_;
  std::optional<Data> connectBack_;
  QByteArray replyOnData_;
  QByteArray lastEprt_;
};

// VLC's own RTSP server, as `cvlc --sout '#rtp{sdp=rtsp://...}'` runs it,
// sending a short H.264 test video round and round from 127.0.0.1. It sends
// RTP over UDP only: a SETUP asking for TCP gets "461 Unsupported
// transport". VLC refuses to run as root, so as root it runs as "nobody".
class VlcRtspCamera {
 public:
  VlcRtspCamera();
  ~VlcRtspCamera();
  VlcRtspCamera(const VlcRtspCamera&) = delete;
  VlcRtspCamera& operator=(const VlcRtspCamera&) = delete;

  // Empty when VLC did not start; the test has failed already then.
  QString url() const { return url_; }

 private:
  QTemporaryDir dir_;
  QProcess process_;
  QString url_;
};

}  // namespace vigilor::test
