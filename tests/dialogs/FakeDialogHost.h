/*
 * A test sets canned answers and a script on FakeUiHost, runs the code under test and then reads
 * the records. RunPropertiesDialog and RunAboutDialog both go through Run, which gives the dialog
 * a FakeControls and hands that to the script. Type and Click change the maps first and then
 * notify the dialog, whose handlers can read and write the same maps. The controls end with Run,
 * so a test checks their state inside the script; afterwards the host has just the messages and
 * the result.
 */
#pragma once
// Fakes for running the dialogs without a toolkit: controls kept in maps, every call recorded in order,
// and a host that runs a dialog by attaching the controls, initialising it and playing a user script.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/CAboutDlg.h"
#include "dialogs/CDialog.h"
#include "dialogs/CPropertiesDlg.h"
#include "ports/DialogControls.h"
#include "ports/UiHost.h"

namespace murello::testing {

struct ShownMessage {
    std::string text;
    std::string caption;
    unsigned style;
};

class FakeControls : public DialogControls {
  public:
    explicit FakeControls(CDialog& dialog) : dialog_(dialog) {}

    // Like the window system: a text set from code raises EN_CHANGE at once.
    bool raiseChangeOnSetText = true;

    std::string GetText(int id) override { return text[id]; }
    void SetText(int id, const std::string& value) override {
        log.push_back("SetText " + std::to_string(id));
        text[id] = value;
        if (raiseChangeOnSetText) {
            // The value is already stored, so a handler calling GetText sees the new text. Nothing
            // here stops re-entry: a handler that sets a text causes another notification.
            dialog_.OnControlNotify(id, kEnChange);
        }
    }
    int GetCheck(int id) override { return check[id]; }
    void SetCheck(int id, int state) override { check[id] = state; }
    void Enable(int id, bool value) override { enabled[id] = value; }
    // A control nobody has enabled or disabled counts as enabled. The count comes first because
    // enabled[id] would add a false entry for an unknown id.
    bool IsEnabled(int id) { return enabled.count(id) == 0 || enabled[id]; }
    void FocusAndSelectAll(int id) override { focused.push_back(id); }
    int MessageBox(const std::string& value, const std::string& caption, unsigned style) override {
        messages.push_back({value, caption, style});
        return kIdOk;
    }
    void EndDialog(int result) override { ended.push_back(result); }

    // What the user does: type a text, click a button, a check box or a layout button.
    void Type(int id, const std::string& value) {
        text[id] = value;
        dialog_.OnControlNotify(id, kEnChange);
    }
    void Click(int id) {
        const auto* control = res::FindControl(dialog_.Template(), id);
        if (control != nullptr && control->kind == res::ControlKind::AutoCheckBox) {
            // The box toggles before the dialog is told, as an automatic check box does; an id
            // with no entry reads as 0 and becomes 1.
            check[id] = check[id] == 1 ? 0 : 1;
        } else if (control != nullptr && control->kind == res::ControlKind::AutoRadioButton) {
            // The group starting at IDC_LAYOUT_CENTER is cleared whichever radio button was
            // clicked, then the clicked one is set, so one layout is checked when the handler
            // runs.
            const auto group = res::FindRadioGroup(dialog_.Template(), res::IDC_LAYOUT_CENTER);
            for (int i = 0; i < group.count; ++i) {
                check[group.ids[static_cast<std::size_t>(i)]] = 0;
            }
            check[id] = 1;
        }
        dialog_.OnControlNotify(id, kBnClicked);
    }

    std::map<int, std::string> text;
    std::map<int, int> check;
    std::map<int, bool> enabled;
    std::vector<int> focused;
    std::vector<ShownMessage> messages;
    std::vector<int> ended;
    std::vector<std::string> log;

  private:
    CDialog& dialog_;
};

class FakeUiHost : public UiHost {
  public:
    // Plays the user's part while the dialog is open.
    using Script = std::function<void(FakeControls&)>;

    int MessageBox(const std::string& text, const std::string& caption, unsigned style) override {
        out->push_back("MessageBox " + text);
        boxes.push_back({text, caption, style});
        return answer;
    }
    int RunPropertiesDialog(CPropertiesDlg& dialog) override {
        out->push_back("RunPropertiesDialog");
        return Run(dialog, propertiesScript);
    }
    int RunAboutDialog(CAboutDlg& dialog) override {
        out->push_back("RunAboutDialog");
        return Run(dialog, aboutScript);
    }
    std::optional<std::string> BrowseForFolder(const std::string& title) override {
        browseTitles.push_back(title);
        return browseResult;
    }
    std::optional<std::string> BrowseForFolderFrom(const std::string& title,
                                                   const std::string& start) override {
        browseStarts.push_back(start);
        // Titles are recorded by the call below, so browseTitles covers both ways of browsing and
        // browseStarts just this one.
        return BrowseForFolder(title);
    }
    std::vector<std::string> browseStarts;
    void OpenAddress(const std::string& address) override { opened.push_back(address); }
    unsigned SetTimer(unsigned id, unsigned milliseconds) override {
        out->push_back("SetTimer " + std::to_string(id) + " " + std::to_string(milliseconds));
        // The attempt is in the log whether or not the timer starts; 0 stands for failure.
        return timerFails ? 0 : id;
    }
    void KillTimer(unsigned id) override { out->push_back("KillTimer " + std::to_string(id)); }
    void Quit() override { out->push_back("Quit"); }
    void RaiseDialogs() override { ++raised; }
    int raised = 0;

    int Run(CDialog& dialog, const Script& script) {
        FakeControls controls(dialog);
        dialog.AttachControls(&controls);
        dialog.OnInitDialog();
        if (script) {
            script(controls);
        }
        // controls lives on this stack frame, so the dialog must let go of the pointer before the
        // return.
        dialog.AttachControls(nullptr);
        lastMessages = controls.messages;
        // -1 tells that EndDialog was not called. With ended {1, 2} the result is 1.
        return controls.ended.empty() ? -1 : controls.ended.front();
    }

    Script propertiesScript;
    Script aboutScript;
    int answer = kIdNo;
    bool timerFails = false;
    std::optional<std::string> browseResult;
    std::vector<std::string> browseTitles;
    std::vector<std::string> opened;
    std::vector<ShownMessage> boxes;
    std::vector<ShownMessage> lastMessages;
    std::vector<std::string> log;
    // Where the calls are recorded: log, or a log shared with other fakes.
    std::vector<std::string>* out = &log;
};

}  // namespace murello::testing
