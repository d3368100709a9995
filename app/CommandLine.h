#pragma once
// The program's command line: with no arguments it starts; with one of the control options it sends
// that command to the running program and ends with a status that scripts can test.
#include <chrono>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "ports/ControlChannel.h"

namespace murello {

enum class CommandAction {
    Run,
    Next,
    Pause,
    Resume,
    Status,
    Properties,
    About,
    Help,
    Version,
    Previous,
    NeverAgain,
    Favourite,
};

struct Invocation {
    CommandAction action = CommandAction::Run;
    std::string error;  // set: the arguments are wrong (usage on stderr, status 2)
};

// Exit statuses of a control command.
inline constexpr int kExitDone = 0;
inline constexpr int kExitNoProgram = 1;  // no program running, or none that answers as ours
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoAnswer = 3;  // running, but no answer within kControlTimeout

inline constexpr std::chrono::milliseconds kControlTimeout{2000};

// args without the program's own name. The same option given twice counts once; two different ones,
// or anything else, are an error.
Invocation ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText(std::string_view program);

// Carries out an invocation other than Run: help and version here, the rest through client. Gives the
// exit status.
int RunControlCommand(const Invocation& invocation, std::string_view program, ControlClient& client,
                      std::ostream& out, std::ostream& err);

}  // namespace murello
