/*
 * Offers a release and follows its install while the offer is open. The static functions turn an
 * install state into the status line and the primary button's title and readiness; follow()
 * applies them at the start, on each change the checker reports and after a change of palette.
 * Skipping and postponing tell the checker and close the sheet, while the primary button starts an
 * install or shows a package already kept, and leaves the sheet open. The checker is held by
 * reference and must outlive the sheet.
 */
#include "updates/sheets/update_sheet.h"

#include "platform/desktop/file_manager_reveal.h"
#include "ui/controls/reveal_note.h"
#include "ui/painting/fonts.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"
#include "ui/controls/thinking_dots.h"
#include "updates/update_check.h"
#include "updates/sheets/update_icon_tile.h"
#include "updates/sheets/update_notes_box.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kPadding = 20;
constexpr int kSectionGap = 14;

using Kind = UpdateInstallState::Kind;

}  // namespace

// Idle gives an empty text, which makes follow() hide the whole row. Only a download is busy and
// brings the dots; a failure shows the state's own message.
UpdateSheet::Status UpdateSheet::statusFor(const UpdateInstallState& state) {
    switch (state.kind()) {
    case Kind::idle: return {};
    case Kind::downloading: return {tr("Downloading…"), Tone::quiet, true};
    case Kind::verifying: return {tr("Verifying the download…"), Tone::quiet};
    case Kind::ready: return {tr("Ready — the update installs when Orlune quits."), Tone::accent};
    case Kind::manual: return {tr("Downloaded and checked. Install it by hand to finish."), Tone::accent};
    case Kind::failed: return {state.message(), Tone::failure};
    }
    return {};
}

// The states that keep the plain title are listed rather than left to a default, so a compiler can
// warn when a new kind is not handled.
QString UpdateSheet::primaryTitleFor(const UpdateInstallState& state) {
    switch (state.kind()) {
    case Kind::failed: return tr("Try Again");
    case Kind::manual: return tr("Show Me");
    case Kind::idle:
    case Kind::downloading:
    case Kind::verifying:
    case Kind::ready: break;
    }
    return tr("Install Update");
}

// Leaves idle, manual and failed: there is something to start, show or repeat. During a run, or
// with an update ready, the button is disabled.
bool UpdateSheet::primaryEnabledFor(const UpdateInstallState& state) {
    return state.kind() != Kind::downloading && state.kind() != Kind::verifying && state.kind() != Kind::ready;
}

bool UpdateSheet::keptFileIsFor(const QString& path, const QString& version) {
    // The installer keeps a package under the name "Tamsel-<version>-linux-<arch>.tar.gz".
    const QFileInfo kept(path);
    // A path whose file has since been removed fails isFile(). The text after the version keeps
    // longer versions out: for 1.4 the prefix is "Tamsel-1.4-linux-", which "Tamsel-1.4.1-linux-"
    // does not match.
    return kept.isFile() && kept.fileName().startsWith(QStringLiteral("Tamsel-%1-linux-").arg(version));
}

// Members are initialised in the order the header declares them. status_ has to stay ahead of
// dots_ and statusText_, which take it as their parent.
UpdateSheet::UpdateSheet(UpdateCheck& updates, const UpdateRelease& release, QWidget* parent)
    : SheetFrame(parent, Keys::buttonsOnly),
      updates_(updates),
      release_(release),
      title_(new QLabel(tr("A new version of Orlune is available!"), this)),
      subtitle_(new QLabel(tr("Orlune %1 is now available — you have %2. Would you like to install it now?")
                               .arg(release.version, updates.runningVersion()),
                           this)),
      notes_(new UpdateNotesBox(release.notes, release.page, this)),
      status_(new QWidget(this)),
      dots_(new ThinkingDots(5, 3, std::nullopt, tr("Checking for updates"), status_)),
      statusText_(new QLabel(status_)),
      revealNote_(new RevealNote(this)),
      skip_(makeButton(tr("Skip This Version"), false)),
      remind_(makeButton(tr("Remind Me Later"), false)),
      primary_(makeButton(QString(), true)) {
    setWindowTitle(tr("Update Available"));
    setFixedWidth(kWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->setContentsMargins(0, 0, 0, kSectionGap);
    header->addWidget(new UpdateIconTile(UpdateIconTile::kOffer, this), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    for (QLabel* label : {title_, subtitle_}) {
        // Plain text, so markup in a version string is shown as it is written and not interpreted.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        titles->addWidget(label);
    }
    titles->addStretch(1);
    header->addLayout(titles, 1);
    layout->addLayout(header);

    layout->addWidget(notes_);

    auto* footer = new QVBoxLayout;
    footer->setSpacing(12);
    footer->setContentsMargins(0, kSectionGap, 0, 0);
    // The row is laid out on status_ itself, so hiding that one widget hides the dots and the text
    // together.
    auto* statusRow = new QHBoxLayout(status_);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(8);
    statusRow->addWidget(dots_, 0, Qt::AlignVCenter);
    statusText_->setObjectName(QStringLiteral("updateStatus"));
    statusText_->setTextFormat(Qt::PlainText);
    statusText_->setWordWrap(true);
    statusRow->addWidget(statusText_, 1);
    footer->addWidget(status_);
    footer->addWidget(revealNote_);
    connect(revealNote_, &RevealNote::said, this, [this] { fitHeight(); });

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(skip_);
    buttons->addStretch(1);
    buttons->addWidget(remind_);
    buttons->addWidget(primary_);
    footer->addLayout(buttons);
    layout->addLayout(footer);

    setDefaultButton(primary_);
    connect(skip_, &CapsuleButton::clicked, this, &UpdateSheet::skip);
    connect(remind_, &CapsuleButton::clicked, this, &UpdateSheet::remindLater);
    connect(primary_, &CapsuleButton::clicked, this, &UpdateSheet::pressPrimary);
    connect(&updates_, &UpdateCheck::installChanged, this, &UpdateSheet::follow);

    applyLook();
    follow(updates_.install());
}

// Records this release's version with the checker before closing.
void UpdateSheet::skip() {
    updates_.skip(release_.version);
    if (isVisible()) close();
}

// Clears the checker's available release without recording the version as skipped.
void UpdateSheet::remindLater() {
    updates_.setAvailable(std::nullopt);
    if (isVisible()) close();
}

void UpdateSheet::pressPrimary() {
    // Reads the state at the moment of the press and checks it again, so the method holds even
    // when called while the button should be disabled.
    const UpdateInstallState& state = updates_.install();
    if (!primaryEnabledFor(state)) return;
    // In the manual state the package of this very release may already be
    // kept: show it. One of an older release is no use: fetch this one.
    const auto& kept = updates_.downloadStore();
    // All three must hold to show the file. A manual state whose kept package is of another
    // version, or is gone from the disk, falls through to a new download, and so do idle and
    // failed.
    if (state.kind() == Kind::manual && kept && keptFileIsFor(*kept, release_.version)) {
        revealNote_->follow(FileManagerReveal::reveal(*kept), QFileInfo(*kept).absolutePath());
        return;
    }
    updates_.downloadAndInstall();
}

void UpdateSheet::follow(const UpdateInstallState& state) {
    const Status status = statusFor(state);
    status_->setVisible(!status.text.isEmpty());
    dots_->setVisible(status.busy);
    statusText_->setText(status.text);
    // Only the accent tone, used for ready and manual, is set in the heavier weight.
    const QFont::Weight weight = status.tone == Tone::accent ? QFont::Medium : QFont::Normal;
    statusText_->setFont(sizedFont(statusText_, 11.5, weight));
    switch (status.tone) {
    case Tone::quiet: setInk(statusText_, Palette::dim().in(this)); break;
    // The ink is chosen against the sheet's own fill, the ground the text lies on.
    case Tone::accent: setInk(statusText_, Palette::accentInk(this, Palette::sheet().in(this))); break;
    case Tone::failure: setInk(statusText_, Palette::recording()); break;
    }
    primary_->setText(primaryTitleFor(state));
    primary_->setEnabled(primaryEnabledFor(state));
    // The title may have changed length, say from "Install Update" to "Show Me", so the layout is
    // told to ask for the button's size again.
    primary_->updateGeometry();
}

void UpdateSheet::changeEvent(QEvent* event) {
    SheetFrame::changeEvent(event);
    // The labels hold colours resolved for the old palette and would keep them otherwise.
    if (event->type() == QEvent::PaletteChange) applyLook();
}

void UpdateSheet::applyLook() {
    title_->setFont(sizedFont(title_, 15, QFont::DemiBold));
    setInk(title_, Palette::chrome().in(this));
    subtitle_->setFont(sizedFont(subtitle_, 12, QFont::Normal));
    setInk(subtitle_, Palette::dim().in(this));
    // The status line's ink depends on its tone as well as the palette, so follow() sets it rather
    // than this method.
    follow(updates_.install());
}
