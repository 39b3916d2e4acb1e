#include "app/stop_signals.h"

#include <signal.h>

#include <initializer_list>

namespace app {

namespace {

volatile sig_atomic_t stopSignal = 0;

void onStopSignal(int signo) {
    stopSignal = signo;
}

}  // namespace

void installStopSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // a signal must not fail a write in progress
    for (int signo : {SIGHUP, SIGINT, SIGTERM}) sigaction(signo, &action, nullptr);
}

int stopSignalReceived() {
    return stopSignal;
}

}  // namespace app
