/*
 * Shows the install state of the update checker as a heading, a bar and one or two buttons. Each
 * change of state reaches follow(), which takes the Stage for it from stageFor(), fills the
 * widgets and stores the buttons' actions; a click hands the stored action to run(). run() calls
 * the checker or closes the sheet and leaves the texts alone: they change when the checker reports
 * its next state. The checker is held by reference and must outlive the sheet.
 */
#include "updates/sheets/update_progress_sheet.h"

#include "platform/desktop/file_manager_reveal.h"
#include "ui/controls/reveal_note.h"
#include "ui/painting/fonts.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"
#include "updates/update_check.h"
#include "updates/sheets/update_icon_tile.h"
#include "updates/sheets/update_progress_bar.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kPadding = 20;
// A download reports no fractions on its way: the bar shows it has begun.
constexpr double kDownloadStart = 0.15;

using Kind = UpdateInstallState::Kind;

}  // namespace

// Depends on the state alone. The two flags at the end of a Stage are primaryLeads and
// primaryIsDefault: a finished or failed run makes the primary button lead, but only a ready
// update makes it the default, and a stage that offers Cancel sets neither.
UpdateProgressSheet::Stage UpdateProgressSheet::stageFor(const UpdateInstallState& state) {
    switch (state.kind()) {
    case Kind::downloading:
        // A fraction of 0 shows as 0.15, one of 0.6 as itself.
        return {tr("Downloading update…"), std::max(state.fraction(), kDownloadStart), std::nullopt, Action::cancel};
    case Kind::idle: return {tr("Preparing…"), 0.05, std::nullopt, Action::cancel};
    case Kind::verifying: return {tr("Verifying…"), 0.75, std::nullopt, Action::cancel};
    case Kind::ready: return {tr("Ready to Install"), 1.0, Action::later, Action::relaunch, true, true};
    case Kind::manual: return {tr("Downloaded"), 1.0, Action::close, Action::showInFolder, true};
    case Kind::failed: return {tr("Update failed"), 1.0, Action::close, Action::tryAgain, true};
    }
    return {};
}

QString UpdateProgressSheet::titleOf(Action action) {
    switch (action) {
    case Action::cancel: return tr("Cancel");
    case Action::later: return tr("Later");
    case Action::relaunch: return tr("Install and Relaunch");
    case Action::close: return tr("Close");
    case Action::showInFolder: return tr("Show in Folder");
    case Action::tryAgain: return tr("Try Again");
    }
    return {};
}

UpdateProgressSheet::UpdateProgressSheet(UpdateCheck& updates, const UpdateRelease& release, QWidget* parent)
    : SheetFrame(parent, Keys::buttonsOnly),
      updates_(updates),
      release_(release),
      title_(new QLabel(tr("Updating Orlune"), this)),
      heading_(new QLabel(this)),
      bar_(new UpdateProgressBar(this)),
      message_(new QLabel(this)),
      revealNote_(new RevealNote(this)),
      secondary_(makeButton(QString(), false)),
      primary_(makeButton(QString(), true)) {
    setWindowTitle(tr("Updating Orlune"));
    setFixedWidth(kWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(0);
    layout->addWidget(title_);
    layout->addSpacing(16);

    auto* stage = new QHBoxLayout;
    stage->setSpacing(15);
    stage->addWidget(new UpdateIconTile(UpdateIconTile::kProgress, this), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(11);
    heading_->setTextFormat(Qt::PlainText);
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setObjectName(QStringLiteral("updateFailure"));
    column->addWidget(heading_);
    column->addWidget(bar_);
    column->addWidget(message_);
    column->addWidget(revealNote_);
    // The note takes up room in the column once it says something, so the height is fitted again.
    connect(revealNote_, &RevealNote::said, this, [this] { fitHeight(); });
    column->addStretch(1);
    stage->addLayout(column, 1);
    layout->addLayout(stage);

    layout->addSpacing(18);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    actions->addStretch(1);
    actions->addWidget(secondary_);
    actions->addWidget(primary_);
    layout->addLayout(actions);

    connect(secondary_, &CapsuleButton::clicked, this, [this] {
        // Empty in the stages that offer only Cancel, where the button is hidden too.
        if (secondaryAction_) run(*secondaryAction_);
    });
    connect(primary_, &CapsuleButton::clicked, this, [this] { run(primaryAction_); });
    // Connected with the sheet as receiver, so the connection ends when the sheet is destroyed.
    connect(&updates_, &UpdateCheck::installChanged, this, &UpdateProgressSheet::follow);

    // The buttons were made without titles and the heading without text: applyLook() ends in
    // follow(), which fills them from the state the install is in now.
    applyLook();
}

void UpdateProgressSheet::follow(const UpdateInstallState& state) {
    const Stage stage = stageFor(state);
    heading_->setText(stage.heading);
    bar_->setValue(stage.bar);
    const bool failed = state.kind() == Kind::failed;
    message_->setVisible(failed);
    // Cleared as well as hidden, so a failure's reason does not linger when the install is tried
    // again.
    message_->setText(failed ? state.message() : QString());

    secondaryAction_ = stage.secondary;
    secondary_->setVisible(stage.secondary.has_value());
    if (stage.secondary) secondary_->setText(titleOf(*stage.secondary));
    // Title and action are set together here, so a click runs what the button says.
    primaryAction_ = stage.primary;
    primary_->setText(titleOf(stage.primary));
    setLeading(primary_, stage.primaryLeads);
    // Null takes the default away again, as when a ready update gives way to another state.
    setDefaultButton(stage.primaryIsDefault ? primary_ : nullptr);
    for (CapsuleButton* button : {secondary_, primary_}) button->updateGeometry();
    // Each stage brings its own words: the sheet takes the height they need.
    fitHeight();
}

void UpdateProgressSheet::run(Action action) {
    switch (action) {
    case Action::cancel:
        // The run stops and its partial files go; the sheet does not wait to be closed.
        updates_.cancelInstall();
        if (isVisible()) close();
        return;
    case Action::later:
    case Action::close:
        // A ready update stays armed and swaps in when Orlune quits; a failure stays shown in the offer.
        close();
        return;
    case Action::relaunch: updates_.relaunch(); return;
    case Action::showInFolder:
        // Does nothing when no package is kept. Otherwise the note is given the outcome and the
        // folder's path.
        if (const auto& kept = updates_.downloadStore())
            revealNote_->follow(FileManagerReveal::reveal(*kept), QFileInfo(*kept).absolutePath());
        return;
    // The sheet stays open and follows the new run from its first state.
    case Action::tryAgain: updates_.downloadAndInstall(); return;
    }
}

void UpdateProgressSheet::changeEvent(QEvent* event) {
    SheetFrame::changeEvent(event);
    // setInk() was given colours already resolved for the old palette, so they have to be worked
    // out again.
    if (event->type() == QEvent::PaletteChange) applyLook();
}

// Ends in follow(), which only repeats the current state when nothing but the palette has changed.
void UpdateProgressSheet::applyLook() {
    title_->setFont(sizedFont(title_, 13, QFont::DemiBold));
    setInk(title_, Palette::chrome().in(this));
    heading_->setFont(sizedFont(heading_, 15, QFont::DemiBold));
    setInk(heading_, Palette::chrome().in(this));
    message_->setFont(sizedFont(message_, 11.5, QFont::Normal));
    setInk(message_, Palette::recording());
    follow(updates_.install());
}
