#pragma once
// The small files the worker keeps in the data folder (the shuffle's round, the history, the lists of
// pictures): read only when they are plain files of a bounded size, written whole under a temporary name
// and renamed over the old one, so that a reader finds the old file or the new one, never a part.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace murello {

enum class StateFileRead {
    Read,
    Missing,
    NotPlain,  // a link, a pipe, a device or a folder: never opened
    TooBig,
    Unreadable,
};

// The file's bytes, when it is a plain file of at most maxBytes; otherwise nothing and why.
std::optional<std::string> ReadStateFile(const std::filesystem::path& file, std::uintmax_t maxBytes,
                                         StateFileRead& why);

// Writes text in place of file in one step; false (and the old file as it was) on failure.
bool WriteStateFile(const std::filesystem::path& file, std::string_view text);

// Why a file was not read, for the one line said about it ("" when it was read or missing).
std::string_view StateFileProblem(StateFileRead why);

}  // namespace murello
