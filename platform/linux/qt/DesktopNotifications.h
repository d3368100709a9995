#pragma once
// Desktop notifications through org.freedesktop.Notifications on the session bus, with at most one
// action. Silent where no notification service is there: the call fails and nothing more happens.
#include <QObject>
#include <QString>
#include <functional>
#include <string>

namespace murello::linuxqt {

class DesktopNotifications : public QObject {
    Q_OBJECT
  public:
    // chosen: called on this thread when the user chooses the action of the notification shown last.
    explicit DesktopNotifications(std::function<void()> chosen);

    // Never waits for the service: the call's answer comes back to the event loop.
    void Show(const std::string& title, const std::string& text, const std::string& actionLabel);

  private Q_SLOTS:
    void OnActionInvoked(uint id, const QString& key);

  private:
    std::function<void()> chosen_;
    bool listening_ = false;
    unsigned serial_ = 0;  // of the last Show, so that a late answer to an older one is dropped
    uint offering_ = 0;    // the service's id of the notification whose action is ours; 0: none
};

}  // namespace murello::linuxqt
