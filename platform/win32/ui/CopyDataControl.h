#pragma once
// The running program's control on Windows: WM_COPYDATA to the hidden window titled "Hide". A command
// is the message's dwData (kCopyDataNext...) with no data; the answer is the message's result (0: not
// ours). The status comes back as a WM_COPYDATA of its own (kCopyDataStatusReply, UTF-8 lines) sent to
// the window the caller named in wParam, before the caller's message returns.
#include <functional>
#include <string>

#include "platform/win32/base/Handles.h"
#include "platform/win32/base/MessageWindow.h"
#include "platform/win32/base/Windows.h"
#include "ports/ControlChannel.h"

namespace murello::win32 {

class FrameWindow;

inline constexpr ULONG_PTR kCopyDataNext = 0x4D524C01;
inline constexpr ULONG_PTR kCopyDataPause = 0x4D524C02;
inline constexpr ULONG_PTR kCopyDataResume = 0x4D524C03;
inline constexpr ULONG_PTR kCopyDataStatus = 0x4D524C04;
inline constexpr ULONG_PTR kCopyDataProperties = 0x4D524C05;
inline constexpr ULONG_PTR kCopyDataAbout = 0x4D524C06;
inline constexpr ULONG_PTR kCopyDataSecondStart = 0x4D524C07;
inline constexpr ULONG_PTR kCopyDataPrevious = 0x4D524C08;
inline constexpr ULONG_PTR kCopyDataNeverAgain = 0x4D524C09;
inline constexpr ULONG_PTR kCopyDataFavourite = 0x4D524C0A;
inline constexpr ULONG_PTR kCopyDataNotFavourite = 0x4D524C0B;
inline constexpr ULONG_PTR kCopyDataStatusReply = 0x4D524C53;
// Results: the command was done; Next found no picture to show (Previous nothing further back, Never
// again and Favourite no picture on show, or a list that could not be written).
inline constexpr LRESULT kCopyDataDone = 1;
inline constexpr LRESULT kCopyDataNothingToShow = 2;

// The status as the reply carries it, and back. False for text that is not a status.
std::string StatusText(const ControlStatus& status);
bool ParseStatusText(const std::string& text, ControlStatus& status);

class CopyDataServer final : public ControlServer {
  public:
    explicit CopyDataServer(FrameWindow& frame) : frame_(frame) {}
    ~CopyDataServer() override;
    CopyDataServer(const CopyDataServer&) = delete;
    CopyDataServer& operator=(const CopyDataServer&) = delete;

    bool Publish(ControlTarget& target) override;
    void Withdraw() override;
    // Windows has no one to tell: callers ask.
    void PictureChanged(const ControlStatus&) override {}
    void StatusChanged(const ControlStatus&) override {}

    // One WM_COPYDATA: the command's result.
    LRESULT OnCopyData(HWND from, const COPYDATASTRUCT& data);
    // kWmControlDeferred: a dialog asked for, now that the caller has its answer.
    void OnDeferred(WPARAM command);

  private:
    // The caller is answered at once; the modal dialog opens from the frame's loop.
    LRESULT Defer(ULONG_PTR command);

    FrameWindow& frame_;
    ControlTarget* target_ = nullptr;
};

class CopyDataClient final : public ControlClient {
  public:
    // target: the window to talk to (tests); null: the one titled "Hide", looked up for each call.
    explicit CopyDataClient(HWND target = nullptr);
    CopyDataClient(const CopyDataClient&) = delete;
    CopyDataClient& operator=(const CopyDataClient&) = delete;

    Reach Next(std::chrono::milliseconds timeout, bool& shown) override;
    Reach Pause(std::chrono::milliseconds timeout) override;
    Reach Resume(std::chrono::milliseconds timeout) override;
    Reach Status(std::chrono::milliseconds timeout, ControlStatus& status) override;
    Reach Properties(std::chrono::milliseconds timeout) override;
    Reach About(std::chrono::milliseconds timeout) override;
    Reach SecondStart(std::chrono::milliseconds timeout) override;
    Reach Previous(std::chrono::milliseconds timeout, bool& done) override;
    Reach NeverAgain(std::chrono::milliseconds timeout, bool& done) override;
    Reach SetFavourite(std::chrono::milliseconds timeout, bool favourite, bool& done) override;
    std::string LastError() const override { return lastError_; }

  private:
    Reach Send(ULONG_PTR command, std::chrono::milliseconds timeout, LRESULT& result);
    // A command whose answer says only that it was taken.
    Reach SendPlain(ULONG_PTR command, std::chrono::milliseconds timeout);
    // A command answered done or not.
    Reach SendForDone(ULONG_PTR command, std::chrono::milliseconds timeout, bool& done);
    std::optional<LRESULT> OnReply(UINT message, LPARAM lParam);

    HWND target_;
    std::string reply_;
    bool replied_ = false;
    std::string lastError_;
    MessageWindow window_;  // receives the status reply
};

}  // namespace murello::win32
