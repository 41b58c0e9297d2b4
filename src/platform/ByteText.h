#pragma once

#include <QByteArray>
#include <QString>

namespace vigilor {

// Text kept in files as bytes. Valid UTF-8 becomes characters; every other
// byte becomes a lone surrogate U+DC80..U+DCFF and turns back into the same
// byte on the way out, so any byte string survives a round trip unchanged.
//
// File names go through the same mapping in both directions: a name read
// from the settings reaches the file system as exactly the bytes the file
// held, and a name listed from a folder reads as the text the settings hold.
// Qt's own file-name encoding would turn a stray byte into U+FFFD instead.
QString textFromBytes(const QByteArray& bytes);
QByteArray bytesFromText(const QString& text);

}  // namespace vigilor
