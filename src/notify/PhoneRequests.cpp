/*
 * Builds the HTTP request each phone channel sends, checks where it may go, and renders it for the
 * debug message. NtfyRequest sends the JPEG as the body with descriptive headers. TelegramRequest
 * and HookRequest send form parts, with the picture as a named file part. headerValue and
 * addBearer shape the shared headers, AddressRefusal is consulted before sending, and ShownRequest
 * masks the token.
 */
#include "PhoneRequests.h"

#include "DateTimePattern.h"

#include <QLocale>
#include <QUrl>

namespace vigilor {

namespace {

const QByteArray kJpegType = QByteArrayLiteral("image/jpeg");

// Header values come from settings and file names: a line break there must
// not start a header of its own, and non-ASCII text travels as an RFC 2047
// encoded word, which ntfy decodes.
QByteArray headerValue(const QString& text) {
  // CR and LF become spaces first. After that, any character outside printable ASCII 0x20..0x7E, a
  // tab included, turns the whole value into one Base64 encoded word of its UTF-8.
  QString line = text;
  line.replace(QLatin1Char('\r'), QLatin1Char(' '));
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  bool ascii = true;
  for (const QChar c : line) {
    ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7F;
  }
  if (ascii) {
    return line.toLatin1();
  }
  return "=?UTF-8?B?" + line.toUtf8().toBase64() + "?=";
}

void addBearer(HttpRequest& request, const QString& token) {
  if (!token.isEmpty()) {
    // Added after the builder's own headers.
    request.headers.emplace_back("Authorization", "Bearer " + token.toUtf8());
  }
}

}  // namespace

QString IsoTimeWithOffset(const QDateTime& time) {
  // Offset seconds become whole minutes. For example, -12,600 s is -210 minutes, magnitude 210,
  // written "-03:30"; a zero offset writes "+00:00".
  const int offsetMinutes = time.offsetFromUtc() / 60;
  const int magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  // The C locale keeps the digits and pattern fixed whatever the user's locale.
  return QLocale::c().toString(time, QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
         (offsetMinutes < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
         QStringLiteral("%1:%2")
             .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
             .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

HttpRequest NtfyRequest(const QString& topicUrl, const QString& token,
                        const PhoneSnapshot& snapshot) {
  HttpRequest request;
  request.method = "PUT";
  request.url = topicUrl.trimmed();
  request.headers = {{"Title", headerValue(snapshot.title)},
                     {"Filename", headerValue(snapshot.fileName)},
                     {"Tags", "camera"},
                     {"Content-Type", kJpegType}};
  addBearer(request, token);
  request.body = snapshot.jpeg;
  return request;
}

HttpRequest TelegramRequest(const QString& apiUrl, const QString& botToken, const QString& chatId,
                            const PhoneSnapshot& snapshot) {
  QString api = apiUrl.trimmed();
  while (api.endsWith(QLatin1Char('/'))) {
    api.chop(1);
  }
  HttpRequest request;
  request.method = "POST";
  request.url = api + QStringLiteral("/bot") + botToken.trimmed() + QStringLiteral("/sendPhoto");
  const QString caption =
      snapshot.title + QLatin1Char(' ') + FormatDateTime(QStringLiteral("ddddd tt"), snapshot.time);
  // Parts with an empty file name and type are plain fields; only the photo carries a file name
  // and the JPEG type.
  request.parts = {{"chat_id", chatId.trimmed().toUtf8(), {}, {}},
                   {"caption", caption.toUtf8(), {}, {}},
                   {"photo", snapshot.jpeg, snapshot.fileName, kJpegType}};
  return request;
}

HttpRequest HookRequest(const QString& hookUrl, const QString& token,
                        const PhoneSnapshot& snapshot) {
  HttpRequest request;
  request.method = "POST";
  request.url = hookUrl.trimmed();
  addBearer(request, token);
  // The fields in order: the fixed event name, the time as ISO 8601 with offset, then the picture
  // as a file part.
  request.parts = {{"event", "motion", {}, {}},
                   {"time", IsoTimeWithOffset(snapshot.time).toLatin1(), {}, {}},
                   {"file", snapshot.jpeg, snapshot.fileName, kJpegType}};
  return request;
}

std::optional<QString> AddressRefusal(const QString& url, bool carriesToken) {
  // In StrictMode, QUrl refuses malformed input instead of correcting it, so isValid reports it.
  const QUrl parsed(url.trimmed(), QUrl::StrictMode);
  const QString scheme = parsed.scheme().toLower();
  if (!parsed.isValid() || parsed.host().isEmpty() ||
      (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))) {
    return QStringLiteral(
               "The address \"%1\" is not a web address beginning with http:// or "
               "https://.")
        .arg(url);
  }
  if (carriesToken && scheme == QStringLiteral("http")) {
    // QUrl writes an IPv6 address in its shortest form.
    const QString host = parsed.host();
    // Only these two literal hosts pass, so a name such as localhost is refused when a token goes
    // over http.
    if (host != QStringLiteral("127.0.0.1") && host != QStringLiteral("::1")) {
      return QStringLiteral(
                 "The token was not sent to %1: over plain http anyone on the way "
                 "could read it. Use an https:// address (plain http carries a token "
                 "only to this computer, 127.0.0.1 or ::1).")
          .arg(parsed.host());
    }
  }
  return std::nullopt;
}

QString ShownRequest(const HttpRequest& request, const QString& token) {
  // Applied to the URL, where the Telegram token sits, and to each header value, where a Bearer
  // token sits.
  const auto hidden = [&token](QString text) {
    if (!token.isEmpty()) {
      text.replace(token, QStringLiteral("<token>"));
    }
    return text;
  };
  QString shown = QString::fromLatin1(request.method) + QLatin1Char(' ') + hidden(request.url);
  for (const auto& [name, value] : request.headers) {
    shown += QStringLiteral("\r\n") + QString::fromLatin1(name) + QStringLiteral(": ") +
             hidden(QString::fromUtf8(value));
  }
  // A body is shown only as its size, as for ntfy's PUT. A form lists each part, a file part as
  // its name and byte count, for example "photo=door1.jpg (48213 bytes)".
  if (request.parts.empty()) {
    shown += QStringLiteral("\r\n(%1 bytes)").arg(request.body.size());
  }
  for (const HttpFormPart& part : request.parts) {
    shown += QStringLiteral("\r\n") + QString::fromLatin1(part.name) + QStringLiteral("=");
    shown += part.fileName.isEmpty()
                 ? QString::fromUtf8(part.data)
                 : QStringLiteral("%1 (%2 bytes)").arg(part.fileName).arg(part.data.size());
  }
  return shown;
}

}  // namespace vigilor
