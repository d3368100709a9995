// Holds the program's bus name as another program would, for the tests of a name that is taken:
//   silent   takes every call to the program's object and never answers
//   foreign  answers every call with an error, as a program with other interfaces does
// Prints "ready" once it holds the name; runs until killed.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVirtualObject>
#include <cstdio>
#include <cstring>

#include "platform/linux/control/DBusNames.h"

namespace {

class Silent : public QDBusVirtualObject {
  public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool silent = argc > 1 && std::strcmp(argv[1], "silent") == 0;
    QDBusConnection bus = QDBusConnection::sessionBus();
    Silent object;
    if (silent && !bus.registerVirtualObject(murello::linuxcontrol::kObjectPath, &object)) {
        return 1;
    }
    if (!bus.registerService(murello::linuxcontrol::kBusName)) {
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
