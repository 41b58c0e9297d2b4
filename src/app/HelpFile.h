#pragma once

#include <QString>

namespace vigilor {

// The user manual is compiled into the program and written out as a file
// (where: DataFilesFor) so the desktop's browser can show it. Writes it when
// no file is there yet; an existing one is left alone. Failure (a read-only
// folder) is silent: the Help command reports it.
void WriteHelpFileIfAbsent(const QString& path);

// Writes the manual whatever is there: for a file in the program's own
// folder that this run then owns. True when it was written.
bool WriteHelpFile(const QString& path);

}  // namespace vigilor
