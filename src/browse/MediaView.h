#pragma once

#include <QWidget>

namespace vigilor {

class MediaPlayer;

// The window a player's picture is painted in: black while nothing plays.
// Esc is reported so the owner can leave full screen.
class MediaView : public QWidget {
  Q_OBJECT

 public:
  MediaView(const MediaPlayer& player, QWidget* parent = nullptr);

 signals:
  void keyPressed(int key);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  const MediaPlayer& player_;
};

}  // namespace vigilor
