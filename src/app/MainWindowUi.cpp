#include "MainWindowUi.h"

#include "ButtonPictures.h"
#include "IndicatorSquare.h"
#include "VideoSource.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

namespace vigilor {

namespace {

constexpr int kDesignWidth = 335;
constexpr int kDesignHeight = 369;

QFrame* makePanel(QWidget* parent, QFrame::Shadow shadow, int lineWidth = 1) {
  auto* panel = new QFrame(parent);
  panel->setFrameStyle(QFrame::Panel | shadow);
  panel->setLineWidth(lineWidth);
  return panel;
}

QToolButton* makeSpeedButton(QWidget* parent, int x, int y, const QString& picture,
                             const QString& hint) {
  auto* button = new QToolButton(parent);
  button->setGeometry(x, y, 32, 32);
  button->setAutoRaise(true);
  button->setIconSize(QSize(26, 26));
  button->setIcon(ButtonPicture(picture, 26));
  button->setToolTip(hint);
  return button;
}

QFrame* makeSeparator(QWidget* parent, int x, int y) {
  auto* separator = makePanel(parent, QFrame::Sunken);
  separator->setGeometry(x, y, 3, 34);
  return separator;
}

}  // namespace

void MainWindowUi::setup(QMainWindow* window, VideoSource& video) {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(11);
  window->setFont(font);

  central = new QWidget(window);
  central->setMinimumSize(kDesignWidth, kDesignHeight);
  window->setCentralWidget(central);

  Panel1 = makePanel(central, QFrame::Sunken);
  btnSource = makeSpeedButton(Panel1, 8, 4, QStringLiteral("SOURCE"),
                              QStringLiteral("Select video source"));
  btnConfig = makeSpeedButton(Panel1, 40, 4, QStringLiteral("CONFIG"),
                              QStringLiteral("Configure filenames, email & ftp server, etc"));
  makeSeparator(Panel1, 80, 4);
  btnMotion = makeSpeedButton(Panel1, 92, 4, QStringLiteral("MOTION"),
                              QStringLiteral("Enable / disable motion detection"));
  btnSnapshot = makeSpeedButton(Panel1, 132, 4, QStringLiteral("SNAPSHOTOFF"),
                                QStringLiteral("Enable motion snapshot"));
  btnVideo = makeSpeedButton(Panel1, 164, 4, QStringLiteral("VIDEOOFF"),
                             QStringLiteral("Enable motion video"));
  btnEmail = makeSpeedButton(Panel1, 196, 4, QStringLiteral("EMAILOFF"),
                             QStringLiteral("Enable motion email"));
  btnAlarm = makeSpeedButton(Panel1, 228, 4, QStringLiteral("ALARMOFF"),
                             QStringLiteral("Enable motion alarm"));
  makeSeparator(Panel1, 302, 3);
  Shape1 = new IndicatorSquare(Panel1);
  Shape1->setGeometry(312, 12, 13, 13);

  Panel3 = makePanel(central, QFrame::Sunken, 2);
  VideoWindow1 = video.createPreview(Panel3);
  VideoWindow1->setObjectName(QStringLiteral("VideoWindow1"));

  Panel4 = makePanel(central, QFrame::Plain, 0);
  Panel4->setAutoFillBackground(true);
  Panel4->setGeometry(8, 52, 233, 225);
  auto* Label1 = new QLabel(QStringLiteral("Video sources:"), Panel4);
  Label1->setGeometry(8, 6, 217, 14);
  ListBox1 = new QListWidget(Panel4);
  ListBox1->setGeometry(8, 22, 217, 124);
  cbAutoSource = new QCheckBox(QStringLiteral("Select this video source next time"), Panel4);
  cbAutoSource->setGeometry(8, 152, 217, 17);
  cbAutoSource->setEnabled(false);
  cbAspectRatio = new QCheckBox(QStringLiteral("Maintain aspect ratio of video source"), Panel4);
  cbAspectRatio->setGeometry(8, 172, 217, 17);
  btnVideoSourceClose = new QPushButton(QStringLiteral("OK"), Panel4);
  btnVideoSourceClose->setGeometry(79, 194, 75, 25);
  Panel4->hide();

  Panel6 = makePanel(central, QFrame::Sunken);
  btnManualSnap = new QPushButton(QStringLiteral("Snapshot"), Panel6);
  btnManualSnap->setGeometry(32, 16, 93, 33);
  btnManualSnap->setIcon(ButtonPicture(QStringLiteral("SNAPSHOT"), 22));
  btnManualSnap->setToolTip(QStringLiteral("Take an instant snapshot"));
  btnManualVideo = new QPushButton(QStringLiteral("Video"), Panel6);
  btnManualVideo->setGeometry(192, 16, 77, 33);
  btnManualVideo->setIcon(ButtonPicture(QStringLiteral("VIDEO"), 22));
  btnManualVideo->setToolTip(QStringLiteral("Take an instant video"));
  btnPause = new QToolButton(Panel6);
  btnPause->setGeometry(270, 16, 25, 33);
  btnPause->setAutoRaise(true);
  btnPause->setIcon(ButtonPicture(QStringLiteral("PAUSE"), 20));
  Label2 = new QLabel(QStringLiteral("RECORDING"), Panel6);
  Label2->setGeometry(212, 1, 63, 14);
  Label2->setAlignment(Qt::AlignCenter);
  QFont courier(QStringLiteral("Courier New"));
  courier.setPixelSize(11);
  Label2->setFont(courier);
  Label2->setStyleSheet(QStringLiteral("color: red"));
  Label2->hide();

  Panel7 = new QLabel(central);
  Panel7->setGeometry(196, 52, 93, 13);
  Panel7->hide();

  statusPanel0 = new QLabel(window);
  statusPanel0->setMinimumWidth(260);
  statusPanel1 = new QLabel(window);
  statusPanel1->setMinimumWidth(170);
  statusPanel1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  window->statusBar()->addWidget(statusPanel0, 1);
  window->statusBar()->addPermanentWidget(statusPanel1);

  QMenuBar* bar = window->menuBar();
  fileMenu = bar->addMenu(QStringLiteral("&File"));
  Videosource1 = fileMenu->addAction(QStringLiteral("Video source..."));
  fileMenu->addSeparator();
  Snapshotfilename1 = fileMenu->addAction(QStringLiteral("Snapshot filename..."));
  Videofilename1 = fileMenu->addAction(QStringLiteral("Video filename..."));
  fileMenu->addSeparator();
  mnuBrowse = fileMenu->addAction(QStringLiteral("Browse images..."));
  BrowseVideos1 = fileMenu->addAction(QStringLiteral("Browse videos..."));
  fileMenu->addSeparator();
  Exit1 = fileMenu->addAction(QStringLiteral("E&xit"));

  configureMenu = bar->addMenu(QStringLiteral("&Configure"));
  Configuremotion1 = configureMenu->addAction(QStringLiteral("&Motion..."));
  Configuresnapshot1 = configureMenu->addAction(QStringLiteral("&Snapshot..."));
  Configurevideo1 = configureMenu->addAction(QStringLiteral("&Video..."));
  Overlays1 = configureMenu->addAction(QStringLiteral("Overlays..."));
  configureMenu->addSeparator();
  emailMenu = configureMenu->addMenu(QStringLiteral("&E-mail"));
  Message1 = emailMenu->addAction(QStringLiteral("&Message..."));
  Server1 = emailMenu->addAction(QStringLiteral("&Server && Timing..."));
  ConfigureFTP1 = configureMenu->addAction(QStringLiteral("&FTP..."));
  ConfigureSound1 = configureMenu->addAction(QStringLiteral("&Sound..."));

  helpMenu = bar->addMenu(QStringLiteral("&Help"));
  Help2 = helpMenu->addAction(QStringLiteral("&Help"));
  helpMenu->addSeparator();
  About1 = helpMenu->addAction(QStringLiteral("&About"));

  relayout();
}

void MainWindowUi::relayout() {
  const int width = central->width();
  const int height = central->height();
  Panel1->setGeometry(0, 0, width, 41);
  Panel3->setGeometry(6, 44, width - 11, height - 44 - 81);
  VideoWindow1->setGeometry(2, 2, Panel3->width() - 4, Panel3->height() - 4);
  Panel6->setGeometry(8, height - 73, width - 14, 69);
  Panel4->raise();
  Panel7->raise();
}

}  // namespace vigilor
