#pragma once
// The command line's side: calls the running program's interface on the session bus through sd-bus
// and waits at most the time it is given. No toolkit and no main loop: the whole command is one
// connection and a call or two, so it answers in a few milliseconds.
#include <memory>
#include <string>

#include "ports/ControlChannel.h"

struct sd_bus;
struct sd_bus_message;

namespace murello::linuxcontrol {

class DBusControlClient final : public ControlClient {
  public:
    DBusControlClient();
    ~DBusControlClient() override;
    DBusControlClient(const DBusControlClient&) = delete;
    DBusControlClient& operator=(const DBusControlClient&) = delete;

    Reach Next(std::chrono::milliseconds timeout, bool& shown) override;
    Reach Pause(std::chrono::milliseconds timeout) override;
    Reach Resume(std::chrono::milliseconds timeout) override;
    Reach Status(std::chrono::milliseconds timeout, ControlStatus& status) override;
    Reach Properties(std::chrono::milliseconds timeout) override;
    Reach About(std::chrono::milliseconds timeout) override;
    Reach SecondStart(std::chrono::milliseconds timeout) override;
    Reach Previous(std::chrono::milliseconds timeout, bool& done) override;
    Reach NeverAgain(std::chrono::milliseconds timeout, bool& done) override;
    Reach SetFavourite(std::chrono::milliseconds timeout, bool favourite, bool& done) override;
    std::string LastError() const override { return lastError_; }

  private:
    struct BusCloser {
        void operator()(sd_bus* bus) const;
    };
    struct MessageUnref {
        void operator()(sd_bus_message* message) const;
    };
    using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

    // A method of the program's object; argument, when given, is its one string argument, flag its one
    // boolean argument.
    Reach Call(const char* interface, const char* method, const char* argument,
               std::chrono::milliseconds timeout, Message& reply, const bool* flag = nullptr);
    // A method of the program's interface that answers with one boolean.
    Reach CallForBool(const char* method, const bool* flag, std::chrono::milliseconds timeout, bool& answer);
    // A method of the program's interface that answers with nothing.
    Reach CallPlain(const char* method, std::chrono::milliseconds timeout);

    std::unique_ptr<sd_bus, BusCloser> bus_;
    std::string lastError_;
};

}  // namespace murello::linuxcontrol
