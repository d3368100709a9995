/*
 * Turns the program's arguments into one command and carries it out, either here or in the running
 * program through a ControlClient. ParseCommandLine yields an Invocation holding an action or an
 * error text, and RunControlCommand looks at the error before the action. Help and version are
 * printed locally, while the other commands are sent with kControlTimeout and come back as a
 * Reach, which the helpers turn into a message and an exit status. Results and refusals go to out,
 * failures to err.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <utility>

#include "dialogs/CAboutDlg.h"

namespace murello {

namespace {

// Options match as whole strings, case included, so "--Next" or "--next=1" is unknown. Keep the
// size equal to the number of rows: a spare element would be an empty name paired with Run, and an
// empty argument would then be accepted.
constexpr std::array<std::pair<std::string_view, CommandAction>, 11> kOptions{{
    {"--next", CommandAction::Next},
    {"--previous", CommandAction::Previous},
    {"--never-again", CommandAction::NeverAgain},
    {"--favourite", CommandAction::Favourite},
    {"--pause", CommandAction::Pause},
    {"--resume", CommandAction::Resume},
    {"--status", CommandAction::Status},
    {"--properties", CommandAction::Properties},
    {"--about", CommandAction::About},
    {"--help", CommandAction::Help},
    {"--version", CommandAction::Version},
}};

std::string Quoted(std::string_view text) {
    // Shown back as typed, but without control characters that would play with the terminal.
    std::string shown;
    // At most 200 bytes are shown, and substr clamps the count for shorter text. The cut counts
    // bytes, so it can fall inside a multi-byte character.
    for (const char c : text.substr(0, 200)) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // all turn into '?', spoiling UTF-8 names. A tab between a and b is shown as 'a?b'.
        shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    }
    return "'" + shown + "'";
}

const char* OnOff(bool value) {
    return value ? "on" : "off";
}

// 0 and any number without a name here read "as listed", so a new order needs its own case.
const char* OrderName(std::uint32_t order) {
    switch (order) {
        case 1:
            return "by name";
        case 2:
            return "newest first";
        default:
            return "as listed";
    }
}

// Serves both as the failure path and as the whole ending of commands that bring back nothing but
// a Reach: Answered gives kExitDone without a word. NoInstance and Failed share status 1 and
// differ only in the message.
int Unreached(Reach reach, std::string_view program, const ControlClient& client, std::ostream& err) {
    switch (reach) {
        case Reach::Answered:
            return kExitDone;
        case Reach::NoInstance:
            err << program << ": Murello is not running (start it with \"" << program << "\" alone)\n";
            return kExitNoProgram;
        // Whole-number division: 2000 ms prints as 2, and a timeout of 2500 ms would print as 2
        // too.
        case Reach::NoAnswer:
            err << program << ": the running Murello did not answer within " << kControlTimeout.count() / 1000
                << " seconds\n";
            return kExitNoAnswer;
        // Leaves the switch for the general message below, which adds the client's own error text.
        case Reach::Failed:
            break;
    }
    err << program << ": cannot reach the running Murello: " << client.LastError() << "\n";
    return kExitNoProgram;
}

// A command whose target may answer no: said in one line, still done (status 0), as --next.
int Answered(Reach reach, bool done, std::string_view refusal, std::string_view program,
             const ControlClient& client, std::ostream& out, std::ostream& err) {
    // The reach is tested first because done says something only when an answer came; otherwise it
    // still holds the caller's false.
    if (reach != Reach::Answered) {
        return Unreached(reach, program, client, err);
    }
    if (!done) {
        out << program << ": " << refusal << "\n";
    }
    return kExitDone;
}

}  // namespace

Invocation ParseCommandLine(const std::vector<std::string>& args) {
    Invocation invocation;
    // Tells the first option from a later one. The action starts as Run, so comparing actions
    // alone would reject even a single "--next".
    bool chosen = false;
    for (const std::string& arg : args) {
        const auto it = std::find_if(kOptions.begin(), kOptions.end(),
                                     [&arg](const auto& option) { return option.first == arg; });
        if (it == kOptions.end()) {
            // The first bad argument ends the parse and drops an option already accepted. The
            // action is Run here as well, so callers must test error before they start the
            // program.
            return {CommandAction::Run, "unknown argument " + Quoted(arg)};
        }
        // "--next --next" passes, while "--pause --resume" stops at the second with "one command
        // at a time, not '--resume' as well".
        if (chosen && invocation.action != it->second) {
            return {CommandAction::Run, "one command at a time, not " + Quoted(arg) + " as well"};
        }
        invocation.action = it->second;
        chosen = true;
    }
    // With no arguments the loop never runs, leaving Run and an empty error: the plain start.
    return invocation;
}

// The 100 changes and the 2 seconds are fixed text, so a change to kControlTimeout must be
// repeated here by hand.
std::string UsageText(std::string_view program) {
    const std::string p(program);
    return "Usage: " + p +
           "              start the wallpaper rotator\n"
           "       " +
           p +
           " --next       show the next picture now (also while paused)\n"
           "       " +
           p +
           " --previous   show the picture before it again (the last 100 changes are kept)\n"
           "       " +
           p +
           " --never-again  never show the picture on show again, and show the next now\n"
           "       " +
           p +
           " --favourite  mark the picture on show as a favourite\n"
           "       " +
           p +
           " --pause      no more timed changes until --resume\n"
           "       " +
           p +
           " --resume     timed changes again\n"
           "       " +
           p +
           " --status     one line each: picture, folder, paused, seconds to next change, shuffle,\n"
           "                      all picture types, a picture per monitor, match orientation, order,\n"
           "                      favourite, favourites only, history; with a picture per monitor, a\n"
           "                      line per monitor: picture on monitor N\n"
           "       " +
           p +
           " --properties open the Properties window\n"
           "       " +
           p +
           " --about      open the About window\n"
           "       " +
           p +
           " --help       this text\n"
           "       " +
           p +
           " --version    the version\n"
           "Exit status: 0 done, 1 Murello is not running, 2 wrong arguments, 3 no answer within 2 "
           "seconds.\n";
}

int RunControlCommand(const Invocation& invocation, std::string_view program, ControlClient& client,
                      std::ostream& out, std::ostream& err) {
    // Must come before the switch: a failed parse carries Run, which would return the same status
    // but print nothing.
    if (!invocation.error.empty()) {
        err << program << ": " << invocation.error << "\n" << UsageText(program);
        return kExitUsage;
    }
    switch (invocation.action) {
        case CommandAction::Run:
            return kExitUsage;  // not a command; the caller starts the program
        case CommandAction::Help:
            out << UsageText(program);
            return kExitDone;
        case CommandAction::Version:
            // The version as the About line shows it ("1.400"), from the project's one version.
            out << "Murello " << MURELLO_VERSION_DECIMALS << "\n";
            return kExitDone;
        case CommandAction::Next: {
            bool shown = false;
            const Reach reach = client.Next(kControlTimeout, shown);
            if (reach != Reach::Answered) {
                return Unreached(reach, program, client, err);
            }
            // Answered, but nothing was shown. A second request, with a timeout of its own,
            // fetches the folder's name for the message; if it fails or the name is empty, "the
            // folder" stands in, and the status stays 0 because Next itself was answered.
            if (!shown) {
                ControlStatus status;
                const bool known = client.Status(kControlTimeout, status) == Reach::Answered;
                out << program << ": no picture to show in "
                    << (known && !status.folder.empty() ? status.folder : std::string("the folder")) << "\n";
            }
            return kExitDone;
        }
        case CommandAction::Previous: {
            bool done = false;
            const Reach reach = client.Previous(kControlTimeout, done);
            return Answered(reach, done, "no earlier picture to show", program, client, out, err);
        }
        case CommandAction::NeverAgain: {
            bool done = false;
            const Reach reach = client.NeverAgain(kControlTimeout, done);
            return Answered(reach, done, "no picture on show to leave out (or the list could not be written)",
                            program, client, out, err);
        }
        case CommandAction::Favourite: {
            bool done = false;
            // The true marks the picture; no option in the table sends false to unmark it.
            const Reach reach = client.SetFavourite(kControlTimeout, true, done);
            return Answered(reach, done, "no picture on show to mark (or the list could not be written)",
                            program, client, out, err);
        }
        case CommandAction::Pause:
            // The request is made while the arguments are evaluated, so Unreached reads LastError
            // after the call has ended.
            return Unreached(client.Pause(kControlTimeout), program, client, err);
        case CommandAction::Resume:
            return Unreached(client.Resume(kControlTimeout), program, client, err);
        case CommandAction::Properties:
            return Unreached(client.Properties(kControlTimeout), program, client, err);
        case CommandAction::About:
            return Unreached(client.About(kControlTimeout), program, client, err);
        case CommandAction::Status: {
            ControlStatus status;
            const Reach reach = client.Status(kControlTimeout, status);
            // Nothing is printed unless an answer came, so a script never reads the default values
            // of ControlStatus as real ones.
            if (reach != Reach::Answered) {
                return Unreached(reach, program, client, err);
            }
            out << "picture: " << status.picture << "\n"
                << "folder: " << status.folder << "\n"
                << "paused: " << (status.paused ? "yes" : "no") << "\n"
                << "seconds to next change: " << status.secondsToNext << "\n"
                << "shuffle: " << OnOff(status.shuffle) << "\n"
                << "all picture types: " << OnOff(status.allPictureTypes) << "\n"
                << "a picture per monitor: " << OnOff(status.perMonitor) << "\n"
                << "match orientation: " << OnOff(status.matchOrientation) << "\n"
                << "order: " << OrderName(status.order) << "\n"
                << "favourite: " << (status.favourite ? "yes" : "no") << "\n"
                << "favourites only: " << OnOff(status.favouritesOnly) << "\n"
                << "history: " << status.historyLength << " changes, " << status.historyBack << " back\n";
            // Monitors are counted from 1 for the reader: index 0 prints as "picture on monitor
            // 1". An empty list adds no lines.
            for (std::size_t i = 0; i < status.monitorPictures.size(); ++i) {
                out << "picture on monitor " << i + 1 << ": " << status.monitorPictures[i] << "\n";
            }
            if (!status.problem.empty()) {
                out << "problem: " << status.problem << "\n";
            }
            return kExitDone;
        }
    }
    // Every case above returns, so only a value outside the enumeration gets here.
    return kExitUsage;
}

}  // namespace murello
