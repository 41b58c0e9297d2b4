#pragma once

// Private to the platform library: libcurl handles and the worker thread that
// runs one transfer while the user-interface thread keeps its event loop.

#include "NetworkTransfer.h"

#include <curl/curl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace vigilor::curl {

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MimeDeleter {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;
using Mime = std::unique_ptr<curl_mime, MimeDeleter>;

// Appends to a list that may still be empty; false when out of memory.
bool append(Slist& list, const std::string& text);

// A handle that stops when `abort` is set, raises no signals and fills
// `errors` (CURL_ERROR_SIZE bytes) on failure.
Easy newEasy(const std::atomic<bool>& abort, char* errors);

// The outcome of curl_easy_perform; the error buffer is read only on failure
// because it may hold stale text after a success.
TransferResult resultOf(CURLcode code, const char* errors);

using Job = std::function<TransferResult(const std::atomic<bool>& abort)>;

// Runs one job at a time on a worker thread while the calling (UI) thread
// waits in a nested event loop, so timers and clicks go on meanwhile.
class TransferRunner {
 public:
  TransferRunner();
  TransferRunner(const TransferRunner&) = delete;
  TransferRunner& operator=(const TransferRunner&) = delete;
  ~TransferRunner() = default;

  bool busy() const { return busy_; }
  // kBusy while another job runs (a handler run inside the wait asked again),
  // kCancelled after shutDown() or when the application quits meanwhile.
  TransferResult run(const Job& job);
  void shutDown();

 private:
  std::atomic<bool> abort_{false};
  bool shutDown_ = false;
  bool busy_ = false;
};

}  // namespace vigilor::curl
