/*
 * Both ends of the control by which another process steers the running program through
 * WM_COPYDATA, with the text form of the status that passes between them. A client's command goes
 * out through Send, reaches OnCopyData in the frame's window procedure and is carried out on the
 * published target; the outcome returns as the message's result. A status needs a second message
 * the other way, which fills reply_ while Send still waits and is parsed afterwards. Commands that
 * ask for a dialog, and the second start, are posted back to the frame and run after the caller
 * has its answer.
 */
#include "platform/win32/ui/CopyDataControl.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "platform/win32/base/WindowInstanceGuard.h"
#include "platform/win32/ui/FrameWindow.h"

namespace murello::win32 {

namespace {

constexpr wchar_t kClientClass[] = L"MurelloControlClient";
// The longest status reply taken (the paths of a few dozen monitors and a few numbers).
constexpr DWORD kMaxReplyBytes = 1u << 16;

// Strict on purpose of the format: an empty text, "2" or "true" is refused and leaves value as it
// was.
bool ReadFlag(const std::string& text, bool& value) {
    if (text != "0" && text != "1") {
        return false;
    }
    value = text == "1";
    return true;
}

// Each monitor's picture, a line each after the problem's (a path holds no line break on Windows).
std::string HistoryLine(const ControlStatus& status) {
    // Order 3, a favourite, not favourites only, 12 changes kept and 2 back give "3 1 0 12 2".
    // ReadHistoryLine takes the words by position, so the two must change together.
    return std::to_string(status.order) + " " + (status.favourite ? "1" : "0") + " " +
           (status.favouritesOnly ? "1" : "0") + " " + std::to_string(status.historyLength) + " " +
           std::to_string(status.historyBack);
}

// The break goes before each picture, not after: no monitors add nothing, and the text never ends
// in a break, which ParseStatusText would read as an empty picture and refuse.
std::string MonitorLines(const ControlStatus& status) {
    std::string lines;
    for (const std::string& picture : status.monitorPictures) {
        lines += "\n" + picture;
    }
    return lines;
}

}  // namespace

// The reader goes by line position: eight fixed lines, then the problem, the history and the
// monitors. No field may hold a line break, or everything after it moves down by one.
std::string StatusText(const ControlStatus& status) {
    return status.picture + "\n" + status.folder + "\n" + (status.paused ? "1" : "0") + "\n" +
           std::to_string(status.secondsToNext) + "\n" + (status.shuffle ? "1" : "0") + "\n" +
           (status.allPictureTypes ? "1" : "0") + "\n" + (status.perMonitor ? "1" : "0") + "\n" +
           (status.matchOrientation ? "1" : "0") + "\n" + status.problem + "\n" + HistoryLine(status) +
           MonitorLines(status);
}

namespace {

// The whole text must be the number: "12x" stops short of the end, "" and "-1" hold no digits to
// start with, and 4294967296 does not fit 32 bits. All of them are refused.
bool ReadNumber(const std::string& text, std::uint32_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The five values of HistoryLine, each parted by one space.
bool ReadHistoryLine(const std::string& line, ControlStatus& status) {
    // Starts with one empty word, so four spaces make five words. A doubled space makes an empty
    // sixth, and the count refuses the line.
    std::vector<std::string> words(1);
    for (const char c : line) {
        if (c == ' ') {
            words.emplace_back();
        } else {
            words.back() += c;
        }
    }
    // A failure halfway leaves the earlier fields already set; the caller passes a scratch status
    // and drops it.
    return words.size() == 5 && ReadNumber(words[0], status.order) && ReadFlag(words[1], status.favourite) &&
           ReadFlag(words[2], status.favouritesOnly) && ReadNumber(words[3], status.historyLength) &&
           ReadNumber(words[4], status.historyBack);
}

}  // namespace

bool ParseStatusText(const std::string& text, ControlStatus& status) {
    // Begins with one empty line, so an empty text counts as one line and is refused, and a break
    // at the very end adds an empty line.
    std::vector<std::string> lines(1);
    for (const char c : text) {
        if (c == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    // Six lines from a program of before the monitor options: both read as off. After the eight, the
    // problem (empty: none), the history's line (order, favourite, favourites only, changes kept, how
    // far back), then each monitor's picture.
    if (lines.size() < 8 && lines.size() != 6) {
        return false;
    }
    if (lines.size() == 6) {
        lines.resize(8, "0");
    }
    ControlStatus parsed;
    // Each later part is optional by count: 8 lines stop at the flags, a ninth is the problem, a
    // tenth the history. A part left out keeps the default of ControlStatus.
    if (lines.size() > 8) {
        parsed.problem = lines[8];
    }
    if (lines.size() > 9) {
        if (!ReadHistoryLine(lines[9], parsed)) {
            return false;
        }
        // With exactly ten lines the range is empty, and so is the list of pictures.
        parsed.monitorPictures.assign(lines.begin() + 10, lines.end());
    }
    if (std::find(parsed.monitorPictures.begin(), parsed.monitorPictures.end(), "") !=
        parsed.monitorPictures.end()) {
        return false;
    }
    parsed.picture = lines[0];
    parsed.folder = lines[1];
    if (!ReadNumber(lines[3], parsed.secondsToNext) || !ReadFlag(lines[2], parsed.paused) ||
        !ReadFlag(lines[4], parsed.shuffle) || !ReadFlag(lines[5], parsed.allPictureTypes) ||
        !ReadFlag(lines[6], parsed.perMonitor) || !ReadFlag(lines[7], parsed.matchOrientation)) {
        return false;
    }
    // Written only once every line has been read, so a refused text leaves the caller's status
    // untouched.
    status = parsed;
    return true;
}

// The handlers set in Publish hold this object's address, so they must leave the frame before it
// dies; the frame must therefore outlive the server.
CopyDataServer::~CopyDataServer() {
    Withdraw();
}

// Only the address of target is kept: it must live until Withdraw or until another Publish
// replaces it.
bool CopyDataServer::Publish(ControlTarget& target) {
    target_ = &target;
    frame_.SetCopyDataHandler(
        [this](HWND from, const COPYDATASTRUCT& data) { return OnCopyData(from, data); });
    frame_.SetDeferredHandler([this](WPARAM command) { OnDeferred(command); });
    return true;
}

// May be called more than once. A deferred command still in the queue at this point finds no
// handler and is dropped.
void CopyDataServer::Withdraw() {
    target_ = nullptr;
    frame_.SetCopyDataHandler(nullptr);
    frame_.SetDeferredHandler(nullptr);
}

// Runs inside the caller's send, which waits until this returns, so the result must come quickly.
// Zero is kept for "not handled"; the client takes it as a failure.
LRESULT CopyDataServer::OnCopyData(HWND from, const COPYDATASTRUCT& data) {
    if (target_ == nullptr) {
        return 0;
    }
    switch (data.dwData) {
        case kCopyDataNext:
            return target_->Next() ? kCopyDataDone : kCopyDataNothingToShow;
        case kCopyDataPrevious:
            return target_->Previous() ? kCopyDataDone : kCopyDataNothingToShow;
        case kCopyDataNeverAgain:
            return target_->NeverAgain() ? kCopyDataDone : kCopyDataNothingToShow;
        case kCopyDataFavourite:
        case kCopyDataNotFavourite:
            return target_->SetFavourite(data.dwData == kCopyDataFavourite) ? kCopyDataDone
                                                                            : kCopyDataNothingToShow;
        case kCopyDataPause:
            target_->Pause();
            return kCopyDataDone;
        case kCopyDataResume:
            target_->Resume();
            return kCopyDataDone;
        case kCopyDataProperties:
        case kCopyDataAbout:
        case kCopyDataSecondStart:
            // Opening a modal dialog here would keep the caller waiting until the user closes it.
            return Defer(data.dwData);
        case kCopyDataStatus: {
            // The handle is whatever the sender put in wParam; without an existing window there is
            // nowhere to send the status.
            if (from == nullptr || !IsWindow(from)) {
                return 0;
            }
            const std::string text = StatusText(target_->Status());
            // The cast only fits the structure's non-const pointer. The text is a local, which is
            // enough because the send below does not return before the receiver is done or the
            // time is up. The size leaves out the terminator.
            COPYDATASTRUCT reply{kCopyDataStatusReply, static_cast<DWORD>(text.size()),
                                 const_cast<char*>(text.data())};
            // What the receiver answers is not looked at: a client that refused the reply knows it
            // from its own replied_.
            DWORD_PTR ignored = 0;
            // The caller waits in its own send and takes this one meanwhile; a caller gone or hung costs
            // at most the time it would have waited itself.
            return SendMessageTimeoutW(from, WM_COPYDATA, reinterpret_cast<WPARAM>(frame_.Handle()),
                                       reinterpret_cast<LPARAM>(&reply), SMTO_ABORTIFHUNG, 2000,
                                       &ignored) != 0
                       ? kCopyDataDone
                       : 0;
        }
        default:
            return 0;  // not ours
    }
}

// Done here means posted, not carried out. A post that fails gives 0, which the client reports as
// Failed.
LRESULT CopyDataServer::Defer(ULONG_PTR command) {
    return PostMessageW(frame_.Handle(), kWmControlDeferred, static_cast<WPARAM>(command), 0) ? kCopyDataDone
                                                                                              : 0;
}

// Called from the frame's message handling, when no caller is waiting any more; a command number
// it does not know is ignored.
void CopyDataServer::OnDeferred(WPARAM command) {
    if (target_ == nullptr) {
        return;
    }
    switch (command) {
        case kCopyDataProperties:
            target_->OpenProperties();
            break;
        case kCopyDataAbout:
            target_->OpenAbout();
            break;
        case kCopyDataSecondStart:
            target_->SecondStart();
            break;
        default:
            break;
    }
}

// The reply arrives on the thread that made window_, and Send must be waiting on that same thread
// to take it, so a client is used where it was made. window_ is the last member: the reply fields
// exist before it and outlive it.
CopyDataClient::CopyDataClient(HWND target)
    : target_(target), window_(kClientClass, [this](UINT message, WPARAM, LPARAM lParam) {
          return OnReply(message, lParam);
      }) {}

std::optional<LRESULT> CopyDataClient::OnReply(UINT message, LPARAM lParam) {
    if (message != WM_COPYDATA) {
        return std::nullopt;
    }
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    // A wrong number, more than 65536 bytes, or a length without data is turned away before
    // anything is stored, so replied_ stays false.
    if (data == nullptr || data->dwData != kCopyDataStatusReply || data->cbData > kMaxReplyBytes ||
        (data->cbData > 0 && data->lpData == nullptr)) {
        return FALSE;
    }
    // Copied now, because the data of a WM_COPYDATA is valid only while the message is being
    // handled.
    reply_.assign(static_cast<const char*>(data->lpData), data->cbData);
    replied_ = true;
    return TRUE;
}

// Sorts every call into one of four outcomes: no window found, no answer in time, failed, or
// answered with a nonzero result. lastError_ is written only where a call ends in Failed.
Reach CopyDataClient::Send(ULONG_PTR command, std::chrono::milliseconds timeout, LRESULT& result) {
    // Found by title alone, whatever its class, so it may be another program's window; the zero
    // result further down tells them apart.
    HWND target = target_ != nullptr ? target_ : FindWindowW(nullptr, kFrameTitle);
    if (target == nullptr) {
        return Reach::NoInstance;
    }
    COPYDATASTRUCT data{command, 0, nullptr};
    DWORD_PTR answer = 0;
    // The send can fail without setting an error; a code left from an earlier call would then be
    // taken for the reason. Zero after a failure counts as no answer.
    SetLastError(0);
    // Not SMTO_BLOCK: the status reply is sent to this thread while it waits.
    if (SendMessageTimeoutW(target, WM_COPYDATA, reinterpret_cast<WPARAM>(window_.Handle()),
                            reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                            static_cast<UINT>(timeout.count()), &answer) == 0) {
        const DWORD error = GetLastError();
        if (error == ERROR_TIMEOUT || error == 0) {
            return Reach::NoAnswer;
        }
        lastError_ = "the window \"Hide\" could not be reached (error " + std::to_string(error) + ")";
        return Reach::Failed;
    }
    result = static_cast<LRESULT>(answer);
    // Default processing answers WM_COPYDATA with 0, and so does our own frame while no server is
    // published.
    if (result == 0) {
        lastError_ = "a window titled \"Hide\" answers, but not as Murello";
        return Reach::Failed;
    }
    return Reach::Answered;
}

Reach CopyDataClient::SendPlain(ULONG_PTR command, std::chrono::milliseconds timeout) {
    LRESULT result = 0;
    return Send(command, timeout, result);
}

Reach CopyDataClient::Next(std::chrono::milliseconds timeout, bool& shown) {
    return SendForDone(kCopyDataNext, timeout, shown);
}

// done stays false when nothing was reached, since result is still 0 then. Answered with done
// false means the command arrived but had nothing to act on.
Reach CopyDataClient::SendForDone(ULONG_PTR command, std::chrono::milliseconds timeout, bool& done) {
    LRESULT result = 0;
    const Reach reach = Send(command, timeout, result);
    done = result == kCopyDataDone;
    return reach;
}

Reach CopyDataClient::Previous(std::chrono::milliseconds timeout, bool& done) {
    return SendForDone(kCopyDataPrevious, timeout, done);
}

Reach CopyDataClient::NeverAgain(std::chrono::milliseconds timeout, bool& done) {
    return SendForDone(kCopyDataNeverAgain, timeout, done);
}

Reach CopyDataClient::SetFavourite(std::chrono::milliseconds timeout, bool favourite, bool& done) {
    return SendForDone(favourite ? kCopyDataFavourite : kCopyDataNotFavourite, timeout, done);
}

Reach CopyDataClient::Pause(std::chrono::milliseconds timeout) {
    return SendPlain(kCopyDataPause, timeout);
}

Reach CopyDataClient::Resume(std::chrono::milliseconds timeout) {
    return SendPlain(kCopyDataResume, timeout);
}

// Answered tells that the dialog was asked for, not that it is open yet.
Reach CopyDataClient::Properties(std::chrono::milliseconds timeout) {
    return SendPlain(kCopyDataProperties, timeout);
}

Reach CopyDataClient::About(std::chrono::milliseconds timeout) {
    return SendPlain(kCopyDataAbout, timeout);
}

Reach CopyDataClient::SecondStart(std::chrono::milliseconds timeout) {
    return SendPlain(kCopyDataSecondStart, timeout);
}

Reach CopyDataClient::Status(std::chrono::milliseconds timeout, ControlStatus& status) {
    // Without this window the server could not reply and would give 0, which Send would report as
    // a foreign window.
    if (window_.Handle() == nullptr) {
        lastError_ = "no window for the answer";
        return Reach::Failed;
    }
    // Reset for each call, so the reply of an earlier one cannot pass for this one.
    replied_ = false;
    LRESULT result = 0;
    // The server returns its result only after its reply was sent, so when this gives Answered,
    // OnReply has already run.
    const Reach reach = Send(kCopyDataStatus, timeout, result);
    if (reach != Reach::Answered) {
        return reach;
    }
    if (!replied_ || !ParseStatusText(reply_, status)) {
        lastError_ = "a status that is not ours";
        return Reach::Failed;
    }
    return reach;
}

}  // namespace murello::win32
