// Sending through a real SMTP server on this machine (aiosmtpd, started per test with a
// certificate made for the test): the message arrives whole, and each refusal of the
// server maps to its outcome.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <memory>

#include "mail/mailmessage.h"
#include "mail/smtpsender.h"
#include "mail/tests/local_smtp_server.h"
#include "support/loaded_library.h"

namespace {

// One certificate serves the whole suite, while each test has its own output folder and message.
// Tests start their own servers because the options differ from case to case.
class SmtpSender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    int argc = 1;
    static char name[] = "smtpsender_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) app_ = new QCoreApplication(argc, argv);
    certs_ = new QTemporaryDir;
    const QString dir = certs_->path();
    QProcess openssl;  // its chatter stays in the unread pipes
    openssl.start(
        QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
         QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
         QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
         QStringLiteral("-addext"), QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"),
         QStringLiteral("-keyout"), dir + QStringLiteral("/key.pem"), QStringLiteral("-out"),
         dir + QStringLiteral("/cert.pem")});
    // Waits up to a minute. A missing openssl, a timeout or an error code leaves this false, and
    // SetUp then fails each test before its body runs.
    certReady_ = openssl.waitForFinished(60000) && openssl.exitCode() == 0;
  }
  static void TearDownTestSuite() {
    delete certs_;
    certs_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(certReady_) << "openssl could not make a certificate"; }

  // With these options the server can offer STARTTLS; without them it speaks plain text only.
  QStringList TlsOptions() const {
    return {QStringLiteral("--cert"), certs_->path() + QStringLiteral("/cert.pem"),
            QStringLiteral("--key"), certs_->path() + QStringLiteral("/key.pem")};
  }
  // Leaves security at its StartTls default and the user empty, so a test has to ask for a login
  // or for plain text itself.
  SmtpAccount Account(int port) const {
    SmtpAccount account;
    account.server = QStringLiteral("127.0.0.1");
    account.port = port;
    account.caFile = certs_->path() + QStringLiteral("/cert.pem");
    return account;
  }
  SmtpResult Send(const SmtpAccount& account,
                  const QString& to = QStringLiteral("bob@example.org")) {
    // cancel_ stays false and no progress callback is passed, so TransferInfo lets each of these
    // transfers run to its end.
    return SendSmtpMessage(account, QStringLiteral("alice@example.org"), to, message_, cancel_);
  }
  // The server numbers its messages from 1; an empty result means that the file is not there.
  QByteArray Received(int n) {
    QFile file(out_.filePath(QString::number(n) + QStringLiteral(".eml")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  static inline QCoreApplication* app_ = nullptr;
  static inline QTemporaryDir* certs_ = nullptr;
  static inline bool certReady_ = false;
  QTemporaryDir out_;
  std::atomic<bool> cancel_{false};
  // Mixes zero bytes, bare line feeds and dots at line starts, which a text-minded transfer would
  // damage. The explicit size keeps the zeros from cutting the data short and counts the literal's
  // closing zero too: 18 bytes, repeated to 9000.
  QByteArray attachment_ = QByteArray("\x89PNG\r\n\x1a\n\0\0\x01\x02.\r\n.\n", 18).repeated(500);
  // Must stay declared after attachment_, since members are initialised in that order. The fixed
  // time and message id make the headers predictable, and the body holds a line with a lone dot.
  QByteArray message_ = BuildMailMessage(
      {QStringLiteral("alice@example.org"), QStringLiteral("Alice Ärger"), QString(),
       QStringLiteral("bob@example.org"), QStringLiteral("Grüße: a photo"),
       QStringLiteral("Hello\nsecond line\n.\nafter a lone dot")},
      {QStringLiteral("photo.png"), "image/png", attachment_},
      QDateTime(QDate(2026, 12, 17), QTime(13, 5, 0), QTimeZone::utc()), "42.abc@tessaline");
};

// The first "--" after the headers ends the attachment, since Base64 itself contains no hyphen.
QByteArray AttachmentOf(const QByteArray& mail) {
  const qsizetype start = mail.indexOf("Content-Disposition: attachment");
  const qsizetype body = mail.indexOf("\r\n\r\n", start) + 4;
  const qsizetype end = mail.indexOf("--", body);
  return QByteArray::fromBase64(mail.mid(body, end - body));
}

// First in this file: libcurl comes with the first message, not with the program.
TEST_F(SmtpSender, StartTlsWithLoginDeliversTheWholeMessage) {
  // Holds only while nothing earlier in this process has sent a message, so the order of the tests
  // matters.
  EXPECT_FALSE(LibraryLoaded("libcurl.so.4"));
  LocalSmtpServer server(out_.path(), TlsOptions() + QStringList{QStringLiteral("--login"),
                                                                 QStringLiteral("alice:s3cret")});
  ASSERT_GT(server.Port(), 0);
  SmtpAccount account = Account(server.Port());
  account.user = QStringLiteral("alice");
  account.password = QStringLiteral("s3cret");
  const SmtpResult result = Send(account);
  ASSERT_EQ(result.outcome, SmtpOutcome::Sent) << result.detail.toStdString();
  EXPECT_TRUE(LibraryLoaded("libcurl.so.4"));
  const QByteArray mail = Received(1);
  EXPECT_TRUE(mail.startsWith("Date: Thu, 17 Dec 2026 13:05:00 +0000\r\n"))
      << mail.left(400).constData();
  EXPECT_TRUE(mail.contains("\r\nMessage-ID: <42.abc@tessaline>\r\n"));
  // The subject is 16 bytes in UTF-8, which gives 24 Base64 characters and a word of 36, short
  // enough to stay in one piece.
  EXPECT_TRUE(mail.contains("\r\nSubject: =?UTF-8?B?" + QByteArray("Grüße: a photo").toBase64() +
                            "?=\r\n"));
  // A line with only a dot ends an SMTP message. libcurl has to double such a dot on the way out
  // and the server has to remove the extra one, or the text would stop here.
  EXPECT_TRUE(mail.contains("\r\n.\r\nafter a lone dot")) << "dot-stuffing lost the lone dot";
  EXPECT_EQ(AttachmentOf(mail), attachment_);
}

// Each block runs its own server, which ends with the block, so the options of one case cannot
// affect the next.
TEST_F(SmtpSender, ServerRefusalsMapToTheirOutcomes) {
  {  // a recipient the server does not know
    LocalSmtpServer server(
        out_.path(),
        TlsOptions() + QStringList{QStringLiteral("--refuse"), QStringLiteral("bob@example.org")});
    // Passes only if the server answers RCPT with a code from 550 to 553; another code would come
    // back as Failed.
    const SmtpResult result = Send(Account(server.Port()));
    EXPECT_EQ(result.outcome, SmtpOutcome::RecipientNotFound) << result.detail.toStdString();
  }
  {  // a wrong password
    LocalSmtpServer server(out_.path(), TlsOptions() + QStringList{QStringLiteral("--login"),
                                                                   QStringLiteral("alice:right")});
    SmtpAccount account = Account(server.Port());
    account.user = QStringLiteral("alice");
    account.password = QStringLiteral("wrong");
    EXPECT_EQ(Send(account).outcome, SmtpOutcome::AuthenticationFailed);
  }
  {  // a certificate nobody vouches for
    LocalSmtpServer server(out_.path(), TlsOptions());
    SmtpAccount account = Account(server.Port());
    // With no file given, libcurl falls back on the system's certificates, which do not include
    // the one made for this suite.
    account.caFile.clear();
    const SmtpResult result = Send(account);
    // There is no outcome of its own for a bad certificate, so the test asks only that the message
    // was not sent.
    EXPECT_NE(result.outcome, SmtpOutcome::Sent);
    EXPECT_TRUE(Received(1).isEmpty());
  }
  EXPECT_TRUE(Received(1).isEmpty());
}

TEST_F(SmtpSender, PlainTextOnlyToThisMachineAndOnlyWhenChosen) {
  LocalSmtpServer server(out_.path(), {});  // no STARTTLS at all
  SmtpAccount account = Account(server.Port());
  // The account still asks for STARTTLS, which this server lacks: the transfer must fail rather
  // than fall back to plain text.
  EXPECT_EQ(Send(account).outcome, SmtpOutcome::NotEncrypted);
  EXPECT_TRUE(Received(1).isEmpty());
  account.security = MailSecurity::PlainLoopback;
  EXPECT_EQ(Send(account).outcome, SmtpOutcome::Sent);
  EXPECT_FALSE(Received(1).isEmpty());
  // The host check refuses this before libcurl is used, so the test needs neither a name lookup
  // nor a network.
  account.server = QStringLiteral("mail.example.org");
  EXPECT_EQ(Send(account).outcome, SmtpOutcome::NotEncrypted);
}

TEST(IsLoopbackHost, Names) {
  EXPECT_TRUE(IsLoopbackHost(QStringLiteral("localhost")));
  EXPECT_TRUE(IsLoopbackHost(QStringLiteral("127.0.0.1")));
  // The whole 127 block counts as this machine, not just 127.0.0.1.
  EXPECT_TRUE(IsLoopbackHost(QStringLiteral("127.8.9.1")));
  EXPECT_TRUE(IsLoopbackHost(QStringLiteral("::1")));
  EXPECT_TRUE(IsLoopbackHost(QStringLiteral("[::1]")));
  EXPECT_FALSE(IsLoopbackHost(QStringLiteral("10.0.0.1")));
  // The name must match as a whole; a host that merely begins with localhost can be anywhere.
  EXPECT_FALSE(IsLoopbackHost(QStringLiteral("localhost.example.org")));
  // Empty text is neither the name nor a valid address of either kind, so it falls through to
  // false.
  EXPECT_FALSE(IsLoopbackHost(QString()));
}

}  // namespace
