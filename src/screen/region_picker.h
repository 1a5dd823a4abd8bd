#pragma once

#include <QObject>

// Lets the user draw a region on the screen. Made with no windows and no completion.
class RegionPicker : public QObject {
    Q_OBJECT

public:
    explicit RegionPicker(QObject* parent = nullptr) : QObject(parent) {}
};
