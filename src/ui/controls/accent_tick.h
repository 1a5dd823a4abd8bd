#pragma once

#include <QObject>

// A counter that announces a change of the accent colour: views connect to
// versionChanged and redraw. Its value carries no other meaning and is never
// stored. The palette holds the one that counts its accent changes
// (Palette::accentTick()).
class AccentTick : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 version READ version NOTIFY versionChanged)

public:
    using QObject::QObject;

    qint64 version() const { return version_; }
    void advance();

Q_SIGNALS:
    void versionChanged(qint64 version);

private:
    qint64 version_ = 0;
};
