#pragma once
// Drives modal windows from inside their own event loops: each step waits until a top-level modal
// widget of the wanted name is up and active, then acts on it. Steps run in order; a step left unrun
// fails the test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace murello::testing {

class ModalDriver {
  public:
    using Step = std::function<void(QWidget* modal)>;

    // Runs step on the first active modal widget whose objectName is name (any modal widget for "").
    ModalDriver& Then(QString name, Step step) {
        steps_.push_back({std::move(name), std::move(step)});
        return *this;
    }

    void Start() {
        clock_.start();
        Schedule();
    }

    ~ModalDriver() {
        context_.reset();
        EXPECT_TRUE(steps_.empty()) << steps_.size() << " steps never ran; waiting for '"
                                    << (steps_.empty() ? "" : steps_.front().name.toStdString()) << "'";
    }

  private:
    struct Entry {
        QString name;
        Step step;
    };

    // A fresh single-shot timer for every poll: Qt does not fire a timer again while its own handler is
    // still running, and a step may sit in a nested modal loop.
    void Schedule() {
        QTimer::singleShot(10, context_.get(), [this] { Poll(); });
    }

    void Poll() {
        if (steps_.empty()) {
            return;
        }
        Schedule();
        QWidget* modal = QApplication::activeModalWidget();
        const bool wanted = modal != nullptr && modal->isVisible() &&
                            (steps_.front().name.isEmpty() || modal->objectName() == steps_.front().name);
        if (wanted && QApplication::activeWindow() != modal) {
            // Offscreen has no window manager to hand activation back when a nested box closes.
            modal->activateWindow();
        }
        const bool ready = wanted && QApplication::activeWindow() == modal;
        if (!ready) {
            if (clock_.elapsed() > 10000) {
                // Give up: close whatever is open so the test ends instead of hanging.
                ADD_FAILURE() << "timed out waiting for '" << steps_.front().name.toStdString() << "'";
                steps_.clear();
                if (modal != nullptr) {
                    modal->close();
                }
            }
            return;
        }
        Entry entry = std::move(steps_.front());
        steps_.pop_front();
        clock_.restart();
        entry.step(modal);  // may open a nested modal loop; polling goes on inside it
    }

    std::deque<Entry> steps_;
    std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
    QElapsedTimer clock_;
};

}  // namespace murello::testing
