#pragma once

#include <QString>

namespace vigilor {

// Removes the hidden temporary files (".vigilor-*.tmp") that a crash while
// writing left in the folder of `targetPath`. Only plain files older than a
// minute go: a younger one may belong to a write still under way.
void removeStaleTempFilesBeside(const QString& targetPath);

}  // namespace vigilor
