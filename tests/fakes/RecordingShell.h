#pragma once

#include "Shell.h"

#include <QStringList>

namespace vigilor::test {

// Records what the program asked the desktop to open.
class RecordingShell final : public Shell {
 public:
  bool openDocument(const QString& pathOrUrl) override {
    opened << pathOrUrl;
    return true;
  }
  QStringList opened;
};

}  // namespace vigilor::test
