#include "CurlTransfer.h"

#include <QEventLoop>

#include <thread>

namespace vigilor::curl {

namespace {

int abortCheck(void* abort, curl_off_t /*unused*/, curl_off_t /*unused*/, curl_off_t /*unused*/,
               curl_off_t /*unused*/) {
  // Called about once a second even while a server stays silent.
  return static_cast<const std::atomic<bool>*>(abort)->load() ? 1 : 0;
}

}  // namespace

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

Easy newEasy(const std::atomic<bool>& abort, char* errors) {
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
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &abortCheck);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&abort));
  return easy;
}

TransferResult resultOf(CURLcode code, const char* errors) {
  if (code == CURLE_OK) {
    return {TransferStatus::kDone, {}};
  }
  if (code == CURLE_ABORTED_BY_CALLBACK) {
    return {TransferStatus::kCancelled, {}};
  }
  QString detail = QString::fromUtf8(curl_easy_strerror(code));
  if (errors[0] != '\0') {
    detail += QStringLiteral(": ") + QString::fromUtf8(errors).trimmed();
  }
  return {TransferStatus::kFailed, detail};
}

TransferRunner::TransferRunner() {
  // Not thread-safe itself, so done here on the UI thread, before any worker.
  static const CURLcode kGlobalInitResult = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)kGlobalInitResult;
}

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
