#pragma once
// One desktop's way of storing and showing the wallpaper.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/desktop/DesktopState.h"
#include "platform/linux/desktop/SessionEnvironment.h"
#include "platform/linux/desktop/X11LayoutWatch.h"
#include "ports/Geometry.h"

namespace murello::linuxdesktop {

enum class BackEndError {
    None,
    NotAvailable,  // the desktop's service, schema or display is not there
    Failed,        // it is there but refused or failed the call
    BadPicture,    // the bitmap could not be read (back ends that draw it themselves)
};

struct Status {
    BackEndError error = BackEndError::None;
    std::string message;
    explicit operator bool() const { return error == BackEndError::None; }
    static Status Ok() { return {}; }
    static Status Fail(BackEndError e, std::string m) { return {e, std::move(m)}; }
};

class BackEnd {
  public:
    virtual ~BackEnd() = default;
    virtual std::string_view Name() const = 0;

    // The desktop's current picture and placement. The style is left empty when the core's own value is
    // to be reported.
    virtual Status Read(DesktopState& out) = 0;

    // Stores and shows the state at once. A picture equal to the one on show is shown again (its file may
    // have new content). Overrides are the extras of a restore: where given, they win over the state's
    // derived values.
    virtual Status Apply(const DesktopState& state, const Extras& overrides) = 0;

    // Everything else Apply changes, as "Store" values.
    virtual Status ReadExtras(Extras& out) = 0;
    virtual std::vector<std::string> ExtraNames() const = 0;

    // The monitors as this back end places pictures on them, for back ends that know them better than
    // the screen does; empty otherwise.
    virtual std::vector<Rect> Monitors() { return {}; }
    // Tells when those monitors change; null for back ends without monitors of their own.
    virtual std::unique_ptr<LayoutWatch> WatchLayout() { return nullptr; }
};

struct BackEndRow {
    std::string name;
    std::function<bool(const Environment&)> detect;
    std::function<std::unique_ptr<BackEnd>(const Environment&)> make;
};

// The back ends in the order they are tried; the X11 root window comes last and needs only a display.
std::vector<BackEndRow> DefaultBackEndTable();

// The rows whose detect() holds, in table order.
std::vector<const BackEndRow*> DetectBackEnds(const std::vector<BackEndRow>& table, const Environment& env);

}  // namespace murello::linuxdesktop
