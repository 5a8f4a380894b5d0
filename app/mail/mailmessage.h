// The e-mail that carries an image: checked header fields and a MIME message with a plain
// text body and the image as a base64 attachment, CRLF line ends throughout.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

struct MailFields {
  QString from, fromName, replyTo, to, subject, body;
};

// A field that would break out of its header line or the SMTP command it ends up in:
// carriage return, line feed or NUL.
bool HasLineBreak(const QString& field);
// A plain address local@domain: no spaces, angle brackets, quotes, commas or line breaks,
// one "@" with text on both sides and a dot-free-of-edges domain.
bool IsMailAddress(const QString& address);
// A header text as is when it is printable ASCII, otherwise as RFC 2047 encoded words.
QByteArray EncodeHeaderText(const QString& text);
// Every line end of text as CRLF.
QByteArray WithCrLf(const QString& text);

struct MailAttachment {
  QString fileName;  // the name shown to the recipient (no folder)
  QByteArray contentType;
  QByteArray data;
};

// The whole message. Fields must have passed the checks above (the caller refuses the
// send otherwise); the boundary never occurs in the body or the base64 lines.
QByteArray BuildMailMessage(const MailFields& fields, const MailAttachment& attachment,
                            const QDateTime& date, const QByteArray& messageId);
