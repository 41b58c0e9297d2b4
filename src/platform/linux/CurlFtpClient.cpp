#include "CurlFtpClient.h"

#include "ByteText.h"
#include "CurlTransfer.h"
#include "NativeFile.h"
#include "ServerAddress.h"

#include <cstdio>
#include <string>

#include <sys/stat.h>

namespace vigilor {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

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
  const curl_off_t size = info.st_size;
  const std::string url =
      (QStringLiteral("ftp://") + UrlAuthority(*server) + urlPath(upload.remotePath)).toStdString();
  const std::string user = upload.user.toStdString();
  const std::string password = upload.password.toStdString();
  const auto connectTimeoutMs = static_cast<long>(upload.connectTimeoutMs);

  const auto postToCaller = [this](void (CurlFtpClient::*notify)()) {
    QMetaObject::invokeMethod(
        &eventTarget_, [this, notify] { (this->*notify)(); }, Qt::QueuedConnection);
  };
  const auto job = [&](const std::atomic<bool>& abort) {
    char errors[CURL_ERROR_SIZE];
    curl::TransferWatch watch(abort, stallTimeout_);
    // The greeting on the control connection is the "connected" moment.
    watch.onFirstReply = [&] { postToCaller(&CurlFtpClient::notifyConnected); };
    TransferResult result;
    {
      curl::Easy easy = curl::newEasy(watch, errors);
      if (!easy) {
        return TransferResult{TransferStatus::kFailed, QStringLiteral("no curl handle")};
      }
      CURL* h = easy.get();
      curl_easy_setopt(h, CURLOPT_URL, url.c_str());
      curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);
      curl_easy_setopt(h, CURLOPT_USERNAME, user.c_str());
      curl_easy_setopt(h, CURLOPT_PASSWORD, password.c_str());
      curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
      curl_easy_setopt(h, CURLOPT_FTPPORT, "-");  // active mode, on the control address
      curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
      curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
      curl_easy_setopt(h, CURLOPT_READDATA, file.get());
      curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, size);
      result = curl::resultOf(curl_easy_perform(h), errors, watch);
    }  // the handle's clean-up sends QUIT on a connection still logged in
    if (watch.replied()) {
      postToCaller(&CurlFtpClient::notifyDisconnected);
    }
    return result;
  };
  return runner_->run(job);
}

}  // namespace vigilor
