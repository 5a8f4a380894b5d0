// The send dialog end to end against a local SMTP server: what is attached, which files
// exist afterwards, and what is refused before anything is sent.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include "document/p_udbuf.h"
#include "files/saveimage.h"
#include "mail/sendimagefrm.h"
#include "mail/tests/local_smtp_server.h"
#include "shell/program.h"
#include "support/program_setup.h"
#include "support/qt_app.h"

namespace {

::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Gives each of the 35 pixels its own colour, so a swapped or shifted pixel shows up. The products
// peak at 216 and 240 and stay within their byte: pixel (3, 2) is 108 and 120 over 0x80, or
// 0x6C7880.
void Fill(UDBuffer& doc) {
  doc.Alloc({7, 5});
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      doc.At(x, y) = static_cast<uint32_t>(x * 36 << 16 | y * 60 << 8 | 0x80);
}

// A file that cannot be opened reads as empty, which lets the tests use an empty result to mean
// that no message arrived.
QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Takes the text between the blank line after the attachment's headers and the next boundary.
// Base64 has no hyphen, so the first "--" must belong to that boundary, and fromBase64 skips the
// line breaks.
QByteArray AttachmentOf(const QByteArray& mail) {
  const qsizetype start = mail.indexOf("Content-Disposition: attachment");
  if (start < 0) return {};
  const qsizetype body = mail.indexOf("\r\n\r\n", start) + 4;
  return QByteArray::fromBase64(mail.mid(body, mail.indexOf("--", body) - body));
}

// Each test gets its own server, program state and folders. The members are destroyed in reverse
// order, so the server ends before the folder it writes to is removed.
class SendImageForm : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartProgramState(program_, config_.path()));
    server_ = std::make_unique<LocalSmtpServer>(out_.path(), QStringList{});
    // The port stays 0 when the server never announced one, so this stops the test before a dialog
    // tries to connect.
    ASSERT_GT(server_->Port(), 0);
    Fill(doc_);
  }
  // A dialog addressed to the local server without encryption (allowed on loopback).
  std::unique_ptr<TSendImageForm> Form() {
    auto form = std::make_unique<TSendImageForm>(program_, doc_, session_);
    form->FromEdit->setText(QStringLiteral("alice@example.org"));
    form->ToEdit->setText(QStringLiteral("bob@example.org"));
    form->SubjectEdit->setText(QStringLiteral("Photo"));
    form->SMTPServerEdit->setText(QStringLiteral("127.0.0.1"));
    form->PortEdit->setValue(server_->Port());
    // Index 2 is the value of MailSecurity::PlainLoopback; the server is started without a
    // certificate, so the encrypted choices could not succeed.
    form->SecurityCombo->setCurrentIndex(2);
    return form;
  }
  QByteArray Received() { return FileBytes(out_.filePath(QStringLiteral("1.eml"))); }

  QTemporaryDir config_, out_, images_;
  std::unique_ptr<LocalSmtpServer> server_;
  Program program_;
  UDBuffer doc_;
  MailSession session_;
};

// Follows the copy through its whole life: made for sending, decoded from the received mail, and
// gone with its folder once the dialog is destroyed.
TEST_F(SendImageForm, ANewImageGoesAsATemporaryPngThatIsGoneAfterwards) {
  doc_.neverSaved = true;
  MessageBoxResponder yes(QMessageBox::Yes);
  QString temporary;
  {
    auto form = Form();
    form->SendBtn->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    // The path has to be copied out here, because the dialog that holds it ends with this block.
    temporary = form->TemporaryFile();
  }
  EXPECT_TRUE(temporary.endsWith(QStringLiteral("/Image.png"))) << temporary.toStdString();
  EXPECT_FALSE(QFile::exists(temporary));
  EXPECT_FALSE(QDir(QFileInfo(temporary).path()).exists()) << "the private folder stays";
  const QImage sent = QImage::fromData(AttachmentOf(Received()), "PNG");
  ASSERT_FALSE(sent.isNull());
  ASSERT_EQ(sent.size(), QSize(7, 5));
  // PNG is lossless, so the colours must match exactly; the mask leaves out the top byte, which
  // Fill does not set.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(sent.pixel(x, y) & 0xFFFFFF, doc_.At(x, y) & 0xFFFFFF);
}

// The image counts as unchanged because it has a file name, was saved and has a change count of 0;
// the attachment must then equal that file byte for byte.
TEST_F(SendImageForm, AnUnchangedImageGoesAsItsOwnFileWhichIsNeverDeleted) {
  const QString own = images_.filePath(QStringLiteral("mine.png"));
  ASSERT_EQ(SaveImageFile(program_, own, doc_, nullptr, true), kImageSaved);
  doc_.fileName = own;
  doc_.neverSaved = false;
  doc_.changeCount = 0;
  const QByteArray before = FileBytes(own);
  MessageBoxResponder yes(QMessageBox::Yes);
  {
    auto form = Form();
    form->ToEdit->setText(QString());
    form->SendBtn->click();  // an empty To only moves the focus
    // No message box may have appeared, and the same dialog must still be able to send on the
    // second click.
    EXPECT_TRUE(yes.shown().empty());
    form->ToEdit->setText(QStringLiteral("bob@example.org"));
    form->SendBtn->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(form->TemporaryFile().isEmpty());
  }
  EXPECT_EQ(AttachmentOf(Received()), before);
  EXPECT_EQ(FileBytes(own), before);
}

// A change count of 3 makes the file on disk out of date, so a copy is needed even though the
// image has a name. Answering No stops the sending but leaves the dialog open.
TEST_F(SendImageForm, AChangedImageIsCopiedAndCancelKeepsTheUsersFile) {
  const QString own = images_.filePath(QStringLiteral("mine.png"));
  ASSERT_EQ(SaveImageFile(program_, own, doc_, nullptr, true), kImageSaved);
  const QByteArray before = FileBytes(own);
  doc_.fileName = own;
  doc_.neverSaved = false;
  doc_.changeCount = 3;
  MessageBoxResponder no(QMessageBox::No);  // the size question answered No
  QString temporary;
  {
    auto form = Form();
    form->SendBtn->click();
    temporary = form->TemporaryFile();
    EXPECT_TRUE(QFile::exists(temporary)) << "kept until the dialog closes";
    EXPECT_NE(temporary, own);
    // The copy keeps the file's own name, so only its folder tells the two apart.
    EXPECT_TRUE(temporary.endsWith(QStringLiteral("/mine.png")));
    form->CancelBtn->click();
  }
  EXPECT_FALSE(QFile::exists(temporary));
  EXPECT_EQ(FileBytes(own), before);
  EXPECT_TRUE(Received().isEmpty());
}

TEST_F(SendImageForm, FieldsThatWouldAddHeadersOrRecipientsAreRefused) {
  doc_.neverSaved = true;
  MessageBoxResponder ok(QMessageBox::Yes);
  // Both a full CRLF and a lone LF have to be refused, since either could start a new header line.
  const char* subjects[] = {"Hi\r\nBcc: eve@example.org", "Hi\nBcc: eve@example.org"};
  for (const char* subject : subjects) {
    auto form = Form();
    form->SubjectEdit->setText(QString::fromLatin1(subject));
    form->SendBtn->click();
    EXPECT_NE(form->result(), QDialog::Accepted) << subject;
  }
  {
    auto form = Form();
    // SendSmtpMessage puts the recipient between angle brackets, so this text would close the
    // first pair and form a second RCPT command.
    form->ToEdit->setText(QStringLiteral("bob@example.org>\r\nRCPT TO:<eve@example.org"));
    form->SendBtn->click();
    EXPECT_NE(form->result(), QDialog::Accepted);
  }
  // Three boxes for three attempts, two subjects and one recipient: each refusal is told to the
  // user exactly once.
  EXPECT_EQ(ok.shown().size(), 3u);
  EXPECT_TRUE(Received().isEmpty());
}

// Each dialog is destroyed before the next is built, so a kept value can only travel through the
// state they share.
TEST_F(SendImageForm, CancelForgetsTheEditsOkKeepsThem) {
  {
    auto form = std::make_unique<TSendImageForm>(program_, doc_, session_);
    form->SMTPServerEdit->setText(QStringLiteral("mail.example.org"));
    form->CancelBtn->click();
  }
  EXPECT_TRUE(
      std::make_unique<TSendImageForm>(program_, doc_, session_)->SMTPServerEdit->text().isEmpty());
  {
    auto form = std::make_unique<TSendImageForm>(program_, doc_, session_);
    form->SMTPServerEdit->setText(QStringLiteral("mail.example.org"));
    // Accepting directly closes the dialog without sending, so this needs no server and tries only
    // the storing of the fields.
    form->accept();
  }
  auto form = std::make_unique<TSendImageForm>(program_, doc_, session_);
  EXPECT_EQ(form->SMTPServerEdit->text(), QStringLiteral("mail.example.org"));
}

}  // namespace
