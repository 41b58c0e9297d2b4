#pragma once

#include "HttpClient.h"

#include <chrono>
#include <memory>

namespace vigilor {

namespace curl {
class TransferRunner;
}

// HTTP and HTTPS on libcurl, one connection per request.
class CurlHttpClient final : public HttpClient {
 public:
  // Tests shorten the stall time-out so that no test waits for it.
  explicit CurlHttpClient(std::chrono::seconds stallTimeout = kStallTimeout);
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  HttpResult send(const HttpRequest& request) override;
  bool busy() const override;
  void shutDown() override;

 private:
  std::unique_ptr<curl::TransferRunner> runner_;
  std::chrono::seconds stallTimeout_;
};

}  // namespace vigilor
