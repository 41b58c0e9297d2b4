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

  QLineEdit* edEmailTo;
  QLineEdit* edEmailFrom;
  QLineEdit* edEmailSubject;
  QPlainTextEdit* Memo1;
  QCheckBox* cbEmailSendSnap;
  QPushButton* Button1;  // "Test"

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

  void cbEmailLoginClick();
  void rbEmailSnap1stClick();
  void rbEmailWaitClick();

  QLineEdit* edEmailServer;
  QCheckBox* cbEmailLogin;
  QLabel* Label12;
  QLineEdit* edEmailUser;
  QLabel* Label13;
  QLineEdit* edEmailPass;
  QCheckBox* cbRemEmailPass;
  QRadioButton* rbEmailSnap1st;
  QRadioButton* rbEmailWait;
  SpinEdit* spEmailWait;
  QLabel* Label25;
  QCheckBox* cbMaxEmail;
  SpinEdit* spMaxEmail;
  QLabel* Label26;
  QCheckBox* cbStartEmailAuto;

 private:
  void enableWaitControls(bool enabled);

  PageContext& context_;
};

}  // namespace vigilor
