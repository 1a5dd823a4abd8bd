#pragma once

#include <QWidget>

class SettingsRow;

// The Widgets group: its caption with a COMING SOON badge, and a card that
// says the application's own desktop widgets are not here yet, how to keep
// the captures in view meanwhile, and a row that asks for the help sheet.
class WidgetsSection : public QWidget {
    Q_OBJECT

public:
    explicit WidgetsSection(QWidget* parent = nullptr);

    SettingsRow* helpRow() const { return helpRow_; }

Q_SIGNALS:
    void helpRequested();

private:
    SettingsRow* helpRow_ = nullptr;
};
