// A heartbeat on the UI thread for the benchmark programs: a 1 ms precise timer whose largest gap
// between two beats is the longest time the event loop did not run.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

// Ticks every millisecond and keeps the largest gap between two ticks, from Start to Stop (in ms).
class Heartbeat {
public:
    Heartbeat() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 gap = clock_.nsecsElapsed() / 1000;
            maxGapUs_ = std::max(maxGapUs_, gap);
            clock_.restart();
        });
    }
    void Start() {
        maxGapUs_ = 0;
        clock_.start();
        timer_.start(1);
    }
    double Stop() {
        timer_.stop();
        maxGapUs_ = std::max(maxGapUs_, clock_.nsecsElapsed() / 1000);
        return static_cast<double>(maxGapUs_) / 1000.0;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 maxGapUs_ = 0;
};
