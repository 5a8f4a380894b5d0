/*
 * Runs one finished message through a single blocking libcurl SMTP transfer and turns the way it
 * ends into an SmtpOutcome. SendSmtpMessage refuses plain text to another host before libcurl is
 * even asked for, then sets up an easy handle whose two callbacks share one Upload on its stack.
 * ReadMessage feeds the bytes and advances the count; TransferInfo reports that count and turns
 * the cancel flag into an abort. The reply code is read before the handle is freed, because the
 * outcome depends on it.
 */
#include "mail/smtpsender.h"

#include <arpa/inet.h>
#include <cstring>

#include "mail/curlapi.h"

namespace {

// Borrows the caller's message, flag and callback, so it must not outlive the SendSmtpMessage call
// that builds it.
struct Upload {
  const QByteArray& data;
  qsizetype sent = 0;
  const std::atomic<bool>& cancel;
  const std::function<void(qint64, qint64)>& progress;
};

// Copies as much as fits and returns 0 once everything is handed over, which libcurl takes as the
// end of the message. With 100000 bytes and room for 65536, the calls return 65536, 34464 and 0.
size_t ReadMessage(char* buffer, size_t size, size_t count, void* user) {
  auto& upload = *static_cast<Upload*>(user);
  const size_t room = size * count;
  const size_t left = static_cast<size_t>(upload.data.size() - upload.sent);
  const size_t n = std::min(room, left);
  std::memcpy(buffer, upload.data.constData() + upload.sent, n);
  upload.sent += static_cast<qsizetype>(n);
  return n;
}

// Ignores libcurl's own counters and reports the bytes ReadMessage has handed over. A nonzero
// return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which becomes Cancelled.
int TransferInfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& upload = *static_cast<Upload*>(user);
  if (upload.progress) upload.progress(upload.sent, upload.data.size());
  return upload.cancel.load() ? 1 : 0;
}

}  // namespace

bool IsLoopbackHost(const QString& host) {
  if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
  QString bare = host;
  if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']')))
    bare = bare.mid(1, bare.size() - 2);
  const QByteArray text = bare.toLatin1();
  in_addr v4{};
  if (inet_pton(AF_INET, text.constData(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.constData(), &v6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

SmtpResult SendSmtpMessage(const SmtpAccount& account, const QString& from, const QString& to,
                           const QByteArray& message, const std::atomic<bool>& cancel,
                           const std::function<void(qint64, qint64)>& progress) {
  if (account.security == MailSecurity::PlainLoopback && !IsLoopbackHost(account.server))
    return {SmtpOutcome::NotEncrypted, account.server};
  QString missing;
  const CurlApi* api = Curl(&missing);
  if (api == nullptr) return {SmtpOutcome::LibraryMissing, missing};
  CURL* curl = api->easy_init();
  if (curl == nullptr) return {SmtpOutcome::Failed, QStringLiteral("libcurl")};

  const QByteArray scheme = account.security == MailSecurity::ImplicitTls ? "smtps://" : "smtp://";
  QByteArray host = account.server.toUtf8();
  // Without brackets the colons of an IPv6 address would run into the port: ::1 with port 587 must
  // become [::1]:587.
  if (host.contains(':') && !host.startsWith('[')) host = '[' + host + ']';
  const QByteArray url = scheme + host + ':' + QByteArray::number(account.port);
  const QByteArray mailFrom = '<' + from.toUtf8() + '>';
  const QByteArray rcpt = '<' + to.toUtf8() + '>';
  const QByteArray user = account.user.toUtf8(), password = account.password.toUtf8();
  const QByteArray caFile = account.caFile.toUtf8();
  curl_slist* recipients = api->slist_append(nullptr, rcpt.constData());
  Upload upload{message, 0, cancel, progress};
  char error[CURL_ERROR_SIZE] = {};

  api->easy_setopt(curl, CURLOPT_URL, url.constData());
  api->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // CURLUSESSL_ALL makes the transfer fail when the server offers no STARTTLS, instead of going on
  // in clear text with the login.
  if (account.security == MailSecurity::StartTls)
    api->easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  api->easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  api->easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.isEmpty()) api->easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
  if (!user.isEmpty()) {
    api->easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    api->easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
  }
  api->easy_setopt(curl, CURLOPT_MAIL_FROM, mailFrom.constData());
  // libcurl does not copy this list, so it may be freed only after easy_perform.
  api->easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
  api->easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  api->easy_setopt(curl, CURLOPT_READFUNCTION, ReadMessage);
  api->easy_setopt(curl, CURLOPT_READDATA, &upload);
  api->easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
  // libcurl calls TransferInfo only while NOPROGRESS is 0; otherwise neither progress nor cancel
  // would work.
  api->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  api->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, TransferInfo);
  api->easy_setopt(curl, CURLOPT_XFERINFODATA, &upload);
  api->easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  api->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
  api->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);

  const CURLcode code = api->easy_perform(curl);
  long reply = 0;
  api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
  api->slist_free_all(recipients);
  api->easy_cleanup(curl);

  const QString detail = QString::fromUtf8(error[0] ? error : api->easy_strerror(code));
  switch (code) {
    case CURLE_OK:
      return {SmtpOutcome::Sent, {}};
    case CURLE_ABORTED_BY_CALLBACK:
      return {SmtpOutcome::Cancelled, {}};
    case CURLE_LOGIN_DENIED:
      return {SmtpOutcome::AuthenticationFailed, detail};
    case CURLE_USE_SSL_FAILED:
      return {SmtpOutcome::NotEncrypted, detail};
    default:
      break;
  }
  // Only a permanent refusal of the RCPT command blames the recipient. A temporary 450, or a 550
  // to another command, stays Failed with its detail.
  if (detail.startsWith(QStringLiteral("RCPT failed")) && reply >= 550 && reply <= 553)
    return {SmtpOutcome::RecipientNotFound, to};
  return {SmtpOutcome::Failed, detail};
}
