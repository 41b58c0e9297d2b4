/*
 * Lays out the About dialog by hand at a fixed 337×161: a raised panel with three labels, and an
 * OK button below it. An event filter makes the third label act as a link. It turns blue under the
 * mouse, turns black when the mouse leaves, and asks the shell to open the manual on release. OK
 * accepts the dialog; Escape is swallowed.
 */
#include "TForm3.h"

#include "Shell.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace vigilor {
namespace {

QFont pixelFont(int pixels, bool bold = false, bool underline = false) {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(pixels);
  font.setBold(bold);
  font.setUnderline(underline);
  return font;
}

QLabel* makeLabel(QWidget* parent, const QString& text, const QFont& font, Qt::GlobalColor colour,
                  QPoint place) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  label->move(place);
  // Sized to its text after the font is set, so the label fits the text.
  label->adjustSize();
  return label;
}

}  // namespace

TForm3::TForm3(Shell& shell, QString manualPath, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      shell_(shell),
      manualPath_(std::move(manualPath)) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(QStringLiteral("Vigilor - About"));
  // setFixedSize fixes both minimum and maximum, so the dialog cannot be resized.
  setFixedSize(337, 161);
  setModal(true);

  Panel1 = new QFrame(this);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setLineWidth(2);
  Panel1->setGeometry(4, 4, 329, 113);

  Label1 = makeLabel(Panel1, QStringLiteral("Vigilor Motion Capture"), pixelFont(19, true),
                     Qt::blue, {32, 12});
  // The version and date are the build's own.
  Label2 = makeLabel(Panel1,
                     QStringLiteral("Version %1 - %2")
                         .arg(QStringLiteral(VIGILOR_VERSION), QStringLiteral(VIGILOR_BUILD_DATE)),
                     pixelFont(16), Qt::blue, {68, 40});
  // The project has no web site, so the link opens the user manual.
  Label3 = makeLabel(Panel1, QStringLiteral("By the Vigilor developers - user manual"),
                     pixelFont(11, false, true), Qt::black, {92, 80});
  // Mouse tracking delivers move events without a button held, so the link lights up on hover.
  Label3->setMouseTracking(true);
  Label3->installEventFilter(this);

  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setGeometry(132, 124, 75, 25);
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TForm3::Button1Click() { accept(); }

void TForm3::Label3Click() { shell_.openDocument(manualPath_); }

void TForm3::Label3MouseMove() { setLinkColour(Qt::blue); }

void TForm3::Label3MouseLeave() { setLinkColour(Qt::black); }

void TForm3::setLinkColour(Qt::GlobalColor colour) {
  QPalette palette = Label3->palette();
  palette.setColor(QPalette::WindowText, colour);
  Label3->setPalette(palette);
}

bool TForm3::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Label3) {
    switch (event->type()) {
      case QEvent::MouseMove:
        Label3MouseMove();
        break;
      case QEvent::Leave:
        Label3MouseLeave();
        break;
      case QEvent::MouseButtonRelease:
        // A release of any button pressed on the label opens the manual, even if the pointer left
        // the label before release.
        Label3Click();
        break;
      default:
        break;
    }
  }
  // The label's events are only watched, never consumed: the base filter's result is returned, so
  // the label still gets them.
  return QDialog::eventFilter(watched, event);
}

void TForm3::keyPressEvent(QKeyEvent* event) {
  // "OK" is not a cancel button: Escape leaves the box open.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace vigilor
