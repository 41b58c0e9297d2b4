#pragma once

#include <QString>

namespace vigilor {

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
