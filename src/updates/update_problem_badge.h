#pragma once

#include <QLabel>

// Says that the update check failed, with the failure's message.
class UpdateProblemBadge : public QLabel {
    Q_OBJECT

public:
    explicit UpdateProblemBadge(const QString& message, QWidget* parent = nullptr) : QLabel(message, parent) {
        setObjectName(QStringLiteral("updateProblemBadge"));
        setTextFormat(Qt::PlainText);
    }
};
