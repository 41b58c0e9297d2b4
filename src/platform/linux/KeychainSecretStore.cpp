/*
 * Implements the secret store with QtKeychain jobs. Each job is built on the stack, started, and
 * waited for by runAndWait before its error is read. A missing entry gives an empty read result,
 * and remove treats it as success.
 */
#include "KeychainSecretStore.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace vigilor {

namespace {

void runAndWait(QKeychain::Job& job) {
  QEventLoop loop;
  // The queued connection delivers quit only once the loop runs, so a job that finishes inside
  // start(), such as one with no session bus, cannot quit the loop before exec and leave it
  // waiting forever.
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  job.start();
  loop.exec();
}

}  // namespace

KeychainSecretStore::KeychainSecretStore(QString service) : service_(std::move(service)) {}

SecretStore::ReadResult KeychainSecretStore::read(const QString& entry) {
  QKeychain::ReadPasswordJob job(service_);
  // The job lives on the stack, so it must not delete itself once finished.
  job.setAutoDelete(false);
  job.setKey(entry);
  runAndWait(job);
  if (job.error() == QKeychain::EntryNotFound) {
    return {};
  }
  if (job.error() != QKeychain::NoError) {
    return {std::nullopt, job.errorString()};
  }
  return {job.textData(), {}};
}

QString KeychainSecretStore::write(const QString& entry, const QString& secret) {
  QKeychain::WritePasswordJob job(service_);
  job.setAutoDelete(false);
  job.setKey(entry);
  job.setTextData(secret);
  runAndWait(job);
  return job.error() == QKeychain::NoError ? QString() : job.errorString();
}

QString KeychainSecretStore::remove(const QString& entry) {
  QKeychain::DeletePasswordJob job(service_);
  job.setAutoDelete(false);
  job.setKey(entry);
  runAndWait(job);
  if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound) {
    return {};
  }
  return job.errorString();
}

}  // namespace vigilor
