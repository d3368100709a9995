#pragma once
// DesktopWallpaper on Linux: a key that maps the three desktop values onto the desktop's own settings,
// over an ordered list of back ends with fallback to the next on failure.
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/desktop/BackEnd.h"
#include "platform/linux/desktop/ScreenGeometry.h"
#include "ports/DesktopWallpaper.h"

namespace murello::linuxdesktop {

class LinuxDesktopWallpaper final : public DesktopWallpaper {
  public:
    // candidates in the order they are tried; diagnostics get one line per change of fortune.
    LinuxDesktopWallpaper(std::vector<std::unique_ptr<BackEnd>> candidates,
                          std::shared_ptr<ScreenGeometry> screen, std::ostream* diagnostics);
    ~LinuxDesktopWallpaper() override;

    // The back ends detected from env (DefaultBackEndTable), X11 geometry unless one is given.
    static std::unique_ptr<LinuxDesktopWallpaper> FromEnvironment(
        const Environment& env, std::shared_ptr<ScreenGeometry> screen = nullptr);

    // The key's values reach the desktop with SetDeskWallpaper: the desktops show what they store, so
    // writing them alone would show the picture twice. Keys must not outlive this object.
    std::unique_ptr<RegistryKey> OpenDesktopKey() override;
    bool SetDeskWallpaper(std::int32_t uiParam, const std::string& path) override;
    Rect WorkArea() override;
    Size ScreenSize() override;
    // The active back end's own monitors where it has them, else the screen geometry's, else the X display's.
    std::vector<Rect> Monitors() override;
    // Back ends that show one picture only show the first.
    bool SetMonitorWallpapers(std::int32_t uiParam, const std::vector<MonitorPicture>& pictures) override;

    std::vector<Extra> ReadExtras() override;
    // Kept for every later SetDeskWallpaper; each back end uses them only for the picture they describe.
    void WriteExtras(const std::vector<Extra>& extras) override;
    std::vector<std::string> ExtraNames() const override;

    // The first back end's watch of monitors of its own (see BackEnd::WatchLayout); null when none has one.
    std::unique_ptr<LayoutWatch> WatchLayout();

  private:
    class Key;
    friend class Key;

    struct Pending {
        std::optional<std::string> wallpaper;
        std::optional<std::string> tile;
        std::optional<StoredValue> style;
        bool Any() const { return wallpaper || tile || style; }
    };

    // Runs op on the active back end, then on the ones after it, until one succeeds.
    template <typename Op>
    bool TryBackEnds(const char* what, Op op);
    void Report(const std::string& line);
    bool Show(const std::string& path, const std::vector<MonitorPicture>& monitors);
    std::optional<DesktopState> ReadLocked();
    void Commit(const Pending& p);

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<BackEnd>> candidates_;
    std::size_t active_ = 0;
    bool allFailed_ = false;
    std::shared_ptr<ScreenGeometry> screen_;
    std::shared_ptr<ScreenGeometry> monitorSource_;  // asked when screen_ lists no monitors
    std::ostream* diagnostics_;
    std::string lastReport_;

    Pending pending_;                    // written through a key, not yet shown
    std::optional<std::string> tile_;    // the last "TileWallpaper" written, kept like the registry keeps it
    std::optional<StoredValue> style_;   // the last "WallpaperStyle" written, reported as written
    std::optional<DesktopState> shown_;  // the last state applied by this process
    Extras overrides_;
};

}  // namespace murello::linuxdesktop
