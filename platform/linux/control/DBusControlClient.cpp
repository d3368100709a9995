#include "platform/linux/control/DBusControlClient.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QMetaType>
#include <QVariantMap>

#include "platform/linux/control/DBusNames.h"

namespace murello::linuxcontrol {

Reach DBusControlClient::Call(const QString& interface, const QString& method, const QVariantList& args,
                              std::chrono::milliseconds timeout, QDBusMessage& reply) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        lastError_ = "no session bus (" + bus.lastError().message().toStdString() + ")";
        return Reach::Failed;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kBusName, kObjectPath, interface, method);
    call.setArguments(args);
    call.setAutoStartService(false);
    reply = bus.call(call, QDBus::Block, static_cast<int>(timeout.count()));
    if (reply.type() == QDBusMessage::ReplyMessage) {
        return Reach::Answered;
    }
    const QString name = reply.errorName();
    lastError_ = (reply.errorMessage().isEmpty() ? name : reply.errorMessage()).toStdString();
    if (name == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner")) {
        return Reach::NoInstance;
    }
    if (name == QStringLiteral("org.freedesktop.DBus.Error.NoReply") ||
        name == QStringLiteral("org.freedesktop.DBus.Error.Timeout") ||
        name == QStringLiteral("org.freedesktop.DBus.Error.TimedOut")) {
        return Reach::NoAnswer;
    }
    // Whoever holds the name does not know our interface: not ours.
    lastError_ =
        "the bus name " + kBusName.toStdString() + " answers, but not as Murello (" + lastError_ + ")";
    return Reach::Failed;
}

Reach DBusControlClient::CallForBool(const QString& method, const QVariantList& args,
                                     std::chrono::milliseconds timeout, bool& answer) {
    QDBusMessage reply;
    const Reach reach = Call(kInterface, method, args, timeout, reply);
    if (reach != Reach::Answered) {
        return reach;
    }
    const QVariantList values = reply.arguments();
    if (values.size() != 1 || values[0].metaType().id() != QMetaType::Bool) {
        lastError_ = "an answer to " + method.toStdString() + " that is not ours";
        return Reach::Failed;
    }
    answer = values[0].toBool();
    return reach;
}

Reach DBusControlClient::Next(std::chrono::milliseconds timeout, bool& shown) {
    return CallForBool(QStringLiteral("Next"), {}, timeout, shown);
}

Reach DBusControlClient::Previous(std::chrono::milliseconds timeout, bool& done) {
    return CallForBool(QStringLiteral("Previous"), {}, timeout, done);
}

Reach DBusControlClient::NeverAgain(std::chrono::milliseconds timeout, bool& done) {
    return CallForBool(QStringLiteral("NeverAgain"), {}, timeout, done);
}

Reach DBusControlClient::SetFavourite(std::chrono::milliseconds timeout, bool favourite, bool& done) {
    return CallForBool(QStringLiteral("SetFavourite"), {QVariant(favourite)}, timeout, done);
}

Reach DBusControlClient::Pause(std::chrono::milliseconds timeout) {
    QDBusMessage reply;
    return Call(kInterface, QStringLiteral("Pause"), {}, timeout, reply);
}

Reach DBusControlClient::Resume(std::chrono::milliseconds timeout) {
    QDBusMessage reply;
    return Call(kInterface, QStringLiteral("Resume"), {}, timeout, reply);
}

Reach DBusControlClient::Status(std::chrono::milliseconds timeout, ControlStatus& status) {
    QDBusMessage reply;
    const Reach reach = Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"),
                             {kInterface}, timeout, reply);
    if (reach != Reach::Answered) {
        return reach;
    }
    const QVariantList args = reply.arguments();
    if (args.size() != 1 || !args[0].canConvert<QDBusArgument>()) {
        lastError_ = "an answer to the status that is not ours";
        return Reach::Failed;
    }
    const QVariantMap values = qdbus_cast<QVariantMap>(args[0]);
    const auto typed = [&values](const char* name, int type) {
        const QVariant value = values.value(QString::fromLatin1(name));
        return value.metaType().id() == type ? value : QVariant();
    };
    const QVariant picture = typed("Picture", QMetaType::QString);
    const QVariant folder = typed("Folder", QMetaType::QString);
    const QVariant paused = typed("Paused", QMetaType::Bool);
    const QVariant seconds = typed("SecondsToNext", QMetaType::UInt);
    if (!picture.isValid() || !folder.isValid() || !paused.isValid() || !seconds.isValid()) {
        lastError_ = "a status that is not ours";
        return Reach::Failed;
    }
    status.picture = picture.toString().toStdString();
    status.folder = folder.toString().toStdString();
    status.paused = paused.toBool();
    status.secondsToNext = seconds.toUInt();
    status.shuffle = typed("Shuffle", QMetaType::Bool).toBool();
    status.allPictureTypes = typed("AllPictureTypes", QMetaType::Bool).toBool();
    status.perMonitor = typed("PerMonitor", QMetaType::Bool).toBool();
    status.matchOrientation = typed("MatchOrientation", QMetaType::Bool).toBool();
    status.order = typed("Order", QMetaType::UInt).toUInt();
    status.favourite = typed("Favourite", QMetaType::Bool).toBool();
    status.favouritesOnly = typed("FavouritesOnly", QMetaType::Bool).toBool();
    status.historyLength = typed("HistoryLength", QMetaType::UInt).toUInt();
    status.historyBack = typed("HistoryBack", QMetaType::UInt).toUInt();
    return reach;
}

}  // namespace murello::linuxcontrol
