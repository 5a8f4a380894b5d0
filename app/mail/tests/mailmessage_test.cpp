// The message's header fields: what is refused, how text is encoded, and that no field
// can add a header line or a recipient.
#include <gtest/gtest.h>

#include "mail/mailmessage.h"

namespace {

// The refused addresses cover a missing or doubled @, an empty side, spaces, a display name, a
// list, a line break and misplaced dots. A host without a dot is accepted, as alice@localhost
// shows.
TEST(MailFieldChecks, AddressesAndLineBreaks) {
  struct Case {
    const char* address;
    bool valid;
  } cases[] = {
      {"alice@example.org", true},
      {"a.b+tag@mail.example.org", true},
      {"alice@localhost", true},
      {"alice", false},
      {"@example.org", false},
      {"alice@", false},
      {"alice@@example.org", false},
      {"alice @example.org", false},
      {"Alice <alice@example.org>", false},
      {"a@b.org,c@d.org", false},
      {"alice@example.org\r\nBcc: x@y.z", false},
      {".alice@example.org", false},
      {"al..ice@example.org", false},
      {"alice@example..org", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsMailAddress(QString::fromUtf8(c.address)), c.valid) << c.address;
  EXPECT_TRUE(HasLineBreak(QStringLiteral("Hi\r\nBcc: eve@example.org")));
  EXPECT_TRUE(HasLineBreak(QStringLiteral("Hi\nthere")));
  // A zero character counts as a line break too. It is added as a QChar, so it really is inside
  // the string being checked.
  EXPECT_TRUE(HasLineBreak(QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b")));
  EXPECT_FALSE(HasLineBreak(QStringLiteral("A subject: with colon")));
}

TEST(EncodeHeaderText, PlainStaysEncodedWordsDecodeBack) {
  EXPECT_EQ(EncodeHeaderText(QStringLiteral("Holiday photo")), QByteArray("Holiday photo"));
  const QString text =
      QStringLiteral("Grüße aus Köln – ein sehr langer Betreff mit Umlauten äöü und 🎉");
  const QByteArray encoded = EncodeHeaderText(text);
  QByteArray decoded;
  // Splitting at spaces gives one encoded word per piece; trimming removes the line break a folded
  // header leaves at a word's end.
  for (const QByteArray& word : encoded.split(' ')) {
    const QByteArray trimmed = word.trimmed();
    ASSERT_TRUE(trimmed.startsWith("=?UTF-8?B?") && trimmed.endsWith("?=")) << trimmed.constData();
    // 75 characters is the limit the MIME standard sets for one encoded word, so a long subject
    // has to be spread over several.
    ASSERT_LE(trimmed.size(), 75);
    // The prefix takes 10 characters and the closing ?= takes 2, so the Base64 text starts at 10
    // and is 12 shorter than the word.
    decoded += QByteArray::fromBase64(trimmed.mid(10, trimmed.size() - 12));
  }
  EXPECT_EQ(QString::fromUtf8(decoded), text);
  // Text that looks like an encoded word is encoded itself.
  EXPECT_TRUE(EncodeHeaderText(QStringLiteral("=?x?")).startsWith("=?UTF-8?B?"));
}

// The body mixes all three line endings, LF, CRLF and a lone CR, and each must come out as exactly
// one CRLF. The quotes in the sender's name must be escaped to stay inside the quoted name.
TEST(BuildMailMessage, BodyLinesBecomeCrLfAndNoFieldAddsALine) {
  MailFields fields{QStringLiteral("alice@example.org"),
                    QStringLiteral("Alice \"A\" Smith"),
                    QString(),
                    QStringLiteral("bob@example.org"),
                    QStringLiteral("Pictures"),
                    QStringLiteral("one\ntwo\r\nthree\rfour")};
  const QByteArray mail = BuildMailMessage(fields, {QStringLiteral("a.png"), "image/png", "xyz"},
                                           QDateTime::currentDateTimeUtc(), "1@t");
  EXPECT_TRUE(mail.contains("one\r\ntwo\r\nthree\r\nfour\r\n"));
  EXPECT_TRUE(mail.contains("From: \"Alice \\\"A\\\" Smith\" <alice@example.org>\r\n"));
  EXPECT_FALSE(mail.contains("\n\n"));
  // Each piece before an LF must end in CR, which rules out a bare LF anywhere in the message; the
  // empty piece after the final LF is let through.
  for (const QByteArray& line : mail.split('\n'))
    EXPECT_TRUE(line.isEmpty() || line.endsWith('\r'));
  // A blank line survives as its own CRLF and is not merged with the one before it.
  EXPECT_EQ(WithCrLf(QStringLiteral("a\n\nb")), QByteArray("a\r\n\r\nb"));
}

}  // namespace
