/*
 * Runs a timer that fills the toast's progress and announces its end once.
 */
#include "services/thank_you_toast.h"

#include "core/time_scale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

// A `seconds` of zero or less becomes one tick, so the first advance() fills the progress.
ThankYouToast::ThankYouToast(double seconds, QWidget* parent)
    : QWidget(parent), seconds_(seconds > 0 ? seconds : kTick), ticker_(new QTimer(this)) {
    setObjectName(QStringLiteral("thankYouToast"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(new QLabel(tr("Thank you — your report was sent."), this));
    ticker_->setInterval(TimeScale::milliseconds(kTick));
    connect(ticker_, &QTimer::timeout, this, &ThankYouToast::advance);
    ticker_->start();
}

void ThankYouToast::advance() {
    if (dismissed_) return;
    // With 3 seconds a tick adds 0.01, about 100 ticks; the cap stops an overshoot.
    progress_ = std::min(1.0, progress_ + kTick / seconds_);
    if (progress_ < 1.0) return;
    dismissed_ = true;
    ticker_->stop();
    Q_EMIT dismissed();
}
