/*
 * Moves values between dialog members and controls and checks numbers on the way in. A dialog's
 * DoDataExchange calls the DDX and DDV functions in turn, and the CDataExchange passed to them
 * tells the direction. When reading, a failed check goes to Fail, whose exception skips the
 * remaining steps and is caught in CDialog::UpdateData. A range check must directly follow the
 * DDX_Text of its number, because Fail focuses the edit prepared last.
 */
#include "dialogs/DataExchange.h"

#include <limits>

#include "ports/UiHost.h"
#include "ports/Utf8.h"

namespace murello {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::optional<std::uint32_t> ParseUnsigned(std::string_view text) {
    text = FirstCharacters(text, 31);
    std::size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos])) {
        ++pos;
    }
    const char first = pos < text.size() ? text[pos] : '\0';
    if (first == '-') {
        return std::nullopt;
    }
    if (first == '+') {
        ++pos;
    }
    std::uint64_t value = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10u + static_cast<std::uint64_t>(text[pos] - '0');
        if (value > kMax) {
            // Without this cap, up to 31 digits could wrap the 64-bit value round to a small
            // number. From 4294967296, one more step of times ten plus a digit still fits.
            value = kMax + 1;  // stays above the limit whatever follows
        }
        ++pos;
    }
    // Catches text without digits, such as "" or "abc", where value never left 0. "007" passes as
    // 7.
    if (value == 0 && first != '0') {
        return std::nullopt;
    }
    while (pos < text.size() && IsBlank(text[pos])) {
        ++pos;
    }
    if (pos != text.size()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value > kMax ? kMax : value);
}

std::string FormatRangeMessage(std::uint32_t lower, std::uint32_t upper) {
    std::string text(kMsgIntegerBetween);
    text.replace(text.find("%1"), 2, std::to_string(lower));
    text.replace(text.find("%2"), 2, std::to_string(upper));
    return text;
}

void CDataExchange::Fail(std::string_view message) {
    controls_.MessageBox(std::string(message), caption_, kMbOk | kMbIconExclamation);
    // 0 means no numeric edit has been prepared in this exchange, so the focus stays where it is.
    if (lastEdit_ != 0) {
        controls_.FocusAndSelectAll(lastEdit_);
    }
    throw Failure{};
}

void DDX_Check(CDataExchange& dx, int id, std::int32_t& value) {
    if (dx.SaveAndValidate()) {
        value = dx.Controls().GetCheck(id) == 1 ? 1 : 0;
        return;
    }
    if (value < 0 || value > 2) {
        value = 0;
    }
    // A two-state box shows the third state as ticked.
    dx.Controls().SetCheck(id, value == 0 ? 0 : 1);
}

void DDX_Text(CDataExchange& dx, int id, std::string& value) {
    if (dx.SaveAndValidate()) {
        value = dx.Controls().GetText(id);
        return;
    }
    if (dx.Controls().GetText(id) != value) {
        dx.Controls().SetText(id, value);
    }
}

void DDX_Text(CDataExchange& dx, int id, std::uint32_t& value) {
    // Done before parsing, so that a parse failure here and a range failure in the next step both
    // focus this edit.
    dx.PrepareEditCtrl(id);
    if (dx.SaveAndValidate()) {
        const auto parsed = ParseUnsigned(dx.Controls().GetText(id));
        if (!parsed) {
            dx.Fail(kMsgPositiveInteger);
        }
        // The member is set before DDV_MinMaxUInt looks at it, so a number out of range stays in
        // the member although the exchange fails.
        value = *parsed;
        return;
    }
    std::string text = std::to_string(value);
    DDX_Text(dx, id, text);
}

void DDV_MinMaxUInt(CDataExchange& dx, std::uint32_t value, std::uint32_t lower, std::uint32_t upper) {
    if (dx.SaveAndValidate() && (value < lower || value > upper)) {
        dx.Fail(FormatRangeMessage(lower, upper));
    }
}

void DDX_Radio(CDataExchange& dx, int firstId, std::int32_t& value) {
    const res::RadioGroup group = res::FindRadioGroup(dx.Template(), firstId);
    if (dx.SaveAndValidate()) {
        // The first selected button gives the index: with the third of three selected, value
        // becomes 2.
        value = -1;
        for (int i = 0; i < group.count; ++i) {
            if (dx.Controls().GetCheck(group.ids[static_cast<std::size_t>(i)]) == 1) {
                value = i;
                break;
            }
        }
        return;
    }
    // A value outside the group, such as -1, matches no index and so clears all its buttons.
    for (int i = 0; i < group.count; ++i) {
        dx.Controls().SetCheck(group.ids[static_cast<std::size_t>(i)], i == value ? 1 : 0);
    }
}

}  // namespace murello
