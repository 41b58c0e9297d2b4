/*
 * Runs the server-certificate check that install() puts into an OpenSSL context. OpenSSL calls
 * verify() in place of its own chain check. verify() records the leaf certificate's SHA-256 under
 * the mutex for seenSha256(), then either compares it with the pin or runs OpenSSL's chain
 * verification, and sets refused_ to match the outcome.
 */
#include "OpenSslCertificateCheck.h"

#include "CertificatePin.h"

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace vigilor::tls {

CertificateCheck::CertificateCheck(const QString& pinnedSha256)
    : pinned_(!pinnedSha256.trimmed().isEmpty()),
      pin_(parseCertificateSha256(pinnedSha256).value_or(QByteArray())) {}

void CertificateCheck::install(SSL_CTX* context) {
  tlsStarted_ = true;
  // With SSL_VERIFY_PEER, a zero from verify() fails the handshake instead of only being logged.
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  // The object is passed as the callback argument, which is how the static verify() reaches it.
  SSL_CTX_set_cert_verify_callback(context, &CertificateCheck::verify, this);
}

QString CertificateCheck::seenSha256() const {
  const std::lock_guard lock(mutex_);
  return seen_.isEmpty() ? QString() : certificateSha256Text(seen_);
}

int CertificateCheck::verify(X509_STORE_CTX* store, void* self) {
  auto& check = *static_cast<CertificateCheck*>(self);
  X509* leaf = X509_STORE_CTX_get0_cert(store);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // With no leaf or no digest there is nothing to compare, so the certificate is refused.
  if (leaf == nullptr || X509_digest(leaf, EVP_sha256(), digest, &length) != 1) {
    X509_STORE_CTX_set_error(store, X509_V_ERR_UNSPECIFIED);
    check.refused_ = true;
    return 0;
  }
  const QByteArray seen(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length));
  {
    const std::lock_guard lock(check.mutex_);
    check.seen_ = seen;
  }
  if (check.pinned_) {
    // The fingerprint names this very certificate: its issuer, dates and
    // names no longer matter, and no other certificate will do.
    const bool match = !check.pin_.isEmpty() && seen == check.pin_;
    X509_STORE_CTX_set_error(store, match ? X509_V_OK : X509_V_ERR_CERT_REJECTED);
    check.refused_ = !match;
    return match ? 1 : 0;
  }
  // The pin-less path still needs OpenSSL's usual chain check, which the callback replaced.
  const bool trusted = X509_verify_cert(store) == 1;
  check.refused_ = !trusted;
  return trusted ? 1 : 0;
}

}  // namespace vigilor::tls
