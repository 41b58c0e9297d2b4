#pragma once

#include <QPixmap>
#include <QString>

namespace vigilor {

// The program's button pictures, drawn at the size asked for. Names are the
// resource names MOTION, MOTIONOFF, SNAPSHOT, ..., PLAY, PAUSE, SOURCE and
// CONFIG, looked up without regard to case. An unknown name gives a null
// pixmap.
QPixmap ButtonPicture(const QString& name, int sizePx);

}  // namespace vigilor
