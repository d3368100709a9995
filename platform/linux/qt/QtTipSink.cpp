/*
 * Passes a tip through its own signal and slot to the Deliver callback, or drops it when that is
 * empty.
 */
#include "platform/linux/qt/QtTipSink.h"

namespace murello::linuxqt {

QtTipSink::QtTipSink(Deliver deliver) : deliver_(std::move(deliver)) {
    // Queued even for a post from the receiving thread, so PostTip returns before delivery.
    connect(this, &QtTipSink::tipPosted, this, &QtTipSink::OnTip, Qt::QueuedConnection);
}

void QtTipSink::PostTip(const std::string& text) {
    emit tipPosted(QString::fromStdString(text));
}

void QtTipSink::OnTip(const QString& text) {
    if (deliver_) {
        deliver_(text.toStdString());
    }
}

}  // namespace murello::linuxqt
