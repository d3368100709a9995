#pragma once
// What the program remembers of pictures over restarts, in three small files of the data folder beside
// the shuffle's round: the history of the pictures shown (a set per change, one picture per monitor),
// the pictures never to be shown again, and the favourites. Shared by the user-interface thread (the
// menu, the command line) and the worker, behind one lock. Every change is written at once, atomically;
// a file that is damaged, hostile (a link, a pipe, huge, binary) or too big is said once and begun anew.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ports/Diagnostics.h"

namespace murello {

inline constexpr std::string_view kHistoryFileName = "history";
inline constexpr std::string_view kNeverAgainFileName = "never-again";
inline constexpr std::string_view kFavouritesFileName = "favourites";
inline constexpr std::size_t kHistoryLength = 100;
// Far above any folder's use, and small enough that the file stays quick to rewrite.
inline constexpr std::size_t kMaxMarkedPictures = 100000;
inline constexpr std::uintmax_t kMaxListFileBytes = 16u << 20;

// The pictures shown at one change, in the monitors' order (one without a picture per monitor).
using ShownSet = std::vector<std::string>;

struct HistoryState {
    std::size_t length = 0;  // changes remembered
    std::size_t back = 0;    // how far Previous went back; 0: the walk's own latest change is on show

    bool operator==(const HistoryState&) const = default;
};

class PictureLists {
  public:
    // Reads the three files of dataFolder. diagnostics: where a damaged file is said (null: stderr).
    PictureLists(std::filesystem::path dataFolder, Diagnostics* diagnostics);

    // The walk showed set: it becomes the latest change (unless it is that one already, as a redraw
    // shows it) and Previous starts again from it. The oldest change goes past kHistoryLength.
    void RecordShown(const ShownSet& set);
    // One change further back or forward, passing over changes whose pictures are all gone from disk or
    // never to be shown again. Nothing when there is none further back, or (forward) when the latest
    // change is on show already: the walk then goes on.
    std::optional<ShownSet> StepBack();
    std::optional<ShownSet> StepForward();
    // Whether StepBack would find a change to show.
    bool CanStepBack() const;
    HistoryState History() const;

    bool IsExcluded(const std::string& picture) const;
    // False when the list is full or could not be written (then it is not excluded either).
    bool Exclude(const std::string& picture);
    void ClearExcluded();

    bool IsFavourite(const std::string& picture) const;
    bool SetFavourite(const std::string& picture, bool favourite);
    std::size_t FavouriteCount() const;
    // Counts changes of the favourites, so that a walk can tell the list changed since it looked.
    std::uint64_t FavouritesGeneration() const;

  private:
    bool Showable(const ShownSet& set) const;  // with mutex_ held
    void SaveHistory() const;
    bool SaveMarks(const std::set<std::string>& marks, std::string_view name) const;

    std::filesystem::path folder_;
    mutable std::mutex mutex_;
    std::vector<ShownSet> history_;  // oldest first
    std::size_t back_ = 0;
    std::set<std::string> excluded_;
    std::set<std::string> favourites_;
    std::uint64_t favouritesGeneration_ = 0;
};

// The text of one list file and back: a header line, then one entry per line, an entry's pictures
// separated by tabs, with "\\", tab, line ends and other control characters written as escapes.
// Nothing for text that is not such a file (no header, a line cut off, a bad escape, a zero byte).
std::string ListFileText(std::string_view kind, const std::vector<ShownSet>& entries);
std::optional<std::vector<ShownSet>> ParseListFile(std::string_view kind, std::string_view text);

}  // namespace murello
