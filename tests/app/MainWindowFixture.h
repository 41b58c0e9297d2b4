#pragma once

#include "BrowserWindows.h"
#include "EventWait.h"
#include "FakeUi.h"
#include "MainWindow.h"
#include "ManualClock.h"
#include "MemorySecretStore.h"
#include "PlatformServices.h"
#include "RecordingShell.h"
#include "SoundCapture.h"
#include "TempDir.h"
#include "TestVideoDevices.h"

#include <gtest/gtest.h>

#include <memory>

namespace vigilor::test {

// A program folder with an optional settings file, and the real main window
// built on it with a scripted Ui, a manual clock and the test cameras.
struct MainWindowFixture : testing::Test {
  TempDir dir;
  FakeUi ui;
  ManualClock clock;
  MemorySecretStore secrets;
  RecordingShell shell;
  SoundCapture heard{dir.path(QStringLiteral("heard"))};
  TestVideoDevices devices;
  std::unique_ptr<PlatformServices> platform;
  std::unique_ptr<MainWindow> form;

  QString executable() const { return dir.path(QStringLiteral("vigilor")); }
  QString iniPath() const { return dir.path(QStringLiteral("vigilor.ini")); }
  void writeIni(const QByteArray& bytes) const { TempDir::writeBytes(iniPath(), bytes); }

  // The real platform but for the scripted Ui, the manual clock, the
  // keyring and desktop fakes, the captured sound and the test cameras.
  void createPlatform() {
    platform = std::make_unique<PlatformServices>(
        PlatformChoices{&ui, &clock, &secrets, &shell, devices.devices(), heard.output(), {}});
  }
  void create() {
    createPlatform();
    form = std::make_unique<MainWindow>(platform->mainWindowServices(executable()));
  }
  GstVideoSource& video() { return platform->video(); }
  GstSoundPlayer& sound() { return platform->sound(); }
  // Shows the window and lets its show handler run.
  void createAndShow() {
    create();
    form->show();
    runEventsFor(20);
  }
  // The list puts the machine's own cameras first, so look the test ones up.
  int deviceIndex(const QString& name) const {
    if (platform) {
      return static_cast<int>(platform->video().deviceNames().indexOf(name));
    }
    const GstVideoSource probe(devices.devices());
    return static_cast<int>(probe.deviceNames().indexOf(name));
  }
  void openDevice(const QString& name) {
    form->setSourceItem(deviceIndex(name));
    form->openSelectedSource();
  }
  QString picture(const QToolButton* button) const {
    return button->property("picture").toString();
  }
  // A plain picture for the fed camera; two reds far apart differ by more
  // than the motion sensitivity.
  static QImage picture(int red) {
    QImage frame(64, 48, QImage::Format_BGR888);
    frame.fill(QColor(red, 40, 200));
    return frame;
  }
  // Hands the fed camera a picture, waits until the graph delivers it, then
  // lets one motion tick run.
  void tickWith(const QImage& frame) {
    ASSERT_TRUE(devices.feed->push(frame));
    QImage grabbed;
    ASSERT_TRUE(waitUntil([&] {
      return form->grabFrame(grabbed) && grabbed.pixelColor(0, 0) == frame.pixelColor(0, 0);
    }));
    clock.advance(250);
  }

  void TearDown() override {
    if (form) {
      form->close();
      form.reset();
    }
  }
};

}  // namespace vigilor::test
