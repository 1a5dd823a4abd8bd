#include "settings/settings_row.h"

#include "settings/ink_label.h"

#include "ui/capsule_button.h"
#include "ui/fonts.h"
#include "ui/glass_painter.h"
#include "ui/palette.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// An on/off switch: a capsule track, accent while on, with a round knob.
class ToggleSwitch : public QAbstractButton {
public:
    explicit ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("settingsSwitch"));
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return {32, 18}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isChecked() ? Palette::accent() : Palette::surface().in(this));
        painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        const double knob = track.height() - 4;
        const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    }
};

// The recessed capsule behind a row of chips.
class ChipTray : public QWidget {
public:
    explicit ChipTray(QWidget* parent) : QWidget(parent) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->setSpacing(2);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(GlassPainter::capsulePath(QRectF(rect())), Palette::recess().in(this));
    }
};

QLabel* textLabel(const QString& text, double pixels, const AdaptiveColor& colour, QWidget* parent) {
    auto* label = new InkLabel(text, colour, parent);
    label->setFont(sizedFont(label, pixels, QFont::Normal));
    label->setWordWrap(true);
    return label;
}

}  // namespace

SettingsRow::SettingsRow(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent), title_(title) {
    setObjectName(QStringLiteral("settingsRow"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kHorizontalPadding, kVerticalPadding, kHorizontalPadding, kVerticalPadding);
    layout->setSpacing(10);
    layout->addWidget(titleBlock(title, subtitle, this), 1);
}

QWidget* SettingsRow::titleBlock(const QString& title, const QString& subtitle, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    QLabel* titleLabel = textLabel(title, 12, Palette::chrome(), block);
    titleLabel->setObjectName(QStringLiteral("rowTitle"));
    layout->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        QLabel* subtitleLabel = textLabel(subtitle, 10, Palette::dim(), block);
        subtitleLabel->setObjectName(QStringLiteral("rowSubtitle"));
        layout->addWidget(subtitleLabel);
    }
    return block;
}

void SettingsRow::refresh() {
    if (refresh_) refresh_();
}

SettingsRow* SettingsRow::toggle(const QString& title, const QString& subtitle, Binding<bool> binding,
                                 QWidget* parent) {
    auto* row = new SettingsRow(title, subtitle, parent);
    auto* button = new ToggleSwitch(row);
    row->switch_ = button;
    row->layout()->addWidget(button);
    row->refresh_ = [button, get = binding.get] { button->setChecked(get()); };
    connect(button, &QAbstractButton::toggled, row, [set = binding.set, get = binding.get](bool on) {
        if (on != get()) set(on);
    });
    row->refresh();
    return row;
}

SettingsRow* SettingsRow::segmented(const QString& title, Binding<QString> binding, const QStringList& options,
                                    QWidget* parent) {
    std::vector<qint64> indices;
    for (qsizetype index = 0; index < options.size(); ++index) indices.push_back(index);
    Binding<qint64> byIndex{
        [options, get = binding.get] { return static_cast<qint64>(options.indexOf(get())); },
        [options, set = binding.set](const qint64& index) { set(options.at(index)); },
    };
    return segmentedInt(title, std::move(byIndex), indices,
                        [options](qint64 index) { return options.at(index).toUpper(); }, parent);
}

SettingsRow* SettingsRow::segmentedInt(const QString& title, Binding<qint64> binding,
                                       const std::vector<qint64>& options,
                                       const std::function<QString(qint64)>& label, QWidget* parent) {
    auto* row = new SettingsRow(title, QString(), parent);
    auto* tray = new ChipTray(row);
    for (const qint64 option : options) {
        auto* chip = new CapsuleButton(label(option), CapsuleButton::Style::choice, CapsuleButton::Size::pill, tray);
        chip->setObjectName(QStringLiteral("settingsChip"));
        chip->setCheckable(true);
        tray->layout()->addWidget(chip);
        row->chips_.append(chip);
        connect(chip, &QAbstractButton::clicked, row, [row, option, set = binding.set] {
            set(option);
            row->refresh();
        });
    }
    row->layout()->addWidget(tray);
    row->refresh_ = [row, options, get = binding.get] {
        const qint64 value = get();
        for (std::size_t index = 0; index < options.size(); ++index) {
            row->chips_.at(static_cast<qsizetype>(index))->setChecked(options[index] == value);
        }
    };
    row->refresh();
    return row;
}
