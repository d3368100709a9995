#pragma once
// The command line's side: calls the running program's interface on the session bus and waits at most
// the time it is given. Needs a QCoreApplication (no display).
#include <QDBusMessage>
#include <QString>
#include <string>

#include "ports/ControlChannel.h"

namespace murello::linuxcontrol {

class DBusControlClient final : public ControlClient {
  public:
    Reach Next(std::chrono::milliseconds timeout, bool& shown) override;
    Reach Pause(std::chrono::milliseconds timeout) override;
    Reach Resume(std::chrono::milliseconds timeout) override;
    Reach Status(std::chrono::milliseconds timeout, ControlStatus& status) override;
    Reach Previous(std::chrono::milliseconds timeout, bool& done) override;
    Reach NeverAgain(std::chrono::milliseconds timeout, bool& done) override;
    Reach SetFavourite(std::chrono::milliseconds timeout, bool favourite, bool& done) override;
    std::string LastError() const override { return lastError_; }

  private:
    Reach Call(const QString& interface, const QString& method, const QVariantList& args,
               std::chrono::milliseconds timeout, QDBusMessage& reply);
    // A method of ours that answers one boolean.
    Reach CallForBool(const QString& method, const QVariantList& args, std::chrono::milliseconds timeout,
                      bool& answer);

    std::string lastError_;
};

}  // namespace murello::linuxcontrol
