#include "TerminationSignal.h"

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

namespace vigilor {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// [0] written by the handler, [1] read on the UI thread.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): all a handler may reach
int signalSockets[2] = {-1, -1};

void writeSignalByte(int /*signal*/) {
  const char byte = 1;
  // Nothing to do about a full socket: a byte is already waiting.
  [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
}

void handleSignals(void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : kSignals) {
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace

TerminationSignal::TerminationSignal(std::function<void()> onSignal)
    : onSignal_(std::move(onSignal)) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSockets) != 0) {
    return;  // the default action stays: the program ends as before
  }
  notifier_ = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
  notifier_->setEnabled(false);
  connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignal::readSignal);
  handleSignals(writeSignalByte);
}

void TerminationSignal::startAnswering() {
  if (notifier_ != nullptr) {
    notifier_->setEnabled(true);
  }
}

TerminationSignal::~TerminationSignal() {
  if (notifier_ == nullptr) {
    return;
  }
  handleSignals(SIG_DFL);
  ::close(signalSockets[0]);
  ::close(signalSockets[1]);
  signalSockets[0] = signalSockets[1] = -1;
}

void TerminationSignal::readSignal() {
  char bytes[16];
  while (::read(signalSockets[1], bytes, sizeof bytes) > 0) {
  }
  if (!handled_) {
    handled_ = true;
    onSignal_();
  }
}

}  // namespace vigilor
