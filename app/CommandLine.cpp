#include "app/CommandLine.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <utility>

#include "dialogs/CAboutDlg.h"

namespace murello {

namespace {

constexpr std::array<std::pair<std::string_view, CommandAction>, 8> kOptions{{
    {"--next", CommandAction::Next},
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
    for (const char c : text.substr(0, 200)) {
        shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    }
    return "'" + shown + "'";
}

const char* OnOff(bool value) {
    return value ? "on" : "off";
}

int Unreached(Reach reach, std::string_view program, const ControlClient& client, std::ostream& err) {
    switch (reach) {
        case Reach::Answered:
            return kExitDone;
        case Reach::NoInstance:
            err << program << ": Murello is not running (start it with \"" << program << "\" alone)\n";
            return kExitNoProgram;
        case Reach::NoAnswer:
            err << program << ": the running Murello did not answer within " << kControlTimeout.count() / 1000
                << " seconds\n";
            return kExitNoAnswer;
        case Reach::Failed:
            break;
    }
    err << program << ": cannot reach the running Murello: " << client.LastError() << "\n";
    return kExitNoProgram;
}

}  // namespace

Invocation ParseCommandLine(const std::vector<std::string>& args) {
    Invocation invocation;
    bool chosen = false;
    for (const std::string& arg : args) {
        const auto it = std::find_if(kOptions.begin(), kOptions.end(),
                                     [&arg](const auto& option) { return option.first == arg; });
        if (it == kOptions.end()) {
            return {CommandAction::Run, "unknown argument " + Quoted(arg)};
        }
        if (chosen && invocation.action != it->second) {
            return {CommandAction::Run, "one command at a time, not " + Quoted(arg) + " as well"};
        }
        invocation.action = it->second;
        chosen = true;
    }
    return invocation;
}

std::string UsageText(std::string_view program) {
    const std::string p(program);
    return "Usage: " + p +
           "              start the wallpaper rotator\n"
           "       " +
           p +
           " --next       show the next picture now (also while paused)\n"
           "       " +
           p +
           " --pause      no more timed changes until --resume\n"
           "       " +
           p +
           " --resume     timed changes again\n"
           "       " +
           p +
           " --status     one line each: picture, folder, paused, seconds to next change, shuffle,\n"
           "                      all picture types, a picture per monitor, match orientation; with a\n"
           "                      picture per monitor, a line per monitor: picture on monitor N\n"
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
            if (!shown) {
                ControlStatus status;
                const bool known = client.Status(kControlTimeout, status) == Reach::Answered;
                out << program << ": no picture to show in "
                    << (known && !status.folder.empty() ? status.folder : std::string("the folder")) << "\n";
            }
            return kExitDone;
        }
        case CommandAction::Pause:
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
                << "match orientation: " << OnOff(status.matchOrientation) << "\n";
            for (std::size_t i = 0; i < status.monitorPictures.size(); ++i) {
                out << "picture on monitor " << i + 1 << ": " << status.monitorPictures[i] << "\n";
            }
            if (!status.problem.empty()) {
                out << "problem: " << status.problem << "\n";
            }
            return kExitDone;
        }
    }
    return kExitUsage;
}

}  // namespace murello
