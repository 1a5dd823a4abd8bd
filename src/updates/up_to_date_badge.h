#pragma once

#include <QLabel>

// Says that the application is up to date, with its version.
class UpToDateBadge : public QLabel {
    Q_OBJECT

public:
    explicit UpToDateBadge(const QString& version, QWidget* parent = nullptr)
        : QLabel(tr("Orlune %1 is up to date").arg(version), parent) {
        setObjectName(QStringLiteral("upToDateBadge"));
    }
};
