#pragma once

#include <QString>

#include <chrono>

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
  TransferStatus status = TransferStatus::kFailed;
  // The library's reason for a failure, for diagnostics; never holds a password
  // and is not meant for the user.
  QString detail;
};

}  // namespace vigilor
