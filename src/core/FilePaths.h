#pragma once

#include <QString>

namespace vigilor {

// `path` with the extension of its file name replaced by `extension` (".ini");
// a name without one just gains it.
QString ReplaceExtension(const QString& path, const QString& extension);

}  // namespace vigilor
