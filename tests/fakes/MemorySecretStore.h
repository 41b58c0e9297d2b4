#pragma once

#include "SecretStore.h"

#include <QMap>

#include <functional>

namespace vigilor::test {

// A keyring in memory; `unreachable` makes every call fail as with no session bus.
class MemorySecretStore final : public SecretStore {
 public:
  ReadResult read(const QString& entry) override {
    if (unreachable) {
      return {std::nullopt, QStringLiteral("No D-Bus session")};
    }
    const auto it = entries.constFind(entry);
    return it == entries.constEnd() ? ReadResult{} : ReadResult{*it, {}};
  }
  QString write(const QString& entry, const QString& secret) override {
    if (unreachable) {
      return QStringLiteral("No D-Bus session");
    }
    if (whileWriting) {
      whileWriting();
    }
    entries.insert(entry, secret);
    return {};
  }
  QString remove(const QString& entry) override {
    if (unreachable) {
      return QStringLiteral("No D-Bus session");
    }
    entries.remove(entry);
    return {};
  }

  QMap<QString, QString> entries;
  bool unreachable = false;
  // Runs inside a write, as the real keyring's wait runs the event loop.
  std::function<void()> whileWriting;
};

}  // namespace vigilor::test
