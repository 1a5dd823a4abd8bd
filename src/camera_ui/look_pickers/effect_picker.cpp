#include "camera_ui/look_pickers/effect_picker.h"

#include "camera_ui/look_pickers/look_capsule_button.h"
#include "core/look_catalogue.h"
#include "core/orlune_state.h"
#include "ui/palette.h"
#include "ui/popover.h"
#include "ui/symbol_icons.h"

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
constexpr double kChipRadius = 7;
constexpr double kChipPaddingX = 10;
constexpr double kChipPaddingY = 7;

// One effect's name on a rounded chip, with a check mark when it is the
// current effect (black on the accent), chrome on the raised surface otherwise.
class EffectChip : public QAbstractButton {
public:
    EffectChip(const CreativeEffect& effect, bool lit) {
        setText(effect.name);
        setCheckable(true);
        setChecked(lit);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QFont chipFont() const {
        QFont font = QWidget::font();
        font.setPixelSize(11);
        font.setWeight(isChecked() ? QFont::DemiBold : QFont::Normal);
        return font;
    }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(chipFont());
        return QSizeF(metrics.horizontalAdvance(text()) + 2 * kChipPaddingX + 15, metrics.height() + 2 * kChipPaddingY)
            .toSize();
    }
    QSize minimumSizeHint() const override { return {10, sizeHint().height()}; }

protected:
    void nextCheckState() override {}

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isChecked() ? Palette::accent() : Palette::surface().in(this));
        painter.drawRoundedRect(QRectF(rect()), kChipRadius, kChipRadius);
        const QColor ink = isChecked() ? QColor(Qt::black) : Palette::chrome().in(this);
        const int check = SymbolIcons::glyphBox(8);
        const QRectF text(kChipPaddingX, 0, width() - 2 * kChipPaddingX - (isChecked() ? check + 5 : 0), height());
        painter.setFont(chipFont());
        painter.setPen(ink);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(chipFont()).elidedText(this->text(), Qt::ElideRight, text.width()));
        if (isChecked())
            painter.drawPixmap(QPointF(width() - kChipPaddingX - check, (height() - check) / 2.0),
                               SymbolIcons::tinted(QStringLiteral("checkmark"), QSize(check, check), ink,
                                                   devicePixelRatioF()));
    }
};

QLabel* dimLabel(const QString& text, const QFont& font, const QWidget* scheme) {
    auto* label = new QLabel(text);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Palette::dim().in(scheme));
    label->setPalette(colours);
    return label;
}

QFrame* divider(const QWidget* scheme) {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, Palette::hairline().in(scheme));
    line->setPalette(colours);
    return line;
}

}  // namespace

EffectPicker::EffectPicker(OrluneState& state, QWidget* parent)
    : QWidget(parent),
      state_(state),
      capsule_(new LookCapsuleButton(QStringLiteral("wand.and.rays"), this)),
      popover_(new Popover(this, Popover::Side::above, kPopoverWidth)) {
    setAttribute(Qt::WA_TranslucentBackground);
    capsule_->setAccessibleName(tr("Effect"));
    connect(capsule_, &QAbstractButton::clicked, this, [this] { setOpen(!isOpen()); });
    connect(popover_, &Popover::closed, capsule_, [this] { capsule_->setOpen(false); });
    connect(&state_, &OrluneState::effectIDChanged, this, &EffectPicker::sync);
    sync();
}

EffectPicker::~EffectPicker() { disconnect(popover_, nullptr, capsule_, nullptr); }

double EffectPicker::maxHeight(std::optional<int> visibleHeight) {
    return std::min(kScreenShare * visibleHeight.value_or(kFallbackVisibleHeight), kMaxHeight);
}

std::optional<int> EffectPicker::visibleHeight() {
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    return screen->availableGeometry().height();
}

bool EffectPicker::fits(int sections, int rows, double maxHeight) {
    return 27.0 * sections + 31.0 * rows + 40 <= maxHeight - 60;
}

bool EffectPicker::isOpen() const { return popover_->isOpen(); }

void EffectPicker::setOpen(bool open) {
    if (open == isOpen()) return;
    if (open) {
        popover_->setContent(buildContent());
        popover_->open();
    } else {
        popover_->close();
    }
    capsule_->setOpen(open);
}

QList<QAbstractButton*> EffectPicker::chips() const {
    if (!popover_->content()) return {};
    return popover_->content()->findChildren<QAbstractButton*>();
}

QWidget* EffectPicker::buildContent() {
    const QString current = state_.effectID();
    const double limit = maxHeight(visibleHeight());
    const auto chip = [this, &current](const CreativeEffect& effect) {
        auto* button = new EffectChip(effect, effect.id == current);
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
    noneRow->addWidget(chip(CreativeEffect::effect(QStringLiteral("none"))));
    column->addLayout(noneRow);
    column->addWidget(divider(this));

    auto* sections = new QWidget;
    auto* sectionColumn = new QVBoxLayout(sections);
    sectionColumn->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    sectionColumn->setSpacing(14);
    QFont titleFont = font();
    titleFont.setPixelSize(9);
    titleFont.setWeight(QFont::ExtraBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    int rows = 0;
    const auto& groups = CreativeEffect::grouped();
    for (const auto& [group, effects] : groups) {
        auto* section = new QVBoxLayout;
        section->setSpacing(6);
        section->addWidget(dimLabel(toRaw(group).toUpper(), titleFont, this));
        auto* grid = new QGridLayout;
        grid->setVerticalSpacing(5);
        grid->setHorizontalSpacing(8);
        for (std::size_t i = 0; i < effects.size(); ++i)
            grid->addWidget(chip(effects[i]), static_cast<int>(i / 2), static_cast<int>(i % 2));
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        section->addLayout(grid);
        sectionColumn->addLayout(section);
        rows += static_cast<int>((effects.size() + 1) / 2);
    }
    auto* scroll = new QScrollArea;
    scroll->setWidget(sections);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->viewport()->setAutoFillBackground(false);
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
        QFont hintFont = font();
        hintFont.setPointSizeF(9.5 * 72.0 / logicalDpiY());
        hintFont.setWeight(QFont::Medium);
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
    updateGeometry();
}

QSize EffectPicker::sizeHint() const { return capsule_->sizeHint(); }

void EffectPicker::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    capsule_->setGeometry(rect());
}
