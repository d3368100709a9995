#pragma once
// Our own data exchange between a dialog's members and its controls (DialogControls port), one direction
// at a time. Reading checks as it goes; the first failing step shows its message, puts the focus on the
// failing edit and ends the exchange, leaving the later members unchanged.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ports/DialogControls.h"
#include "res/Resources.h"

namespace murello {

inline constexpr std::string_view kMsgPositiveInteger = "Please enter a positive integer.";
inline constexpr std::string_view kMsgIntegerBetween = "Please enter an integer between %1 and %2.";

// The unsigned number rule of the time fields: at most 31 characters looked at, leading blanks and tabs
// skipped, a minus refused, an optional plus, decimal digits (too large: the largest 32-bit value), a 0
// whose first character is not '0' refused, trailing blanks and tabs allowed, anything else refused.
std::optional<std::uint32_t> ParseUnsigned(std::string_view text);

// "Please enter an integer between %1 and %2." with the bounds filled in.
std::string FormatRangeMessage(std::uint32_t lower, std::uint32_t upper);

class CDataExchange {
  public:
    // Thrown by Fail() and caught by the dialog's UpdateData; never leaves it.
    struct Failure {};

    CDataExchange(DialogControls& controls, const res::DialogTemplate& dialog, bool saveAndValidate,
                  std::string caption)
        : controls_(controls),
          dialog_(dialog),
          m_bSaveAndValidate(saveAndValidate),
          caption_(std::move(caption)) {}

    DialogControls& Controls() { return controls_; }
    const res::DialogTemplate& Template() const { return dialog_; }
    bool SaveAndValidate() const { return m_bSaveAndValidate; }

    // Remembers the edit a later range check refers to.
    void PrepareEditCtrl(int id) { lastEdit_ = id; }
    // Shows text in the dialog's message box (OK, exclamation, the application's name as caption), then
    // focuses and selects the last prepared edit, then throws Failure.
    [[noreturn]] void Fail(std::string_view message);

  private:
    DialogControls& controls_;
    const res::DialogTemplate& dialog_;
    bool m_bSaveAndValidate;
    std::string caption_;
    int lastEdit_ = 0;
};

// Check box: filling ticks for 1 (and 2), clears for 0, and first clears a member outside 0..2; reading
// gives 1 when ticked, else 0.
void DDX_Check(CDataExchange& dx, int id, std::int32_t& value);
// Whole text of an edit. Filling replaces the text only when it differs.
void DDX_Text(CDataExchange& dx, int id, std::string& value);
// Unsigned decimal number ("%u" when filling; the number rule when reading).
void DDX_Text(CDataExchange& dx, int id, std::uint32_t& value);
// Reading only: fails with the range message when value is outside lower..upper.
void DDV_MinMaxUInt(CDataExchange& dx, std::uint32_t value, std::uint32_t lower, std::uint32_t upper);
// The radio group starting at firstId, by position: -1 when none is selected.
void DDX_Radio(CDataExchange& dx, int firstId, std::int32_t& value);

}  // namespace murello
