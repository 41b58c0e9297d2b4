// An MQTT client in a process of its own: connects to 127.0.0.1:<port> with
// a last will ("offline", retained) on <topic>, publishes "online" retained
// there and says "connected". It stops cleanly when its input closes; a test
// kills it to see the will published.
//
//   mqtt_will_helper <port> <client id> <topic>

#include "MosquittoMqttClient.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>

#include <unistd.h>

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  if (argc != 4) {
    std::fputs("usage: mqtt_will_helper <port> <client id> <topic>\n", stderr);
    return 2;
  }
  const QString topic = QString::fromLocal8Bit(argv[3]);
  vigilor::MqttOptions options;
  options.host = QStringLiteral("127.0.0.1");
  options.port = QString::fromLocal8Bit(argv[1]).toInt();
  options.clientId = QString::fromLocal8Bit(argv[2]);
  options.will = {topic, "offline", true};

  vigilor::MosquittoMqttClient client;
  client.onConnected = [&client, &topic] {
    client.publish(topic, "online", true);
    std::puts("connected");
    std::fflush(stdout);
  };
  client.start(options);

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
    char byte = 0;
    if (read(STDIN_FILENO, &byte, 1) <= 0) {
      input.setEnabled(false);
      client.stop();
      QCoreApplication::quit();
    }
  });
  return QCoreApplication::exec();
}
