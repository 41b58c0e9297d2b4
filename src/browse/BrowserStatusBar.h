/*
 * A status bar holding two sunken plain-text label panels side by side. Each panel is addressed by
 * index 0 or 1, with its width fixed at construction and changed later through setPanelWidth.
 */
#pragma once

#include <QLabel>
#include <QStatusBar>

#include <algorithm>

namespace vigilor {

// A status bar of two text panels; panel 1 keeps its width, panel 0 is sized
// by the window.
class BrowserStatusBar : public QStatusBar {
 public:
  BrowserStatusBar(int width0, int width1, QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(true);
    for (QLabel*& panel : panels_) {
      panel = new QLabel(this);
      panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      panel->setTextFormat(Qt::PlainText);
      panel->setMinimumWidth(0);
    }
    panels_[0]->setFixedWidth(width0);
    panels_[1]->setFixedWidth(width1);
    addWidget(panels_[0]);
    addWidget(panels_[1]);
  }

  QString panelText(int index) const { return panels_[index]->text(); }
  void setPanelText(int index, const QString& text) { panels_[index]->setText(text); }
  // Negative widths are clamped, so a computed -20 becomes 0; index must be 0 or 1.
  void setPanelWidth(int index, int width) { panels_[index]->setFixedWidth(std::max(width, 0)); }
  int panelWidth(int index) const { return panels_[index]->width(); }

 private:
  QLabel* panels_[2] = {};
};

}  // namespace vigilor
