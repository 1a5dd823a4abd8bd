/*
 * Builds the Trim card and keeps its labels in step with the editor state. The card has two rows,
 * a status line and the content with the times and the strip, and showRange shows just one of
 * them. The constructor ties changes of start, end, duration and accent colour to showRange, which
 * works everything out afresh from the state, so no time is stored here. The strip writes dragged
 * times into the state itself; its `scrubbed` signal is only passed on.
 */
#include "editor_ui/trim/trim_controls.h"

#include "editor_ui/column/editor_card.h"
#include "editor_ui/editor_state.h"
#include "editor_ui/trim/trim_strip.h"
#include "ui/controls/accent_tick.h"
#include "ui/controls/clock_text.h"
#include "ui/painting/fonts.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Digits of one width keep the start and end labels from shifting while a handle is dragged.
QFont monospaced(const QWidget* widget) {
    QFont font = sizedFont(widget, 10, QFont::Medium);
    font.setFamilies({QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

}  // namespace

QString TrimControls::timecode(double seconds) { return clockText(seconds); }

TrimControls::TrimControls(EditorState& state, const QString& clip, QWidget* parent)
    : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("trimControls"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    card_ = new EditorCard(tr("Trim"), this);
    outer->addWidget(card_);

    reading_ = new QLabel(tr("Reading clip length…"), card_);
    reading_->setObjectName(QStringLiteral("readingLabel"));
    reading_->setFont(sizedFont(this, 10, QFont::Normal));
    setInk(reading_, Palette::dim().in(this));
    card_->addRow(reading_);

    auto* content = new QWidget(card_);
    content->setObjectName(QStringLiteral("trimContent"));
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    range_ = new QWidget(content);
    auto* line = new QHBoxLayout(range_);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    start_ = new QLabel(range_);
    start_->setObjectName(QStringLiteral("trimStartLabel"));
    kept_ = new QLabel(range_);
    kept_->setObjectName(QStringLiteral("trimKeptLabel"));
    end_ = new QLabel(range_);
    end_->setObjectName(QStringLiteral("trimEndLabel"));
    for (QLabel* label : {start_, end_}) label->setFont(monospaced(this));
    kept_->setFont(sizedFont(this, 10, QFont::Normal));
    setInk(kept_, Palette::dim().in(this));
    line->addWidget(start_);
    line->addStretch(1);
    line->addWidget(kept_);
    line->addStretch(1);
    line->addWidget(end_);
    rows->addWidget(range_);
    strip_ = new TrimStrip(state_, content);
    // The strip has not been shown yet, so this only records the file; loading starts with its
    // first show event, which waits until showRange reveals the content.
    strip_->setUrl(clip);
    rows->addWidget(strip_);
    card_->addRow(content);
    connect(strip_, &TrimStrip::scrubbed, this, &TrimControls::scrubbed);

    connect(&state_, &EditorState::trimStartChanged, this, &TrimControls::showRange);
    connect(&state_, &EditorState::trimEndChanged, this, &TrimControls::showRange);
    connect(&state_, &EditorState::durationChanged, this, &TrimControls::showRange);
    connect(&Palette::accentTick(), &AccentTick::versionChanged, this, &TrimControls::showRange);
    // The signals report later changes only, so a length the state already holds has to be shown
    // here.
    showRange();
}

void TrimControls::showUnreadable() {
    // Nothing clears this flag, so a later change of duration cannot bring the range back.
    unreadable_ = true;
    reading_->setText(tr("This clip's length could not be read."));
    showRange();
}

void TrimControls::showRange() {
    const bool known = !unreadable_ && state_.duration() > 0;
    reading_->setVisible(!known);
    // The strip's parent is the content widget, so the times and the strip appear and vanish
    // together.
    strip_->parentWidget()->setVisible(known);
    start_->setText(timecode(state_.trimStart()));
    // Each label is rounded separately: 1.4 s to 3.6 s reads as 1 and 4 seconds with 2 kept, from
    // 2.2.
    kept_->setText(tr("%1 kept").arg(timecode(std::max(state_.trimEnd() - state_.trimStart(), 0.0))));
    end_->setText(timecode(state_.trimEnd()));
    for (QLabel* label : {start_, end_}) setInk(label, Palette::accent());
}
