#include "app/Composition.h"

#include "engine/Event.h"
#include "engine/PreparePicture.h"
#include "res/Resources.h"

namespace murello {

Composition::Composition(PlatformPorts ports, WorkerFactory makeWorker)
    : ports_(ports),
      app_(AppPorts{ports.instance,
                    ports.hive,
                    {ports.ui, ports.tray, ports.desktop, ports.autoRun, ports.paths, ports.links,
                     ports.threads, ports.tips, TickEvent(),
                     [this](const std::string& source, const std::string& output, Size fit) {
                         return Prepare(source, output, fit);
                     },
                     std::move(makeWorker), ports.diagnostics,
                     [this](const std::string& source) { return PictureSize(ports_.images, source); },
                     ports.pause, ports.extras, ports.launcher, ports.watcher}}) {}

Composition::~Composition() {
    ports_.loop.Connect(nullptr);
}

// The worker prepares pictures with the frame's live layout. g_pTrayFrame is published in OnCreate,
// before the first worker starts, and never changes afterwards.
std::optional<std::string> Composition::Prepare(const std::string& source, const std::string& output,
                                                Size fit) const {
    const CTrayFrame* frame = app_.State().g_pTrayFrame;
    if (frame == nullptr) {
        return std::nullopt;
    }
    return PreparePicture(ports_.images, ports_.desktop, frame->Shared(), source, output, fit);
}

int Composition::Run() {
    if (!app_.InitInstance() || app_.MainWnd() == nullptr) {
        return 0;
    }
    ports_.loop.Connect(this);
    if (server_ != nullptr) {
        told_ = Status();
        // One that cannot says why itself; the program runs on without outside control.
        static_cast<void>(server_->Publish(*this));
    }
    const int status = ports_.loop.Run();
    if (server_ != nullptr) {
        server_->Withdraw();
    }
    // The loop may also end without Exit (the toolkit's own quit): stop the worker the clean way.
    OnEndSession();
    ports_.loop.Connect(nullptr);
    return status;
}

CTrayFrame* Composition::LiveFrame() const {
    CTrayFrame* frame = app_.MainWnd();
    return frame != nullptr && frame->IsWindow() ? frame : nullptr;
}

void Composition::OnTimer(unsigned id) {
    if (CTrayFrame* frame = LiveFrame()) {
        frame->OnTimer(id);
    }
}

void Composition::OnTrayNotify(unsigned id, long mouseMessage) {
    if (CTrayFrame* frame = LiveFrame()) {
        frame->OnTrayNotify(id, mouseMessage);
    }
}

void Composition::OnCommand(int id) {
    if (CTrayFrame* frame = LiveFrame()) {
        frame->OnCommand(id);
        Notify();
    }
}

void Composition::OnTrayTip(const std::string& text) {
    if (CTrayFrame* frame = LiveFrame()) {
        frame->SetTrayTip(text);
        Notify();
    }
}

void Composition::OnProfileChanged() {
    if (CTrayFrame* frame = LiveFrame()) {
        frame->OnProfileChanged();
        Notify();
    }
}

bool Composition::Next() {
    CTrayFrame* frame = LiveFrame();
    return frame != nullptr && frame->NextPicture();
}

void Composition::Pause() {
    if (CTrayFrame* frame = LiveFrame()) {
        frame->SetPaused(true);
        Notify();
    }
}

void Composition::Resume() {
    if (CTrayFrame* frame = LiveFrame()) {
        frame->SetPaused(false);
        Notify();
    }
}

bool Composition::Previous() {
    CTrayFrame* frame = LiveFrame();
    return frame != nullptr && frame->PreviousPicture();
}

bool Composition::NeverAgain() {
    CTrayFrame* frame = LiveFrame();
    return frame != nullptr && frame->NeverAgain();
}

bool Composition::SetFavourite(bool favourite) {
    CTrayFrame* frame = LiveFrame();
    const bool kept = frame != nullptr && frame->SetFavourite(favourite);
    Notify();
    return kept;
}

ControlStatus Composition::Status() {
    CTrayFrame* frame = LiveFrame();
    return frame != nullptr ? frame->Status() : ControlStatus{};
}

// OK in the dialog may change the status (the folder): told as after a menu choice.
void Composition::OpenProperties() {
    OnCommand(res::ID_PROPERTIES);
}

void Composition::OpenAbout() {
    OnCommand(res::ID_APP_ABOUT);
}

void Composition::SecondStart() {
    if (CTrayFrame* frame = LiveFrame()) {
        frame->OnSecondStart();
        Notify();
    }
}

// The seconds count down all the time; only the rest is news.
void Composition::Notify() {
    if (server_ == nullptr) {
        return;
    }
    ControlStatus now = Status();
    ControlStatus before = told_;
    before.secondsToNext = now.secondsToNext;
    if (now == before) {
        return;
    }
    const bool newPicture = now.picture != told_.picture;
    told_ = now;
    if (newPicture) {
        server_->PictureChanged(now);
    } else {
        server_->StatusChanged(now);
    }
}

void Composition::OnClose() {
    if (CTrayFrame* frame = LiveFrame()) {
        frame->OnClose();
    }
}

// A frame whose window is gone has already stopped its worker and asked the loop to end.
void Composition::OnEndSession() {
    if (CTrayFrame* frame = LiveFrame()) {
        frame->OnEndSession();
    }
}

void Composition::OnHotKey(int id) {
    if (CTrayFrame* frame = LiveFrame()) {
        frame->OnHotKey(id);
        Notify();
    }
}

void Composition::OnDisplayChange() {
    if (CTrayFrame* frame = LiveFrame()) {
        frame->OnDisplayChange();
    }
}

// The icon is sent again as it was last sent, tip included.
void Composition::OnTaskbarCreated() {
    if (CTrayFrame* frame = LiveFrame()) {
        // Refused, as at start (see CTrayFrame::AddTrayIcon): the next rebuild of the tray adds it.
        static_cast<void>(ports_.tray.Add(kTrayIconId, frame->TrayIconRecord().szTip));
    }
}

}  // namespace murello
