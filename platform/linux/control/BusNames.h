#pragma once
// Where the running program is found on the session bus (documented in the README; scripts rely on it),
// as plain text for the command line's client, which runs without the toolkit.
namespace murello::linuxcontrol {

inline constexpr const char* kBusNameText = "org.murello.Murello";
inline constexpr const char* kObjectPathText = "/org/murello/Murello";
inline constexpr const char* kInterfaceText = "org.murello.Murello1";

}  // namespace murello::linuxcontrol
