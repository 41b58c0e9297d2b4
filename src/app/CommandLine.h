#pragma once

#include <QString>
#include <QStringList>

namespace vigilor {

// What the program was asked on its command line.
struct CommandLine {
  enum class Action { kInvalid = 0, kRun, kPrintHelp, kPrintVersion, kRefuse };
  Action action = Action::kRun;
  QString profile;  // empty for none
  QString text;     // the help, the version or why the line is refused
};

// Reads `arguments` (the program's name first): "--profile NAME" or
// "-p NAME", "--help", "--version". Needs no application object, so a line
// can be answered on a machine without a display.
CommandLine ReadCommandLine(const QStringList& arguments);

}  // namespace vigilor
