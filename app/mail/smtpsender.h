// Hands a finished message to an SMTP server through libcurl (loaded with the first
// message): encrypted with STARTTLS or from the first byte, certificates always verified,
// the password only after encryption; unencrypted only to a server on this machine.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>

enum class MailSecurity { StartTls = 0, ImplicitTls = 1, PlainLoopback = 2 };

struct SmtpAccount {
  QString server;
  int port = 587;
  MailSecurity security = MailSecurity::StartTls;
  QString user, password;  // no login when user is empty
  QString caFile;          // extra trusted certificates (tests); empty: the system's
};

enum class SmtpOutcome {
  Sent,
  Failed,  // anything else, with the server's or libcurl's words in detail
  RecipientNotFound,
  AuthenticationFailed,
  NotEncrypted,  // the server offers no STARTTLS, or plain text to another machine
  Cancelled,
  LibraryMissing,  // libcurl cannot be loaded: the loader's words in detail
};

struct SmtpResult {
  SmtpOutcome outcome = SmtpOutcome::Failed;
  QString detail;
};

// Whether host names this machine: "localhost", 127.0.0.0/8 or ::1.
bool IsLoopbackHost(const QString& host);

// Blocks until the server has the message or refuses it. cancel is polled during the
// transfer; progress gets the bytes sent so far and the total.
SmtpResult SendSmtpMessage(const SmtpAccount& account, const QString& from, const QString& to,
                           const QByteArray& message, const std::atomic<bool>& cancel,
                           const std::function<void(qint64, qint64)>& progress = {});
