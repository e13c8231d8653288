#include "ui/Console.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>

namespace {

bool InputIsTerminal() {
    return isatty(STDIN_FILENO) == 1;
}
bool OutputIsTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}

// The terminal settings in force before a key wait; restored by the signal handler too,
// so an interrupt during the wait does not leave the shell without echo.
termios savedSettings{};
volatile sig_atomic_t settingsChanged = 0;

constexpr int kRestoringSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RestoreTerminalAndReraise(int signalNumber) {
    if (settingsChanged != 0) tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
    // The handler was installed with SA_RESETHAND: this ends the program as the signal
    // would have without it.
    raise(signalNumber);
}

void WaitForRawKey() {
    if (tcgetattr(STDIN_FILENO, &savedSettings) != 0) {
        std::string ignored;
        ReadLine(ignored);
        return;
    }
    struct sigaction previous[std::size(kRestoringSignals)] = {};
    struct sigaction restoring = {};
    restoring.sa_handler = RestoreTerminalAndReraise;
    restoring.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&restoring.sa_mask);
    for (std::size_t i = 0; i < std::size(kRestoringSignals); ++i) {
        sigaction(kRestoringSignals[i], nullptr, &previous[i]);
        // A signal the caller chose to ignore stays ignored.
        if (previous[i].sa_handler != SIG_IGN) sigaction(kRestoringSignals[i], &restoring, nullptr);
    }

    termios raw = savedSettings;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    settingsChanged = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    // A key such as an arrow sends several bytes at once; taking them together keeps
    // the rest of the sequence out of the next answer.
    char keyBytes[16];
    ssize_t count = 0;
    do {
        count = read(STDIN_FILENO, keyBytes, sizeof keyBytes);
    } while (count < 0 && errno == EINTR);
    tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
    settingsChanged = 0;

    for (std::size_t i = 0; i < std::size(kRestoringSignals); ++i) {
        sigaction(kRestoringSignals[i], &previous[i], nullptr);
    }
}

}  // namespace

void ClearScreen() {
    if (OutputIsTerminal()) std::cout << "\x1b[2J\x1b[H";
}

bool ReadLine(std::string& line) {
    std::cout << std::flush;
    line.clear();
    return static_cast<bool>(std::getline(std::cin, line));
}

void WaitForKey() {
    std::cout << std::flush;
    if (InputIsTerminal()) {
        WaitForRawKey();
    } else {
        std::string ignored;
        ReadLine(ignored);
    }
}

void PauseBriefly() {
    std::cout << std::flush;
    if (InputIsTerminal()) std::this_thread::sleep_for(std::chrono::milliseconds(1000));
}
