#pragma once

#include <QObject>

// Hides and restores the desktop icons and Do Not Disturb around recordings.
// Made new, with nothing remembered.
class DesktopHygiene : public QObject {
    Q_OBJECT

public:
    explicit DesktopHygiene(QObject* parent = nullptr) : QObject(parent) {}
};
