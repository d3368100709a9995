#pragma once
// Tips from the worker thread reach the user-interface thread as a queued signal; the worker never
// touches a widget.
#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "ports/TipSink.h"

namespace murello::linuxqt {

class QtTipSink : public QObject, public TipSink {
    Q_OBJECT
  public:
    using Deliver = std::function<void(const std::string& text)>;

    // Create it on the user-interface thread: delivery happens on the thread the object lives in.
    explicit QtTipSink(Deliver deliver);

    // Any thread.
    void PostTip(const std::string& text) override;

  signals:
    void tipPosted(const QString& text);

  private:
    void OnTip(const QString& text);

    Deliver deliver_;
};

}  // namespace murello::linuxqt
