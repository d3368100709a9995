/*
 * Sends commands to the running program over the user's session bus and sorts each outcome into a
 * Reach value. Call does the shared work: it connects at first use, builds the message, waits for
 * the answer and leaves a text in lastError_ when that fails. CallPlain and CallForBool wrap it
 * for replies without a value of interest and with one boolean, and the public commands wrap
 * those. Status goes to Call directly and decodes the reply with the kProperties table. The public
 * commands write their output parameters only when they return Reach::Answered.
 */
#include "platform/linux/control/DBusControlClient.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/linux/base/Malloced.h"
#include "platform/linux/control/BusNames.h"

namespace murello::linuxcontrol {

namespace {

// Bus errors that mean nobody owns the name; Call turns them into Reach::NoInstance.
constexpr std::string_view kNoInstanceErrors[] = {SD_BUS_ERROR_SERVICE_UNKNOWN,
                                                  SD_BUS_ERROR_NAME_HAS_NO_OWNER};
constexpr std::string_view kNoAnswerErrors[] = {SD_BUS_ERROR_NO_REPLY, SD_BUS_ERROR_TIMEOUT,
                                                "org.freedesktop.DBus.Error.TimedOut"};

// The array comes by reference so that its length is deduced. The null test must stay first, as a
// string_view cannot be compared with a null pointer.
template <std::size_t N>
bool Among(const char* name, const std::string_view (&names)[N]) {
    return name != nullptr && std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// Frees the error's contents on every way out of Call. The name and message read from it point
// into this object, so they must be copied before it goes.
class ErrorHolder {
  public:
    ErrorHolder() = default;
    ~ErrorHolder() { sd_bus_error_free(&error_); }
    ErrorHolder(const ErrorHolder&) = delete;
    ErrorHolder& operator=(const ErrorHolder&) = delete;
    sd_bus_error* get() { return &error_; }

  private:
    sd_bus_error error_ = SD_BUS_ERROR_NULL;
};

// The status as properties: the first four must be there with their types, or the answer is not ours;
// the options read as off when missing.
struct Property {
    const char* name;
    bool required;
    // Each row of the table sets exactly one of these four member pointers; the one that is set
    // decides both the expected signature and the way ReadValue decodes the value.
    std::string ControlStatus::*text = nullptr;
    bool ControlStatus::*flag = nullptr;
    std::uint32_t ControlStatus::*number = nullptr;
    std::vector<std::string> ControlStatus::*list = nullptr;

    // The list is what remains when the other three are null, so a new kind of value needs a test
    // of its own here as well as a branch in ReadValue.
    const char* Signature() const {
        return text != nullptr ? "s" : (flag != nullptr ? "b" : (number != nullptr ? "u" : "as"));
    }
};

// The rows are filled by position, with nullptr stepping over the kinds that do not apply: two of
// them before secondsToNext make it a number. Reordering the fields of Property would change the
// meaning of the rows.
const Property kProperties[] = {
    {"Picture", true, &ControlStatus::picture},
    {"Folder", true, &ControlStatus::folder},
    {"Paused", true, nullptr, &ControlStatus::paused},
    {"SecondsToNext", true, nullptr, nullptr, &ControlStatus::secondsToNext},
    {"Shuffle", false, nullptr, &ControlStatus::shuffle},
    {"AllPictureTypes", false, nullptr, &ControlStatus::allPictureTypes},
    {"PerMonitor", false, nullptr, &ControlStatus::perMonitor},
    {"MatchOrientation", false, nullptr, &ControlStatus::matchOrientation},
    {"MonitorPictures", false, nullptr, nullptr, nullptr, &ControlStatus::monitorPictures},
    {"Problem", false, &ControlStatus::problem},
    {"Order", false, nullptr, nullptr, &ControlStatus::order},
    {"Favourite", false, nullptr, &ControlStatus::favourite},
    {"FavouritesOnly", false, nullptr, &ControlStatus::favouritesOnly},
    {"HistoryLength", false, nullptr, nullptr, &ControlStatus::historyLength},
    {"HistoryBack", false, nullptr, nullptr, &ControlStatus::historyBack},
};
constexpr std::size_t kPropertyCount = std::size(kProperties);

// Reads the variant the message stands at into the property; false when it cannot.
bool ReadValue(sd_bus_message* message, const Property& property, ControlStatus& status) {
    if (sd_bus_message_enter_container(message, 'v', property.Signature()) < 0) {
        return false;
    }
    int r = 0;
    if (property.text != nullptr) {
        const char* value = nullptr;
        // The string read belongs to the message; the assignment below copies it, so the status
        // can outlive the reply.
        r = sd_bus_message_read(message, "s", &value);
        if (r >= 0) {
            status.*property.text = value;
        }
    } else if (property.flag != nullptr) {
        // sd-bus stores a boolean through an int pointer, so a bool variable must not be passed
        // here.
        int value = 0;
        r = sd_bus_message_read(message, "b", &value);
        status.*property.flag = value != 0;
    } else if (property.number != nullptr) {
        std::uint32_t value = 0;
        r = sd_bus_message_read(message, "u", &value);
        status.*property.number = value;
    } else {
        char** values = nullptr;
        // The array and each of its strings are separate allocations: owned frees the array, and
        // text frees one string per turn, even when r reports an error and the string is not used.
        r = sd_bus_message_read_strv(message, &values);
        const linuxbase::Malloced<char*> owned(values);
        auto& list = status.*property.list;
        list.clear();
        for (char** v = values; v != nullptr && *v != nullptr; ++v) {
            const linuxbase::Malloced<char> text(*v);
            if (r >= 0) {
                list.emplace_back(text.get());
            }
        }
    }
    // Leaving the variant puts the read position behind it, which Status needs before it can leave
    // the dictionary entry.
    return r >= 0 && sd_bus_message_exit_container(message) >= 0;
}

}  // namespace

void DBusControlClient::BusCloser::operator()(sd_bus* bus) const {
    // Flushing first sends what is still queued before the connection closes.
    sd_bus_flush_close_unref(bus);
}

void DBusControlClient::MessageUnref::operator()(sd_bus_message* message) const {
    sd_bus_message_unref(message);
}

DBusControlClient::DBusControlClient() = default;
DBusControlClient::~DBusControlClient() = default;

// A null argument or flag is not sent; if both are given, the string goes before the boolean.
// reply owns the answer after success and is empty after a failed call.
Reach DBusControlClient::Call(const char* interface, const char* method, const char* argument,
                              std::chrono::milliseconds timeout, Message& reply, const bool* flag) {
    if (!bus_) {
        sd_bus* bus = nullptr;
        const int r = sd_bus_open_user(&bus);
        if (r < 0) {
            lastError_ = "no session bus (" + std::generic_category().message(-r) + ")";
            return Reach::Failed;
        }
        // Kept for later calls. A failed open leaves bus_ empty, so the next call tries again.
        bus_.reset(bus);
    }
    sd_bus_message* made = nullptr;
    int r =
        sd_bus_message_new_method_call(bus_.get(), &made, kBusNameText, kObjectPathText, interface, method);
    // Takes ownership before r is looked at, so each early return below releases the message.
    const Message call(made);
    if (r >= 0) {
        // Without this the bus may start a program registered for the name, and asking whether one
        // runs would launch it.
        r = sd_bus_message_set_auto_start(call.get(), 0);
    }
    if (r >= 0 && argument != nullptr) {
        r = sd_bus_message_append(call.get(), "s", argument);
    }
    if (r >= 0 && flag != nullptr) {
        r = sd_bus_message_append(call.get(), "b", static_cast<int>(*flag));
    }
    if (r < 0) {
        lastError_ = std::generic_category().message(-r);
        return Reach::Failed;
    }
    ErrorHolder error;
    sd_bus_message* answer = nullptr;
    // sd-bus counts in microseconds: 2500 ms is passed as 2500000. A timeout of zero selects the
    // library's default instead of returning at once.
    r = sd_bus_call(bus_.get(), call.get(), static_cast<std::uint64_t>(timeout.count()) * 1000, error.get(),
                    &answer);
    reply.reset(answer);
    if (r >= 0) {
        return Reach::Answered;
    }
    const char* name = error.get()->name;
    const char* message = error.get()->message;
    // Takes the most telling text there is: the error's message, else its name, else the text for
    // the errno value in r.
    lastError_ = message != nullptr && *message != '\0'
                     ? std::string(message)
                     : (name != nullptr ? std::string(name) : std::generic_category().message(-r));
    if (Among(name, kNoInstanceErrors)) {
        return Reach::NoInstance;
    }
    // A timeout can show as the return code or as an error name, so both are tested.
    if (r == -ETIMEDOUT || Among(name, kNoAnswerErrors)) {
        return Reach::NoAnswer;
    }
    // An error of our own side (the connection lost, refused): its text as it stands.
    if (name == nullptr || std::string_view(name).starts_with("System.Error.")) {
        return Reach::Failed;
    }
    // Whoever holds the name does not know our interface: not ours.
    lastError_ =
        std::string("the bus name ") + kBusNameText + " answers, but not as Murello (" + lastError_ + ")";
    return Reach::Failed;
}

// The reply's contents are ignored; that an answer came is the whole result.
Reach DBusControlClient::CallPlain(const char* method, std::chrono::milliseconds timeout) {
    Message reply;
    return Call(kInterfaceText, method, nullptr, timeout, reply);
}

Reach DBusControlClient::CallForBool(const char* method, const bool* flag, std::chrono::milliseconds timeout,
                                     bool& answer) {
    Message reply;
    const Reach reach = Call(kInterfaceText, method, nullptr, timeout, reply, flag);
    if (reach != Reach::Answered) {
        return reach;
    }
    int value = 0;
    // The body must be exactly one boolean. Another shape is reported as Failed although the call
    // itself was answered, and answer stays untouched.
    if (!sd_bus_message_has_signature(reply.get(), "b") ||
        sd_bus_message_read(reply.get(), "b", &value) < 0) {
        lastError_ = std::string("an answer to ") + method + " that is not ours";
        return Reach::Failed;
    }
    answer = value != 0;
    return reach;
}

Reach DBusControlClient::Next(std::chrono::milliseconds timeout, bool& shown) {
    return CallForBool("Next", nullptr, timeout, shown);
}

Reach DBusControlClient::Previous(std::chrono::milliseconds timeout, bool& done) {
    return CallForBool("Previous", nullptr, timeout, done);
}

Reach DBusControlClient::NeverAgain(std::chrono::milliseconds timeout, bool& done) {
    return CallForBool("NeverAgain", nullptr, timeout, done);
}

Reach DBusControlClient::SetFavourite(std::chrono::milliseconds timeout, bool favourite, bool& done) {
    // The pointer to the parameter is good for the whole call, since Call copies the value into
    // the message and waits for the answer before returning.
    return CallForBool("SetFavourite", &favourite, timeout, done);
}

Reach DBusControlClient::Pause(std::chrono::milliseconds timeout) {
    return CallPlain("Pause", timeout);
}

Reach DBusControlClient::Resume(std::chrono::milliseconds timeout) {
    return CallPlain("Resume", timeout);
}

Reach DBusControlClient::Properties(std::chrono::milliseconds timeout) {
    return CallPlain("Properties", timeout);
}

Reach DBusControlClient::About(std::chrono::milliseconds timeout) {
    return CallPlain("About", timeout);
}

Reach DBusControlClient::SecondStart(std::chrono::milliseconds timeout) {
    return CallPlain("SecondStart", timeout);
}

Reach DBusControlClient::Status(std::chrono::milliseconds timeout, ControlStatus& status) {
    Message reply;
    // GetAll is the standard properties call; its one argument names the interface whose
    // properties are wanted, and the reply is a dictionary from name to variant.
    const Reach reach = Call("org.freedesktop.DBus.Properties", "GetAll", kInterfaceText, timeout, reply);
    if (reach != Reach::Answered) {
        return reach;
    }
    sd_bus_message* m = reply.get();
    // Filled in place of status, so a reply that breaks off halfway leaves the caller's copy as it
    // was.
    ControlStatus read;
    bool seen[kPropertyCount] = {};
    bool ok = sd_bus_message_has_signature(m, "a{sv}") && sd_bus_message_enter_container(m, 'a', "{sv}") >= 0;
    int r = 0;
    // Entering gives a positive number for an entry, 0 at the end of the array and a negative one
    // on error.
    while (ok && (r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
        const char* name = nullptr;
        const char* contents = nullptr;
        // Peeking tells the type inside the variant without moving the read position, so the value
        // can still be read or skipped below.
        ok = sd_bus_message_read(m, "s", &name) >= 0 && sd_bus_message_peek_type(m, nullptr, &contents) >= 0;
        const auto* property = std::find_if(
            std::begin(kProperties), std::end(kProperties),
            [name](const Property& p) { return name != nullptr && std::strcmp(p.name, name) == 0; });
        // A value of another type is taken as missing, as an unknown name is skipped.
        if (ok && property != std::end(kProperties) && contents != nullptr &&
            std::strcmp(contents, property->Signature()) == 0) {
            ok = ReadValue(m, *property, read);
            seen[property - std::begin(kProperties)] = ok;
        } else if (ok) {
            // The value has to be consumed even when it is not wanted: sd-bus refuses to leave an
            // entry that still holds unread data.
            ok = sd_bus_message_skip(m, "v") >= 0;
        }
        ok = ok && sd_bus_message_exit_container(m) >= 0;
    }
    // A negative r ends the loop with ok still true, so the error is caught here.
    ok = ok && r >= 0;
    for (std::size_t i = 0; ok && i < kPropertyCount; ++i) {
        // If Paused arrives as a string, it was skipped above and seen[2] is still false; as a
        // required property it fails the whole status. A missing Shuffle passes and keeps the
        // value a fresh ControlStatus has.
        ok = seen[i] || !kProperties[i].required;
    }
    if (!ok) {
        lastError_ = "a status that is not ours";
        return Reach::Failed;
    }
    status = read;
    return reach;
}

}  // namespace murello::linuxcontrol
