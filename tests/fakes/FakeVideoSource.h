#pragma once

#include "VideoSource.h"

#include <QImage>
#include <QStringList>
#include <QWidget>

namespace vigilor::test {

// A camera whose picture the test sets. Before a frame is set, grabbing
// fails and leaves the bitmap alone, like a source that has not delivered
// its first frame yet.
class FakeVideoSource final : public VideoSource {
 public:
  QStringList deviceNames() const override { return {QStringLiteral("Test camera")}; }
  QString open(int) override {
    active = true;
    return {};
  }
  void close() override { active = false; }
  bool isActive() const override { return active; }
  bool grabFrame(QImage& bitmap) override {
    ++grabCount;
    if (frame.isNull()) {
      return false;
    }
    bitmap = frame.convertToFormat(QImage::Format_BGR888);
    return true;
  }
  QWidget* createPreview(QWidget* parent) override { return new QWidget(parent); }
  void setKeepAspect(bool keep) override { keepAspect = keep; }

  QImage frame;  // what the next grab returns; null for "no frame yet"
  bool active = false;
  bool keepAspect = false;
  int grabCount = 0;
};

}  // namespace vigilor::test
