#pragma once

#include "ByteText.h"
#include "LibJpegWriter.h"
#include "NativeFile.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <filesystem>
#include <system_error>

namespace vigilor::test {

// Files for the browser tests, written by their exact bytes.
inline bool writeFileBytes(const QString& path, const QByteArray& bytes) {
  QFile file;
  return openNativeFile(file, path, QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(bytes) == bytes.size();
}

inline QByteArray readFileBytes(const QString& path) {
  QFile file;
  return openNativeFile(file, path, QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A real JPEG picture of one colour.
inline bool writePicture(const QString& path, QSize size, QColor colour = Qt::darkCyan) {
  QImage picture(size, QImage::Format_BGR888);
  picture.fill(colour);
  return LibJpegWriter().write(picture, path).isEmpty();
}

inline QStringList listedNames(const QListWidget* list) {
  QStringList names;
  for (int i = 0; i < list->count(); ++i) names << list->item(i)->data(Qt::UserRole).toString();
  return names;
}

// Clicks the named entry as a user would: press and release over it.
inline bool clickEntry(QListWidget* list, const QString& name,
                       Qt::MouseButton button = Qt::LeftButton) {
  for (int i = 0; i < list->count(); ++i) {
    if (list->item(i)->data(Qt::UserRole).toString() == name) {
      const QPoint at = list->visualItemRect(list->item(i)).center();
      QTest::mouseClick(list->viewport(), button, {}, at);
      return true;
    }
  }
  return false;
}

// Removes a folder by its bytes: Qt's own removal cannot reach names that
// are not UTF-8.
inline void removeTree(const QString& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(nativePath(folder).toStdString()), ignored);
}

// The in-place editor a rename opened, if any.
inline QLineEdit* openEditor(const QWidget* list) {
  for (QLineEdit* editor : list->findChildren<QLineEdit*>()) {
    if (editor->isVisible()) return editor;
  }
  return nullptr;
}

}  // namespace vigilor::test
