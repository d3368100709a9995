#pragma once
// The command lines a test's stand-in service reads on standard input, one call per line; the end of
// the input ends the stand-in's event loop.
#include <unistd.h>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <string>

namespace murello::testing {

inline std::unique_ptr<QSocketNotifier> OnStdinLines(std::function<void(const std::string&)> line) {
    auto input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    auto pending = std::make_shared<std::string>();
    QObject::connect(input.get(), &QSocketNotifier::activated, [pending, line = std::move(line)] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending->append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending->find('\n')) != std::string::npos; pending->erase(0, end + 1)) {
            line(pending->substr(0, end));
        }
    });
    return input;
}

}  // namespace murello::testing
