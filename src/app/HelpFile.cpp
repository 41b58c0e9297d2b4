#include "HelpFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vigilor {

namespace {

// The manual's pictures are compiled in beside it and go into the written
// file as data, so the manual stays the one file that start-up writes and
// close removes.
QByteArray InlinePictures(QByteArray html) {
  const QByteArray attribute("src=\"");
  qsizetype at = 0;
  while ((at = html.indexOf(attribute + "pictures/", at)) >= 0) {
    const qsizetype nameStart = at + attribute.size();
    const qsizetype nameEnd = html.indexOf('"', nameStart);
    if (nameEnd < 0) {
      break;
    }
    const QByteArray name = html.mid(nameStart, nameEnd - nameStart);
    QFile picture(QStringLiteral(":/help/") + QString::fromUtf8(name));
    if (!picture.open(QIODevice::ReadOnly)) {
      at = nameEnd;
      continue;
    }
    const QByteArray data = "data:image/png;base64," + picture.readAll().toBase64();
    html.replace(nameStart, nameEnd - nameStart, data);
    at = nameStart + data.size();
  }
  return html;
}

}  // namespace

bool WriteHelpFile(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());  // a first run's cache folder
  QFile manual(QStringLiteral(":/help/vigilor.html"));
  QFile out(path);
  if (!manual.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
    return false;
  }
  const QByteArray bytes = InlinePictures(manual.readAll());
  if (out.write(bytes) != bytes.size()) {
    out.remove();
    return false;
  }
  return true;
}

void WriteHelpFileIfAbsent(const QString& path) {
  if (!QFileInfo::exists(path)) {
    WriteHelpFile(path);
  }
}

}  // namespace vigilor
