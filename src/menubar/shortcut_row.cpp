/*
 * Lays out a shortcut's labels beside its recording field and passes the field's changed signal on
 * as the row's own. The refusal and unavailable lines start hidden and are shown or cleared by
 * their setters, independently of each other. Colours are applied at construction and again on a
 * palette change.
 */
#include "menubar/shortcut_row.h"

#include "menubar/shortcut_field.h"
#include "ui/painting/fonts.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ShortcutRow::ShortcutRow(Hotkeys& hotkeys, Hotkeys::Action action, const QString& subtitle, QWidget* parent)
    : QWidget(parent), title_(new QLabel(Hotkeys::title(action), this)), subtitle_(new QLabel(subtitle, this)),
      refusal_(new QLabel(this)), unavailable_(new QLabel(this)),
      field_(new ShortcutField(hotkeys, action, this)) {
    setObjectName(QStringLiteral("shortcutRow"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 9, 12, 9);
    layout->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->setContentsMargins(0, 0, 0, 0);
    title_->setFont(sizedFont(this, 12, QFont::Normal));
    subtitle_->setFont(sizedFont(this, 10, QFont::Normal));
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    refusal_->setObjectName(QStringLiteral("shortcutRefusal"));
    refusal_->setFont(sizedFont(this, 10, QFont::Medium));
    refusal_->setWordWrap(true);
    // Hidden explicitly, so that showing the row does not show it too; a hidden label takes no
    // height in the layout until setRefusal() gets a reason.
    refusal_->hide();
    texts->addWidget(refusal_);
    unavailable_->setObjectName(QStringLiteral("shortcutUnavailable"));
    unavailable_->setFont(sizedFont(this, 10, QFont::Normal));
    unavailable_->setWordWrap(true);
    unavailable_->hide();
    texts->addWidget(unavailable_);
    layout->addLayout(texts);
    layout->addStretch(1);
    layout->addWidget(field_, 0, Qt::AlignVCenter);
    // The field emits this after it has bound the keys and stopped recording, so a listener
    // already finds the new combination stored.
    connect(field_, &ShortcutField::changed, this, &ShortcutRow::changed);
    applyColours();
}

Hotkeys::Action ShortcutRow::action() const { return field_->action(); }
QString ShortcutRow::title() const { return title_->text(); }
QString ShortcutRow::subtitle() const { return subtitle_->text(); }

// Without a refusal the text is emptied as well as hidden, so refusalText() does not return an old
// reason.
void ShortcutRow::setRefusal(const std::optional<HotkeyError>& refusal) {
    refusal_->setText(refusal ? refusal->errorDescription() : QString());
    refusal_->setVisible(refusal.has_value());
}

QString ShortcutRow::refusalText() const { return refusal_->text(); }

void ShortcutRow::setUnavailable(const std::optional<QString>& why) {
    unavailable_->setText(why.value_or(QString()));
    unavailable_->setVisible(why.has_value());
}

QString ShortcutRow::unavailableText() const { return unavailable_->text(); }

void ShortcutRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The labels were given colours already resolved for the old palette, so they have to be
    // looked up again.
    if (event->type() == QEvent::PaletteChange) applyColours();
}

void ShortcutRow::applyColours() {
    setInk(title_, Palette::chrome().in(this));
    setInk(subtitle_, Palette::dim().in(this));
    setInk(refusal_, Palette::recording());
    setInk(unavailable_, Palette::dim().in(this));
}
