/*
 * Passes calls from the session bus to one ControlTarget and tells listeners when its status
 * changes. The adaptor asks the server for the current target on each call, so a withdrawn target
 * is no longer reached. Properties, About and SecondStart are queued to the event loop; the other
 * calls run before their reply is sent. Changes are announced only between a successful Publish
 * and the next Withdraw, and as differences from the status last announced. Withdraw undoes
 * whatever part of Publish was done.
 */
#include "platform/linux/control/DBusControlServer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>
#include <ostream>
#include <string>
#include <vector>

#include "platform/linux/control/DBusNames.h"

namespace murello::linuxcontrol {

namespace {

// Keeps order and duplicates; an empty vector gives an empty list, which is still a valid array of
// strings on the bus.
QStringList TextList(const std::vector<std::string>& texts) {
    QStringList list;
    for (const std::string& text : texts) {
        list << QString::fromStdString(text);
    }
    return list;
}

}  // namespace

// The parent is the object that gets registered: QtDBus exports its adaptors, and deleting it
// deletes this one.
ControlAdaptor::ControlAdaptor(QObject* parent, DBusControlServer& server)
    : QDBusAbstractAdaptor(parent), server_(server) {}

// Takes a new snapshot for each property read, so two properties read one after the other may
// belong to different moments. Without a target a default ControlStatus answers, not an error.
ControlStatus ControlAdaptor::Status() const {
    ControlTarget* target = server_.Target();
    return target != nullptr ? target->Status() : ControlStatus{};
}

// File names that are no UTF-8 reach the bus with replacement characters: a bus string must be UTF-8.
QString ControlAdaptor::Picture() const {
    return QString::fromStdString(Status().picture);
}
QString ControlAdaptor::Folder() const {
    return QString::fromStdString(Status().folder);
}
bool ControlAdaptor::Paused() const {
    return Status().paused;
}
uint ControlAdaptor::SecondsToNext() const {
    return Status().secondsToNext;
}
bool ControlAdaptor::Shuffle() const {
    return Status().shuffle;
}
bool ControlAdaptor::AllPictureTypes() const {
    return Status().allPictureTypes;
}

bool ControlAdaptor::PerMonitor() const {
    return Status().perMonitor;
}

bool ControlAdaptor::MatchOrientation() const {
    return Status().matchOrientation;
}

QString ControlAdaptor::Problem() const {
    return QString::fromStdString(Status().problem);
}

QStringList ControlAdaptor::MonitorPictures() const {
    return TextList(Status().monitorPictures);
}

uint ControlAdaptor::Order() const {
    return Status().order;
}
bool ControlAdaptor::Favourite() const {
    return Status().favourite;
}
bool ControlAdaptor::FavouritesOnly() const {
    return Status().favouritesOnly;
}
uint ControlAdaptor::HistoryLength() const {
    return Status().historyLength;
}
uint ControlAdaptor::HistoryBack() const {
    return Status().historyBack;
}

// Without a target the && stops before the call, and the caller gets the same false as for a step
// back that was not possible.
bool ControlAdaptor::Previous() {
    ControlTarget* target = server_.Target();
    return target != nullptr && target->Previous();
}

bool ControlAdaptor::NeverAgain() {
    ControlTarget* target = server_.Target();
    return target != nullptr && target->NeverAgain();
}

bool ControlAdaptor::SetFavourite(bool favourite) {
    ControlTarget* target = server_.Target();
    return target != nullptr && target->SetFavourite(favourite);
}

bool ControlAdaptor::Next() {
    ControlTarget* target = server_.Target();
    return target != nullptr && target->Next();
}

// The caller gets an empty reply whether or not there is a target, since the method has no result
// to carry the difference.
void ControlAdaptor::Pause() {
    if (ControlTarget* target = server_.Target()) {
        target->Pause();
    }
}

void ControlAdaptor::Resume() {
    if (ControlTarget* target = server_.Target()) {
        target->Resume();
    }
}

void ControlAdaptor::Properties() {
    server_.Later(&ControlTarget::OpenProperties);
}

void ControlAdaptor::About() {
    server_.Later(&ControlTarget::OpenAbout);
}

void ControlAdaptor::SecondStart() {
    server_.Later(&ControlTarget::SecondStart);
}

// Takes a pointer to a member function, not a bound target, so the target is looked up when the
// call runs. The bus call that led here returns first and its caller does not wait for the work.
void DBusControlServer::Later(void (ControlTarget::*call)()) {
    if (object_ == nullptr) {
        return;
    }
    // Queued on the object, so that a withdrawal before then drops it.
    QMetaObject::invokeMethod(
        object_.get(),
        [this, call] {
            if (target_ != nullptr) {
                (target_->*call)();
            }
        },
        Qt::QueuedConnection);
}

DBusControlServer::DBusControlServer(std::ostream& diagnostics) : diagnostics_(diagnostics) {}

DBusControlServer::~DBusControlServer() {
    Withdraw();
}

// Builds the object, registers its path, then claims the name; a failure at either of the last two
// steps is rolled back through Withdraw. The target is kept as a plain pointer, so it must live
// until Withdraw.
bool DBusControlServer::Publish(ControlTarget& target) {
    Withdraw();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) {
        diagnostics_ << "murello: no session bus; the command line cannot reach this program" << std::endl;
        return false;
    }
    object_ = std::make_unique<QObject>();
    adaptor_ = new ControlAdaptor(object_.get(), *this);  // owned by object_
    // Set before the object is registered, so that the first call to arrive already finds its
    // target.
    target_ = &target;
    // The path comes before the name: a client that sees the name on the bus can then count on the
    // object being there.
    if (!bus.registerObject(kObjectPath, object_.get(), QDBusConnection::ExportAdaptors)) {
        diagnostics_ << "murello: the bus path " << kObjectPath.toStdString()
                     << " is taken; the command line cannot reach this program" << std::endl;
        // registered_ is still false, so this drops our object but leaves the path to whoever
        // holds it.
        Withdraw();
        return false;
    }
    // Set before the name is claimed, so that a refused name also takes the path back.
    registered_ = true;
    // The baseline for the first PropertiesChanged; without it every value that differs from a
    // default ControlStatus would be announced as a change.
    announced_ = target.Status();
    // Never queued and never taken over: a name held by another program stays its own, and we run on.
    const auto reply = bus.interface()->registerService(kBusName, QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        diagnostics_ << "murello: the bus name " << kBusName.toStdString()
                     << " is held by another program; the command line cannot reach this one" << std::endl;
        Withdraw();
        return false;
    }
    return true;
}

// May be called at any stage and repeatedly: registered_ guards the bus calls, and the rest only
// clears pointers. Publish and the destructor both rely on this.
void DBusControlServer::Withdraw() {
    target_ = nullptr;
    if (registered_) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(kObjectPath);
        if (bus.interface() != nullptr) {
            bus.interface()->unregisterService(kBusName);
        }
        registered_ = false;
    }
    // Cleared first because deleting object_ also deletes the adaptor, its child. Calls still
    // queued on object_ by Later go with it.
    adaptor_ = nullptr;
    object_.reset();
}

// The signal is sent even when the path is the same as before, for instance when a picture is
// shown again; the property change that follows is sent only for values that differ.
void DBusControlServer::PictureChanged(const ControlStatus& status) {
    if (adaptor_ == nullptr || target_ == nullptr) {
        return;
    }
    emit adaptor_->PictureChanged(QString::fromStdString(status.picture));
    EmitPropertiesChanged(status);
}

// Sends no PictureChanged signal, though a picture path that differs still appears among the
// changed properties.
void DBusControlServer::StatusChanged(const ControlStatus& status) {
    if (adaptor_ == nullptr || target_ == nullptr) {
        return;
    }
    EmitPropertiesChanged(status);
}

// Only the properties whose value differs from what listeners were last told; SecondsToNext is never
// announced (see the introspection).
void DBusControlServer::EmitPropertiesChanged(const ControlStatus& status) {
    QVariantMap changed;
    // The helpers take a pointer to member so that one name and one field are compared and
    // inserted together. If only paused went from false to true, the map ends up with the single
    // entry Paused = true.
    const auto text = [&](const char* name, const std::string ControlStatus::*member) {
        if (status.*member != announced_.*member) {
            changed.insert(QLatin1String(name), QString::fromStdString(status.*member));
        }
    };
    const auto flag = [&](const char* name, bool ControlStatus::*member) {
        if (status.*member != announced_.*member) {
            changed.insert(QLatin1String(name), status.*member);
        }
    };
    text("Picture", &ControlStatus::picture);
    text("Folder", &ControlStatus::folder);
    flag("Paused", &ControlStatus::paused);
    flag("Shuffle", &ControlStatus::shuffle);
    flag("AllPictureTypes", &ControlStatus::allPictureTypes);
    flag("PerMonitor", &ControlStatus::perMonitor);
    flag("MatchOrientation", &ControlStatus::matchOrientation);
    text("Problem", &ControlStatus::problem);
    if (status.monitorPictures != announced_.monitorPictures) {
        changed.insert(QStringLiteral("MonitorPictures"), TextList(status.monitorPictures));
    }
    const auto number = [&](const char* name, std::uint32_t ControlStatus::*member) {
        if (status.*member != announced_.*member) {
            changed.insert(QLatin1String(name), status.*member);
        }
    };
    number("Order", &ControlStatus::order);
    flag("Favourite", &ControlStatus::favourite);
    flag("FavouritesOnly", &ControlStatus::favouritesOnly);
    number("HistoryLength", &ControlStatus::historyLength);
    number("HistoryBack", &ControlStatus::historyBack);
    // Stored before the early return, so the baseline follows each status passed in, and the same
    // status given twice sends nothing the second time.
    announced_ = status;
    if (changed.isEmpty()) {
        return;
    }
    QDBusMessage signal = QDBusMessage::createSignal(
        kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // The signal's three arguments are the interface, the new values, and the names of properties
    // invalidated without a value; the last is empty because values are always sent along.
    signal << kInterface << changed << QStringList{};
    QDBusConnection::sessionBus().send(signal);
}

}  // namespace murello::linuxcontrol
