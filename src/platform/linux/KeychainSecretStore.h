#pragma once

#include "SecretStore.h"

namespace vigilor {

// The desktop keyring (Secret Service or KWallet) through QtKeychain. Each call
// waits for its job in a local event loop; with no session bus the job fails at
// once with an error text.
class KeychainSecretStore final : public SecretStore {
 public:
  explicit KeychainSecretStore(QString service);

  ReadResult read(const QString& entry) override;
  QString write(const QString& entry, const QString& secret) override;
  QString remove(const QString& entry) override;

 private:
  QString service_;
};

}  // namespace vigilor
