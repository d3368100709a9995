#pragma once
// What the worker reads while the user-interface thread may change it (the folder, the subfolder flag,
// the layout, the options of the walk and the after-change command), the requests it takes once (a
// redraw, one change back), and what it reports back (the pictures on show, why a walk found nothing,
// the walks ended). Texts behind a lock, numbers and flags atomic.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/EmptyFolder.h"

namespace murello {

class SharedSettings {
  public:
    std::string StartPath() const {
        std::lock_guard lock(mutex_);
        return startPath_;
    }
    void SetStartPath(std::string path) {
        std::lock_guard lock(mutex_);
        startPath_ = std::move(path);
    }
    std::int32_t IncludeSubfolders() const { return includeSubfolders_.load(); }
    void SetIncludeSubfolders(std::int32_t value) { includeSubfolders_.store(value); }
    std::int32_t Layout() const { return layout_.load(); }
    void SetLayout(std::int32_t value) { layout_.store(value); }

    std::int32_t Shuffle() const { return shuffle_.load(); }
    void SetShuffle(std::int32_t value) { shuffle_.store(value); }
    std::int32_t AllPictureTypes() const { return allPictureTypes_.load(); }
    void SetAllPictureTypes(std::int32_t value) { allPictureTypes_.store(value); }
    std::int32_t PerMonitor() const { return perMonitor_.load(); }
    void SetPerMonitor(std::int32_t value) { perMonitor_.store(value); }
    std::int32_t MatchOrientation() const { return matchOrientation_.load(); }
    void SetMatchOrientation(std::int32_t value) { matchOrientation_.store(value); }
    std::int32_t BlurredBars() const { return blurredBars_.load(); }
    void SetBlurredBars(std::int32_t value) { blurredBars_.store(value); }
    // 0 as the folder lists it, 1 by name (natural), 2 newest first (kOrder...).
    std::int32_t Order() const { return order_.load(); }
    void SetOrder(std::int32_t value) { order_.store(value); }
    std::int32_t FavouritesOnly() const { return favouritesOnly_.load(); }
    void SetFavouritesOnly(std::int32_t value) { favouritesOnly_.store(value); }

    // The command run after each change ("AfterChange"); empty: none.
    std::string AfterChange() const {
        std::lock_guard lock(mutex_);
        return afterChange_;
    }
    void SetAfterChange(std::string command) {
        std::lock_guard lock(mutex_);
        afterChange_ = std::move(command);
    }

    // Worker -> user-interface thread: the source of the picture last put on show (with a picture per
    // monitor, the first monitor's; then each monitor's too, in the monitors' order), and whether the last
    // walk found nothing to show.
    std::string ShownPicture() const {
        std::lock_guard lock(mutex_);
        return shownPicture_;
    }
    std::vector<std::string> ShownPictures() const {
        std::lock_guard lock(mutex_);
        return shownPictures_;
    }
    void SetShownPicture(std::string source, std::vector<std::string> perMonitor = {}) {
        std::lock_guard lock(mutex_);
        shownPicture_ = std::move(source);
        emptyFolder_.reset();
        shownPictures_ = std::move(perMonitor);
        nothingToShow_.store(false);
    }
    bool NothingToShow() const { return nothingToShow_.load(); }
    void SetNothingToShow(bool value) { nothingToShow_.store(value); }
    // Why the last walk found no picture at all; nothing once a picture is shown again.
    std::optional<EmptyFolder> EmptyFolderReport() const {
        std::lock_guard lock(mutex_);
        return emptyFolder_;
    }
    void SetEmptyFolderReport(std::optional<EmptyFolder> report) {
        std::lock_guard lock(mutex_);
        emptyFolder_ = std::move(report);
    }
    // The end of each whole walk, with whether it found nothing to show; counted, so that a watcher can
    // tell a walk that is over from one that has only begun.
    void EndWalk(bool nothingToShow) {
        nothingToShow_.store(nothingToShow);
        walksEnded_.fetch_add(1);
    }
    std::uint64_t WalksEnded() const { return walksEnded_.load(); }

    // User-interface thread -> worker: show the picture on show again (the layout changed). Taken once.
    void RequestRedraw() { redraw_.store(true); }
    bool TakeRedraw() { return redraw_.exchange(false); }
    // User-interface thread -> worker: at the next tick, one change back in the history. Taken once.
    void RequestPrevious() { previous_.store(true); }
    bool TakePrevious() { return previous_.exchange(false); }

  private:
    mutable std::mutex mutex_;
    std::string startPath_;
    std::string shownPicture_;
    std::optional<EmptyFolder> emptyFolder_;
    std::vector<std::string> shownPictures_;
    std::string afterChange_;
    std::atomic<std::int32_t> shuffle_{0};
    std::atomic<std::int32_t> allPictureTypes_{0};
    std::atomic<std::int32_t> perMonitor_{0};
    std::atomic<std::int32_t> matchOrientation_{0};
    std::atomic<std::int32_t> blurredBars_{0};
    std::atomic<bool> nothingToShow_{false};
    std::atomic<bool> redraw_{false};
    std::atomic<bool> previous_{false};
    std::atomic<std::int32_t> order_{0};
    std::atomic<std::int32_t> favouritesOnly_{0};
    std::atomic<std::uint64_t> walksEnded_{0};
    std::atomic<std::int32_t> includeSubfolders_{0};
    std::atomic<std::int32_t> layout_{0};
};

}  // namespace murello
