/*
 * Implements the Ui interface with Qt Widgets dialogs. Each dialog is built on the stack and run
 * modally with exec(); the answer becomes a value, or std::nullopt when cancelled. Every dialog is
 * parented to whatever the stored function returns at the moment of the call. File dialogs share
 * one path: toQtFilter turns the pipe-separated filter into Qt's form. When saving,
 * filterExtension finds the extension of the selected filter, and withDefaultExtension adds it
 * when the typed name has none.
 */
#include "QtUi.h"

#include "NetworkCameraDialog.h"
#include "VideoCompressionDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace vigilor {

QtUi::QtUi(std::function<QWidget*()> parentWidget) : parentWidget_(std::move(parentWidget)) {}

// With no function given (the default), dialogs have no parent.
QWidget* QtUi::parent() const { return parentWidget_ ? parentWidget_() : nullptr; }

MessageAnswer QtUi::presentMessage(const QString& text, MessageButtons buttons,
                                   std::optional<QPoint> position) {
  QMessageBox box(parent());
  // A message box is not minimised or maximised; unless told so, a window
  // manager offers both.
  box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                     Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  box.setWindowTitle(QApplication::applicationName());
  box.setText(text);
  if (buttons == MessageButtons::kYesNo) {
    box.setIcon(QMessageBox::Question);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  } else {
    box.setIcon(QMessageBox::Information);
    box.setStandardButtons(QMessageBox::Ok);
  }
  if (position) {
    box.move(*position);
  }
  const int result = box.exec();
  // Any result other than Yes, such as closing the box, counts as No.
  if (buttons == MessageButtons::kYesNo) {
    return result == QMessageBox::Yes ? MessageAnswer::kYes : MessageAnswer::kNo;
  }
  return MessageAnswer::kOk;
}

void QtUi::beep() { QApplication::beep(); }

QString QtUi::toQtFilter(const QString& pipeFilter) {
  const QStringList parts = pipeFilter.split(QLatin1Char('|'));
  QStringList filters;
  // The loop reads description/pattern pairs, so a trailing unpaired element is dropped:
  // "JPEG|*.jpg;*.jpeg|All|*" gives "JPEG (*.jpg *.jpeg);;All (*)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // A description that already shows its patterns in parentheses is kept, so they are not listed
    // twice.
    if (!description.contains(QLatin1Char('('))) {
      description += QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    filters << description;
  }
  return filters.join(QStringLiteral(";;"));
}

QString QtUi::withDefaultExtension(const QString& path, const QString& extension) {
  // Any suffix counts, so "door.mp4" and also "my.clip" stay unchanged, while "door" with "mp4" or
  // ".mp4" becomes "door.mp4".
  if (path.isEmpty() || extension.isEmpty() || !QFileInfo(path).suffix().isEmpty()) {
    return path;
  }
  return extension.startsWith(QLatin1Char('.')) ? path + extension
                                                : path + QLatin1Char('.') + extension;
}

QString QtUi::filterExtension(const QString& qtFilter) {
  // The filter must end in a single "(*.ext)": "(*.jpg *.jpeg)" fails on the space, "(*)" fails
  // for want of a dot, and the capture keeps the dot.
  static const QRegularExpression kOnePattern(QStringLiteral("\\(\\*(\\.[^ *?;()]+)\\)$"));
  const QRegularExpressionMatch match = kOnePattern.match(qtFilter);
  return match.hasMatch() ? match.captured(1) : QString();
}

namespace {

// QFileDialog's default suffix is given without its dot.
QString withoutDot(QString extension) {
  if (extension.startsWith(QLatin1Char('.'))) {
    extension.remove(0, 1);
  }
  return extension;
}

// A name typed for saving without an extension takes the one of the file
// type chosen in the dialog ("door" under "MP4 video" is door.mp4), else the
// default.
class FileDialog final : public QFileDialog {
 public:
  FileDialog(QWidget* parent, const FileDialogOptions& options)
      : QFileDialog(parent, options.title, options.initialDir, QtUi::toQtFilter(options.filter)),
        defaultExtension_(options.defaultExtension) {
    if (!options.fileName.isEmpty()) {
      selectFile(options.fileName);
    }
    setDefaultSuffix(withoutDot(defaultExtension_));
  }

  QString extension() const {
    const QString chosen = QtUi::filterExtension(selectedNameFilter());
    return chosen.isEmpty() ? defaultExtension_ : chosen;
  }

  std::optional<QString> run() {
    if (exec() != QDialog::Accepted || selectedFiles().isEmpty()) {
      return std::nullopt;
    }
    return selectedFiles().constFirst();
  }

 protected:
  // The suffix is reset just before Qt forms the final name, so the name follows the filter
  // selected at that moment, not the one the dialog opened with.
  void accept() override {
    if (acceptMode() == AcceptSave) {
      setDefaultSuffix(withoutDot(extension()));
    }
    QFileDialog::accept();
  }

 private:
  QString defaultExtension_;
};

}  // namespace

std::optional<QString> QtUi::askOpenFileName(const FileDialogOptions& options) {
  FileDialog dialog(parent(), options);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  return dialog.run();
}

std::optional<QString> QtUi::askSaveFileName(const FileDialogOptions& options) {
  FileDialog dialog(parent(), options);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  std::optional<QString> chosen = dialog.run();
  if (!chosen) {
    return chosen;
  }
  // The returned name gets the selected filter's extension again if it still has none; a name with
  // one is left as it is.
  return withDefaultExtension(*chosen, dialog.extension());
}

std::optional<FontChoice> QtUi::askFont(const FontChoice& initial) {
  QFont font(initial.family);
  // A size below 1 is raised to 1 for the dialog only; the result falls back to the initial size.
  font.setPointSize(std::max(initial.pointSize, 1));
  font.setBold(initial.bold);
  font.setItalic(initial.italic);
  font.setUnderline(initial.underline);
  font.setStrikeOut(initial.strikeOut);
  QFontDialog dialog(font, parent());
  // Qt's font dialog has no colour; a button below its controls adds one.
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  QColor colour = initial.colour;
  // If the layout is not a grid, no button is added and the initial colour is returned unchanged.
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    auto* button = new QPushButton(QStringLiteral("Colour..."), &dialog);
    // The lambdas hold colour by reference, which is sound because colour outlives the dialog's
    // exec().
    const auto showColour = [button, &colour] {
      button->setStyleSheet(QStringLiteral("border-left: 12px solid %1").arg(colour.name()));
    };
    showColour();
    QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &colour, showColour] {
      const QColor chosen = QColorDialog::getColor(colour, &dialog);
      if (chosen.isValid()) {
        colour = chosen;
        showColour();
      }
    });
    // The button goes in a new row below all existing ones, first column.
    grid->addWidget(button, grid->rowCount(), 0);
  }
  if (dialog.exec() != QDialog::Accepted) {
    return std::nullopt;
  }
  const QFont chosen = dialog.selectedFont();
  FontChoice result;
  result.family = chosen.family();
  // pointSize() is -1 for a font sized in pixels, so the initial size is kept then.
  result.pointSize = chosen.pointSize() > 0 ? chosen.pointSize() : initial.pointSize;
  result.bold = chosen.bold();
  result.italic = chosen.italic();
  result.underline = chosen.underline();
  result.strikeOut = chosen.strikeOut();
  // The colour is whatever the button last set; cancelling the colour dialog gives an invalid
  // colour, which leaves it unchanged.
  result.colour = colour;
  return result;
}

std::optional<QColor> QtUi::askColour(const QColor& initial) {
  const QColor chosen = QColorDialog::getColor(initial, parent());
  if (!chosen.isValid()) {
    return std::nullopt;
  }
  return chosen;
}

std::optional<CompressionAnswer> QtUi::askVideoCompression(const CompressionChoice& initial,
                                                           bool cameraStreamOffered) {
  VideoCompressionDialog dialog(initial, cameraStreamOffered, parent());
  if (dialog.exec() != QDialog::Accepted) {
    return std::nullopt;
  }
  return CompressionAnswer{dialog.choice(), dialog.useWithoutAsking()->isChecked()};
}

std::optional<NetworkCamera> QtUi::askNetworkCamera(const NetworkCameraEdit& edit) {
  NetworkCameraDialog dialog(edit, parent());
  if (dialog.exec() != QDialog::Accepted) {
    return std::nullopt;
  }
  return dialog.camera();
}

}  // namespace vigilor
