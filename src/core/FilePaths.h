#pragma once

#include <QString>

namespace vigilor {

// `path` without the extension of its file-name part: from the last "." after
// the last "/" on. A name without a dot loses nothing; dots in folder names
// never count.
QString PathWithoutExtension(const QString& path);

// `path` with the extension of its file name replaced by `extension` (".ini");
// a name without one just gains it.
QString ReplaceExtension(const QString& path, const QString& extension);

}  // namespace vigilor
