#include "engine/StateFile.h"

#include <fstream>
#include <system_error>

#include "ports/AtomicFile.h"

namespace murello {

namespace fs = std::filesystem;

std::optional<std::string> ReadStateFile(const fs::path& file, std::uintmax_t maxBytes, StateFileRead& why) {
    std::error_code error;
    // A link, a pipe or a device could point anywhere or block the read: only a plain file is read.
    const fs::file_status status = fs::symlink_status(file, error);
    if (error || !fs::exists(status)) {
        why = StateFileRead::Missing;
        return std::nullopt;
    }
    if (!fs::is_regular_file(status)) {
        why = StateFileRead::NotPlain;
        return std::nullopt;
    }
    const std::uintmax_t size = fs::file_size(file, error);
    if (error) {
        why = StateFileRead::Unreadable;
        return std::nullopt;
    }
    if (size > maxBytes) {
        why = StateFileRead::TooBig;
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
        why = StateFileRead::Unreadable;
        return std::nullopt;
    }
    why = StateFileRead::Read;
    return text;
}

bool WriteStateFile(const fs::path& file, std::string_view text) {
    // A folder that cannot be written leaves the old file as it was.
    return WriteFileAtomically(file, text);
}

std::string_view StateFileProblem(StateFileRead why) {
    switch (why) {
        case StateFileRead::NotPlain:
            return "is not a plain file";
        case StateFileRead::TooBig:
            return "is too big";
        case StateFileRead::Unreadable:
            return "cannot be read";
        case StateFileRead::Read:
        case StateFileRead::Missing:
            break;
    }
    return "";
}

}  // namespace murello
