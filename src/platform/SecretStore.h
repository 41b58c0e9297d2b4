#pragma once

#include <QString>

#include <optional>

namespace vigilor {

// The user's protected password storage. Entries are named by the caller.
class SecretStore {
 public:
  struct ReadResult {
    std::optional<QString> secret;  // empty when there is no entry
    QString error;                  // non-empty when the store could not be reached
  };

  virtual ~SecretStore() = default;
  virtual ReadResult read(const QString& entry) = 0;
  // Both return an error text, empty on success. Removing a missing entry
  // succeeds.
  virtual QString write(const QString& entry, const QString& secret) = 0;
  virtual QString remove(const QString& entry) = 0;
};

}  // namespace vigilor
