#include "platform/win32/base/DebugDiagnostics.h"

#include "platform/win32/base/WideText.h"
#include "platform/win32/base/Windows.h"

namespace murello::win32 {

void DebugDiagnostics::Say(const std::string& line) {
    // One call per line, so that lines of two threads never mix.
    OutputDebugStringW(Wide("murello: " + line + "\n").c_str());
    stderr_.Say(line);
}

}  // namespace murello::win32
