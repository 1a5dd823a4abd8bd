#pragma once

#include <QDialog>
#include <QString>

// The release notes of a version; `installed` presents them as those of the
// version now running.
class ReleaseNotesSheet : public QDialog {
    Q_OBJECT

public:
    ReleaseNotesSheet(const QString& version, const QString& notes, bool installed, QWidget* parent = nullptr);
};
