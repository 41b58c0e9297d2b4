#pragma once

#include "SecretStore.h"

#include <QString>

namespace vigilor {

// A profile runs a watcher of its own beside others (one per camera): its
// own settings file, keyring entries, storage log and window title. The
// empty name is no profile, with the files as they always were.

// Why `name` cannot name a profile; empty when it can. A name becomes a
// file name and part of the autostart entry's command, so it may not be
// empty, hold a "/" or a control character, begin with "." or be too long
// for the files named after it.
QString ProfileProblem(const QString& name);

// "Vigilor", or "Vigilor - <name>".
QString ProgramTitle(const QString& profile);

// The keyring as a profile sees it: every entry under "<profile>/", so two
// profiles never share a password. With no profile, entries are as named.
class ProfileSecretStore final : public SecretStore {
 public:
  ProfileSecretStore(SecretStore& store, const QString& profile)
      : store_(store), prefix_(profile.isEmpty() ? QString() : profile + QLatin1Char('/')) {}

  ReadResult read(const QString& entry) override { return store_.read(prefix_ + entry); }
  QString write(const QString& entry, const QString& secret) override {
    return store_.write(prefix_ + entry, secret);
  }
  QString remove(const QString& entry) override { return store_.remove(prefix_ + entry); }

 private:
  SecretStore& store_;
  QString prefix_;
};

}  // namespace vigilor
