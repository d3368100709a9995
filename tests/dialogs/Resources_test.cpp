/*
 * Pins the resource tables to exact values: tab order, layout buttons, control ids, the menu,
 * strings and sizes. Many ids are written as numbers, so that renumbering a constant fails here
 * instead of passing unnoticed. TabOrder and two recursive lambdas flatten the tables into plain
 * lists or one text, which are then compared; the lookups FindControl, FindRadioGroup, FindMenu
 * and LoadString are exercised along the way.
 */
#include "res/Resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace murello {
namespace {

// The tab order is the order of the controls in the template, less those without the tab stop
// style.
std::vector<int> TabOrder(const res::DialogTemplate& d) {
    std::vector<int> ids;
    for (const auto& c : d.controls) {
        if ((c.style & res::kWsTabStop) != 0) {
            ids.push_back(c.id);
        }
    }
    return ids;
}

TEST(Resources, PropertiesTabOrderRunsHoursMinutesSeconds) {
    EXPECT_EQ(TabOrder(res::kPropertiesDialog),
              (std::vector<int>{2012, 1002, 2013, 2015, 2014, 2016, 2011, 1, 2, 3003}));
    EXPECT_EQ(TabOrder(res::kAboutDialog), (std::vector<int>{2, 2017, 4009, 2004, 2021, 2022, 4003}));
}

// The four layouts of old keep their positions (and so their profile codes); Fill, Stretch and Span
// follow as 4, 5 and 6.
TEST(Resources, LayoutGroupIsTheSevenButtonsInTemplateOrder) {
    const auto group = res::FindRadioGroup(res::kPropertiesDialog, res::IDC_LAYOUT_CENTER);
    ASSERT_EQ(group.count, 7);
    // The place in this list is the layout's code: 2008 (Center) is 0 and 2024 (Fill) is 4. The
    // ASSERT on the count comes first so that seven ids are there to compare.
    EXPECT_EQ(std::vector<int>(group.ids.begin(), group.ids.begin() + 7),
              (std::vector<int>{2008, 2007, 2009, 2010, 2024, 2025, 2026}));
    const std::vector<std::string> texts = {
        "Center", "Tile", "Fit on desktop", "Centred in work area", "Fill", "Stretch", "Span"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(res::FindControl(res::kPropertiesDialog, group.ids[i])->text, texts[i]) << i;
    }
    EXPECT_EQ(res::FindRadioGroup(res::kPropertiesDialog, res::IDC_FOLDER).count, 0);
}

TEST(Resources, EveryNamedControlIdIsUniqueWithinItsDialog) {
    std::set<int> dialogIds;
    for (const auto* d : res::kDialogs) {
        EXPECT_TRUE(dialogIds.insert(d->id).second) << d->id;
        std::set<int> seen;
        for (const auto& c : d->controls) {
            // IDC_STATIC may stand on several controls of one dialog, so it is left out of the
            // uniqueness check.
            if (c.id != res::IDC_STATIC) {
                EXPECT_TRUE(seen.insert(c.id).second) << d->id << " " << c.id;
                // Addresses are compared: the lookup must return the table's own entry, not one
                // that merely looks alike.
                EXPECT_EQ(res::FindControl(*d, c.id), &c);
            }
        }
    }
}

TEST(Resources, MenuStringsIconAndBitmap) {
    const auto* menu = res::FindMenu(149);
    ASSERT_NE(menu, nullptr);
    // The control items and a separator above the five items of old, whose texts and ids stay. Each
    // item as "text" (checkable: "[x] text", a submenu: "text {...}", Windows only: "(Windows) text").
    const std::function<std::string(std::span<const res::MenuItem>)> shape =
        [&shape](std::span<const res::MenuItem> items) {
            std::string out;
            for (const res::MenuItem& item : items) {
                out += item.windowsOnly ? "(Windows) " : "";
                out += item.separator ? std::string("-")
                                      : std::string(item.checkable ? "[x] " : "") + std::string(item.text);
                if (item.popup != nullptr) {
                    // shape calls itself for the submenu, which is why it is a named std::function
                    // and not an auto lambda.
                    out += " {" + shape(std::span(item.popup, item.popupCount)) + "}";
                }
                out += "; ";
            }
            return out;
        };
    EXPECT_EQ(
        shape(menu->items),
        "Next picture; Previous picture; [x] Pause; [x] Favourite; Never show this picture again; "
        "Options {[x] Shuffle; Order {[x] As listed; [x] By name; [x] Newest first; }; "
        "[x] All picture types; [x] A picture per monitor; [x] Match orientation; [x] Blurred bars; -; "
        "[x] Favourites only; "
        "Show excluded pictures again; -; [x] Pause while a full-screen window is shown; "
        "[x] Pause on battery; (Windows) -; (Windows) [x] Next picture on the desktop's menu; "
        "(Windows) [x] Keyboard shortcuts (Ctrl+Alt+Shift+N next, B back, P pause); }; -; Properties; Close; "
        "About; -; "
        "Exit; ");
    // The last five are Properties, Close, About, a separator and Exit; old[3] is the separator,
    // so its command is not compared.
    const auto old = menu->items.last(5);
    EXPECT_EQ(old[0].command, 32776);
    EXPECT_EQ(old[1].command, 32774);
    EXPECT_EQ(old[2].command, 57664);
    EXPECT_EQ(old[4].command, 32775);
    // New ids collide with none of the others.
    std::vector<int> ids;
    const std::function<void(std::span<const res::MenuItem>)> collect =
        [&ids, &collect](std::span<const res::MenuItem> items) {
            for (const res::MenuItem& item : items) {
                if (item.popup != nullptr) {
                    // A submenu's own command is not collected, just those of the items in it.
                    collect(std::span(item.popup, item.popupCount));
                } else if (!item.separator) {
                    ids.push_back(item.command);
                }
            }
        };
    collect(menu->items.first(menu->items.size() - 5));
    for (const int id : ids) {
        // 57670 is barred as well, though it is not among the commands compared above.
        EXPECT_TRUE(id != 32776 && id != 32774 && id != 57664 && id != 32775 && id != 57670) << id;
        // The new ids must also differ from each other; one used twice is reported twice, once per
        // entry.
        EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 1) << id;
    }
    EXPECT_EQ(res::LoadString(128), "Murello");
    // The ampersand marks the access key and is part of the stored text.
    EXPECT_EQ(res::LoadString(101), "&About Murello...");
    EXPECT_EQ(res::LoadString(57344), "");  // no application-title string
    EXPECT_EQ(res::kPicture.width, 130);
    EXPECT_EQ(res::kPicture.height, 210);
    EXPECT_EQ(res::kPicture.bitsPerPixel, 8);
    EXPECT_EQ(res::kMainIcon.id, 128);
    EXPECT_EQ(res::kPropertiesDialog.cx, 273);
    EXPECT_EQ(res::kPropertiesDialog.cy, 188);
    EXPECT_EQ(res::kAboutDialog.cx, 216);
    EXPECT_EQ(res::kAboutDialog.cy, 130);
}

}  // namespace
}  // namespace murello
