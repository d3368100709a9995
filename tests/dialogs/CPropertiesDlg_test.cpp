/*
 * Drives the properties dialog through fake controls and checks how its members and its controls
 * stay in step. Opening copies the members into the controls; OK and Apply read them back field by
 * field and stop at the first one refused. OK then ends the dialog, while Apply hands the members
 * to the owner and leaves the dialog open. The fixture keeps one dialog, one set of controls, one
 * host and one owner for a whole test, so a test that opens more than once has to reset what the
 * last round left behind.
 */
#include "dialogs/CPropertiesDlg.h"

#include <gtest/gtest.h>

#include <limits>

#include "ports/Layout.h"
#include "tests/dialogs/FakeDialogHost.h"

namespace murello {
namespace {

using testing::FakeControls;
using testing::FakeUiHost;

// What the owner was given, copied at the moment of the call, so that later edits in the dialog
// cannot change a call already recorded.
struct Handed {
    std::string startPath;
    std::int32_t includeSubfolders, autoRun, layout;
    std::uint32_t hour, minute, seconds;
};

class FakeOwner : public PropertiesOwner {
  public:
    // The answer IsWindow gives; false stands for an owner whose window is gone.
    bool window = true;
    std::vector<Handed> calls;
    bool IsWindow() const override { return window; }
    void ApplySettings(CPropertiesDlg* d) override {
        // Filled by position: the three times share one type, so swapping two of them here or in
        // Handed would still compile and quietly mix up hour, minute and seconds.
        calls.push_back({d->m_StartPath, d->m_IncludeSubfolders, d->m_AutoRun, d->m_Layout, d->m_Hour,
                         d->m_Minute, d->m_Seconds});
    }
};

// An open dialog filled with folder /pics, subfolders on, layout Tile, 1 h 10 min 30 s, auto-run on.
class PropertiesDlgTest : public ::testing::Test {
  protected:
    // Each value differs from what the constructor sets (layout -1, minute 1, the rest zero or
    // empty), so a control the dialog forgot to fill shows up.
    void SetUp() override {
        dlg.m_StartPath = "/pics";
        dlg.m_IncludeSubfolders = 1;
        dlg.m_Layout = LayoutTile;
        dlg.m_Hour = 1;
        dlg.m_Minute = 10;
        dlg.m_Seconds = 30;
        dlg.m_AutoRun = 1;
        dlg.SetOwner(&owner);
    }
    // The controls are attached first because OnInitDialog writes into them. Calling this again
    // refills the same controls from the current members.
    void Open() {
        dlg.AttachControls(&controls);
        dlg.OnInitDialog();
    }
    bool ApplyEnabled() { return controls.IsEnabled(res::IDC_APPLY); }

    FakeUiHost host;
    FakeOwner owner;
    // The order matters: the dialog takes the host's address and the controls take the dialog, so
    // each is declared after what it refers to.
    CPropertiesDlg dlg{&host, "murello"};
    FakeControls controls{dlg};
};

TEST(PropertiesDlgConstruction, MembersStartAsDocumented) {
    CPropertiesDlg d;
    EXPECT_EQ(d.m_AutoRun, 0);
    EXPECT_EQ(d.m_StartPath, "");
    EXPECT_EQ(d.m_IncludeSubfolders, 0);
    EXPECT_EQ(d.m_Minute, 1u);
    EXPECT_EQ(d.m_Hour, 0u);
    EXPECT_EQ(d.m_Seconds, 0u);
    // -1 means that no layout is chosen, the same value a read gives when no layout button is
    // selected.
    EXPECT_EQ(d.m_Layout, -1);
    EXPECT_EQ(d.TemplateId(), 255);
    EXPECT_EQ(d.DoModal(), -1);  // no host to run it
}

TEST_F(PropertiesDlgTest, OpeningFillsEveryControlAndLeavesApplyDisabled) {
    Open();
    EXPECT_FALSE(ApplyEnabled());  // although every SetText raised EN_CHANGE
    EXPECT_EQ(controls.text[res::IDC_FOLDER], "/pics");
    EXPECT_EQ(controls.text[res::IDC_HOUR], "1");
    EXPECT_EQ(controls.text[res::IDC_MINUTE], "10");
    EXPECT_EQ(controls.text[res::IDC_SECONDS], "30");
    EXPECT_EQ(controls.check[res::IDC_SUBFOLDERS], 1);
    EXPECT_EQ(controls.check[res::IDC_AUTORUN], 1);
    EXPECT_EQ(controls.check[res::IDC_LAYOUT_TILE], 1);
    EXPECT_EQ(controls.check[res::IDC_LAYOUT_CENTER], 0);
    EXPECT_TRUE(controls.messages.empty());
}

TEST_F(PropertiesDlgTest, FillingReplacesOnlyTextsThatDiffer) {
    Open();
    // Drops the writes made by Open, so that the log holds only what the second fill does.
    controls.log.clear();
    dlg.m_Minute = 11;
    ASSERT_TRUE(dlg.UpdateData(false));
    // Only the minute differs from what the controls already show, so exactly one write is
    // expected; rewriting equal texts would add entries.
    EXPECT_EQ(controls.log, std::vector<std::string>{"SetText 2014"});
}

TEST_F(PropertiesDlgTest, EveryUserChangeEnablesApply) {
    struct Case {
        const char* what;
        std::function<void(FakeControls&)> act;
    };
    const std::vector<Case> cases = {
        {"folder typed", [](FakeControls& c) { c.Type(res::IDC_FOLDER, "/pics2"); }},
        {"hours typed", [](FakeControls& c) { c.Type(res::IDC_HOUR, "12"); }},
        {"minutes typed", [](FakeControls& c) { c.Type(res::IDC_MINUTE, "1"); }},
        {"seconds typed", [](FakeControls& c) { c.Type(res::IDC_SECONDS, "301"); }},
        {"subfolders clicked", [](FakeControls& c) { c.Click(res::IDC_SUBFOLDERS); }},
        {"auto-run clicked", [](FakeControls& c) { c.Click(res::IDC_AUTORUN); }},
        {"selected layout clicked again", [](FakeControls& c) { c.Click(res::IDC_LAYOUT_TILE); }},
        {"other layout clicked", [](FakeControls& c) { c.Click(res::IDC_LAYOUT_WORKAREA); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh dialog and fresh controls for each case, since Apply stays enabled once a change
        // has enabled it and would hide a case that does nothing.
        CPropertiesDlg d(&host, "murello");
        FakeControls fc(d);
        d.AttachControls(&fc);
        d.OnInitDialog();
        ASSERT_FALSE(fc.IsEnabled(res::IDC_APPLY));
        c.act(fc);
        EXPECT_TRUE(fc.IsEnabled(res::IDC_APPLY));
    }
}

TEST_F(PropertiesDlgTest, MinutesOutOfRangeShowsTheRangeMessageAndFocusesTheField) {
    Open();
    // One above the upper limit: 60 itself is accepted.
    controls.Type(res::IDC_MINUTE, "61");
    dlg.OnControlNotify(res::IDOK, kBnClicked);
    ASSERT_EQ(controls.messages.size(), 1u);
    EXPECT_EQ(controls.messages[0].text, "Please enter an integer between 0 and 60.");
    EXPECT_EQ(controls.messages[0].caption, "murello");
    EXPECT_EQ(controls.messages[0].style, kMbOk | kMbIconExclamation);
    EXPECT_EQ(controls.focused, std::vector<int>{res::IDC_MINUTE});
    EXPECT_TRUE(controls.ended.empty());  // stays open
    // Apply makes the same check as OK, and a failed read never reaches the owner.
    dlg.OnControlNotify(res::IDC_APPLY, kBnClicked);
    EXPECT_TRUE(owner.calls.empty());
    EXPECT_TRUE(ApplyEnabled());  // a failed Apply leaves it enabled
}

TEST_F(PropertiesDlgTest, HoursAndMinutesBothWrongShowsOnlyTheMinutesMessage) {
    Open();
    controls.Type(res::IDC_HOUR, "25");
    controls.Type(res::IDC_MINUTE, "99");
    // Both texts are out of range, but the minute comes before the hour in the exchange and the
    // first failure ends it, so the message about 0 to 24 never appears.
    EXPECT_FALSE(dlg.UpdateData(true));
    ASSERT_EQ(controls.messages.size(), 1u);
    EXPECT_EQ(controls.messages[0].text, "Please enter an integer between 0 and 60.");
}

TEST_F(PropertiesDlgTest, EachFieldIsCheckedAloneNeverTheirSum) {
    // First each field at its own upper limit, 26 hours together, then an interval of zero; both
    // pass, so whoever receives the settings must cope with either.
    for (const auto& [h, m, s] : {std::tuple{"24", "60", "3600"}, std::tuple{"0", "0", "0"}}) {
        Open();
        controls.Type(res::IDC_HOUR, h);
        controls.Type(res::IDC_MINUTE, m);
        controls.Type(res::IDC_SECONDS, s);
        dlg.OnControlNotify(res::IDC_APPLY, kBnClicked);
        EXPECT_TRUE(controls.messages.empty()) << h << m << s;
    }
    // The owner outlives each Open, so the calls of both rounds are collected here in order.
    ASSERT_EQ(owner.calls.size(), 2u);
    EXPECT_EQ(owner.calls[0].hour, 24u);
    EXPECT_EQ(owner.calls[0].minute, 60u);
    EXPECT_EQ(owner.calls[0].seconds, 3600u);
    EXPECT_EQ(owner.calls[1].hour + owner.calls[1].minute + owner.calls[1].seconds, 0u);
}

TEST_F(PropertiesDlgTest, TimeFieldTextsReadOrRefused) {
    struct Case {
        std::string text;
        std::optional<std::uint32_t> seconds;  // nothing: "Please enter a positive integer."
    };
    // A sign is accepted before 7 but "+0" is refused, although "0" passes. The two long texts
    // probe the cut at 31 characters: 29 spaces and "42" just fit, while "7" and 30 spaces fill
    // all 31, so "junk" is never seen.
    const std::vector<Case> cases = {
        {"-1", std::nullopt},
        {"", std::nullopt},
        {"7x", std::nullopt},
        {"+", std::nullopt},
        {"x7", std::nullopt},
        {"7 7", std::nullopt},
        {" -7", std::nullopt},
        {"+0", std::nullopt},
        {" 7 ", 7u},
        {"+7", 7u},
        {"007", 7u},
        {"\t7\t", 7u},
        {"0", 0u},
        {"3600", 3600u},
        {std::string(29, ' ') + "42", 42u},
        {"7" + std::string(30, ' ') + "junk", 7u},  // only 31 characters are looked at
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text '" + c.text + "'");
        Open();
        // The controls are shared by the cases, so a message from an earlier refusal would
        // otherwise be counted again.
        controls.messages.clear();
        controls.Type(res::IDC_SECONDS, c.text);
        const bool ok = dlg.UpdateData(true);
        EXPECT_EQ(ok, c.seconds.has_value());
        if (c.seconds) {
            EXPECT_EQ(dlg.m_Seconds, *c.seconds);
            EXPECT_TRUE(controls.messages.empty());
        } else {
            ASSERT_EQ(controls.messages.size(), 1u);
            EXPECT_EQ(controls.messages[0].text, "Please enter a positive integer.");
        }
        // Several cases in a row expect 7; without this reset a read that failed to store its
        // number would still find the 7 of the case before.
        dlg.m_Seconds = 30;
    }
}

TEST(ParseUnsigned, TooLargeBecomesTheLargestValueWhichFailsTheRange) {
    EXPECT_EQ(ParseUnsigned("4294967295"), std::numeric_limits<std::uint32_t>::max());
    // One past the largest 32-bit value. Wrapping round would give 0, which is in range and would
    // be accepted; the largest value is sure to fail the range check.
    EXPECT_EQ(ParseUnsigned("4294967296"), std::numeric_limits<std::uint32_t>::max());
    EXPECT_EQ(ParseUnsigned("99999999999999999999999999"), std::numeric_limits<std::uint32_t>::max());
    // Leading zeros do not count as size, so a long text can still hold a small number.
    EXPECT_EQ(ParseUnsigned("000000000000000000000000000012"), 12u);
    EXPECT_EQ(FormatRangeMessage(0, 3600), "Please enter an integer between 0 and 3600.");

    FakeUiHost host;
    CPropertiesDlg d(&host, "murello");
    FakeControls fc(d);
    d.AttachControls(&fc);
    d.OnInitDialog();
    // Too large for 32 bits, yet it is still a number: the user gets the range message, not the
    // one asking for a positive integer.
    fc.Type(res::IDC_HOUR, "99999999999");
    EXPECT_FALSE(d.UpdateData(true));
    ASSERT_EQ(fc.messages.size(), 1u);
    EXPECT_EQ(fc.messages[0].text, "Please enter an integer between 0 and 24.");
    EXPECT_EQ(d.m_Hour, std::numeric_limits<std::uint32_t>::max());  // the number read stays
}

TEST_F(PropertiesDlgTest, AFailedReadUpdatesTheEarlierMembersOnly) {
    Open();
    // In the order of the exchange: the hour fails, so the seconds and the layout are never read.
    controls.Click(res::IDC_AUTORUN);
    controls.Type(res::IDC_FOLDER, "/new");
    controls.Click(res::IDC_SUBFOLDERS);
    controls.Type(res::IDC_MINUTE, "20");
    controls.Type(res::IDC_HOUR, "abc");
    controls.Type(res::IDC_SECONDS, "40");
    controls.Click(res::IDC_LAYOUT_FIT);
    // A failed read is not rolled back. The members before the hour already hold the new values,
    // so after false a caller must not take the members as unchanged.
    EXPECT_FALSE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.m_AutoRun, 0);
    EXPECT_EQ(dlg.m_StartPath, "/new");
    EXPECT_EQ(dlg.m_IncludeSubfolders, 0);
    EXPECT_EQ(dlg.m_Minute, 20u);
    EXPECT_EQ(dlg.m_Hour, 1u);  // refused text leaves the member
    // Still the value from SetUp, although 40 was typed: the exchange stopped before this field.
    EXPECT_EQ(dlg.m_Seconds, 30u);
    EXPECT_EQ(dlg.m_Layout, LayoutTile);
    EXPECT_EQ(controls.focused, std::vector<int>{res::IDC_HOUR});

    controls.Type(res::IDC_HOUR, "30");  // out of range: the number read stays in the member
    EXPECT_FALSE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.m_Hour, 30u);
    EXPECT_EQ(dlg.m_Seconds, 30u);
}

TEST_F(PropertiesDlgTest, LayoutButtonsStandForTheirPositionNotTheirId) {
    const std::vector<std::pair<int, std::int32_t>> buttons = {
        {res::IDC_LAYOUT_CENTER, LayoutCenter},  {res::IDC_LAYOUT_TILE, LayoutTile},
        {res::IDC_LAYOUT_FIT, LayoutFitDesktop}, {res::IDC_LAYOUT_WORKAREA, LayoutCenterWorkArea},
        {res::IDC_LAYOUT_FILL, LayoutFill},      {res::IDC_LAYOUT_STRETCH, LayoutStretch},
        {res::IDC_LAYOUT_SPAN, LayoutSpan},
    };
    for (const auto& [id, layout] : buttons) {
        SCOPED_TRACE(id);
        dlg.m_Layout = layout;
        Open();
        for (const auto& [other, unused] : buttons) {
            EXPECT_EQ(controls.check[other], other == id ? 1 : 0);
        }
        // Selecting another button first makes the next click a real change of selection, except
        // for the centre button itself.
        controls.Click(res::IDC_LAYOUT_CENTER);
        controls.Click(id);
        // A value that no button stands for, so a read that leaves the member alone cannot pass.
        dlg.m_Layout = -5;
        ASSERT_TRUE(dlg.UpdateData(true));
        EXPECT_EQ(dlg.m_Layout, layout);
    }
}

TEST_F(PropertiesDlgTest, StoredLayoutOutsideTheCodesOpensWithNoButtonAndReadsBackMinusOne) {
    dlg.m_Layout = 7;
    Open();
    for (int id :
         {res::IDC_LAYOUT_CENTER, res::IDC_LAYOUT_TILE, res::IDC_LAYOUT_FIT, res::IDC_LAYOUT_WORKAREA}) {
        EXPECT_EQ(controls.check[id], 0);
    }
    // No selected layout is not an error: OK closes the dialog without a message, and the stored 7
    // is replaced by -1, which the caller has to handle.
    dlg.OnControlNotify(res::IDOK, kBnClicked);
    EXPECT_EQ(controls.ended, std::vector<int>{kIdOk});
    EXPECT_EQ(dlg.m_Layout, -1);
}

TEST_F(PropertiesDlgTest, FlagsOutsideZeroToTwoOpenClearedAndReadBackZero) {
    struct Case {
        std::int32_t stored;
        int shown;
        std::int32_t readBack;
    };
    // 2 counts as set and comes back as 1, while 5 and -1 come back as 0. A plain test for nonzero
    // on the stored number would therefore disagree with the dialog.
    for (const auto& c : {Case{5, 0, 0}, Case{-1, 0, 0}, Case{2, 1, 1}, Case{1, 1, 1}, Case{0, 0, 0}}) {
        SCOPED_TRACE(c.stored);
        dlg.m_IncludeSubfolders = c.stored;
        dlg.m_AutoRun = c.stored;
        Open();
        EXPECT_EQ(controls.check[res::IDC_SUBFOLDERS], c.shown);
        EXPECT_EQ(controls.check[res::IDC_AUTORUN], c.shown);
        ASSERT_TRUE(dlg.UpdateData(true));
        EXPECT_EQ(dlg.m_IncludeSubfolders, c.readBack);
        EXPECT_EQ(dlg.m_AutoRun, c.readBack);
    }
}

TEST_F(PropertiesDlgTest, ApplyHandsOverAndDisablesThenCancelKeepsWhatWasApplied) {
    Open();
    controls.Type(res::IDC_MINUTE, "5");
    dlg.OnControlNotify(res::IDC_APPLY, kBnClicked);
    ASSERT_EQ(owner.calls.size(), 1u);
    EXPECT_EQ(owner.calls[0].minute, 5u);
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_TRUE(controls.ended.empty());  // stays open

    controls.Type(res::IDC_MINUTE, "61");  // Cancel reads nothing, so no message either
    dlg.OnControlNotify(res::IDCANCEL, kBnClicked);
    EXPECT_EQ(controls.ended, std::vector<int>{kIdCancel});
    EXPECT_TRUE(controls.messages.empty());
    EXPECT_EQ(owner.calls.size(), 1u);
    // Cancel does not undo an Apply: the member went from 10 to 5 and neither returns to 10 nor
    // takes the 61.
    EXPECT_EQ(dlg.m_Minute, 5u);
}

TEST_F(PropertiesDlgTest, ApplyWithoutALiveOwnerDoesNothing) {
    // Covers a null owner and one that is set but whose window is gone.
    for (bool noOwner : {true, false}) {
        owner.window = false;
        dlg.SetOwner(noOwner ? nullptr : &owner);
        Open();
        // A probe: if Apply read the fields before looking at the owner, this value would raise
        // the range message.
        controls.Type(res::IDC_MINUTE, "61");
        dlg.OnControlNotify(res::IDC_APPLY, kBnClicked);
        EXPECT_TRUE(controls.messages.empty());  // not even read
        EXPECT_TRUE(owner.calls.empty());
        EXPECT_TRUE(ApplyEnabled());
    }
}

TEST_F(PropertiesDlgTest, OkReadsOnceAndEndsWithIdOk) {
    Open();
    controls.Type(res::IDC_FOLDER, "/other");
    dlg.OnControlNotify(res::IDOK, kBnClicked);
    EXPECT_EQ(controls.ended, std::vector<int>{kIdOk});
    EXPECT_EQ(dlg.m_StartPath, "/other");
    EXPECT_TRUE(owner.calls.empty());  // applying is the caller's work
}

TEST_F(PropertiesDlgTest, BrowsingSetsOnlyTheFolderAndKeepsOtherEdits) {
    for (bool editReportsChange : {true, false}) {
        SCOPED_TRACE(editReportsChange);
        // With false the edit field stays silent when its text is set by code, so browsing has to
        // enable Apply itself.
        controls.raiseChangeOnSetText = editReportsChange;
        Open();
        controls.Type(res::IDC_HOUR, "5");  // typed, not applied
        // Typing the hour has just enabled Apply; it is switched off here to show that browsing
        // switches it on.
        controls.Enable(res::IDC_APPLY, false);
        host.browseResult = "/chosen";
        dlg.OnControlNotify(res::IDC_BROWSE, kBnClicked);
        EXPECT_EQ(controls.text[res::IDC_FOLDER], "/chosen");
        // Refilling the whole dialog from the members would put back the 1 of m_Hour and lose this
        // edit.
        EXPECT_EQ(controls.text[res::IDC_HOUR], "5");
        EXPECT_EQ(dlg.m_StartPath, "/chosen");
        EXPECT_TRUE(ApplyEnabled());
        ASSERT_FALSE(host.browseTitles.empty());
        EXPECT_EQ(host.browseTitles.back(), "Choose wallpaper's folder and press OK button");
        // The next round must start from another folder, or the field would show "/chosen" before
        // anything was browsed.
        dlg.m_StartPath = "/pics";
    }
}

TEST_F(PropertiesDlgTest, BrowsingOpensAtTheFolderInTheEditField) {
    Open();
    controls.Type(res::IDC_FOLDER, "/typed/not/applied");
    // No result means the user cancelled; only the folder the browser started from matters here.
    host.browseResult.reset();
    dlg.OnControlNotify(res::IDC_BROWSE, kBnClicked);
    // The typed text wins over m_StartPath, which still holds "/pics".
    EXPECT_EQ(host.browseStarts, std::vector<std::string>{"/typed/not/applied"});
}

TEST_F(PropertiesDlgTest, CancelledBrowsingChangesNothing) {
    Open();
    host.browseResult.reset();
    dlg.OnControlNotify(res::IDC_BROWSE, kBnClicked);
    EXPECT_EQ(controls.text[res::IDC_FOLDER], "/pics");
    EXPECT_EQ(dlg.m_StartPath, "/pics");
    EXPECT_FALSE(ApplyEnabled());
}

TEST_F(PropertiesDlgTest, DoModalRunsThroughTheHost) {
    // The script plays the user while DoModal runs, so this test does not call Open.
    host.propertiesScript = [](FakeControls& c) {
        c.Type(res::IDC_SECONDS, "9");
        c.Click(res::IDOK);
    };
    EXPECT_EQ(dlg.DoModal(), kIdOk);
    EXPECT_EQ(dlg.m_Seconds, 9u);
    // The dialog lets go of the controls once DoModal returns, so code that runs outside an open
    // dialog must expect null here.
    EXPECT_EQ(dlg.Controls(), nullptr);
}

}  // namespace
}  // namespace murello
