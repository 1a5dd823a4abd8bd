#pragma once

#include <QDialog>

class FeedbackStore;

// The problem-report sheet; once a report went through the store it closes
// itself and then announces `sent`.
class FeedbackSheet : public QDialog {
    Q_OBJECT

public:
    explicit FeedbackSheet(FeedbackStore& store, QWidget* parent = nullptr);

Q_SIGNALS:
    void sent();

private:
    FeedbackStore& store_;
};
