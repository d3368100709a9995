/*
 * Finds entries of the constant resource tables by id with linear searches; controls, menus and
 * texts come back as pointers or views into those tables, not as copies to free.
 */
#include "res/Resources.h"

#include <algorithm>

namespace murello::res {

const ControlTemplate* FindControl(const DialogTemplate& dialog, int controlId) {
    // IDC_STATIC is shared by every unnamed control, so it names none of them.
    if (controlId == IDC_STATIC) {
        return nullptr;
    }
    const auto it = std::find_if(dialog.controls.begin(), dialog.controls.end(),
                                 [controlId](const ControlTemplate& c) { return c.id == controlId; });
    return it == dialog.controls.end() ? nullptr : &*it;
}

const MenuTemplate* FindMenu(int id) {
    return id == kTrayMenu.id ? &kTrayMenu : nullptr;
}

std::string_view LoadString(int id) {
    const auto it =
        std::find_if(kStrings.begin(), kStrings.end(), [id](const auto& s) { return s.id == id; });
    return it == kStrings.end() ? std::string_view{} : it->text;
}

RadioGroup FindRadioGroup(const DialogTemplate& dialog, int firstId) {
    RadioGroup group;
    const ControlTemplate* first = FindControl(dialog, firstId);
    if (first == nullptr || first->kind != ControlKind::AutoRadioButton) {
        return group;
    }
    // From IDC_LAYOUT_CENTER this collects 2008, 2007, 2009, 2010, 2024, 2025 and 2026 and stops
    // at the IDC_HOUR edit field, so count is 7. The index in ids follows template order, not the
    // numbers.
    for (auto it = dialog.controls.begin() + (first - dialog.controls.data()); it != dialog.controls.end();
         ++it) {
        const bool startsGroup = (it->style & kWsGroup) != 0;
        // The first button's own kWsGroup must not end the loop, or the group would be empty; a
        // ninth button does end it, as ids holds 8.
        if (it->kind != ControlKind::AutoRadioButton || (startsGroup && &*it != first) ||
            group.count == static_cast<int>(group.ids.size())) {
            break;
        }
        group.ids[static_cast<std::size_t>(group.count++)] = it->id;
    }
    return group;
}

}  // namespace murello::res
