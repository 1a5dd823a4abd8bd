/*
 * Builds the rows of the settings cards, most of them a title beside a control. The factories
 * follow one pattern: make the row, store in refresh_ a closure that writes the current value or
 * text into the widgets, connect the control's signal if there is one, and call refresh() once. A
 * change by the user goes to the binding's set, and the row then reads get again, so the control
 * ends on the value the owner kept. Rows hold no copy of a setting; whoever changes it elsewhere
 * must call refresh(). column() stacks finished rows and dividers into a card's content.
 */
#include "settings/settings_row.h"

#include "ui/controls/ink_label.h"
#include "settings/value_text.h"

#include "ui/controls/accent_tick.h"
#include "ui/controls/choice_capsule.h"
#include "ui/controls/focus_wheel.h"
#include "ui/painting/fonts.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"
#include "ui/controls/toggle_switch.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kControlSpacing = 10;
constexpr int kDividerInset = 14;

// Without a colour the label is written in the accent's ink. The text is shown as it stands, so
// angle brackets in a title or reason are not taken for markup.
QLabel* textLabel(const QString& text, double pixels, QFont::Weight weight, std::optional<AdaptiveColor> colour,
                  QWidget* parent) {
    auto* label = new InkLabel(text, std::move(colour), parent);
    label->setFont(sizedFont(label, pixels, weight));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A symbol in one adaptive colour at an opacity, redrawn when the scheme changes.
class SymbolLabel : public QLabel {
public:
    SymbolLabel(const QString& symbol, double pixels, AdaptiveColor colour, double opacity, QWidget* parent)
        : QLabel(parent), symbol_(symbol), box_(SymbolIcons::glyphBox(pixels)), colour_(std::move(colour)),
          opacity_(opacity) {
        setFixedSize(box_, box_);
        setObjectName(QStringLiteral("rowSymbol"));
        setAccessibleName(symbol);
        redraw();
    }

protected:
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        // redraw() sets a pixmap and leaves the palette alone, so it does not trigger this event
        // again.
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) redraw();
    }

private:
    void redraw() {
        QColor ink = colour_.in(this);
        // The opacity multiplies the alpha the colour already has: an alpha of 0.6 at an opacity
        // of 0.55 is drawn at 0.33.
        ink.setAlphaF(static_cast<float>(ink.alphaF() * opacity_));
        setPixmap(SymbolIcons::tinted(symbol_, QSize(box_, box_), ink, devicePixelRatioF()));
    }

    QString symbol_;
    int box_;
    AdaptiveColor colour_;
    double opacity_;
};

// A button that draws nothing of its own but a focus ring: its children are
// its face, and its whole rectangle takes the click.
class RowButton : public QAbstractButton {
public:
    explicit RowButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("rowButton"));
        setCursor(Qt::PointingHandCursor);
        // Focus comes by the keyboard and not by a click, so pressing the row with the mouse does
        // not leave a ring around it.
        setFocusPolicy(Qt::TabFocus);
    }
    // The children's layout decides the size. Before there is one the size is invalid, which a
    // parent layout takes as no preference.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!hasFocus()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Palette::accent(), 1.5));
        // The pen reaches 0.75 to either side of its path; drawing one point inside the edge keeps
        // the ring from being cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
};

// A half-point line in the raised fill, from the leading inset to the edge.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("rowDivider"));
        setFixedHeight(1);
    }

protected:
    // The widget takes a full point in the column but fills half of it, which is one row of
    // physical pixels on a display with a ratio of 2.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRectF(kDividerInset, 0, width() - kDividerInset, 0.5), Palette::surface().in(this));
    }
};

// The cast is unchecked and relies on the constructor giving each row a QHBoxLayout; a factory
// must not replace that layout with another kind.
QHBoxLayout* rowLayout(QWidget* row) { return static_cast<QHBoxLayout*>(row->layout()); }

}  // namespace

// A null title leaves the row without labels, for factories that build their own face and set
// title_ themselves. The test is isNull(), so an empty string that is not null still gets its
// label block. The block's stretch of 1 takes the spare width and pushes a control added later to
// the trailing edge.
SettingsRow::SettingsRow(const QString& title, const QString& subtitle, int verticalPadding, QWidget* parent)
    : QWidget(parent), title_(title) {
    setObjectName(QStringLiteral("settingsRow"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kHorizontalPadding, verticalPadding, kHorizontalPadding, verticalPadding);
    layout->setSpacing(kControlSpacing);
    // The control keeps at least its spacing (more than the least gap of
    // eight points) from the labels.
    if (!title.isNull()) layout->addWidget(titleBlock(title, subtitle, this), 1);
}

QWidget* SettingsRow::titleBlock(const QString& title, const QString& subtitle, QWidget* parent) {
    auto* block = new QWidget(parent);
    block->setObjectName(QStringLiteral("rowLabels"));
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    QLabel* titleLabel = textLabel(title, 12, QFont::Normal, Palette::chrome(), block);
    titleLabel->setObjectName(QStringLiteral("rowTitle"));
    layout->addWidget(titleLabel);
    // No label is made for an empty subtitle, as it would still add its line height and the
    // spacing.
    if (!subtitle.isEmpty()) {
        QLabel* subtitleLabel = textLabel(subtitle, 10, QFont::Normal, Palette::dim(), block);
        subtitleLabel->setObjectName(QStringLiteral("rowSubtitle"));
        layout->addWidget(subtitleLabel);
    }
    return block;
}

// Compares with the title each row has at this moment and takes the first match when two are
// equal; null when there is none.
SettingsRow* SettingsRow::named(const QList<SettingsRow*>& rows, const QString& title) {
    const auto found = std::ranges::find_if(rows, [&title](const SettingsRow* row) { return row->title() == title; });
    return found == rows.end() ? nullptr : *found;
}

void SettingsRow::refresh() {
    if (refresh_) refresh_();
}

// The chips are copied one by one because a list of CapsuleButton pointers does not convert to a
// list of base pointers. Empty for a row that has no choices.
QList<QAbstractButton*> SettingsRow::chips() const {
    QList<QAbstractButton*> buttons;
    if (choices_) {
        for (CapsuleButton* chip : choices_->chips()) buttons.append(chip);
    }
    return buttons;
}

// An info row keeps its text in wrappedValue_, a slider its value and an unavailable row its
// reason in value_. The other kinds of row give an empty string.
QString SettingsRow::valueText() const {
    if (wrappedValue_) return wrappedValue_->text();
    return value_ ? value_->text() : QString();
}

SettingsRow* SettingsRow::toggle(const QString& title, const QString& subtitle, Binding<bool> binding,
                                 QWidget* parent) {
    auto* row = new SettingsRow(title, subtitle, kTallPadding, parent);
    auto* button = new ToggleSwitch(row);
    button->setObjectName(QStringLiteral("settingsSwitch"));
    button->setAccessibleName(title);
    row->switch_ = button;
    rowLayout(row)->addWidget(button, 0, Qt::AlignVCenter);
    row->refresh_ = [button, get = binding.get] {
        // Without the blocker a refresh that changes the switch would emit toggled and run the
        // handler below as if the user had pressed it.
        const QSignalBlocker quiet(button);
        button->setChecked(get());
    };
    connect(button, &QAbstractButton::toggled, row, [row, set = binding.set, get = binding.get](bool on) {
        // Writes when the switch and the setting differ. Turning a switch on while get() gives
        // false calls set(true); if the owner refuses, the refresh reads false and puts the switch
        // back without another signal.
        if (on != get()) set(on);
        // The owner may keep another value (a setting that would not store).
        row->refresh();
    });
    row->refresh();
    return row;
}

SettingsRow* SettingsRow::segmentedInt(const QString& title, Binding<qint64> binding,
                                       const std::vector<qint64>& options,
                                       const std::function<QString(qint64)>& label, QWidget* parent) {
    auto* row = new SettingsRow(title, QString(), kVerticalPadding, parent);
    QStringList labels;
    // The chips stand in the order of the options, and a chip's index is used below to look up its
    // value.
    for (const qint64 option : options) labels << label(option);
    auto* capsule = new ChoiceCapsule(labels, CapsuleButton::Size::segment, ChoiceCapsule::Fit::hugging, row);
    for (CapsuleButton* chip : capsule->chips()) chip->setObjectName(QStringLiteral("settingsChip"));
    row->choices_ = capsule;
    rowLayout(row)->addWidget(capsule, 0, Qt::AlignVCenter);
    // The options are copied into both closures, because the caller's vector may be gone by the
    // time they run.
    row->refresh_ = [capsule, options, get = binding.get] {
        // With options 5, 15 and 30, a setting of 15 selects index 1, while 20 is not among them
        // and selects -1. The setting itself is not moved to the nearest option.
        const auto lit = std::ranges::find(options, get());
        capsule->setSelected(lit == options.end() ? -1 : static_cast<int>(lit - options.begin()));
    };
    connect(capsule, &ChoiceCapsule::chosen, row, [row, options, set = binding.set](int index) {
        set(options.at(static_cast<std::size_t>(index)));
        row->refresh();
    });
    row->refresh();
    return row;
}

SettingsRow* SettingsRow::slider(const QString& title, Binding<double> binding, double minimum, double maximum,
                                 double step, const std::function<QString(double)>& format, QWidget* parent) {
    auto* row = new SettingsRow(QString(), QString(), kVerticalPadding, parent);
    // The constructor got a null title so that it adds no labels beside the slider; title() and
    // named() still need the real one.
    row->title_ = title;
    // Title and value over the slider.
    auto* lines = new QVBoxLayout;
    lines->setSpacing(6);
    auto* heading = new QHBoxLayout;
    heading->addWidget(titleBlock(title, QString(), row));
    heading->addStretch(1);
    row->value_ = textLabel(QString(), 11, QFont::DemiBold, std::nullopt, row);
    row->value_->setObjectName(QStringLiteral("rowValue"));
    row->value_->setWordWrap(false);
    heading->addWidget(row->value_);
    lines->addLayout(heading);
    auto* slider = new FocusWheel<QSlider>(Qt::Horizontal, row);
    // QSlider counts in whole numbers, so the range becomes a number of steps: 0.5 to 2.0 by 0.25
    // gives 1.5 / 0.25 = 6 steps, positions 0 to 6. The step must not be zero.
    const int steps = static_cast<int>(std::lround((maximum - minimum) / step));
    slider->setRange(0, steps);
    slider->setSingleStep(1);
    // A page is an eighth of the range. With fewer than eight steps the division gives 0, which
    // would make paging do nothing, hence the least value of 1.
    slider->setPageStep(std::max(1, steps / 8));
    slider->setAttribute(Qt::WA_MacSmallSize);
    row->slider_ = slider;
    lines->addWidget(slider);
    rowLayout(row)->addLayout(lines, 1);

    // Finds the nearest position and holds it inside the range. In the example above 1.3 lies 3.2
    // steps from the minimum and becomes position 3; a stored 5.0 becomes 6, the last one.
    const auto stepOf = [minimum, step, steps](double value) {
        return std::clamp(static_cast<int>(std::lround((value - minimum) / step)), 0, steps);
    };
    row->refresh_ = [row, slider, format, stepOf, get = binding.get] {
        QPalette tint = slider->palette();
        tint.setColor(QPalette::Highlight, Palette::accent());
        // The track in the scheme's stroke colour and a white knob, as the
        // switches have: both show on the card in either scheme.
        tint.setColor(QPalette::Window, Palette::hairline().in(slider));
        tint.setColor(QPalette::Button, Qt::white);
        slider->setPalette(tint);
        const double value = get();
        {
            // The blocker covers just the move of the knob. Letting valueChanged through would run
            // the write handler on every refresh.
            const QSignalBlocker quiet(slider);
            slider->setValue(stepOf(value));
        }
        // The text shows the setting as read, not the knob's step: a stored 1.3 is formatted as
        // 1.3 although the knob stands at 1.25.
        row->value_->setText(format(value));
    };
    // Turns a position back into a value: in the example, position 4 writes 0.5 + 4 × 0.25 = 1.5.
    // The refresh follows even when nothing was written, so knob and text agree with the setting
    // again.
    connect(slider, &QSlider::valueChanged, row,
            [row, minimum, step, stepOf, set = binding.set, get = binding.get](int position) {
                // Another value the slider cannot tell apart from this step is left as it is.
                if (stepOf(get()) != position) set(minimum + position * step);
                row->refresh();
            });
    // The accent is copied into the slider's palette as a fixed colour, so a new accent shows only
    // after another refresh.
    connect(&Palette::accentTick(), &AccentTick::versionChanged, row, &SettingsRow::refresh);
    row->refresh();
    return row;
}

SettingsRow* SettingsRow::indexMenu(const QString& title, const QString& subtitle, Binding<int> binding,
                                    const QStringList& labels, QWidget* parent) {
    auto* row = new SettingsRow(title, subtitle, kVerticalPadding, parent);
    auto* box = new FocusWheel<QComboBox>(row);
    box->setObjectName(QStringLiteral("settingsMenu"));
    box->setAccessibleName(title);
    box->addItems(labels);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The menu keeps the width its entries ask for, and the title beside it takes what is left and
    // wraps.
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->menu_ = box;
    rowLayout(row)->addWidget(box, 0, Qt::AlignVCenter);
    row->refresh_ = [box, get = binding.get] {
        const QSignalBlocker quiet(box);
        // The setting is used directly as the position in the labels, so their order must match
        // its meaning. An index outside the list leaves the menu with no entry chosen.
        box->setCurrentIndex(get());
    };
    // activated comes from a choice by the user and not from setCurrentIndex(), so a refresh
    // cannot write the setting. It also comes when the same entry is picked again.
    connect(box, &QComboBox::activated, row, [row, set = binding.set](int index) {
        if (index >= 0) set(index);
        row->refresh();
    });
    row->refresh();
    return row;
}

SettingsRow* SettingsRow::info(const QString& title, Text value, QWidget* parent) {
    auto* row = new SettingsRow(title, QString(), kTallPadding, parent);
    auto* shown = new ValueText(kValueWidth, std::nullopt, row);
    shown->setObjectName(QStringLiteral("rowValue"));
    shown->setFont(sizedFont(shown, 11.5, QFont::Medium));
    row->wrappedValue_ = shown;
    // The value can wrap to several lines, so it is held at the top, level with the title's first
    // line.
    rowLayout(row)->addWidget(shown, 0, Qt::AlignTop | Qt::AlignRight);
    rowLayout(row)->setAlignment(Qt::AlignTop);
    row->refresh_ = [shown, value = std::move(value)] { shown->setText(value()); };
    row->refresh();
    return row;
}

// A fixed title is wrapped in a callback that returns it, so both overloads share one
// construction.
SettingsRow* SettingsRow::button(const QString& title, std::function<void()> action, QWidget* parent) {
    return button(Text([title] { return title; }), std::move(action), parent);
}

SettingsRow* SettingsRow::button(Text title, std::function<void()> action, QWidget* parent) {
    auto* row = new SettingsRow(QString(), QString(), 0, parent);
    // The padding moves from the row to the button's own layout; otherwise a border around the
    // button would not take the click.
    row->layout()->setContentsMargins(0, 0, 0, 0);
    auto* button = new RowButton(row);
    auto* face = new QHBoxLayout(button);
    face->setContentsMargins(kHorizontalPadding, kTallPadding, kHorizontalPadding, kTallPadding);
    QLabel* label = textLabel(QString(), 12, QFont::Normal, std::nullopt, button);
    label->setObjectName(QStringLiteral("rowTitle"));
    // The label and the glyph let the mouse through, so a press on them lands on the button
    // underneath.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Inside a button a label would take the button's ink.
    label->setForegroundRole(QPalette::WindowText);
    face->addWidget(label, 1);
    auto* glyph = new SymbolLabel(QStringLiteral("arrow.up.forward.app"), 11, Palette::dim(), 1.0, button);
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    face->addWidget(glyph, 0, Qt::AlignVCenter);
    row->button_ = button;
    rowLayout(row)->addWidget(button, 1);
    // The action is called without a test, so it must not be empty.
    connect(button, &QAbstractButton::clicked, row, [action = std::move(action)] { action(); });
    // The title is asked anew at each refresh and kept in title_, so title(), named(), the visible
    // text and the name given to screen readers agree.
    row->refresh_ = [row, button, label, title = std::move(title)] {
        row->title_ = title();
        label->setText(row->title_);
        button->setAccessibleName(row->title_);
    };
    row->refresh();
    return row;
}

SettingsRow* SettingsRow::unavailable(const QString& title, Text reason, QWidget* parent) {
    auto* row = new SettingsRow(QString(), QString(), kTallPadding, parent);
    row->title_ = title;
    auto* block = new QWidget(row);
    block->setObjectName(QStringLiteral("rowLabels"));
    auto* lines = new QVBoxLayout(block);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    QLabel* titleLabel = textLabel(title, 12, QFont::Normal, Palette::dim(), block);
    titleLabel->setObjectName(QStringLiteral("rowTitle"));
    lines->addWidget(titleLabel);
    // A copy of the dimmed colour with both schemes made fainter, each from its own alpha: 0.5
    // becomes 0.35. The reason thus stays weaker than the title in either scheme.
    AdaptiveColor faint = Palette::dim();
    faint.dark.setAlphaF(faint.dark.alphaF() * 0.7f);
    faint.light.setAlphaF(faint.light.alphaF() * 0.7f);
    // Held in value_, so valueText() gives the reason for this kind of row.
    row->value_ = textLabel(QString(), 10, QFont::Normal, faint, block);
    row->value_->setObjectName(QStringLiteral("rowReason"));
    lines->addWidget(row->value_);
    rowLayout(row)->addWidget(block, 1, Qt::AlignTop);
    rowLayout(row)->addWidget(new SymbolLabel(QStringLiteral("slash.circle"), 11, Palette::dim(), 0.55, row), 0,
                              Qt::AlignTop);
    // The reason is read again at each refresh, while the title stays as it was given.
    row->refresh_ = [row, reason = std::move(reason)] { row->value_->setText(reason()); };
    row->refresh();
    return row;
}

QWidget* SettingsRow::divider(QWidget* parent) { return new Divider(parent); }

// The layout makes the content widget the parent of each row, so rows made without a parent are
// owned from here on. There is no spacing because the rows bring their own padding, and a hidden
// row leaves no gap.
QWidget* SettingsRow::column(const QList<QWidget*>& rows, QWidget* parent) {
    auto* content = new QWidget(parent);
    content->setObjectName(QStringLiteral("settingsRows"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QWidget* row : rows) layout->addWidget(row);
    return content;
}
