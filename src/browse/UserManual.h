#pragma once

#include <QString>

class QObject;

namespace vigilor {

class Shell;
class Ui;

// Shows the user manual (the help file written beside the program) in the
// desktop's browser. Tells the user, through `ui`, when the file is gone or
// when no program could show it; the second is known only later, and is told
// while `context` still exists.
void openUserManual(Shell& shell, Ui& ui, const QString& path, const QObject* context);

}  // namespace vigilor
