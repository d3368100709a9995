#include "res/ResourceScript.h"

#include <cstdio>
#include <span>
#include <string>

#include "res/Resources.h"

namespace murello::res {

namespace {

constexpr std::uint32_t kWsChild = 0x40000000u;
constexpr std::uint32_t kWsVisible = 0x10000000u;

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// A quoted text: quotes doubled, as the resource compiler reads them.
std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

const char* WindowClass(ControlKind kind) {
    switch (kind) {
        case ControlKind::Edit:
            return "Edit";
        case ControlKind::PushButton:
        case ControlKind::DefPushButton:
        case ControlKind::AutoCheckBox:
        case ControlKind::AutoRadioButton:
            return "Button";
        case ControlKind::StaticText:
        case ControlKind::StaticFrame:
        case ControlKind::StaticIcon:
        case ControlKind::StaticBitmap:
            return "Static";
    }
    return "Static";
}

// An icon or bitmap control names its image by number instead of a text.
std::string ControlText(const ControlTemplate& control) {
    if (control.kind == ControlKind::StaticIcon || control.kind == ControlKind::StaticBitmap) {
        return std::to_string(control.imageId);
    }
    return Quoted(control.text);
}

void AppendDialog(std::string& out, const DialogTemplate& dialog) {
    out += std::to_string(dialog.id) + " DIALOGEX " + std::to_string(dialog.x) + ", " +
           std::to_string(dialog.y) + ", " + std::to_string(dialog.cx) + ", " + std::to_string(dialog.cy) +
           "\n";
    out += "STYLE " + Hex(dialog.style) + "\n";
    out += "CAPTION " + Quoted(dialog.caption) + "\n";
    out += "FONT " + std::to_string(dialog.fontPointSize) + ", " + Quoted(dialog.fontName) + "\n";
    out += "BEGIN\n";
    for (const ControlTemplate& c : dialog.controls) {
        out += "    CONTROL " + ControlText(c) + ", " + std::to_string(c.id) + ", " +
               Quoted(WindowClass(c.kind)) + ", " + Hex(kWsChild | kWsVisible | c.style) + ", " +
               std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.cx) + ", " +
               std::to_string(c.cy) + ", " + Hex(c.exStyle) + "\n";
    }
    out += "END\n\n";
}

// Check marks are set at run time (CheckMenuItem), so a checkable item is written like any other.
void AppendMenuItems(std::string& out, std::span<const MenuItem> items, const std::string& indent) {
    for (const MenuItem& item : items) {
        if (item.separator) {
            out += indent + "MENUITEM SEPARATOR\n";
        } else if (item.popup != nullptr) {
            out += indent + "POPUP " + Quoted(item.text) + "\n" + indent + "BEGIN\n";
            AppendMenuItems(out, std::span(item.popup, item.popupCount), indent + "    ");
            out += indent + "END\n";
        } else {
            out += indent + "MENUITEM " + Quoted(item.text) + ", " + std::to_string(item.command) + "\n";
        }
    }
}

}  // namespace

std::string ResourceScript() {
    std::string out =
        "// Written by murello_write_rc from res/Resources.h; a test keeps the two equal. Do not edit.\n"
        "#pragma code_page(65001)\n\n";
    out += std::to_string(kMainIcon.id) + " ICON \"murello.ico\"\n";
    out += std::to_string(kPicture.id) + " BITMAP \"bitmap159.bmp\"\n\n";

    out += std::to_string(kTrayMenu.id) + " MENU\nBEGIN\n    POPUP " + Quoted(kTrayMenu.popupCaption) +
           "\n    BEGIN\n";
    AppendMenuItems(out, kTrayMenu.items, "        ");
    out += "    END\nEND\n\n";

    out += "STRINGTABLE\nBEGIN\n";
    for (const StringResource& s : kStrings) {
        out += "    " + std::to_string(s.id) + ", " + Quoted(s.text) + "\n";
    }
    out += "END\n\n";

    for (const DialogTemplate* dialog : kDialogs) {
        AppendDialog(out, *dialog);
    }
    return out;
}

}  // namespace murello::res
