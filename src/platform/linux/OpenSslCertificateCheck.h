#pragma once

// Private to the platform library: the certificate check that libcurl's and
// libmosquitto's OpenSSL contexts run, so a server can be trusted by the
// SHA-256 fingerprint of its certificate.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>

struct ssl_ctx_st;
struct x509_store_ctx_st;

namespace vigilor::tls {

// One connection's (or one client's) check. Without a pin the usual chain
// check decides; with a pin only the certificate of that fingerprint is
// taken, whoever issued it, and every other one is refused. Either way the
// server's own certificate is remembered, so a refusal can name it.
class CertificateCheck {
 public:
  // `pinnedSha256` as the user typed it; empty for none. Text that is no
  // fingerprint pins nothing that could match: every certificate is refused.
  explicit CertificateCheck(const QString& pinnedSha256);

  // Replaces the context's chain check with this one; `this` must outlive
  // the context's connections.
  void install(ssl_ctx_st* context);

  bool pinned() const { return pinned_; }
  // True once it was installed: the connection is setting up TLS.
  bool tlsStarted() const { return tlsStarted_; }
  // True when the check refused the server's certificate.
  bool refused() const { return refused_; }
  // Before another connection with the same check.
  void forgetRefusal() { refused_ = false; }
  // The fingerprint of the last certificate a server presented, in the
  // colon form; empty before any.
  QString seenSha256() const;

 private:
  static int verify(x509_store_ctx_st* store, void* self);

  bool pinned_ = false;
  QByteArray pin_;  // 32 bytes, or empty when the pin is no fingerprint
  std::atomic<bool> tlsStarted_{false};
  std::atomic<bool> refused_{false};
  mutable std::mutex mutex_;
  QByteArray seen_;  // guarded by mutex_
};

}  // namespace vigilor::tls
