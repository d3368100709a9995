/*
 * Keeps the history of shown sets, the excluded pictures and the favourites in memory, each backed
 * by its own text file. The constructor loads all three through LoadList and ParseListFile; later
 * changes rewrite the whole file concerned through ListFileText. The history runs from oldest to
 * newest, and back_ is the distance of the current position from its newest set: StepBack and
 * StepForward move it, RecordShown returns it to 0. The public methods take mutex_, and the
 * private helpers that read or save the lists rely on their caller holding it.
 */
#include "engine/PictureLists.h"

#include <algorithm>
#include <system_error>

#include "engine/StateFile.h"
#include "ports/PathText.h"

namespace murello {

namespace fs = std::filesystem;

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for negative values below 0x20
        // and escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            // A tab, byte 9, becomes \x09, which keeps it apart from the tab between two pictures;
            // a line feed likewise cannot end the line early.
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 15];
        } else {
            out += c;
        }
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    // Upper-case digits are refused too, as AppendEscaped writes lower case only.
    return -1;
}

// One line's pictures, or nothing for a line that no writer of ours gives.
std::optional<ShownSet> ParseEntry(std::string_view line) {
    ShownSet set(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\t') {
            set.emplace_back();
        } else if (c == '\\') {
            if (i + 1 < line.size() && line[i + 1] == '\\') {
                set.back() += '\\';
                // Skips the second backslash, so that it does not begin another escape.
                i += 1;
            } else if (i + 3 < line.size() && line[i + 1] == 'x' && HexValue(line[i + 2]) >= 0 &&
                       HexValue(line[i + 3]) >= 0) {
                // The digits of \x1f give 1 * 16 + 15 = 31, the byte that was escaped.
                set.back() += static_cast<char>(HexValue(line[i + 2]) * 16 + HexValue(line[i + 3]));
                i += 3;
            } else {
                return std::nullopt;
            }
        } else if (byte < 0x20 || byte == 0x7f) {
            return std::nullopt;  // binary
        } else {
            set.back() += c;
        }
    }
    // An empty line, a doubled tab or a tab at either end leaves an empty picture, and the line is
    // refused.
    if (std::any_of(set.begin(), set.end(), [](const std::string& picture) { return picture.empty(); })) {
        return std::nullopt;
    }
    return set;
}

std::string Header(std::string_view kind) {
    // The kind is part of the line, so a file of one list is not accepted as another.
    return "murello " + std::string(kind) + " 1";
}

}  // namespace

std::string ListFileText(std::string_view kind, const std::vector<ShownSet>& entries) {
    // With no entries the text is the header alone, which ParseListFile reads back as an empty
    // list rather than as damage.
    std::string text = Header(kind) + "\n";
    for (const ShownSet& set : entries) {
        for (std::size_t i = 0; i < set.size(); ++i) {
            if (i > 0) {
                text += '\t';
            }
            AppendEscaped(text, set[i]);
        }
        text += '\n';
    }
    return text;
}

std::optional<std::vector<ShownSet>> ParseListFile(std::string_view kind, std::string_view text) {
    std::vector<ShownSet> entries;
    bool header = true;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            return std::nullopt;  // cut off
        }
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (header) {
            if (line != Header(kind)) {
                return std::nullopt;
            }
            header = false;
            continue;
        }
        std::optional<ShownSet> set = ParseEntry(line);
        if (!set) {
            // One bad line refuses the whole file; no part of the list is returned.
            return std::nullopt;
        }
        entries.push_back(std::move(*set));
    }
    // Still set only when the text was empty, without even a header line.
    if (header) {
        return std::nullopt;
    }
    return entries;
}

namespace {

// Reads one list, at most limit entries; a file that is there but no list of ours is said and begun
// anew (written empty), so that the next start says nothing more of it.
std::vector<ShownSet> LoadList(const fs::path& file, std::string_view kind, std::size_t limit,
                               Diagnostics& diagnostics) {
    StateFileRead why = StateFileRead::Read;
    const std::optional<std::string> text = ReadStateFile(file, kMaxListFileBytes, why);
    if (!text && why == StateFileRead::Missing) {
        return {};
    }
    std::optional<std::vector<ShownSet>> entries;
    if (text) {
        entries = ParseListFile(kind, *text);
    }
    // A well-formed list longer than limit is refused as well, and is reported as damaged.
    if (entries && entries->size() <= limit) {
        return std::move(*entries);
    }
    const std::string_view problem = text ? std::string_view("is damaged") : StateFileProblem(why);
    const bool replaced = WriteStateFile(file, ListFileText(kind, {}));
    diagnostics.Say("the " + std::string(kind) + " file " + Utf8FromPath(file) + " " + std::string(problem) +
                    (replaced ? "; it was begun anew" : "; it is not used"));
    return {};
}

std::set<std::string> MarksOf(std::vector<ShownSet> entries) {
    std::set<std::string> marks;
    for (ShownSet& set : entries) {
        for (std::string& picture : set) {
            // Pictures that occur more than once in the file collapse into one mark.
            marks.insert(std::move(picture));
        }
    }
    return marks;
}

bool AllGone(const ShownSet& set) {
    return std::none_of(set.begin(), set.end(), [](const std::string& picture) {
        std::error_code error;
        // With the error code, a path that cannot be examined yields false instead of throwing, so
        // it counts as gone.
        return fs::exists(PathFromUtf8(picture), error);
    });
}

}  // namespace

PictureLists::PictureLists(fs::path dataFolder, Diagnostics* diagnostics) : folder_(std::move(dataFolder)) {
    StderrDiagnostics standardError;
    Diagnostics& say = diagnostics != nullptr ? *diagnostics : standardError;
    history_ = LoadList(folder_ / PathFromUtf8(kHistoryFileName), kHistoryFileName, kHistoryLength, say);
    excluded_ = MarksOf(
        LoadList(folder_ / PathFromUtf8(kNeverAgainFileName), kNeverAgainFileName, kMaxMarkedPictures, say));
    favourites_ = MarksOf(
        LoadList(folder_ / PathFromUtf8(kFavouritesFileName), kFavouritesFileName, kMaxMarkedPictures, say));
}

void PictureLists::RecordShown(const ShownSet& set) {
    if (set.empty()) {
        return;
    }
    std::lock_guard lock(mutex_);
    // Done even when the set equals the newest one and is not added again. It also precedes the
    // trimming, so back_ stays below the history's size whenever there is a history.
    back_ = 0;
    if (!history_.empty() && history_.back() == set) {
        return;
    }
    history_.push_back(set);
    if (history_.size() > kHistoryLength) {
        // Drops the oldest sets, keeping the file within the limit that LoadList accepts.
        history_.erase(history_.begin(), history_.end() - kHistoryLength);
    }
    SaveHistory();
}

bool PictureLists::Showable(const ShownSet& set) const {
    // One existing file and one picture not excluded are enough for a set of several.
    return !AllGone(set) && !std::all_of(set.begin(), set.end(),
                                         [this](const std::string& p) { return excluded_.count(p) != 0; });
}

std::optional<ShownSet> PictureLists::StepBack() {
    std::lock_guard lock(mutex_);
    // With five sets and back_ at 1, the search starts at index 2 and goes on to 1 and 0. back_
    // moves only when a set is found, so a failed step leaves the position alone.
    for (std::size_t back = back_ + 1; back < history_.size(); ++back) {
        if (Showable(history_[history_.size() - 1 - back])) {
            back_ = back;
            return history_[history_.size() - 1 - back];
        }
    }
    return std::nullopt;
}

std::optional<ShownSet> PictureLists::StepForward() {
    std::lock_guard lock(mutex_);
    while (back_ > 0) {
        --back_;
        const ShownSet& set = history_[history_.size() - 1 - back_];
        // The latest change is shown again even when it is gone: the walk goes on after it.
        if (back_ == 0 || Showable(set)) {
            return set;
        }
    }
    // Reached only when back_ was already 0, since the loop returns at the newest set at the
    // latest.
    return std::nullopt;
}

bool PictureLists::CanStepBack() const {
    std::lock_guard lock(mutex_);
    // The same search as in StepBack without moving back_, so the two agree while files and marks
    // stay unchanged.
    for (std::size_t back = back_ + 1; back < history_.size(); ++back) {
        if (Showable(history_[history_.size() - 1 - back])) {
            return true;
        }
    }
    return false;
}

HistoryState PictureLists::History() const {
    std::lock_guard lock(mutex_);
    return {history_.size(), back_};
}

bool PictureLists::IsExcluded(const std::string& picture) const {
    std::lock_guard lock(mutex_);
    // Compares the exact bytes: the same file spelled in another letter case is another picture.
    return excluded_.count(picture) != 0;
}

bool PictureLists::Exclude(const std::string& picture) {
    std::lock_guard lock(mutex_);
    if (picture.empty() || excluded_.count(picture) != 0) {
        // A picture already excluded counts as success; only an empty path fails here.
        return !picture.empty();
    }
    if (excluded_.size() >= kMaxMarkedPictures) {
        return false;
    }
    excluded_.insert(picture);
    if (!SaveMarks(excluded_, kNeverAgainFileName)) {
        // Taken back when the file could not be written, so that memory does not hold a mark the
        // next start would lack.
        excluded_.erase(picture);
        return false;
    }
    return true;
}

void PictureLists::ClearExcluded() {
    std::lock_guard lock(mutex_);
    excluded_.clear();
    SaveMarks(excluded_, kNeverAgainFileName);
}

bool PictureLists::IsFavourite(const std::string& picture) const {
    std::lock_guard lock(mutex_);
    return favourites_.count(picture) != 0;
}

bool PictureLists::SetFavourite(const std::string& picture, bool favourite) {
    std::lock_guard lock(mutex_);
    // Nothing to change: no file is written and the generation stays, but a path that is not empty
    // still reports success.
    if (picture.empty() || (favourites_.count(picture) != 0) == favourite) {
        return !picture.empty();
    }
    // The limit holds for additions only; a full list can still be shortened.
    if (favourite && favourites_.size() >= kMaxMarkedPictures) {
        return false;
    }
    if (favourite) {
        favourites_.insert(picture);
    } else {
        favourites_.erase(picture);
    }
    if (!SaveMarks(favourites_, kFavouritesFileName)) {
        // Not kept when it cannot be: what the menu shows is what the next start finds.
        if (favourite) {
            favourites_.erase(picture);
        } else {
            favourites_.insert(picture);
        }
        return false;
    }
    // Raised only after a change has been saved, so a walk that remembers the number can tell that
    // the favourites differ.
    ++favouritesGeneration_;
    return true;
}

std::size_t PictureLists::FavouriteCount() const {
    std::lock_guard lock(mutex_);
    return favourites_.size();
}

std::uint64_t PictureLists::FavouritesGeneration() const {
    std::lock_guard lock(mutex_);
    return favouritesGeneration_;
}

void PictureLists::SaveHistory() const {
    // A history that cannot be written is kept in memory: Previous still works until the next start.
    WriteStateFile(folder_ / PathFromUtf8(kHistoryFileName), ListFileText(kHistoryFileName, history_));
}

bool PictureLists::SaveMarks(const std::set<std::string>& marks, std::string_view name) const {
    std::vector<ShownSet> entries;
    entries.reserve(marks.size());
    for (const std::string& picture : marks) {
        // One picture to a line, in the set's sorted order; MarksOf turns the lines back into a
        // set.
        entries.push_back({picture});
    }
    return WriteStateFile(folder_ / PathFromUtf8(name), ListFileText(name, entries));
}

}  // namespace murello
