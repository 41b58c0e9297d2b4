#include "CurlFtpClient.h"

#include "ByteText.h"
#include "CurlTransfer.h"
#include "NativeFile.h"
#include "OpenSslCertificateCheck.h"
#include "ServerAddress.h"

#include <cstdio>
#include <functional>
#include <string>

#include <sys/stat.h>

namespace vigilor {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// One upload's values in the library's terms, fixed before the worker starts.
struct Session {
  std::string fileUrl;
  std::string serverUrl;
  std::string deleteCommand;  // empty when the name cannot be sent as one
  std::string user;
  std::string password;
  QString pinnedCertificate;
  long connectTimeoutMs = 5000;
  std::chrono::seconds stallTimeout = kStallTimeout;
  std::FILE* file = nullptr;
  curl_off_t size = 0;
};

struct StoreAttempt {
  TransferResult result;
  bool tls = false;
  bool wrongMode = false;  // ended after the login: the data mode must change
  bool leftPartialFile = false;
};

// Decides, once logged in, whether the data connection may go the way it
// was set up: passive exactly when the control connection is TLS.
struct ModeGuard {
  tls::CertificateCheck certificates;
  bool passive = false;
  bool wrongMode = false;
  bool agrees();
};

bool ModeGuard::agrees() {
  // This libcurl sends an active data connection of a TLS session without
  // TLS, and servers keep an empty file (curl/curl#10666): with TLS the
  // data goes passive. Plain FTP keeps active data connections.
  wrongMode = certificates.tlsStarted() != passive;
  return !wrongMode;
}

// Called once the control connection is logged in, before any data command.
int checkDataMode(void* guard, char* /*unused*/, char* /*unused*/, int /*unused*/, int /*unused*/) {
  return static_cast<ModeGuard*>(guard)->agrees() ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

void setLogin(CURL* handle, const Session& session) {
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, session.connectTimeoutMs);
  curl_easy_setopt(handle, CURLOPT_USERNAME, session.user.c_str());
  curl_easy_setopt(handle, CURLOPT_PASSWORD, session.password.c_str());
  curl_easy_setopt(handle, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  // Under TLS 1.3 the server sends its session tickets after the handshake,
  // also on a data connection; this libcurl never reads them while it
  // uploads, so its close resets the connection and the server loses the
  // end of the file (vsftpd: "426 Failure reading network stream").
  curl_easy_setopt(
      handle, CURLOPT_SSLVERSION,
      static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2));
}

StoreAttempt store(const Session& session, bool passive, const std::atomic<bool>& abort,
                   const std::function<void()>& onGreeting) {
  char errors[CURL_ERROR_SIZE];
  curl::TransferWatch watch(abort, session.stallTimeout);
  watch.onFirstReply = onGreeting;
  ModeGuard guard{tls::CertificateCheck(session.pinnedCertificate), passive};
  StoreAttempt attempt;
  {
    curl::Easy easy = curl::newEasy(watch, errors);
    if (!easy) {
      attempt.result = {TransferStatus::kFailed, QStringLiteral("no curl handle")};
      return attempt;
    }
    CURL* h = easy.get();
    setLogin(h, session);
    curl::useCertificateCheck(h, guard.certificates);
    curl_easy_setopt(h, CURLOPT_URL, session.fileUrl.c_str());
    if (passive) {
      curl_easy_setopt(h, CURLOPT_FTPPORT, nullptr);
    } else {
      curl_easy_setopt(h, CURLOPT_FTPPORT, "-");  // active, on the control address
    }
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &checkDataMode);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, &guard);
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READDATA, session.file);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, session.size);
    attempt.result = curl::resultOf(curl_easy_perform(h), errors, watch, &guard.certificates);
    // A server that stopped answering takes no DELE either; a closing
    // program waits for nothing more. Asked before the QUIT below.
    attempt.leftPartialFile = attempt.result.status == TransferStatus::kFailed &&
                              watch.storeBegun() && !watch.stalled() && !abort;
  }  // the handle's clean-up sends QUIT on a connection still logged in
  attempt.tls = guard.certificates.tlsStarted();
  attempt.wrongMode = guard.wrongMode;
  return attempt;
}

void removeStoredFile(const Session& session, bool passive, const std::atomic<bool>& abort) {
  if (session.deleteCommand.empty()) {
    return;
  }
  // What the failed STOR left is ours: an empty or cut file that would
  // pass for a picture. The name is given as it was stored, before any
  // change of folder.
  char errors[CURL_ERROR_SIZE];
  curl::TransferWatch watch(abort, session.stallTimeout);
  tls::CertificateCheck certificates(session.pinnedCertificate);
  curl::Slist commands;
  curl::Easy easy = curl::newEasy(watch, errors);
  if (!easy || !curl::append(commands, session.deleteCommand)) {
    return;
  }
  CURL* h = easy.get();
  setLogin(h, session);
  curl::useCertificateCheck(h, certificates);
  curl_easy_setopt(h, CURLOPT_URL, session.serverUrl.c_str());
  if (!passive) {
    curl_easy_setopt(h, CURLOPT_FTPPORT, "-");
  }
  curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(h, CURLOPT_QUOTE, commands.get());
  // A server that does not let us delete keeps the file; nothing to tell.
  static_cast<void>(curl_easy_perform(h));
}

}  // namespace

CurlFtpClient::CurlFtpClient(std::chrono::seconds stallTimeout)
    : runner_(std::make_unique<curl::TransferRunner>()), stallTimeout_(stallTimeout) {}

CurlFtpClient::~CurlFtpClient() = default;

bool CurlFtpClient::busy() const { return runner_->busy(); }

void CurlFtpClient::shutDown() { runner_->shutDown(); }

QString CurlFtpClient::urlPath(const QString& remotePath) {
  QStringList segments = remotePath.split(QLatin1Char('/'));
  const bool absolute = remotePath.startsWith(QLatin1Char('/'));
  if (absolute) {
    segments.removeFirst();
  }
  for (QString& segment : segments) {
    segment = QString::fromLatin1(bytesFromText(segment).toPercentEncoding());
  }
  // With one CWD for the whole folder, "%2F" first makes the server start at
  // its root rather than at the login folder.
  return (absolute ? QStringLiteral("/%2F") : QStringLiteral("/")) +
         segments.join(QLatin1Char('/'));
}

void CurlFtpClient::notifyConnected() {
  if (onConnected) {
    onConnected();
  }
}

void CurlFtpClient::notifyDisconnected() {
  if (onDisconnected) {
    onDisconnected();
  }
}

TransferResult CurlFtpClient::upload(const FtpUpload& upload) {
  if (runner_->busy()) {
    return {TransferStatus::kBusy, {}};
  }
  const std::optional<ServerAddress> server = ParseServerAddress(upload.server, 21);
  if (!server) {
    return {TransferStatus::kFailed, QStringLiteral("no usable server name")};
  }
  if (upload.user.isEmpty()) {
    return {TransferStatus::kFailed, QStringLiteral("no user name")};
  }
  // By the name's exact bytes: Qt's own encoding would turn a byte that is
  // not UTF-8 into U+FFFD and miss the file.
  File file(std::fopen(nativePath(upload.localPath).constData(), "rbe"));
  struct stat info {};
  if (!file || ::fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
    return {TransferStatus::kFailed, QStringLiteral("cannot open the local file")};
  }
  const QString serverUrl = QStringLiteral("ftp://") + UrlAuthority(*server);
  Session session;
  session.fileUrl = (serverUrl + urlPath(upload.remotePath)).toStdString();
  session.serverUrl = (serverUrl + QLatin1Char('/')).toStdString();
  const QByteArray remoteBytes = bytesFromText(upload.remotePath);
  // A line break would end the command and start another.
  if (!remoteBytes.contains('\r') && !remoteBytes.contains('\n')) {
    session.deleteCommand = "DELE " + remoteBytes.toStdString();
  }
  session.user = upload.user.toStdString();
  session.password = upload.password.toStdString();
  session.pinnedCertificate = upload.pinnedCertificate;
  session.connectTimeoutMs = static_cast<long>(upload.connectTimeoutMs);
  session.stallTimeout = stallTimeout_;
  session.file = file.get();
  session.size = info.st_size;
  // Guessed from the last upload to this server, and corrected once the
  // login shows whether the server took TLS.
  bool passive = tlsServers_.contains(upload.server);
  bool usedTls = passive;

  const auto postToCaller = [this](void (CurlFtpClient::*notify)()) {
    QMetaObject::invokeMethod(
        &eventTarget_, [this, notify] { (this->*notify)(); }, Qt::QueuedConnection);
  };
  const auto job = [&](const std::atomic<bool>& abort) {
    bool greeted = false;
    // The greeting on the control connection is the "connected" moment;
    // a second login after a change of mode is the same upload.
    const auto onGreeting = [&] {
      if (!greeted) {
        greeted = true;
        postToCaller(&CurlFtpClient::notifyConnected);
      }
    };
    StoreAttempt attempt = store(session, passive, abort, onGreeting);
    if (attempt.wrongMode) {
      passive = !passive;
      std::rewind(session.file);
      attempt = store(session, passive, abort, onGreeting);
    }
    usedTls = attempt.tls;
    if (attempt.leftPartialFile) {
      removeStoredFile(session, passive, abort);
    }
    if (greeted) {
      postToCaller(&CurlFtpClient::notifyDisconnected);
    }
    return attempt.wrongMode
               ? TransferResult{TransferStatus::kFailed,
                                QStringLiteral("the server changed its mind about TLS")}
               : attempt.result;
  };
  TransferResult result = runner_->run(job);
  if (usedTls) {
    tlsServers_.insert(upload.server);
  } else {
    tlsServers_.remove(upload.server);
  }
  return result;
}

}  // namespace vigilor
