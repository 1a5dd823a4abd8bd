#pragma once

#include "updates/update_install_state.h"

#include <QList>
#include <QString>
#include <QWidget>

class AppPreferences;
class QLabel;
class SettingsRow;
class UpdateCheck;

// The About tab's General card and its footnote: reopening on the last tab,
// the update switch, "Check now", while a newer release is known the row
// that installs it, the version, and the way back to the introduction. The
// footnote says what the application sends over the network, or why the
// last check failed. Every row follows its model as it changes.
class GeneralSection : public QWidget {
    Q_OBJECT

public:
    GeneralSection(AppPreferences& preferences, UpdateCheck& updates, QWidget* parent = nullptr);

    // The install row's title for the state and the release's version.
    static QString installTitle(const UpdateInstallState& state, const QString& version);
    // Whether pressing the install row starts an installation in the state:
    // only before one and after one failed.
    static bool installActs(const UpdateInstallState& state);
    // The running version, "—" when the build names none.
    static QString appVersion();
    // Said under the card while the last check has not failed.
    static QString privacyNote();
    // Said instead once it has: what failed, then the reason.
    static QString failureNote(const QString& reason);

    // The rows and dividers shown now, top to bottom.
    QList<SettingsRow*> visibleRows() const;
    int visibleDividers() const;
    SettingsRow* row(const QString& title) const;
    SettingsRow* installRow() const { return install_; }
    QLabel* footnote() const { return footnote_; }

private:
    void refresh();

    AppPreferences& preferences_;
    UpdateCheck& updates_;
    QList<SettingsRow*> rows_;
    QList<QWidget*> dividers_;
    SettingsRow* install_ = nullptr;
    QWidget* installDivider_ = nullptr;
    QLabel* footnote_ = nullptr;
};
