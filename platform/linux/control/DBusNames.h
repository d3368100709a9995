#pragma once
// Where the running program is found on the session bus (documented in the README; scripts rely on it).
#include <QString>

namespace murello::linuxcontrol {

inline const QString kBusName = QStringLiteral("org.murello.Murello");
inline const QString kObjectPath = QStringLiteral("/org/murello/Murello");
inline const QString kInterface = QStringLiteral("org.murello.Murello1");

}  // namespace murello::linuxcontrol
