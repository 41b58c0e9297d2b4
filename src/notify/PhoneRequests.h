#pragma once

#include "HttpClient.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace vigilor {

// A snapshot as the phone channels send it.
struct PhoneSnapshot {
  QString title;     // the e-mail subject
  QString fileName;  // the snapshot's own name
  QByteArray jpeg;
  QDateTime time;  // when it was taken, local time
};

// What each channel sends: pure, so each request can be checked as a whole.
// An empty token sends no Authorization header.
//
// ntfy: a PUT of the picture to the topic's address.
HttpRequest NtfyRequest(const QString& topicUrl, const QString& token,
                        const PhoneSnapshot& snapshot);
// Telegram: the Bot API's sendPhoto, the token in the path.
HttpRequest TelegramRequest(const QString& apiUrl, const QString& botToken, const QString& chatId,
                            const PhoneSnapshot& snapshot);
// A web hook: a POST of a form with event, time and the picture.
HttpRequest HookRequest(const QString& hookUrl, const QString& token,
                        const PhoneSnapshot& snapshot);

// Local time as ISO 8601 with its offset: "2026-03-05T14:30:12+01:00".
QString IsoTimeWithOffset(const QDateTime& time);

// Why `url` may not be used, or nothing when it may: it must be http or
// https with a host, and a token goes over plain http only to this computer
// (127.0.0.1 or ::1), where nobody on the way can read it.
std::optional<QString> AddressRefusal(const QString& url, bool carriesToken);

// The request as the debug-mode message shows it, each token replaced by
// "<token>".
QString ShownRequest(const HttpRequest& request, const QString& token);

}  // namespace vigilor
