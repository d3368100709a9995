#pragma once
// Where the program says what went wrong without a window to say it in: standard error on Linux.
// Callers say each cause once, not at every interval. Any thread may call it.
#include <iostream>
#include <string>

namespace murello {

class Diagnostics {
  public:
    virtual ~Diagnostics() = default;
    // One line, without its line end.
    virtual void Say(const std::string& line) = 0;
};

class StderrDiagnostics final : public Diagnostics {
  public:
    // Written in one piece, so that lines of two threads never mix.
    void Say(const std::string& line) override { std::cerr << ("murello: " + line + "\n") << std::flush; }
};

}  // namespace murello
