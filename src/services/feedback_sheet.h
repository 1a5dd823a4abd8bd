#pragma once

#include <QDialog>

#include <functional>

class FeedbackStore;

// The problem-report sheet; once a report went through the store it closes
// itself and then calls `onSent`.
class FeedbackSheet : public QDialog {
    Q_OBJECT

public:
    FeedbackSheet(FeedbackStore& store, std::function<void()> onSent, QWidget* parent = nullptr);

private:
    FeedbackStore& store_;
    std::function<void()> onSent_;
};
