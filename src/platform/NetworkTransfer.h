#pragma once

#include <QString>

#include <chrono>
#include <utility>

namespace vigilor {

// A transfer that moves no byte for this long (a greeting, a command's reply
// or data) fails like any other error, so a server that stops answering never
// holds the program for long.
inline constexpr std::chrono::seconds kStallTimeout{30};

enum class TransferStatus {
  kDone = 1,
  kFailed,
  // Another transfer of the same client is still running; nothing was done.
  kBusy,
  // Aborted because the program is closing; nothing more should be shown.
  kCancelled,
};

struct TransferResult {
  TransferResult() = default;
  // NOLINTNEXTLINE(google-explicit-constructor): written as {status, detail}
  TransferResult(TransferStatus outcome, QString reason = {})
      : status(outcome), detail(std::move(reason)) {}

  TransferStatus status = TransferStatus::kFailed;
  // The library's reason for a failure, for diagnostics; never holds a password
  // and is not meant for the user.
  QString detail;
  // Set when the failure is that the server's certificate is not trusted:
  // the SHA-256 fingerprint of the certificate it presented, colon form.
  QString untrustedCertificate;
};

}  // namespace vigilor
