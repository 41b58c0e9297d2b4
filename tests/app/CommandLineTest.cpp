/*
 * Checks how the command line is read, both in process through ReadCommandLine and by running the
 * built program. The first test feeds a table of argument lists, each prefixed with the program
 * name, and compares the chosen action and profile name. Every refused line must also carry a
 * reason. The second test starts VIGILOR_PROGRAM with no DISPLAY or QT_QPA_PLATFORM set, and
 * checks the exit codes and the printed text for help, for version and for bad profile names.
 */
#include "CommandLine.h"
#include "QStringPrinter.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace vigilor {
namespace {

using Action = CommandLine::Action;

TEST(CommandLineTest, AProfileIsNamedAndABadLineIsRefused) {
  struct Case {
    QStringList arguments;
    Action action;
    QString profile;
  };
  // A profile can be given as two words, after -p, or with '='. An empty, missing, slash-holding
  // or dot-leading name is refused, and so are an unknown option and a stray word. A refused line
  // leaves the profile empty.
  const Case cases[] = {
      {{}, Action::kRun, {}},
      {{QStringLiteral("--profile"), QStringLiteral("porch")},
       Action::kRun,
       QStringLiteral("porch")},
      {{QStringLiteral("-p"), QStringLiteral("Back door")},
       Action::kRun,
       QStringLiteral("Back door")},
      {{QStringLiteral("--profile=garage")}, Action::kRun, QStringLiteral("garage")},
      {{QStringLiteral("--profile"), QString()}, Action::kRefuse, {}},
      {{QStringLiteral("-p"), QStringLiteral("a/b")}, Action::kRefuse, {}},
      {{QStringLiteral("-p"), QStringLiteral(".hidden")}, Action::kRefuse, {}},
      {{QStringLiteral("--profile")}, Action::kRefuse, {}},
      {{QStringLiteral("--bogus")}, Action::kRefuse, {}},
      {{QStringLiteral("stray")}, Action::kRefuse, {}},
      {{QStringLiteral("--help")}, Action::kPrintHelp, {}},
      {{QStringLiteral("--version")}, Action::kPrintVersion, {}},
  };
  for (const Case& c : cases) {
    // The full list is passed with the program name first, as an application receives it.
    const CommandLine line = ReadCommandLine(QStringList{QStringLiteral("vigilor")} + c.arguments);
    EXPECT_EQ(line.action, c.action) << c.arguments.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(line.profile, c.profile) << c.arguments.join(QLatin1Char(' ')).toStdString();
    if (c.action == Action::kRefuse) {
      EXPECT_FALSE(line.text.isEmpty()) << "says why";
    }
  }
}

// The program answers without a display: nothing here needs a window.
TEST(CommandLineTest, TheProgramPrintsHelpAndVersionAndRefusesABadProfileWithCodeTwo) {
  // Copying the real environment keeps the paths and libraries the program needs. Removing the
  // display variables shows that help and version never open a window.
  QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
  noDisplay.remove(QStringLiteral("DISPLAY"));
  noDisplay.remove(QStringLiteral("QT_QPA_PLATFORM"));
  const auto run = [&](const QStringList& arguments) {
    QProcess program;
    program.setProcessEnvironment(noDisplay);
    // VIGILOR_PROGRAM is the program's path, defined when the test is built.
    program.start(QStringLiteral(VIGILOR_PROGRAM), arguments);
    // Waits at most 30 s. Standard output and standard error are joined, so a message on either
    // stream counts.
    program.waitForFinished(30'000);
    return std::pair{program.exitCode(), QString::fromLocal8Bit(program.readAllStandardOutput() +
                                                                program.readAllStandardError())};
  };
  const auto [helpCode, help] = run({QStringLiteral("--help")});
  EXPECT_EQ(helpCode, 0);
  EXPECT_TRUE(help.contains(QStringLiteral("--profile <NAME>"))) << help.toStdString();
  EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: vigilor"))) << help.toStdString();
  const auto [versionCode, version] = run({QStringLiteral("--version")});
  EXPECT_EQ(versionCode, 0);
  EXPECT_TRUE(version.startsWith(QStringLiteral("Vigilor "))) << version.toStdString();
  // A name containing ../ is refused with exit code 2, and the message repeats the bad name.
  const auto [refusedCode, refused] = run({QStringLiteral("-p"), QStringLiteral("../x")});
  EXPECT_EQ(refusedCode, 2);
  EXPECT_TRUE(refused.contains(QStringLiteral("../x"))) << refused.toStdString();
  // Names that would split the autostart entry or have no room for the
  // files named after them are refused the same way, never a silent exit.
  for (const QString& name : {QStringLiteral("porch\nExec=x"), QStringLiteral("porch\tx"),
                              QString(247, QLatin1Char('x'))}) {
    const auto [code, said] = run({QStringLiteral("--profile"), name});
    EXPECT_EQ(code, 2) << name.toStdString();
    EXPECT_TRUE(said.startsWith(QStringLiteral("vigilor: A profile name may")))
        << said.toStdString();
  }
}

}  // namespace
}  // namespace vigilor
