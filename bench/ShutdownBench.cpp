// How long closing the program takes to end an upload or a send that waits
// for a server which has stopped answering: from shutDown() to the call's
// return. The tests only check that it ends as cancelled.

#include "CurlFtpClient.h"
#include "CurlMailClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <map>

namespace vigilor {
namespace {

// Greets, answers the commands it knows, then says nothing more.
class HungServer {
 public:
  HungServer(const QByteArray& greeting, std::map<QByteArray, QByteArray> replies)
      : greeting_(greeting), replies_(std::move(replies)) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->write(greeting_ + "\r\n");
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          while (socket->canReadLine()) {
            const QByteArray command = socket->readLine().trimmed().split(' ').value(0).toUpper();
            if (const auto reply = replies_.find(command); reply != replies_.end()) {
              socket->write(reply->second + "\r\n");
            }
          }
        });
      }
    });
  }
  QString address() const { return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()); }

 private:
  QTcpServer server_;
  QByteArray greeting_;
  std::map<QByteArray, QByteArray> replies_;
};

// Runs `transfer` against the hung server and ends it with `shutDown` once
// it waits; the iteration's time is from shutDown to the transfer's return.
template <typename Client, typename Transfer>
void measureShutDown(benchmark::State& state, Transfer transfer) {
  for (auto _ : state) {
    Client client;
    QElapsedTimer sinceShutDown;
    QTimer::singleShot(100, [&] {
      sinceShutDown.start();
      client.shutDown();
    });
    const TransferResult result = transfer(client);
    state.SetIterationTime(static_cast<double>(sinceShutDown.nsecsElapsed()) / 1e9);
    if (result.status != TransferStatus::kCancelled) {
      state.SkipWithError("the transfer did not end as cancelled");
      return;
    }
  }
}

void BM_ShutDownEndsAHungFtpUpload(benchmark::State& state) {
  const HungServer server("220 ready", {{"USER", "331 password please"}, {"PASS", "230 in"}});
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("door.jpg"));
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly) || out.write("picture") != 7) {
    state.SkipWithError("cannot write the file to upload");
    return;
  }
  out.close();
  measureShutDown<CurlFtpClient>(state, [&](CurlFtpClient& client) {
    return client.upload({server.address(), QStringLiteral("camera"), QStringLiteral("secret"),
                          file, QStringLiteral("door.jpg")});
  });
}

void BM_ShutDownEndsAHungMailSend(benchmark::State& state) {
  const HungServer server(
      "220 ready",
      {{"EHLO", "250 ok"}, {"MAIL", "250 ok"}, {"RCPT", "250 ok"}, {"DATA", "354 go on"}});
  MailMessage message;
  message.server = server.address();
  message.from = QStringLiteral("camera@example.com");
  message.to = {QStringLiteral("owner@example.com")};
  message.subject = QStringLiteral("Motion");
  message.body = QStringLiteral("Someone is there.");
  measureShutDown<CurlMailClient>(state,
                                  [&](CurlMailClient& client) { return client.send(message); });
}

BENCHMARK(BM_ShutDownEndsAHungFtpUpload)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_ShutDownEndsAHungMailSend)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
}  // namespace vigilor

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the transfers wait in the caller's event loop
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
