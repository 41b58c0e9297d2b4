#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vigilor::test {

constexpr uid_t kNobody = 65534;

// Runs `work` where folder permissions apply. Root ignores them, so as root
// the work runs in a child process that has dropped to the unprivileged
// "nobody" user; the child may not use gtest assertions, only return a
// number (0..255) for the test to check.
inline int runUnprivileged(const std::function<int()>& work) {
  if (::geteuid() != 0) {
    return work();
  }
  const pid_t child = ::fork();
  if (child == 0) {
    const bool dropped =
        ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
    ::_exit(dropped ? work() : 255);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    return 254;
  }
  return WEXITSTATUS(status);
}

// A folder that takes no new files but lets anybody walk into it, holding a
// file that anybody may rewrite.
inline void lockFolderAroundWritableFile(const QString& folder, const QString& file) {
  QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                                  QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup);
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

// Lets anybody walk into and read a folder (the way to one that "nobody"
// uses).
inline void openToEveryone(const QString& folder) {
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::ExeOther);
}

// A private folder of the user the unprivileged work runs as, such as its
// runtime folder.
inline void giveToUnprivileged(const QString& folder) {
  if (::geteuid() == 0) {
    static_cast<void>(::chown(QFile::encodeName(folder).constData(), kNobody, kNobody));
  }
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Starts a program as the unprivileged user: as root through setpriv, as
// anybody else as it is.
inline void startUnprivileged(QProcess& process, const QString& program,
                              const QStringList& arguments) {
  if (::geteuid() != 0) {
    process.start(program, arguments);
    return;
  }
  process.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=%1").arg(kNobody),
                                                       QStringLiteral("--regid=%1").arg(kNobody),
                                                       QStringLiteral("--clear-groups"), program} +
                                               arguments);
}

inline void unlockFolder(const QString& folder) {
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace vigilor::test
