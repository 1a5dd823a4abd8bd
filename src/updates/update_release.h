#pragma once

#include <QString>
#include <QUrl>

// A release of the application from the release feed.
struct UpdateRelease {
    QString version;
    QString notes;
    QUrl page;
    QUrl diskImage;

    friend bool operator==(const UpdateRelease&, const UpdateRelease&) = default;
};
