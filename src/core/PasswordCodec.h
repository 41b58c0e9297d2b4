#pragma once

#include <QByteArray>

namespace vigilor {

// Complements every byte (255 - c). Older settings files hold passwords in
// this form; applying it twice gives the input back.
QByteArray ComplementBytes(const QByteArray& bytes);

}  // namespace vigilor
