/*
 * Gives the core's composite builder a file writer: the core supplies path and bytes, and the
 * callback passes them on with the flush and the owner-only mode.
 */
#include "platform/linux/desktop/CompositeWriter.h"

#include "engine/SpannedComposite.h"
#include "ports/AtomicFile.h"

namespace murello::linuxdesktop {

std::optional<std::string> WriteSpannedComposite(
    const std::vector<DesktopWallpaper::MonitorPicture>& pictures, bool tiled, std::string& error) {
    return murello::WriteSpannedComposite(
        pictures, tiled,
        [](const std::string& path, const std::string& bytes) {
            return WriteFileAtomically(path, bytes, {AtomicFlush::ContentsAndName, 0600});
        },
        error);
}

}  // namespace murello::linuxdesktop
