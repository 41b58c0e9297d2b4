#include "CurlTransfer.h"

#include "OpenSslCertificateCheck.h"

#include <QEventLoop>

#include <string_view>
#include <thread>

namespace vigilor::curl {

namespace {

int watchTraffic(CURL* /*unused*/, curl_infotype type, char* data, size_t size, void* watch) {
  static_cast<TransferWatch*>(watch)->sawTraffic(type, data, size);
  return 0;
}

bool startsWith(const char* data, size_t size, std::string_view prefix) {
  return size >= prefix.size() && std::string_view(data, prefix.size()) == prefix;
}

int checkProgress(void* watch, curl_off_t /*unused*/, curl_off_t bytesIn, curl_off_t /*unused*/,
                  curl_off_t bytesOut) {
  // Called about once a second even while a server stays silent.
  return static_cast<TransferWatch*>(watch)->shouldStop(bytesIn, bytesOut) ? 1 : 0;
}

CURLcode installCertificateCheck(CURL* /*unused*/, void* sslContext, void* check) {
  static_cast<tls::CertificateCheck*>(check)->install(static_cast<ssl_ctx_st*>(sslContext));
  return CURLE_OK;
}

}  // namespace

void TransferWatch::sawTraffic(curl_infotype type, const char* data, size_t size) {
  // Passwords pass through here: only the first bytes of a command or reply
  // are looked at, and nothing is kept.
  switch (type) {
    case CURLINFO_HEADER_IN:
      if (!replied_) {
        replied_ = true;
        if (onFirstReply) {
          onFirstReply();
        }
      }
      // 150 or 125 to a STOR: the file exists on the server from now on.
      if (storeSent_ && (startsWith(data, size, "150") || startsWith(data, size, "125"))) {
        storeBegun_ = true;
      }
      lastMoved_ = Clock::now();
      break;
    case CURLINFO_HEADER_OUT:
      storeSent_ = startsWith(data, size, "STOR ");
      lastMoved_ = Clock::now();
      break;
    case CURLINFO_DATA_IN:
    case CURLINFO_DATA_OUT:
    case CURLINFO_SSL_DATA_IN:
    case CURLINFO_SSL_DATA_OUT:
      lastMoved_ = Clock::now();
      break;
    default:  // the library's own notes
      break;
  }
}

bool TransferWatch::shouldStop(curl_off_t bytesIn, curl_off_t bytesOut) {
  // Once stalled, for good: a reply that the library still awaits when the
  // transfer has ended (the one to QUIT) is not waited for either.
  if (abort_ || stalled_) {
    return true;
  }
  const Clock::time_point now = Clock::now();
  if (bytesIn != bytesIn_ || bytesOut != bytesOut_) {
    bytesIn_ = bytesIn;
    bytesOut_ = bytesOut;
    lastMoved_ = now;
  }
  stalled_ = now - lastMoved_ >= stallTimeout_;
  return stalled_;
}

bool append(Slist& list, const std::string& text) {
  curl_slist* grown = curl_slist_append(list.get(), text.c_str());
  if (!grown) {
    return false;
  }
  // `grown` heads the same nodes, one more at the end: nothing to free.
  static_cast<void>(list.release());
  list.reset(grown);
  return true;
}

Easy newEasy(TransferWatch& watch, char* errors) {
  Easy easy(curl_easy_init());
  if (!easy) {
    return easy;
  }
  CURL* h = easy.get();
  errors[0] = '\0';
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errors);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // Closes the connection when the transfer ends, on this handle: QUIT after a
  // success, nothing after an abort. Left to the clean-up, QUIT would wait for
  // a silent server with no way to stop it.
  curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &checkProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &watch);
  // The debug callback is the one that sees every byte, commands and replies
  // included; nothing is printed.
  curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &watchTraffic);
  curl_easy_setopt(h, CURLOPT_DEBUGDATA, &watch);
  return easy;
}

void useCertificateCheck(CURL* handle, tls::CertificateCheck& check) {
  curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &installCertificateCheck);
  curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, &check);
  if (check.pinned()) {
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
  }
}

TransferResult resultOf(CURLcode code, const char* errors, const TransferWatch& watch,
                        const tls::CertificateCheck* check) {
  if (code == CURLE_OK) {
    return {TransferStatus::kDone, {}};
  }
  if (code == CURLE_ABORTED_BY_CALLBACK) {
    if (watch.stalled()) {
      return {TransferStatus::kFailed,
              QStringLiteral("nothing moved for %1 s").arg(watch.stallTimeout().count())};
    }
    return {TransferStatus::kCancelled, {}};
  }
  QString detail = QString::fromUtf8(curl_easy_strerror(code));
  if (errors[0] != '\0') {
    detail += QStringLiteral(": ") + QString::fromUtf8(errors).trimmed();
  }
  TransferResult result{TransferStatus::kFailed, detail};
  // A name that does not match is found by the library after the chain
  // check, so its code counts too.
  if (check != nullptr && (check->refused() || code == CURLE_PEER_FAILED_VERIFICATION)) {
    result.untrustedCertificate = check->seenSha256();
  }
  return result;
}

void initLibraryOnce() {
  static const CURLcode kGlobalInitResult = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)kGlobalInitResult;
}

TransferRunner::TransferRunner() { initLibraryOnce(); }

TransferResult TransferRunner::run(const Job& job) {
  if (shutDown_) {
    return {TransferStatus::kCancelled, {}};
  }
  if (busy_) {
    return {TransferStatus::kBusy, {}};
  }
  busy_ = true;
  abort_ = false;
  TransferResult result;
  std::atomic<bool> done{false};
  QEventLoop loop;
  std::thread worker([&] {
    result = job(abort_);
    done = true;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  if (!done) {
    loop.exec();
  }
  if (!done) {
    // The application quit while waiting: no event loop will run again.
    abort_ = true;
  }
  worker.join();
  busy_ = false;
  if (abort_ && result.status != TransferStatus::kDone) {
    result = {TransferStatus::kCancelled, {}};
  }
  return result;
}

void TransferRunner::shutDown() {
  shutDown_ = true;
  abort_ = true;
}

}  // namespace vigilor::curl
