/*
 * Shows the current effect's name on a capsule button and opens a popover of chips to choose
 * another. The choice itself lives in OrluneState: a chip writes its id there, and the change
 * signal brings it back through sync() to the capsule. The popover's content is built anew at each
 * opening, so its check marks and height limit match the state and the screen at that moment.
 */
#include "camera_ui/look_pickers/effect_picker.h"

#include "camera_ui/look_pickers/look_capsule_button.h"
#include "core/look_catalogue.h"
#include "core/orlune_state.h"
#include "ui/controls/capsule_button.h"
#include "ui/painting/fonts.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"
#include "ui/sheets/popover.h"
#include "ui/painting/symbol_icons.h"

#include <QAbstractButton>
#include <QCursor>
#include <QFontMetricsF>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPadding = 14;

// Made without a parent, like the divider below; the layout it is added to gives it its owner.
QLabel* dimLabel(const QString& text, const QFont& font, const QWidget* scheme) {
    auto* label = new QLabel(text);
    label->setFont(font);
    setInk(label, Palette::dim().in(scheme));
    return label;
}

QFrame* divider(const QWidget* scheme) {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    // A child widget doesn't fill itself with its Window colour by default; without this the line
    // would not show the hairline colour.
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, Palette::hairline().in(scheme));
    line->setPalette(colours);
    return line;
}

}  // namespace

EffectPicker::EffectPicker(OrluneState& state, WindowSession session, QWidget* parent)
    : QWidget(parent),
      state_(state),
      capsule_(new LookCapsuleButton(QStringLiteral("wand.and.rays"), this)),
      popover_(new Popover(this, Popover::Side::above, kPopoverWidth, session)) {
    setAttribute(Qt::WA_TranslucentBackground);
    capsule_->setAccessibleName(tr("Effect"));
    connect(capsule_, &QAbstractButton::clicked, this, [this] { setOpen(!isOpen()); });
    // Keeps the capsule in step when the popover closes by a way other than setOpen().
    connect(popover_, &Popover::closed, capsule_, [this] { capsule_->setOpen(false); });
    connect(&state_, &OrluneState::effectIDChanged, this, &EffectPicker::sync);
    // The signal reports only later changes, so the first name and highlight are set by hand.
    sync();
}

// The popover and the capsule are children, destroyed by the QWidget base after this class's own
// members are gone. Cutting the connection first keeps a late closed signal from running the
// lambda, which reads capsule_ through this object.
EffectPicker::~EffectPicker() { disconnect(popover_, nullptr, capsule_, nullptr); }

// A share of the visible height, capped at kMaxHeight; kFallbackVisibleHeight stands in when no
// screen is known.
double EffectPicker::maxHeight(std::optional<int> visibleHeight) {
    return std::min(kScreenShare * visibleHeight.value_or(kFallbackVisibleHeight), kMaxHeight);
}

// Goes by the screen under the mouse pointer, then the primary one; empty only when there is
// neither.
std::optional<int> EffectPicker::visibleHeight() {
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    return screen->availableGeometry().height();
}

// An estimate from counts, not from measured widgets. With 3 sections and 12 rows it comes to 81 +
// 372 + 40 = 493, which fits once maxHeight is at least 553. It decides only whether the scroll
// hint appears, not how tall the content is.
bool EffectPicker::fits(int sections, int rows, double maxHeight) {
    return 27.0 * sections + 31.0 * rows + 40 <= maxHeight - 60;
}

bool EffectPicker::isOpen() const { return popover_->isOpen(); }

void EffectPicker::setOpen(bool open) {
    // Also keeps a repeated call from rebuilding the content of an open popover.
    if (open == isOpen()) return;
    if (open) {
        popover_->setContent(buildContent());
        popover_->open();
    } else {
        popover_->close();
    }
    capsule_->setOpen(open);
}

// The search is recursive, so it reaches the chips inside the scroll area as well as the one above
// it.
QList<QAbstractButton*> EffectPicker::chips() const {
    if (!popover_->content()) return {};
    return popover_->content()->findChildren<QAbstractButton*>();
}

QWidget* EffectPicker::buildContent() {
    const QString current = state_.effectID();
    const double limit = maxHeight(visibleHeight());
    // Capturing `current` by reference works because this lambda is called only while
    // buildContent() runs. The click handler inside it runs later, and therefore takes its own
    // copy of the id.
    const auto chip = [this, &current](const CreativeEffect& effect) {
        // The effect's name, with a check mark while it is the current one.
        auto* button = new CapsuleButton(effect.name, CapsuleButton::Style::choice, CapsuleButton::Size::checkChip);
        button->setChecked(effect.id == current);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const QString id = effect.id;
        connect(button, &QAbstractButton::clicked, this, [this, id] {
            state_.setEffectID(id);
            setOpen(false);
        });
        return button;
    };

    auto* content = new QWidget;
    content->setMaximumHeight(static_cast<int>(limit));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* noneRow = new QVBoxLayout;
    noneRow->setContentsMargins(kPadding, kPadding, kPadding, 10);
    // Placed outside the scroll area, so this chip stays in view however far the list is scrolled.
    noneRow->addWidget(chip(CreativeEffect::effect(QStringLiteral("none"))));
    column->addLayout(noneRow);
    column->addWidget(divider(this));

    auto* sections = new QWidget;
    auto* sectionColumn = new QVBoxLayout(sections);
    sectionColumn->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    sectionColumn->setSpacing(14);
    const QFont titleFont = captionFont(this, 9, QFont::ExtraBold, 1);
    int rows = 0;
    const auto& groups = CreativeEffect::grouped();
    for (const auto& [group, effects] : groups) {
        auto* section = new QVBoxLayout;
        section->setSpacing(6);
        section->addWidget(dimLabel(toRaw(group).toUpper(), titleFont, this));
        auto* grid = new QGridLayout;
        grid->setVerticalSpacing(5);
        grid->setHorizontalSpacing(8);
        // Two columns, filled row by row: the fifth effect (i = 4) lands in row 2, column 0.
        for (std::size_t i = 0; i < effects.size(); ++i)
            grid->addWidget(chip(effects[i]), static_cast<int>(i / 2), static_cast<int>(i % 2));
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        section->addLayout(grid);
        sectionColumn->addLayout(section);
        // Rounded up, as an odd last chip still takes a row: 5 effects count as 3 rows.
        rows += static_cast<int>((effects.size() + 1) / 2);
    }
    auto* scroll = new QScrollArea;
    scroll->setWidget(sections);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns the widget's background filling on.
    sections->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    showsHint_ = !fits(static_cast<int>(groups.size()), rows, limit);
    if (showsHint_) {
        column->addWidget(divider(this));
        auto* hint = new QHBoxLayout;
        hint->setContentsMargins(0, 7, 0, 7);
        hint->setSpacing(5);
        hint->addStretch(1);
        auto* chevron = new QLabel;
        const int box = SymbolIcons::glyphBox(8);
        chevron->setPixmap(SymbolIcons::tinted(QStringLiteral("chevron.down"), QSize(box, box), Palette::dim().in(this),
                                               devicePixelRatioF()));
        hint->addWidget(chevron);
        const QFont hintFont = sizedFont(this, 9.5, QFont::Medium);
        hint->addWidget(dimLabel(tr("Scroll for more"), hintFont, this));
        hint->addStretch(1);
        column->addLayout(hint);
    }
    // Tall enough for everything when it fits, else the limit.
    const int wanted = column->sizeHint().height() + sections->sizeHint().height();
    content->setFixedHeight(std::min(static_cast<int>(limit), wanted));
    return content;
}

void EffectPicker::sync() {
    const QString id = state_.effectID();
    capsule_->setName(CreativeEffect::effect(id).name);
    capsule_->setHighlighted(id != QLatin1String("none"));
    // A new name can change the capsule's size hint, which is also this widget's; the surrounding
    // layout has to be told to ask again.
    updateGeometry();
}

QSize EffectPicker::sizeHint() const { return capsule_->sizeHint(); }

void EffectPicker::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The capsule is in no layout, so it is stretched over the whole widget by hand.
    capsule_->setGeometry(rect());
}
