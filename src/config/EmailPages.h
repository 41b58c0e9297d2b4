#pragma once

#include "PageContext.h"
#include "PageWidgets.h"

#include <QPlainTextEdit>
#include <QWidget>

namespace vigilor {

// "E-mail", sub-page "Message": addresses, subject, body, attachment.
class EmailMessagePage : public QWidget {
  Q_OBJECT

 public:
  EmailMessagePage(PageContext& context, QWidget* parent);

  void load(const Settings& settings);
  void takeOver(Settings& settings) const;

  QLineEdit* toEdit;
  QLineEdit* fromEdit;
  QLineEdit* subjectEdit;
  QPlainTextEdit* bodyEdit;
  QCheckBox* attachSnapshotCheck;
  QCheckBox* cameraMailCheck;  // e-mails about a lost camera
  QPushButton* testButton;     // "Test"

 private:
  PageContext& context_;
};

// "E-mail", sub-page "Server & Timing": the SMTP server and the pacing.
class EmailServerPage : public QWidget {
  Q_OBJECT

 public:
  EmailServerPage(PageContext& context, QWidget* parent);

  void load(const Settings& settings, bool autoSource);
  void takeOver(Settings& settings) const;

  void onLoginToggled();
  void onFirstOnlyChosen();
  void onWaitChosen();

  QLineEdit* serverEdit;
  QCheckBox* loginCheck;
  QLabel* userLabel;
  QLineEdit* userEdit;
  QLabel* passwordLabel;
  QLineEdit* passwordEdit;
  QCheckBox* rememberPasswordCheck;
  // The pinned certificate's SHA-256; the Test fills it when asked to.
  QLineEdit* certificateEdit;
  QRadioButton* firstSnapshotOnlyRadio;
  QRadioButton* waitRadio;
  SpinEdit* waitMinutesSpin;
  QLabel* waitUnitLabel;
  QCheckBox* dailyLimitCheck;
  SpinEdit* dailyLimitSpin;
  QLabel* dailyLimitUnitLabel;
  QCheckBox* autoStartCheck;

 private:
  void enableWaitControls(bool enabled);

  PageContext& context_;
};

}  // namespace vigilor
