#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace vigilor {

// The file of a motion clip that began at `start`: `videoFile` without its
// extension, a blank, the start as "yyyy-mm-dd hh-mm-ss" whatever the
// locale, then the extension ("door 2026-12-15 11-20-05.avi"). A name that
// `taken` reports as used gets " (2)", " (3)", ... before the extension.
// Names sort by name in time order.
QString ClipFileName(const QString& videoFile, const QDateTime& start,
                     const std::function<bool(const QString&)>& taken);

}  // namespace vigilor
