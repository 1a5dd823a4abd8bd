/*
 * Builds the card from rows that read their model through callbacks, so nothing here keeps a
 * second copy of a setting. The constructor makes the rows, stacks them with dividers and connects
 * the models' signals. A change to one of the two switched preferences refreshes just that row,
 * while the update check's signals lead to refresh(), which re-reads the rows, shows or hides the
 * install row with its divider and rewrites the footnote. The static functions turn an update
 * state into words or a yes or no and touch no widget.
 */
#include "settings/general_section.h"

#include "core/app_preferences.h"
#include "settings/settings_row.h"
#include "settings/settings_group.h"
#include "updates/update_check.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

GeneralSection::GeneralSection(AppPreferences& preferences, UpdateCheck& updates, QWidget* parent)
    : QWidget(parent), preferences_(preferences), updates_(updates) {
    setObjectName(QStringLiteral("generalSection"));
    // The rows' callbacks keep these pointers, so both models must outlive the section.
    AppPreferences* p = &preferences_;
    UpdateCheck* u = &updates_;
    SettingsRow* reopen = SettingsRow::toggle(
        tr("Reopen on the last tab"), tr("Otherwise Orlune always starts on the viewfinder"),
        {[p] { return p->restoreLastTab(); }, [p](const bool& on) { p->setRestoreLastTab(on); }});
    // The watch wakes every hour and checks when the last check is older
    // than 55 minutes.
    SettingsRow* check = SettingsRow::toggle(
        tr("Check for updates"), tr("At most once an hour while Orlune runs, from the public releases page"),
        {[p] { return p->checkForUpdates(); }, [p](const bool& on) { p->setCheckForUpdates(on); }});
    // Never disabled: a press during a check repeats its first writes and
    // the running check goes on alone.
    SettingsRow* checkNow = SettingsRow::button(
        SettingsRow::Text([u] { return u->isChecking() ? tr("Checking\u2026") : tr("Check now"); }),
        [u] { u->checkNow(); });
    // The row is made even when no release is known, and button() asks for its title at once, so
    // the callback has to cope with an empty available(). The empty title it then gives is not
    // seen, because refresh() hides the row.
    install_ = SettingsRow::button(
        SettingsRow::Text([u] { return u->available() ? installTitle(u->install(), u->available()->version) : QString(); }),
        [u] {
            // Both conditions are asked at the moment of the press, not when the title was drawn.
            // While a download or verification runs, or once a file is ready or waits to be
            // installed by hand, a press does nothing.
            if (u->available() && installActs(u->install())) u->downloadAndInstall();
        });
    install_->setObjectName(QStringLiteral("installRow"));
    SettingsRow* version = SettingsRow::info(tr("Version"), [] { return appVersion(); });
    SettingsRow* introduction = SettingsRow::button(tr("Show the introduction again"), [p] {
        // The root view shows the introduction while this is false.
        p->setHasOnboarded(false);
        p->setHeardFrom(QString());
    });
    // visibleRows() reports rows in this order, so it has to match the order given to column()
    // below.
    rows_ << reopen << check << checkNow << install_ << version << introduction;

    installDivider_ = SettingsRow::divider();
    // Six rows need five dividers. The install row's own divider takes index 2, which is why the
    // column below names it directly and then goes on with index 3.
    dividers_ << SettingsRow::divider() << SettingsRow::divider() << installDivider_ << SettingsRow::divider()
              << SettingsRow::divider();
    // The install divider lies above the install row and is hidden with it; "Check now" and
    // "Version" are then parted by divider 3 alone instead of by two lines. The rows and dividers
    // were made without a parent and get one here, through the column's layout.
    QWidget* card = SettingsRow::column({reopen, dividers_.at(0), check, dividers_.at(1), checkNow, installDivider_,
                                         install_, dividers_.at(3), version, dividers_.at(4), introduction});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* group = SettingsGroup::section(tr("General"), card, this);
    footnote_ = SettingsGroup::footnote(QString(), group);
    group->layout()->addWidget(footnote_);
    layout->addWidget(group);

    connect(p, &AppPreferences::restoreLastTabChanged, reopen, &SettingsRow::refresh);
    connect(p, &AppPreferences::checkForUpdatesChanged, check, &SettingsRow::refresh);
    connect(u, &UpdateCheck::isCheckingChanged, this, &GeneralSection::refresh);
    connect(u, &UpdateCheck::availableChanged, this, &GeneralSection::refresh);
    connect(u, &UpdateCheck::installChanged, this, &GeneralSection::refresh);
    connect(u, &UpdateCheck::lastErrorChanged, this, &GeneralSection::refresh);
    // The footnote was made empty and the install row visible; this first call gives both their
    // real state.
    refresh();
}

QString GeneralSection::installTitle(const UpdateInstallState& state, const QString& version) {
    using Kind = UpdateInstallState::Kind;
    // There is no default case, so a compiler that checks enum switches can point out a kind added
    // later. The empty string after the switch covers a value outside the enum's names.
    switch (state.kind()) {
    case Kind::idle: return tr("Install %1").arg(version);
    case Kind::downloading: return tr("Downloading\u2026");
    case Kind::verifying: return tr("Verifying\u2026");
    // Nothing restarts by itself: the staged version takes over when Orlune quits.
    case Kind::ready: return tr("Installs when Orlune quits");
    case Kind::manual: return tr("Downloaded \u2014 install it by hand");
    case Kind::failed: return tr("Install failed \u2014 %1").arg(state.message());
    }
    return {};
}

// A failed installation may be tried again from the same row; the other kinds turn the row into a
// mere status line.
bool GeneralSection::installActs(const UpdateInstallState& state) {
    return state.kind() == UpdateInstallState::Kind::idle || state.kind() == UpdateInstallState::Kind::failed;
}

QString GeneralSection::appVersion() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("\u2014") : version;
}

QString GeneralSection::privacyNote() {
    return tr("The update check fetches a public file and sends nothing about you. Orlune reaches its own server "
              "only when you transcribe a clip or send a problem report. Turn the check off above and Orlune makes "
              "no request on its own.");
}

QString GeneralSection::failureNote(const QString& reason) {
    // As the problem badge says it: a reason alone ("Connection refused") does
    // not say what it is the reason for.
    return tr("Could not check for updates. %1").arg(reason);
}

// isVisibleTo(this) asks whether a row would show if the section did. isVisible() would report no
// rows at all while the tab is in the background or its window is not open yet.
QList<SettingsRow*> GeneralSection::visibleRows() const {
    QList<SettingsRow*> shown;
    std::ranges::copy_if(rows_, std::back_inserter(shown), [this](const SettingsRow* row) { return row->isVisibleTo(this); });
    return shown;
}

// Keeps step with visibleRows(), since refresh() switches the install row and its divider
// together: six rows and five dividers with a release on offer, five and four without.
int GeneralSection::visibleDividers() const {
    return static_cast<int>(std::ranges::count_if(dividers_, [this](const QWidget* line) { return line->isVisibleTo(this); }));
}

// Matches the translated title a row has now, and gives null when there is none. Titles can
// change: during a check the "Check now" row is found as "Checking…" instead.
SettingsRow* GeneralSection::row(const QString& title) const {
    return SettingsRow::named(rows_, title);
}

void GeneralSection::refresh() {
    // The rows come first, so the install row already has its new title when it is shown below.
    for (SettingsRow* row : rows_) row->refresh();
    const bool offered = updates_.available().has_value();
    install_->setVisible(offered);
    installDivider_->setVisible(offered);
    // The optional decides, not its text: a failure with an empty reason still replaces the
    // privacy note.
    const std::optional<QString>& failure = updates_.lastError();
    footnote_->setText(failure ? failureNote(*failure) : privacyNote());
}
