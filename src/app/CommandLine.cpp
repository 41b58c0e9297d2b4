/*
 * Turns the program's argument list into one CommandLine answer without an application object.
 * ReadCommandLine checks in a fixed order: a parse error, help, version, stray positional
 * arguments, then the profile name, which ProfileProblem must accept. The first case met returns
 * at once with its refuse, help or version text; otherwise the run action comes back with the
 * profile, if one was given.
 */
#include "CommandLine.h"

#include "Profile.h"

#include <QCommandLineParser>

namespace vigilor {

CommandLine ReadCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Watches a camera for motion and saves, records and reports what it sees."));
  const QCommandLineOption profileOption(
      {QStringLiteral("p"), QStringLiteral("profile")},
      QStringLiteral("Runs a watcher with settings of its own, NAME.ini, for another camera."),
      QStringLiteral("NAME"));
  const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                      QStringLiteral("Shows this help."));
  const QCommandLineOption versionOption(QStringLiteral("version"),
                                         QStringLiteral("Shows the version."));
  parser.addOption(profileOption);
  parser.addOption(helpOption);
  parser.addOption(versionOption);

  // Starts as kRun with an empty profile; only the profile step below fills it in.
  CommandLine line;
  if (!parser.parse(arguments)) {
    return {CommandLine::Action::kRefuse, {}, parser.errorText()};
  }
  // Help is checked before version, so "vigilor --version -h" prints the help.
  if (parser.isSet(helpOption)) {
    // Without an application object the parser cannot know the name.
    return {
        CommandLine::Action::kPrintHelp,
        {},
        parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("vigilor"))};
  }
  if (parser.isSet(versionOption)) {
    return {CommandLine::Action::kPrintVersion,
            {},
            QStringLiteral("Vigilor ") + QStringLiteral(VIGILOR_VERSION)};
  }
  // Stray words are refused only after help and version, so "vigilor --help extra" still prints
  // the help.
  if (!parser.positionalArguments().isEmpty()) {
    return {CommandLine::Action::kRefuse,
            {},
            QStringLiteral("Unknown argument: ") + parser.positionalArguments().first()};
  }
  if (parser.isSet(profileOption)) {
    line.profile = parser.value(profileOption);
    if (const QString problem = ProfileProblem(line.profile); !problem.isEmpty()) {
      return {CommandLine::Action::kRefuse, {}, problem};
    }
  }
  return line;
}

}  // namespace vigilor
