#pragma once

// Private to the platform library: libcurl handles and the worker thread that
// runs one transfer while the user-interface thread keeps its event loop.

#include "NetworkTransfer.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace vigilor::tls {
class CertificateCheck;
}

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

// The library's global set-up, which is not thread-safe itself: call it on
// the UI thread before any worker uses the library. Later calls do nothing.
void initLibraryOnce();

// Appends to a list that may still be empty; false when out of memory.
bool append(Slist& list, const std::string& text);

// What the library's callbacks see of one transfer, on the worker thread.
// It ends the transfer when the program closes (`abort`) or when no byte has
// moved either way for the stall time-out: no greeting, no reply to a
// command, no data going out. Ending it from here closes the connection at
// once; a time-out of the library's own would first send QUIT and wait as
// long again for its reply.
class TransferWatch {
 public:
  using Clock = std::chrono::steady_clock;

  TransferWatch(const std::atomic<bool>& abort, std::chrono::seconds stallTimeout)
      : abort_(abort), stallTimeout_(stallTimeout) {}

  // Runs once, when the server's first line (its greeting) arrives.
  std::function<void()> onFirstReply;

  bool replied() const { return replied_; }
  bool stalled() const { return stalled_; }
  // FTP: the server took a STOR and began to store the file.
  bool storeBegun() const { return storeBegun_; }
  std::chrono::seconds stallTimeout() const { return stallTimeout_; }

  // From the library's debug and progress callbacks.
  void sawTraffic(curl_infotype type, const char* data, size_t size);
  bool shouldStop(curl_off_t bytesIn, curl_off_t bytesOut);

 private:
  const std::atomic<bool>& abort_;
  std::chrono::seconds stallTimeout_;
  Clock::time_point lastMoved_ = Clock::now();
  curl_off_t bytesIn_ = 0;
  curl_off_t bytesOut_ = 0;
  bool replied_ = false;
  bool stalled_ = false;
  bool storeSent_ = false;
  bool storeBegun_ = false;
};

// A handle watched by `watch`, raising no signals and filling `errors`
// (CURL_ERROR_SIZE bytes) on failure.
Easy newEasy(TransferWatch& watch, char* errors);

// Has the library's TLS contexts for this handle check the server's
// certificate through `check` (the library is built on OpenSSL). A pinned
// certificate is taken whatever names it carries: the fingerprint already
// says which server it is.
void useCertificateCheck(CURL* handle, tls::CertificateCheck& check);

// The outcome of curl_easy_perform; the error buffer is read only on failure
// because it may hold stale text after a success. With the handle's
// certificate check, a refused certificate is named in the result.
TransferResult resultOf(CURLcode code, const char* errors, const TransferWatch& watch,
                        const tls::CertificateCheck* check = nullptr);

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
