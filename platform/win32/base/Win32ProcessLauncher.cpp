/*
 * Joins an argument list into one command line and starts it as a process nobody waits for.
 * StartDetached refuses a list without a program, then passes the quoted line on. It returns an
 * empty string once the process is created, otherwise the reason as text.
 */
#include "platform/win32/base/Win32ProcessLauncher.h"

#include "platform/win32/base/WideText.h"
#include "platform/win32/base/Windows.h"

namespace murello::win32 {

std::wstring QuotedCommandLine(const std::vector<std::string>& argv) {
    std::wstring line;
    for (const std::string& arg : argv) {
        if (!line.empty()) {
            line += L' ';
        }
        const std::wstring wide = Wide(arg);
        // An empty argument is quoted too, or it would vanish and shift those after it.
        if (!wide.empty() && wide.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
            line += wide;
            continue;
        }
        line += L'"';
        std::size_t backslashes = 0;
        for (const wchar_t c : wide) {
            if (c == L'\\') {
                ++backslashes;
                continue;
            }
            // Backslashes before a quote (this one, or the closing one) are doubled; others stand.
            line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
            backslashes = 0;
            line += c;
        }
        line.append(backslashes * 2, L'\\');
        line += L'"';
    }
    return line;
}

std::string Win32ProcessLauncher::StartDetached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) {
        return "no program named";
    }
    // Not const, because CreateProcessW may write into this buffer.
    std::wstring line = QuotedCommandLine(argv);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT, nullptr,
                        nullptr, &startup, &process)) {
        return "error " + std::to_string(GetLastError());
    }
    // Closing both handles leaves the process running.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return {};
}

}  // namespace murello::win32
