/*
 * Sends one mail per call over SMTP on libcurl. send() turns the message into a PreparedMail: the
 * URL picks smtps on port 465, and line breaks are flattened out of addresses and header text. The
 * Date, From, To, Subject and Message-ID headers are built by hand, the subject as encoded words
 * when it is not ASCII. A non-ASCII attachment name gets its own Content-Disposition lines.
 * sendPrepared then builds a multipart body (quoted-printable text plus a base64 attachment) on
 * the TransferRunner's worker.
 */
#include "CurlMailClient.h"

#include "CurlTransfer.h"
#include "OpenSslCertificateCheck.h"
#include "ServerAddress.h"

#include <QLocale>
#include <QUuid>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace vigilor {

namespace {

// Header values come from settings: a line break there must not start a header
// of its own.
QString oneLine(QString text) {
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text;
}

bool isAscii(const QString& text) {
  // A QChar is a UTF-16 unit, so a surrogate of any character outside the BMP also counts as
  // non-ASCII.
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Non-ASCII header text as RFC 2047 encoded words, each short enough for a line.
QString headerText(const QString& text) {
  if (isAscii(text)) {
    return text;
  }
  QStringList words;
  qsizetype start = 0;
  while (start < text.size()) {
    // Chunks of at most 12 UTF-16 units; even at 3 UTF-8 bytes each, the base64 word stays well
    // short of a line.
    qsizetype length = std::min<qsizetype>(12, text.size() - start);
    // Example: when the 12th unit is a high surrogate and the 13th its low half, the word takes 13
    // units, so the pair is never split between two words.
    if (start + length < text.size() && text.at(start + length).isLowSurrogate()) {
      ++length;  // keep a surrogate pair in one word
    }
    const QByteArray utf8 = text.mid(start, length).toUtf8();
    words << QStringLiteral("=?UTF-8?B?") + QString::fromLatin1(utf8.toBase64()) +
                 QStringLiteral("?=");
    start += length;
  }
  return words.join(QLatin1Char(' '));
}

QString dateHeader(const QDateTime& date) {
  // Example: an offset of -19800 s is -330 minutes, magnitude 330, giving "-0530"; zero offset
  // gives "+0000".
  const int offsetMinutes = date.offsetFromUtc() / 60;
  const int magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  // The C locale keeps day and month names in English whatever the system language is.
  return QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")) +
         (offsetMinutes < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
         QStringLiteral("%1%2")
             .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
             .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

QString messageId(const QString& from) {
  QString domain = from.section(QLatin1Char('@'), -1).trimmed();
  domain.remove(QLatin1Char('>'));
  // Without any '@', section() returns the whole text, so that case is caught here rather than by
  // the empty check.
  if (!from.contains(QLatin1Char('@')) || domain.isEmpty()) {
    domain = QStringLiteral("vigilor.invalid");
  }
  return QLatin1Char('<') + QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('@') +
         oneLine(domain).remove(QLatin1Char(' ')) + QLatin1Char('>');
}

// The Content-Disposition header lines of an attachment whose name is not
// plain ASCII: the name itself as RFC 2231 UTF-8, cut into numbered
// continuations so no line grows long, then an ASCII stand-in for readers
// without RFC 2231. Readers that know both take the first.
std::vector<std::string> dispositionLines(const QString& name) {
  // attr-char of RFC 5987; every other byte is percent-encoded.
  const auto isAttrChar = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$&+-.^_`|~").find(c) != std::string_view::npos;
  };
  // The charset and empty language prefix open the first chunk and count toward its 60-character
  // limit.
  std::vector<std::string> chunks{"UTF-8''"};
  for (const char byte : name.toUtf8()) {
    std::string encoded(1, byte);
    if (!isAttrChar(byte)) {
      // Example: byte 0xC3 gives "c3", upper-cased to "%C3"; byte 0x0A gives "a", padded to "%0A".
      encoded = '%' + QByteArray::number(static_cast<unsigned char>(byte), 16)
                          .toUpper()
                          .rightJustified(2, '0')
                          .toStdString();
    }
    // A percent triple is appended whole, so no escape is ever cut between two continuations.
    if (chunks.back().size() + encoded.size() > 60) {
      chunks.emplace_back();
    }
    chunks.back() += encoded;
  }
  std::string fallback;
  // Each code point outside printable ASCII becomes one '_', so "café.jpg" gives "caf_.jpg";
  // quotes and backslashes are escaped for the quoted string.
  for (const char32_t c : name.toUcs4()) {
    if (c == U'"' || c == U'\\') {
      fallback += '\\';
    }
    fallback += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '_';
  }

  std::vector<std::string> lines{"Content-Disposition: attachment;"};
  // A name that fits one chunk uses the unnumbered filename* form; longer ones get filename*0*,
  // filename*1* and so on.
  if (chunks.size() == 1) {
    lines.push_back(" filename*=" + chunks.front() + ";");
  } else {
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      lines.push_back(" filename*" + std::to_string(i) + "*=" + chunks[i] + ";");
    }
  }
  // The last parameter has no trailing semicolon, ending the header.
  lines.push_back(" filename=\"" + fallback + "\"");
  return lines;
}

// Only .jpg and .jpeg, in any case, get a named type; every other name is sent as octet-stream.
std::string mimeTypeFor(const QString& name) {
  const QString lower = name.toLower();
  if (lower.endsWith(QStringLiteral(".jpg")) || lower.endsWith(QStringLiteral(".jpeg"))) {
    return "image/jpeg";
  }
  return "application/octet-stream";
}

// Everything the worker needs, in the library's terms, copied before it starts.
struct PreparedMail {
  std::string url;
  bool implicitTls = false;
  std::string from;
  std::vector<std::string> recipients;
  std::vector<std::string> headers;
  std::string body;
  std::string attachmentName;
  std::vector<std::string> attachmentDisposition;  // for a name that is not ASCII
  std::string attachmentType;
  QByteArray attachmentData;
  bool login = false;
  std::string user;
  std::string password;
  long connectTimeoutMs = 5000;
  std::chrono::seconds stallTimeout = kStallTimeout;
  QString pinnedCertificate;
};

TransferResult sendPrepared(const PreparedMail& mail, const std::atomic<bool>& abort) {
  char errors[CURL_ERROR_SIZE];
  curl::Slist recipients;
  curl::Slist headers;
  curl::Mime mime;  // declared before the handle, so freed after it
  curl::TransferWatch watch(abort, mail.stallTimeout);
  tls::CertificateCheck certificates(mail.pinnedCertificate);
  curl::Easy easy = curl::newEasy(watch, errors);
  if (!easy) {
    return {TransferStatus::kFailed, QStringLiteral("no curl handle")};
  }
  CURL* h = easy.get();
  // Each recipient goes into the envelope list, separate from the To header text.
  for (const std::string& to : mail.recipients) {
    if (!curl::append(recipients, to)) {
      return {TransferStatus::kFailed, QStringLiteral("out of memory")};
    }
  }
  for (const std::string& header : mail.headers) {
    if (!curl::append(headers, header)) {
      return {TransferStatus::kFailed, QStringLiteral("out of memory")};
    }
  }
  mime.reset(curl_mime_init(h));
  curl_mimepart* body = curl_mime_addpart(mime.get());
  curl_mime_data(body, mail.body.data(), mail.body.size());
  curl_mime_type(body, "text/plain; charset=UTF-8");
  // Quoted-printable keeps long or 8-bit body lines within what mail servers accept.
  curl_mime_encoder(body, "quoted-printable");
  if (!mail.attachmentName.empty()) {
    curl_mimepart* file = curl_mime_addpart(mime.get());
    curl_mime_data(file, mail.attachmentData.constData(),
                   static_cast<size_t>(mail.attachmentData.size()));
    // An empty disposition list means the name is ASCII, so the library's own filename parameter
    // is enough.
    if (mail.attachmentDisposition.empty()) {
      curl_mime_filename(file, mail.attachmentName.c_str());
    } else {
      // The library writes a name as raw 8-bit text, which mail readers
      // show as "caf?.jpg"; our own header takes the place of its one.
      curl::Slist disposition;
      for (const std::string& line : mail.attachmentDisposition) {
        if (!curl::append(disposition, line)) {
          return {TransferStatus::kFailed, QStringLiteral("out of memory")};
        }
      }
      // The last argument hands the list to the part, so release() stops the local wrapper from
      // freeing it a second time.
      curl_mime_headers(file, disposition.release(), 1);
    }
    curl_mime_type(file, mail.attachmentType.c_str());
    // Without it the lines of binary data are too long for any server.
    curl_mime_encoder(file, "base64");
  }

  curl_easy_setopt(h, CURLOPT_URL, mail.url.c_str());
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, mail.connectTimeoutMs);
  curl::useCertificateCheck(h, certificates);
  // With implicit TLS the connection is encrypted from the start; otherwise TLS is upgraded to
  // only when the server offers it.
  if (!mail.implicitTls) {
    curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  }
  curl_easy_setopt(h, CURLOPT_MAIL_FROM, mail.from.c_str());
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());
  // For SMTP, libcurl writes this list as the message's top-level headers.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());
  if (mail.login) {
    curl_easy_setopt(h, CURLOPT_USERNAME, mail.user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, mail.password.c_str());
    // Restricts authentication to the LOGIN mechanism.
    curl_easy_setopt(h, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
  }
  return curl::resultOf(curl_easy_perform(h), errors, watch, &certificates);
}

}  // namespace

CurlMailClient::CurlMailClient(std::chrono::seconds stallTimeout)
    : runner_(std::make_unique<curl::TransferRunner>()), stallTimeout_(stallTimeout) {}

CurlMailClient::~CurlMailClient() = default;

bool CurlMailClient::busy() const { return runner_->busy(); }

void CurlMailClient::shutDown() { runner_->shutDown(); }

TransferResult CurlMailClient::send(const MailMessage& message) {
  const std::optional<ServerAddress> server = ParseServerAddress(message.server, 25);
  if (!server) {
    return {TransferStatus::kFailed, QStringLiteral("no usable server name")};
  }
  PreparedMail mail;
  // Only port 465 means TLS from the start; 25, 587 and any other port use plain SMTP with an
  // optional upgrade.
  mail.implicitTls = server->port == 465;
  mail.url = ((mail.implicitTls ? QStringLiteral("smtps://") : QStringLiteral("smtp://")) +
              UrlAuthority(*server))
                 .toStdString();
  mail.from = oneLine(message.from).trimmed().toStdString();
  QStringList to;
  for (const QString& address : message.to) {
    // The same cleaned address goes to both the envelope and the To header.
    const QString clean = oneLine(address).trimmed();
    mail.recipients.push_back(clean.toStdString());
    to << clean;
  }
  const auto header = [&mail](const QString& text) { mail.headers.push_back(text.toStdString()); };
  header(QStringLiteral("Date: ") + dateHeader(message.date));
  header(QStringLiteral("From: ") + oneLine(message.from).trimmed());
  header(QStringLiteral("To: ") + to.join(QStringLiteral(", ")));
  header(QStringLiteral("Subject: ") + headerText(oneLine(message.subject)));
  // The raw From text goes in here; messageId flattens and strips spaces from the domain itself.
  header(QStringLiteral("Message-ID: ") + messageId(message.from));
  mail.body = message.body.toStdString();
  if (!message.attachmentName.isEmpty()) {
    const QString name = oneLine(message.attachmentName);
    mail.attachmentName = name.toStdString();
    if (!isAscii(name)) {
      mail.attachmentDisposition = dispositionLines(name);
    }
    // The type is judged from the unflattened name, which differs from name only by CR or LF.
    mail.attachmentType = mimeTypeFor(message.attachmentName);
    mail.attachmentData = message.attachmentData;
  }
  mail.login = message.login;
  // Credentials are copied only when login is asked for; otherwise user and password stay empty
  // and unset on the handle.
  if (message.login) {
    mail.user = message.user.toStdString();
    mail.password = message.password.toStdString();
  }
  mail.connectTimeoutMs = message.connectTimeoutMs;
  mail.stallTimeout = stallTimeout_;
  mail.pinnedCertificate = message.pinnedCertificate;
  // mail is captured by reference; sendPrepared reads it while the job runs.
  return runner_->run(
      [&mail](const std::atomic<bool>& abort) { return sendPrepared(mail, abort); });
}

}  // namespace vigilor
