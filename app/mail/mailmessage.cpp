/*
 * Turns checked fields and an image into the bytes of one e-mail. The two checks only judge a
 * field; BuildMailMessage calls neither and puts addresses into the headers unchanged, so they
 * must have run before it. Free header text passes through EncodeHeaderText, and the body through
 * WithCrLf before the boundary is compared with it. Nothing is kept between calls.
 */
#include "mail/mailmessage.h"

#include <QLocale>
#include <QRegularExpression>
#include <cstdlib>

bool HasLineBreak(const QString& field) {
  return field.contains(QLatin1Char('\r')) || field.contains(QLatin1Char('\n')) ||
         field.contains(QChar(0));
}

bool IsMailAddress(const QString& address) {
  static const QRegularExpression pattern(
      QStringLiteral(R"(^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)*$)"));
  // The pattern already rules out empty domain labels; the dot tests are for the part before the
  // "@", where the pattern lets dots stand anywhere. A domain without a dot passes.
  return address.size() <= 254 && pattern.match(address).hasMatch() &&
         !address.startsWith(QLatin1Char('.')) && !address.contains(QStringLiteral("..")) &&
         !address.contains(QStringLiteral(".@"));
}

QByteArray EncodeHeaderText(const QString& text) {
  bool plain = true;
  for (const QChar c : text) plain = plain && c.unicode() >= 0x20 && c.unicode() < 0x7F;
  // Plain text holding "=?" is encoded too, since a mail reader could take it for an encoded word.
  if (plain && !text.contains(QStringLiteral("=?"))) return text.toLatin1();
  // Encoded words of at most 75 characters, split between whole characters.
  QByteArray result;
  QByteArray chunk;
  const auto flush = [&] {
    if (chunk.isEmpty()) return;
    if (!result.isEmpty()) result += "\r\n ";
    result += "=?UTF-8?B?" + chunk.toBase64() + "?=";
    chunk.clear();
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A surrogate pair is converted as one unit; its halves alone are not valid UTF-8.
    qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QByteArray bytes = text.mid(i, length).toUtf8();
    // 45 bytes give 60 base64 characters, 72 with the 12 of the wrapper; a 46th byte would give
    // 64, so it starts a new word.
    if ((chunk.size() + bytes.size() + 2) / 3 * 4 > 60) flush();
    chunk += bytes;
    i += length - 1;
  }
  flush();
  return result;
}

QByteArray WithCrLf(const QString& text) {
  QString lines = text;
  // CRLF pairs go first; otherwise the CR of a pair would become a second line break.
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return lines.toUtf8();
}

namespace {

QByteArray Mailbox(const QString& name, const QString& address) {
  if (name.isEmpty()) return address.toLatin1();
  QByteArray display = EncodeHeaderText(name);
  // An encoded word must stay outside quotes, where readers would not decode it.
  if (display == name.toLatin1()) {  // plain text: quote it, escaping quotes and backslashes
    QByteArray quoted = "\"";
    for (const char c : display) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    display = quoted + "\"";
  }
  return display + " <" + address.toLatin1() + ">";
}

QByteArray Base64Lines(const QByteArray& data) {
  const QByteArray encoded = data.toBase64();
  QByteArray lines;
  for (qsizetype i = 0; i < encoded.size(); i += 76) lines += encoded.mid(i, 76) + "\r\n";
  return lines;
}

QByteArray RfcDate(const QDateTime& date) {
  // The sign is written separately, so -210 minutes becomes "-0330".
  const int offset = date.offsetFromUtc() / 60, magnitude = std::abs(offset);
  return QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1() +
         (offset < 0 ? "-" : "+") + QByteArray::number(magnitude / 60).rightJustified(2, '0') +
         QByteArray::number(magnitude % 60).rightJustified(2, '0');
}

}  // namespace

QByteArray BuildMailMessage(const MailFields& fields, const MailAttachment& attachment,
                            const QDateTime& date, const QByteArray& messageId) {
  const QByteArray body = WithCrLf(fields.body);
  // The underscores cannot occur in base64, so only the body needs searching.
  QByteArray boundary = "=_tessaline_" + messageId.toHex().left(24) + "_=";
  while (body.contains(boundary)) boundary += '_';
  QByteArray m;
  m += "Date: " + RfcDate(date) + "\r\n";
  m += "From: " + Mailbox(fields.fromName, fields.from) + "\r\n";
  if (!fields.replyTo.isEmpty()) m += "Reply-To: " + fields.replyTo.toLatin1() + "\r\n";
  m += "To: " + fields.to.toLatin1() + "\r\n";
  m += "Subject: " + EncodeHeaderText(fields.subject) + "\r\n";
  m += "Message-ID: <" + messageId + ">\r\n";
  m += "MIME-Version: 1.0\r\n";
  m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  m += "--" + boundary + "\r\n";
  m += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
  m += body + "\r\n";
  m += "--" + boundary + "\r\n";
  const QByteArray name = EncodeHeaderText(attachment.fileName);
  QByteArray quotedName = name;
  // Backslashes first, or those added before quotes would be doubled.
  quotedName.replace('\\', "\\\\").replace('"', "\\\"");
  m += "Content-Type: " + attachment.contentType + "; name=\"" + quotedName + "\"\r\n";
  m += "Content-Transfer-Encoding: base64\r\n";
  m += "Content-Disposition: attachment; filename=\"" + quotedName + "\"\r\n\r\n";
  m += Base64Lines(attachment.data);
  m += "--" + boundary + "--\r\n";
  return m;
}
