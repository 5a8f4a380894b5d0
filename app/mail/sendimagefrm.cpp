/*
 * Lets the user mail the current image, from the address fields to the finished transfer. The menu
 * command opens the dialog modally, and SendBtnClick then drives the rest: check the fields, find
 * or save the file to attach, confirm its size, build the message once, and ask for a password and
 * deliver until an attempt ends the loop. The transfer runs on a worker thread while a local event
 * loop keeps the window alive, and sending_ blocks a second send and closing meanwhile. The
 * password stays in the session, which outlives the dialog; other account fields go to the user
 * settings when the dialog closes.
 */
#include "mail/sendimagefrm.h"

#include <QComboBox>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>

#include "document/p_udbuf.h"
#include "files/saveimage.h"
#include "help/helpinstall.h"
#include "mail/mailmessage.h"
#include "rasterkit/gfxfiles.h"
#include "shell/lang.h"
#include "shell/namedwidgets.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/toolsuspension.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/imagewindow.h"

namespace {

constexpr int kHelpContext = 1150;
constexpr int kClientWidth = 332;
constexpr int kEditLeft = 88;
const QString kStore = QStringLiteral("SendForm");

// The caption's name comes from the field's, so "FromEdit" gets "FromLabel". Captions end 4 pixels
// before the field column: 8 + 76 = 84 against 88.
QLineEdit* AddField(QWidget& parent, const char* name, const char* label, int y) {
  auto* edit = Named(new QLineEdit(&parent), name);
  edit->setGeometry(kEditLeft, y, kClientWidth - kEditLeft - 8, 22);
  auto* caption = Named(new QLabel(QString::fromLatin1(label), &parent),
                        (QByteArray(name).replace("Edit", "Label")).constData());
  caption->setGeometry(8, y + 3, kEditLeft - 12, 18);
  caption->setBuddy(edit);
  return edit;
}

QPushButton* AddButton(QWidget& parent, const char* name, const char* text, int x, int y) {
  auto* button = Named(new QPushButton(QString::fromLatin1(text), &parent), name);
  button->setGeometry(x, y, 75, 25);
  return button;
}

// A fresh Message-ID: random left part, our own right part.
QByteArray NewMessageId() {
  // The random number keeps two messages made in the same millisecond apart. BuildMailMessage adds
  // the angle brackets.
  return QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + '.' +
         QByteArray::number(QRandomGenerator::global()->generate64(), 36) + "@tessaline";
}

// Goes by the suffix alone, in either case: "photo.JPG" gives image/jpeg. An unknown or absent
// suffix gets the general binary type.
QByteArray ContentTypeOf(const QString& fileName) {
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  if (suffix == QLatin1String("png")) return "image/png";
  if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) return "image/jpeg";
  if (suffix == QLatin1String("gif")) return "image/gif";
  if (suffix == QLatin1String("bmp")) return "image/bmp";
  if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff")) return "image/tiff";
  return "application/octet-stream";
}

}  // namespace

// Whether a temporary copy is needed is settled here, once: the file on disk matches the image
// only if it has been saved and not changed since. The controls must exist before the language
// section, the size and the stored fields are applied to them.
TSendImageForm::TSendImageForm(Program& program, UDBuffer& document, MailSession& session,
                               QWidget* owner)
    : QDialog(owner),
      program_(program),
      document_(document),
      session_(session),
      needsTemporary_(document.neverSaved || document.changeCount != 0) {
  setObjectName(QStringLiteral("SendImageForm"));
  setWindowTitle(QStringLiteral("Send Image via E-Mail"));
  setProperty("HelpContext", kHelpContext);
  BuildControls();
  ApplySection(program_.language, QStringLiteral("[SendImageForm]"));
  AdvancedBtn->setText(Translate(QStringLiteral("Advanced")));
  // The short height has to be set before anything calls AdvancedBtnClick, which reads the current
  // state from the height.
  setFixedSize(kClientWidth, FromNameEdit->y() - 4);
  if (program_.settings.Level != 0) AdvancedBtnClick();
  RestoreFields();
  // Without a server the user needs the advanced fields to enter one.
  if (SMTPServerEdit->text().isEmpty() && !AdvancedShown()) AdvancedBtnClick();
}

TSendImageForm::~TSendImageForm() = default;

// Places everything by fixed pixels. Controls from y 300 down form the advanced part; they are
// never hidden, only cut off by the dialog's height.
void TSendImageForm::BuildControls() {
  FromEdit = AddField(*this, "FromEdit", "From:", 8);
  ToEdit = AddField(*this, "ToEdit", "To:", 34);
  SubjectEdit = AddField(*this, "SubjectEdit", "Subject:", 60);
  auto* bodyLabel = Named(new QLabel(QStringLiteral("Body"), this), "BodyLabel");
  bodyLabel->setGeometry(8, 88, 100, 18);
  Body = Named(new QPlainTextEdit(this), "Body");
  Body->setGeometry(8, 108, kClientWidth - 16, 146);
  SendBtn = AddButton(*this, "SendBtn", "&Send", 8, 262);
  SendBtn->setDefault(true);
  AdvancedBtn = AddButton(*this, "AdvancedBtn", "&Advanced", 89, 262);
  HelpBtn = AddButton(*this, "HelpBtn", "&Help", 170, 262);
  // HelpBtnClick calls ShowHelp without asking whether it is provided, and relies on the button
  // being disabled here.
  HelpBtn->setEnabled(program_.units.Has<op::ShowHelp>());
  CancelBtn = AddButton(*this, "CancelBtn", "&Cancel", 249, 262);
  FromNameEdit = AddField(*this, "FromNameEdit", "From Name:", 300);
  ReplyToEdit = AddField(*this, "ReplyToEdit", "Reply To:", 326);
  SMTPServerEdit = AddField(*this, "SMTPServerEdit", "SMTP Server:", 352);
  PortEdit = Named(new QSpinBox(this), "PortEdit");
  PortEdit->setRange(1, 65535);
  PortEdit->setValue(587);
  PortEdit->setGeometry(kEditLeft, 378, 70, 22);
  auto* portLabel = Named(new QLabel(QStringLiteral("Port:"), this), "PortLabel");
  portLabel->setGeometry(8, 381, kEditLeft - 12, 18);
  SecurityCombo = Named(new QComboBox(this), "SecurityCombo");
  // The order is fixed: SendBtnClick casts the index to MailSecurity, and the index is what the
  // settings store.
  SecurityCombo->addItems({QStringLiteral("STARTTLS"), QStringLiteral("TLS"),
                           QStringLiteral("None (this computer only)")});
  SecurityCombo->setGeometry(kEditLeft + 76, 378, kClientWidth - kEditLeft - 84, 22);
  UserIDEdit = AddField(*this, "UserIDEdit", "User ID:", 404);

  connect(SendBtn, &QPushButton::clicked, this, &TSendImageForm::SendBtnClick);
  connect(AdvancedBtn, &QPushButton::clicked, this, &TSendImageForm::AdvancedBtnClick);
  connect(HelpBtn, &QPushButton::clicked, this, &TSendImageForm::HelpBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TSendImageForm::CancelBtnClick);
}

// The height is the only record of the state: the short form is 296 high, above the first advanced
// field at 300, and the long one 430.
bool TSendImageForm::AdvancedShown() const { return FromNameEdit->y() < height(); }

// A toggle, so callers that want the advanced part open must test AdvancedShown first. The button
// names the state the next click leads to.
void TSendImageForm::AdvancedBtnClick() {
  if (AdvancedShown()) {
    setFixedHeight(FromNameEdit->y() - 4);
    AdvancedBtn->setText(Translate(QStringLiteral("Advanced")));
  } else {
    setFixedHeight(UserIDEdit->y() + UserIDEdit->height() + 4);
    AdvancedBtn->setText(Translate(QStringLiteral("Normal")));
  }
}

// A key that was never stored leaves the control as BuildControls set it. Recipient, subject and
// body are not restored, as StoreFields does not write them.
void TSendImageForm::RestoreFields() {
  const auto store = OpenUserSettings();
  store->beginGroup(kStore);
  const auto text = [&store](const char* key, QLineEdit* edit) {
    if (store->contains(QLatin1String(key)))
      edit->setText(store->value(QLatin1String(key)).toString());
  };
  text("FromEdit.Text", FromEdit);
  text("SMTPServerEdit.Text", SMTPServerEdit);
  text("UserIDEdit.Text", UserIDEdit);
  text("FromNameEdit.Text", FromNameEdit);
  text("ReplyToEdit.Text", ReplyToEdit);
  // The spin box pulls a stored number outside 1 to 65535 back into range.
  PortEdit->setValue(store->value(QStringLiteral("PortEdit.Value"), PortEdit->value()).toInt());
  // A stored index outside the list would otherwise select nothing, and -1 would reach the cast to
  // MailSecurity.
  SecurityCombo->setCurrentIndex(
      std::clamp(store->value(QStringLiteral("SecurityCombo.ItemIndex"), 0).toInt(), 0, 2));
  // Only ever opens the advanced part: a stored 0 does not close what the constructor opened
  // because of Level.
  if (store->value(QStringLiteral("AdvancedBtn.Tag"), 0).toInt() != 0 && !AdvancedShown())
    AdvancedBtnClick();
  store->endGroup();
}

// The password is left out on purpose of the stored keys' layout: it exists only in the session.
void TSendImageForm::StoreFields() {
  const auto store = OpenUserSettings();
  store->beginGroup(kStore);
  store->setValue(QStringLiteral("FromEdit.Text"), FromEdit->text());
  store->setValue(QStringLiteral("SMTPServerEdit.Text"), SMTPServerEdit->text());
  store->setValue(QStringLiteral("UserIDEdit.Text"), UserIDEdit->text());
  store->setValue(QStringLiteral("AdvancedBtn.Tag"), int{AdvancedShown()});
  store->setValue(QStringLiteral("FromNameEdit.Text"), FromNameEdit->text());
  store->setValue(QStringLiteral("ReplyToEdit.Text"), ReplyToEdit->text());
  store->setValue(QStringLiteral("PortEdit.Value"), PortEdit->value());
  store->setValue(QStringLiteral("SecurityCombo.ItemIndex"), SecurityCombo->currentIndex());
  store->endGroup();
}

void TSendImageForm::CancelBtnClick() {
  // Must come before reject, which runs done at once, and done reads store_. Escape calls reject
  // directly and leaves store_ as it is.
  store_ = false;
  reject();
}

void TSendImageForm::HelpBtnClick() { program_.units.Call<op::ShowHelp>(kHelpContext); }

// Accepting, cancelling and closing the window all end here, so storing the fields and removing
// the copy happen in one place.
void TSendImageForm::done(int result) {
  if (sending_) return;  // the send in progress owns the files
  if (store_) StoreFields();
  // Only the copy this dialog made goes; the private folder takes it along.
  if (!temporaryFile_.isEmpty()) QFile::remove(temporaryFile_);
  privateFolder_.reset();
  QDialog::done(result);
}

// Reports the first bad field in table order, focuses it and returns false. An empty Reply To
// passes because it is optional, and the address test is skipped for empty text.
bool TSendImageForm::CheckFields() {
  struct Check {
    QLineEdit* edit;
    bool address, optional;
  } checks[] = {{FromEdit, true, false},     {ToEdit, true, false},
                {ReplyToEdit, true, true},   {SubjectEdit, false, true},
                {FromNameEdit, false, true}, {SMTPServerEdit, false, false},
                {UserIDEdit, false, true}};
  for (const Check& c : checks) {
    const QString value = c.edit->text().trimmed();
    // Line breaks are looked for in the untrimmed text, because the name and subject are sent
    // untrimmed and trimming would hide a break at the end.
    const bool bad = HasLineBreak(c.edit->text()) || (value.isEmpty() && !c.optional) ||
                     (c.address && !value.isEmpty() && !IsMailAddress(value));
    if (!bad) continue;
    // The server field lies in the advanced part, which must be open for the focus to be visible.
    if (c.edit == SMTPServerEdit && !AdvancedShown()) AdvancedBtnClick();
    ShowMessageText(Translate(QStringLiteral("BadMailField")) + QLatin1Char(' ') + c.edit->text(),
                    Translate(QStringLiteral("Err")), MessageKind::Warning);
    c.edit->setFocus();
    return false;
  }
  return true;
}

// Returns the path of the file to attach, or an empty string when no copy could be made. An
// unchanged saved image is attached from its own file.
QString TSendImageForm::PrepareAttachment() {
  if (!needsTemporary_) return document_.fileName;
  // A second Send after a failed or declined one reuses the copy already saved.
  if (!temporaryFile_.isEmpty() && QFile::exists(temporaryFile_)) return temporaryFile_;
  if (!privateFolder_) privateFolder_ = std::make_unique<QTemporaryDir>();
  if (!privateFolder_->isValid()) return {};
  // A changed image keeps its own name and save settings, so the recipient gets the same format;
  // one never saved goes out as a 24-bit "Image.png". The settings are a local copy, since the
  // save receives a pointer to them.
  rasterkit::GFXSaveParams params = document_.saveParams;
  QString name = QFileInfo(document_.fileName).fileName();
  if (document_.neverSaved || name.isEmpty()) {
    params = rasterkit::GFXSaveParams{};
    params.bitsPerPixel = 24;
    params.transparency = true;
    name = QStringLiteral("Image.png");
  }
  const QString path = privateFolder_->filePath(name);
  int result = kImageSaved;
  {
    // The braces limit the suspension to the save itself.
    ToolSuspension suspended(program_.units);
    result = SaveImageFile(program_, path, document_, &params, true);
  }
  if (result != kImageSaved || !QFile::exists(path)) {
    // Whatever a failed save left behind goes, and temporaryFile_ stays unset, so the next Send
    // saves again.
    QFile::remove(path);
    return {};
  }
  // Set only for a copy made here; done deletes this path, so the document's own file must never
  // be put in it.
  temporaryFile_ = path;
  return path;
}

// True means go on: no user needs no password, and a password already held for the same user is
// reused. A different user is asked for again. Cancelling returns false and leaves the session as
// it was.
bool TSendImageForm::AskPassword(const QString& user) {
  if (user.isEmpty() || (session_.user == user && !session_.password.isEmpty())) return true;
  bool ok = false;
  const QString password = QInputDialog::getText(
      this, windowTitle(), Translate(QStringLiteral("MailPassword")) + QLatin1Char(' ') + user,
      QLineEdit::Password, QString(), &ok);
  if (!ok) return false;
  session_.user = user;
  session_.password = password;
  return true;
}

// Blocks its caller until the transfer is over, yet keeps handling window events. The worker uses
// these locals by reference, which holds only because the function waits for the thread before
// returning.
SmtpResult TSendImageForm::Deliver(const SmtpAccount& account, const QByteArray& message) {
  // Both threads use these two while the transfer runs, hence atomic. The result needs no lock: it
  // is read only after wait.
  std::atomic<bool> cancel{false};
  std::atomic<qint64> sent{0};
  SmtpResult result;
  // Read before the thread starts, as widgets may be used only on the main thread.
  const QString from = FromEdit->text().trimmed(), to = ToEdit->text().trimmed();
  QProgressDialog progress(Translate(QStringLiteral("Sending")),
                           Translate(QStringLiteral("Cancel")), 0, 100, this);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(300);
  QThread* worker = QThread::create([&] {
    result = SendSmtpMessage(account, from, to, message, cancel,
                             [&sent](qint64 done, qint64) { sent = done; });
  });
  QEventLoop loop;
  // The loop belongs to this thread, so the signal arrives as a queued event; a worker that
  // finishes before exec still ends the loop.
  connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
  // Cancelling only raises the flag. The loop runs on until SendSmtpMessage returns, and its
  // result decides what happens next.
  connect(&progress, &QProgressDialog::canceled, [&cancel] { cancel = true; });
  QTimer ticker;
  connect(&ticker, &QTimer::timeout, [&] {
    // Stops at 99, because the progress dialog resets and hides at its maximum of 100 while the
    // server may still have to answer. 1,500,000 of 2,000,000 bytes shows 74.
    progress.setValue(message.isEmpty() ? 0 : static_cast<int>(sent * 99 / message.size()));
  });
  ticker.start(100);
  // Set before the loop starts, since the loop can deliver a close or another click.
  sending_ = true;
  worker->start();
  loop.exec();
  // The finished signal comes shortly before the thread has really ended, and deleting a running
  // QThread aborts the program.
  worker->wait();
  delete worker;
  sending_ = false;
  return result;
}

// Each early return leaves the dialog open with its fields, so the user can correct something and
// press Send again.
void TSendImageForm::SendBtnClick() {
  if (sending_) return;
  if (ToEdit->text().trimmed().isEmpty()) {
    ToEdit->setFocus();
    return;
  }
  // Repeats until something is entered or the prompt is cancelled; CheckFields then judges whether
  // it is an address.
  while (FromEdit->text().trimmed().isEmpty()) {
    bool ok = false;
    const QString from = QInputDialog::getText(
        this, Translate(QStringLiteral("Missing From Address")),
        Translate(QStringLiteral("Enter From Address:")), QLineEdit::Normal, QString(), &ok);
    if (!ok) return;
    FromEdit->setText(from);
  }
  if (!CheckFields()) return;

  const QString attachment = PrepareAttachment();
  if (attachment.isEmpty()) {
    ShowMessageByKey(QStringLiteral("CantSaveTemp"), QStringLiteral("Err"), MessageKind::Warning);
    return;
  }
  QFile file(attachment);
  if (!file.open(QIODevice::ReadOnly)) {
    ShowMessageText(Translate(QStringLiteral("AttNF")) + QLatin1Char(' ') + attachment +
                        QLatin1Char(' ') + Translate(QStringLiteral("AttNF2")),
                    Translate(QStringLiteral("Err")), MessageKind::Warning);
    return;
  }
  const QByteArray data = file.readAll();
  if (ShowMessageText(Translate(QStringLiteral("SizeOfAtt")) + QLatin1Char(' ') +
                          QString::number(data.size()) + QLatin1Char(' ') +
                          Translate(QStringLiteral("SizeOfAtt2")),
                      Translate(QStringLiteral("Info")), MessageKind::WarningYesNo) != IDYES)
    return;

  // Addresses are trimmed because CheckFields judged them trimmed.
  MailFields fields{FromEdit->text().trimmed(), FromNameEdit->text(), ReplyToEdit->text().trimmed(),
                    ToEdit->text().trimmed(),   SubjectEdit->text(),  Body->toPlainText()};
  // Built once, outside the loop, so a retry after a failed login carries the same date and
  // Message-ID.
  const QByteArray message =
      BuildMailMessage(fields, {QFileInfo(attachment).fileName(), ContentTypeOf(attachment), data},
                       QDateTime::currentDateTime(), NewMessageId());
  // Only a failed login goes round again; every other outcome returns. The account is read afresh
  // each time because the retry changes the user ID.
  for (;;) {
    SmtpAccount account;
    account.server = SMTPServerEdit->text().trimmed();
    account.port = PortEdit->value();
    account.security = static_cast<MailSecurity>(SecurityCombo->currentIndex());
    account.user = UserIDEdit->text().trimmed();
    account.caFile = session_.caFile;
    if (!AskPassword(account.user)) return;
    // Without a user, a password left in the session from an earlier one is not passed on.
    account.password = account.user.isEmpty() ? QString() : session_.password;
    const SmtpResult result = Deliver(account, message);
    switch (result.outcome) {
      case SmtpOutcome::Sent:
        accept();
        return;
      case SmtpOutcome::Cancelled:
        return;
      case SmtpOutcome::RecipientNotFound:
        ShowMessageText(Translate(QStringLiteral("RecNF")) + QLatin1Char(' ') + fields.to +
                            QLatin1Char(' ') + Translate(QStringLiteral("RecNF2")),
                        Translate(QStringLiteral("Err")), MessageKind::Warning);
        ToEdit->setFocus();
        return;
      case SmtpOutcome::AuthenticationFailed: {
        bool ok = false;
        const QString user =
            QInputDialog::getText(this, Translate(QStringLiteral("Authentication Failed")),
                                  Translate(QStringLiteral("Enter correct User ID:")),
                                  QLineEdit::Normal, UserIDEdit->text(), &ok);
        if (!ok) return;
        UserIDEdit->setText(user);
        session_.password.clear();  // asked again for the retry
        continue;
      }
      case SmtpOutcome::NotEncrypted:
        ShowMessageByKey(QStringLiteral("MailNotEncrypted"), QStringLiteral("Err"),
                         MessageKind::Warning);
        return;
      case SmtpOutcome::LibraryMissing:
        ShowMessageText(Translate(QStringLiteral("NoLibrary")) + QLatin1Char('\n') + result.detail,
                        Translate(QStringLiteral("Err")), MessageKind::Warning);
        return;
      case SmtpOutcome::Failed:
        ShowMessageText(Translate(QStringLiteral("Message delivery failure")) + QLatin1Char('\n') +
                            result.detail,
                        Translate(QStringLiteral("Err")), MessageKind::Warning);
        return;
    }
  }
}

void InstallMailCommand(Program& program, QWidget& mainForm) {
  // The session lives as long as the main window.
  struct MailUnit : QObject {
    using QObject::QObject;
    // Keeps the user and password from one opening of the dialog to the next.
    MailSession session;
  };
  auto* unit = new MailUnit(&mainForm);
  program.units.Command(Cmd::SendviaEmail1, [&program, &mainForm, unit] {
    UDBuffer* document = program.workspace.ActiveBuffer;
    // With no image open, or an empty one, the command does nothing.
    if (document == nullptr || document->Empty()) return;
    TSendImageForm form(program, *document, unit->session, &mainForm);
    form.exec();
  });
}
