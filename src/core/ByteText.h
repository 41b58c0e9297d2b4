#pragma once

#include <QByteArray>
#include <QString>

namespace vigilor {

// Text kept in files as bytes. Valid UTF-8 becomes characters; every other
// byte becomes a lone surrogate U+DC80..U+DCFF and turns back into the same
// byte on the way out, so any byte string survives a round trip unchanged.
QString textFromBytes(const QByteArray& bytes);
QByteArray bytesFromText(const QString& text);

}  // namespace vigilor
