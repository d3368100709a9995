#pragma once
// The bus names of BusNames.h for the toolkit's side (the running program's server).
#include <QString>

#include "platform/linux/control/BusNames.h"

namespace murello::linuxcontrol {

inline const QString kBusName = QString::fromLatin1(kBusNameText);
inline const QString kObjectPath = QString::fromLatin1(kObjectPathText);
inline const QString kInterface = QString::fromLatin1(kInterfaceText);

}  // namespace murello::linuxcontrol
