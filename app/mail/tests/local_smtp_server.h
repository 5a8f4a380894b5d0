// Test support: the local SMTP server of the mail tests (smtp_test_server.py) as one
// process per test; closing its input ends it.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdlib>

class LocalSmtpServer {
 public:
  LocalSmtpServer(const QString& outDir, const QStringList& options) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("/usr/bin/python3"),
                   QStringList{QString::fromLocal8Bit(qgetenv("TESSALINE_SOURCE_DIR")) +
                                   QStringLiteral("/app/mail/tests/smtp_test_server.py"),
                               QStringLiteral("--out"), outDir} +
                       options);
    if (process_.waitForReadyRead(20000)) port_ = process_.readLine().trimmed().toInt();
  }
  ~LocalSmtpServer() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(10000)) process_.kill();
  }
  LocalSmtpServer(const LocalSmtpServer&) = delete;
  LocalSmtpServer& operator=(const LocalSmtpServer&) = delete;
  int Port() const { return port_; }

 private:
  QProcess process_;
  int port_ = 0;
};
