#pragma once

#include <QImage>
#include <QUuid>

// Looks for dates and links in each screenshot. The engine names the shot,
// so an examination overtaken by a newer shot can be dropped.
class ShotExamining {
public:
    virtual ~ShotExamining() = default;

    virtual void clearFindings() = 0;
    virtual void examine(const QUuid& shotID, const QImage& image) = 0;
};
