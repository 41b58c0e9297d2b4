#pragma once

#include "MailClient.h"

#include <chrono>
#include <memory>

namespace vigilor {

namespace curl {
class TransferRunner;
}

// SMTP on libcurl: STARTTLS whenever the server offers it (TLS from the start
// on port 465), so a password never goes in the clear to such a server; LOGIN
// authentication when asked and offered.
class CurlMailClient final : public MailClient {
 public:
  // Tests shorten the stall time-out so that no test waits for it.
  explicit CurlMailClient(std::chrono::seconds stallTimeout = kStallTimeout);
  ~CurlMailClient() override;
  CurlMailClient(const CurlMailClient&) = delete;
  CurlMailClient& operator=(const CurlMailClient&) = delete;

  TransferResult send(const MailMessage& message) override;
  bool busy() const override;
  void shutDown() override;

 private:
  std::unique_ptr<curl::TransferRunner> runner_;
  std::chrono::seconds stallTimeout_;
};

}  // namespace vigilor
