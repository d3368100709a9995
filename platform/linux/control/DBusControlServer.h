#pragma once
// The running program's control on the session bus, through QtDBus: its calls arrive in the Qt event
// loop on the user-interface thread, where the frame lives, with no second main loop to run. Methods
// Next, Pause, Resume; the status as properties (with PropertiesChanged); a PictureChanged signal.
#include <QDBusAbstractAdaptor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <iosfwd>
#include <memory>

#include "ports/ControlChannel.h"

namespace murello::linuxcontrol {

class DBusControlServer;

class ControlAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.murello.Murello1")
    // Written out for the names of the arguments and the annotation, which Qt cannot derive.
    // SecondsToNext counts down every second unannounced: listeners read it when they need it.
    Q_CLASSINFO(
        "D-Bus Introspection",
        "  <interface name=\"org.murello.Murello1\">\n"
        "    <method name=\"Next\"><arg name=\"shown\" type=\"b\" direction=\"out\"/></method>\n"
        "    <method name=\"Pause\"/>\n"
        "    <method name=\"Resume\"/>\n"
        "    <method name=\"Properties\"/>\n"
        "    <method name=\"About\"/>\n"
        "    <method name=\"SecondStart\"/>\n"
        "    <method name=\"Previous\"><arg name=\"done\" type=\"b\" direction=\"out\"/></method>\n"
        "    <method name=\"NeverAgain\"><arg name=\"done\" type=\"b\" direction=\"out\"/></method>\n"
        "    <method name=\"SetFavourite\"><arg name=\"favourite\" type=\"b\" direction=\"in\"/>"
        "<arg name=\"done\" type=\"b\" direction=\"out\"/></method>\n"
        "    <signal name=\"PictureChanged\"><arg name=\"picture\" type=\"s\"/></signal>\n"
        "    <property name=\"Picture\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"Folder\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"Paused\" type=\"b\" access=\"read\"/>\n"
        "    <property name=\"SecondsToNext\" type=\"u\" access=\"read\">\n"
        "      <annotation name=\"org.freedesktop.DBus.Property.EmitsChangedSignal\" value=\"false\"/>\n"
        "    </property>\n"
        "    <property name=\"Shuffle\" type=\"b\" access=\"read\"/>\n"
        "    <property name=\"AllPictureTypes\" type=\"b\" access=\"read\"/>\n"
        "    <property name=\"PerMonitor\" type=\"b\" access=\"read\"/>\n"
        "    <property name=\"MatchOrientation\" type=\"b\" access=\"read\"/>\n"
        "    <property name=\"MonitorPictures\" type=\"as\" access=\"read\"/>\n"
        "    <property name=\"Problem\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"Order\" type=\"u\" access=\"read\"/>\n"
        "    <property name=\"Favourite\" type=\"b\" access=\"read\"/>\n"
        "    <property name=\"FavouritesOnly\" type=\"b\" access=\"read\"/>\n"
        "    <property name=\"HistoryLength\" type=\"u\" access=\"read\"/>\n"
        "    <property name=\"HistoryBack\" type=\"u\" access=\"read\"/>\n"
        "  </interface>\n")
    Q_PROPERTY(QString Picture READ Picture)
    Q_PROPERTY(QString Folder READ Folder)
    Q_PROPERTY(bool Paused READ Paused)
    Q_PROPERTY(uint SecondsToNext READ SecondsToNext)
    Q_PROPERTY(bool Shuffle READ Shuffle)
    Q_PROPERTY(bool AllPictureTypes READ AllPictureTypes)
    Q_PROPERTY(bool PerMonitor READ PerMonitor)
    Q_PROPERTY(bool MatchOrientation READ MatchOrientation)
    Q_PROPERTY(QStringList MonitorPictures READ MonitorPictures)
    Q_PROPERTY(QString Problem READ Problem)
    Q_PROPERTY(uint Order READ Order)
    Q_PROPERTY(bool Favourite READ Favourite)
    Q_PROPERTY(bool FavouritesOnly READ FavouritesOnly)
    Q_PROPERTY(uint HistoryLength READ HistoryLength)
    Q_PROPERTY(uint HistoryBack READ HistoryBack)
  public:
    ControlAdaptor(QObject* parent, DBusControlServer& server);

    QString Picture() const;
    QString Folder() const;
    bool Paused() const;
    uint SecondsToNext() const;
    bool Shuffle() const;
    bool AllPictureTypes() const;
    bool PerMonitor() const;
    bool MatchOrientation() const;
    QStringList MonitorPictures() const;
    QString Problem() const;
    uint Order() const;
    bool Favourite() const;
    bool FavouritesOnly() const;
    uint HistoryLength() const;
    uint HistoryBack() const;

  public slots:
    // False when the folder had no picture to show.
    bool Next();
    void Pause();
    void Resume();
    // Answered at once; the dialog opens from the event loop after the answer has gone.
    void Properties();
    void About();
    void SecondStart();
    // False when there is nothing further back, no picture on show, or the list could not be written.
    bool Previous();
    bool NeverAgain();
    bool SetFavourite(bool favourite);

  signals:
    void PictureChanged(const QString& picture);

  private:
    ControlStatus Status() const;

    DBusControlServer& server_;
};

class DBusControlServer final : public ControlServer {
  public:
    // diagnostics: where the one line goes when the interface cannot be offered (stderr).
    explicit DBusControlServer(std::ostream& diagnostics);
    ~DBusControlServer() override;
    DBusControlServer(const DBusControlServer&) = delete;
    DBusControlServer& operator=(const DBusControlServer&) = delete;

    bool Publish(ControlTarget& target) override;
    void Withdraw() override;
    void PictureChanged(const ControlStatus& status) override;
    void StatusChanged(const ControlStatus& status) override;

    ControlTarget* Target() const { return target_; }
    // Calls call on the target from the event loop, unless the target is withdrawn before then.
    void Later(void (ControlTarget::*call)());

  private:
    void EmitPropertiesChanged(const ControlStatus& status);

    std::ostream& diagnostics_;
    std::unique_ptr<QObject> object_;
    ControlAdaptor* adaptor_ = nullptr;  // owned by object_
    ControlTarget* target_ = nullptr;
    ControlStatus announced_;  // what listeners were last told (or read at Publish)
    bool registered_ = false;
};

}  // namespace murello::linuxcontrol
