/*
 * Builds a fixed-size modal About box whose labels sit on a raised frame, with an OK button below
 * it that accepts the dialog. The manual label acts as a link through this dialog's event filter:
 * mouse moves turn it blue, leaving turns it black, and a button release opens the manual through
 * openUserManual with the shell, the ui and the stored path. Escape is swallowed, so OK is the
 * only key-driven way to close it.
 */
#include "AboutBox.h"

#include "UserManual.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace vigilor {
namespace {

// Sizes are in pixels, not points, to match the fixed pixel geometry of the box.
QFont pixelFont(int pixels, bool bold = false, bool underline = false) {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(pixels);
  font.setBold(bold);
  font.setUnderline(underline);
  return font;
}

// Colour goes through the WindowText palette role, the same role setLinkColour changes; adjustSize
// fits the label to its text so its width can be read later.
QLabel* makeLabel(QWidget* parent, const QString& text, const QFont& font, Qt::GlobalColor colour,
                  QPoint place) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  label->move(place);
  label->adjustSize();
  return label;
}

}  // namespace

AboutBox::AboutBox(Shell& shell, Ui& ui, QString manualPath, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      shell_(shell),
      ui_(ui),
      manualPath_(std::move(manualPath)) {
  setObjectName(QStringLiteral("aboutBox"));
  setWindowTitle(QStringLiteral("Vigilor - About"));
  // The 329-wide frame at x 4 leaves 4 pixels on each side, and the OK button at y 124 sits below
  // the frame's bottom edge at 117.
  setFixedSize(337, 161);
  setModal(true);

  frame = new QFrame(this);
  frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
  frame->setLineWidth(2);
  frame->setGeometry(4, 4, 329, 113);

  titleLabel = makeLabel(frame, QStringLiteral("Vigilor Motion Capture"), pixelFont(19, true),
                         Qt::blue, {32, 12});
  // The version and date are the build's own.
  versionLabel =
      makeLabel(frame,
                QStringLiteral("Version %1 - %2")
                    .arg(QStringLiteral(VIGILOR_VERSION), QStringLiteral(VIGILOR_BUILD_DATE)),
                pixelFont(16), Qt::blue, {68, 40});
  // The project has no web site, so the link opens the user manual.
  manualLink = makeLabel(frame, QStringLiteral("By the Vigilor developers - user manual"),
                         pixelFont(11, false, true), Qt::black, {92, 80});
  // Tracking lets MouseMove arrive without a pressed button, and the filter routes the link's
  // events to this dialog.
  manualLink->setMouseTracking(true);
  manualLink->installEventFilter(this);
  licenceLabel =
      makeLabel(frame, QStringLiteral("Free software under the GNU GPL, version 3 or later"),
                pixelFont(11), Qt::black, {0, 96});
  // Centres the label in the frame: a label 281 wide moves to x (329-281)/2 = 24.
  licenceLabel->move((frame->width() - licenceLabel->width()) / 2, 96);

  okButton = new QPushButton(QStringLiteral("OK"), this);
  okButton->setGeometry(132, 124, 75, 25);
  // Enter presses OK.
  okButton->setDefault(true);
  connect(okButton, &QPushButton::clicked, this, [this] { onOkClicked(); });
}

void AboutBox::onOkClicked() { accept(); }

void AboutBox::openManual() { openUserManual(shell_, ui_, manualPath_, this); }

void AboutBox::onLinkHovered() { setLinkColour(Qt::blue); }

void AboutBox::onLinkLeft() { setLinkColour(Qt::black); }

void AboutBox::setLinkColour(Qt::GlobalColor colour) {
  QPalette palette = manualLink->palette();
  palette.setColor(QPalette::WindowText, colour);
  manualLink->setPalette(palette);
}

// Reacts only to the link's events, then hands every event on to QDialog's filter.
bool AboutBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == manualLink) {
    switch (event->type()) {
      case QEvent::MouseMove:
        onLinkHovered();
        break;
      case QEvent::Leave:
        onLinkLeft();
        break;
      case QEvent::MouseButtonRelease:
        // A release of any mouse button opens the manual.
        openManual();
        break;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void AboutBox::keyPressEvent(QKeyEvent* event) {
  // "OK" is not a cancel button: Escape leaves the box open.
  if (event->key() == Qt::Key_Escape) {
    // Accepting here keeps the key from QDialog::keyPressEvent, which would otherwise reject the
    // dialog.
    event->accept();
    return;
  }
  // Other keys get the usual dialog handling, so Enter still reaches the default OK.
  QDialog::keyPressEvent(event);
}

}  // namespace vigilor
