// TSendImageForm: sends the current image as an e-mail attachment. A changed or never
// saved image goes out as a temporary copy in a private folder that disappears with the
// dialog; the user's own files are never deleted.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "mail/smtpsender.h"

class Program;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTemporaryDir;
class UDBuffer;

// What outlives one showing of the dialog: the password, asked once per program run and
// never written anywhere, and extra trusted certificates (tests only).
struct MailSession {
  QString user, password;
  QString caFile;
};

class TSendImageForm : public QDialog {
  Q_OBJECT

 public:
  TSendImageForm(Program& program, UDBuffer& document, MailSession& session,
                 QWidget* owner = nullptr);
  ~TSendImageForm() override;

  void AdvancedBtnClick();
  void SendBtnClick();
  void CancelBtnClick();
  void HelpBtnClick();

  bool AdvancedShown() const;
  // The copy this dialog made for sending (gone once the dialog closed); empty when it
  // sends the image's own file.
  QString TemporaryFile() const { return temporaryFile_; }

  QLineEdit *FromEdit = nullptr, *ToEdit = nullptr, *SubjectEdit = nullptr, *FromNameEdit = nullptr,
            *ReplyToEdit = nullptr, *SMTPServerEdit = nullptr, *UserIDEdit = nullptr;
  QSpinBox* PortEdit = nullptr;
  QComboBox* SecurityCombo = nullptr;
  QPlainTextEdit* Body = nullptr;
  QPushButton *SendBtn = nullptr, *AdvancedBtn = nullptr, *HelpBtn = nullptr, *CancelBtn = nullptr;

 protected:
  void done(int result) override;

 private:
  void BuildControls();
  void RestoreFields();
  void StoreFields();
  // The file to attach, saving the temporary copy first where needed; empty on failure.
  QString PrepareAttachment();
  // Empty when every field can be sent; otherwise the field to correct (focused).
  bool CheckFields();
  bool AskPassword(const QString& user);
  SmtpResult Deliver(const SmtpAccount& account, const QByteArray& message);

  Program& program_;
  UDBuffer& document_;
  MailSession& session_;
  const bool needsTemporary_;
  std::unique_ptr<QTemporaryDir> privateFolder_;
  QString temporaryFile_;
  bool sending_ = false;
  bool store_ = true;
};

// Gives the main window's Send via Email command its handler.
void InstallMailCommand(Program& program, QWidget& mainForm);
