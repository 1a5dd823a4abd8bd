#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class AppPreferences;
class QLineEdit;

// The first-run introduction. Finishing or skipping it sets "hasOnboarded"
// and then hands over the profile name the user typed (trimmed), or nothing
// when that is blank.
class Onboarding : public QWidget {
    Q_OBJECT

public:
    using Finish = std::function<void(const std::optional<QString>& name)>;

    Onboarding(AppPreferences& preferences, Finish onFinish, int pages, QWidget* parent = nullptr);

    static constexpr int kPageCount = 1;

    QLineEdit* nameField() const { return name_; }
    // Ends the introduction, as its last button does.
    void finish();

private:
    AppPreferences& preferences_;
    Finish onFinish_;
    int pages_;
    QLineEdit* name_;
};
