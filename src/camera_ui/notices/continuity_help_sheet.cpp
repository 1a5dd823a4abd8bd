/*
 * Builds a dialog once, in its constructor, from the status it is given; nothing here changes that
 * status later, so a new one needs a new sheet. An available status adds a confirmation row and
 * leaves the list of conditions empty, while an unavailable one fills the list with numbered rows.
 * Both buttons accept the dialog, and "Look Again" first emits scanRequested(), which leaves the
 * search itself to the owner.
 */
#include "camera_ui/notices/continuity_help_sheet.h"

#include "ui/controls/capsule_button.h"
#include "ui/painting/fonts.h"
#include "ui/painting/glass_painter.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Makes a label whose font is derived from the owner. A wrapping label takes its height from the
// width the layout gives it, which suits the sheet's fixed width.
QLabel* textLabel(QWidget* owner, const QString& text, double size, QFont::Weight weight, const QColor& colour,
                  bool wraps) {
    auto* label = new QLabel(text, owner);
    label->setFont(sizedFont(owner, size, weight));
    setInk(label, colour);
    label->setWordWrap(wraps);
    // One of these labels shows the device's name, so characters that look like markup must appear
    // as they are instead of being interpreted.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A symbol drawn in one colour, optionally on a disc.
QLabel* symbolLabel(QWidget* owner, const QString& symbol, double size, const QColor& colour) {
    auto* label = new QLabel(owner);
    const int box = SymbolIcons::glyphBox(size);
    // The pixmap is rendered once, for the owner's pixel ratio at this moment, and the label is
    // then fixed to the glyph's box.
    label->setPixmap(SymbolIcons::tinted(symbol, QSize(box, box), colour, owner->devicePixelRatioF()));
    label->setFixedSize(box, box);
    return label;
}

// The round number of a condition.
class NumberBadge : public QWidget {
public:
    static constexpr int kSide = 17;

    NumberBadge(int number, QWidget* parent) : QWidget(parent), number_(number) {
        setFixedSize(kSide, kSide);
        // A painter opened on a widget starts with that widget's font, so paintEvent() needs no
        // font of its own.
        setFont(sizedFont(this, 10, QFont::Bold));
        setObjectName(QStringLiteral("conditionNumber"));
    }
    QString text() const { return QString::number(number_); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor disc = Palette::accent();
        // Only this copy of the accent is made translucent; the number is drawn over the disc in
        // the full accent.
        disc.setAlphaF(0.16f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(disc);
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(Palette::accent());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    int number_;
};

// The symbol on a tinted disc at the left of the header. It is tinted while painting, so it uses
// the pixel ratio of the screen it is being drawn for.
class IconCircle : public QWidget {
public:
    static constexpr int kSide = 34;

    explicit IconCircle(QWidget* parent) : QWidget(parent) { setFixedSize(kSide, kSide); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor disc = Palette::accent();
        disc.setAlphaF(0.18f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(disc);
        painter.drawEllipse(QRectF(rect()));
        const int box = SymbolIcons::glyphBox(15);
        // Half of the space left over goes on each side: a glyph box of 20 in the circle of 34
        // would start at 7.
        painter.drawPixmap(QPointF((kSide - box) / 2.0, (kSide - box) / 2.0),
                           SymbolIcons::tinted(QStringLiteral("iphone.gen3"), QSize(box, box), Palette::accent(),
                                               devicePixelRatioF()));
    }
};

}  // namespace

// The order matters, because the sheet numbers its rows by position in this list.
QStringList ContinuityHelpSheet::conditions() {
    return {
        QStringLiteral("A webcam app running on the iPhone, and its companion program on this computer."),
        QStringLiteral("The iPhone's camera listed here as a video device (for example through v4l2loopback)."),
        QStringLiteral("The device named with iPhone or iPad, so Orlune can tell it from a webcam."),
        QStringLiteral("Your account allowed to open video devices (the video group)."),
        QStringLiteral("The iPhone unlocked, with the webcam app in front."),
    };
}

// The parameter has been moved from by the time the body runs, so the body and the text helpers
// must read status_ and not status.
ContinuityHelpSheet::ContinuityHelpSheet(ContinuityStatus status, QWidget* parent)
    : QDialog(parent), status_(std::move(status)) {
    // Blocks input to the parent window while the sheet is open, but not to unrelated windows of
    // the program.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Using an iPhone as the camera"));
    // With the width fixed, the wrapped texts decide how tall the sheet becomes.
    setFixedWidth(kWidth);
    const QColor chrome = Palette::chrome().in(this);
    const QColor dim = Palette::dim().in(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);

    // Header: the icon circle, the title and what the status means.
    auto* header = new QHBoxLayout;
    header->setSpacing(11);
    header->addWidget(new IconCircle(this), 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = textLabel(this, tr("Using an iPhone as the camera"), 16, QFont::DemiBold, chrome, false);
    title->setObjectName(QStringLiteral("title"));
    titles->addWidget(title);
    auto* subtitleLabel = textLabel(this, subtitle(), 11.5, QFont::Normal, dim, true);
    subtitleLabel->setObjectName(QStringLiteral("subtitle"));
    titles->addWidget(subtitleLabel);
    // The stretch gives the titles all the width beside the icon, so the subtitle wraps only at
    // the sheet's margin.
    header->addLayout(titles, 1);
    column->addLayout(header);

    // Only the other branch fills shownConditions_, so the confirmation row and the numbered list
    // exclude each other.
    if (status_.isAvailable()) {
        column->addSpacing(4);
        auto* ready = new QHBoxLayout;
        ready->setSpacing(10);
        ready->addWidget(symbolLabel(this, QStringLiteral("checkmark.circle.fill"), 17, Palette::accent()), 0,
                         Qt::AlignVCenter);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(2);
        lines->addWidget(textLabel(this, tr("You're good to go"), 12.5, QFont::DemiBold, chrome, false));
        auto* named = textLabel(this, readyText(), 11.5, QFont::Normal, dim, true);
        named->setObjectName(QStringLiteral("readyText"));
        lines->addWidget(named);
        ready->addLayout(lines, 1);
        column->addLayout(ready);
        column->addSpacing(4);
    } else {
        shownConditions_ = conditions();
    }

    column->addSpacing(16);
    auto* list = new QVBoxLayout;
    list->setSpacing(9);
    // Runs zero times while a phone is ready; the spacings of 16 above and below the list stay in
    // either case.
    for (int index = 0; index < shownConditions_.size(); ++index) {
        auto* row = new QHBoxLayout;
        row->setSpacing(9);
        // Aligned to the top, so the number stays beside the first line when a condition wraps.
        // The index counts from 0 and the badges from 1.
        row->addWidget(new NumberBadge(index + 1, this), 0, Qt::AlignTop);
        auto* text = textLabel(this, shownConditions_.at(index), 12, QFont::Normal, chrome, true);
        text->setObjectName(QStringLiteral("conditionText"));
        row->addWidget(text, 1);
        list->addLayout(row);
    }
    column->addLayout(list);
    column->addSpacing(16);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    // The frame has no shape set, so the line is simply its background, one unit high. Without
    // this fill the Window colour set below would not be painted.
    divider->setAutoFillBackground(true);
    QPalette dividerColours = divider->palette();
    dividerColours.setColor(QPalette::Window, Palette::hairline().in(this));
    divider->setPalette(dividerColours);
    column->addWidget(divider);
    column->addSpacing(14);

    auto* buttons = new QHBoxLayout;
    lookAgain_ = new CapsuleButton(tr("Look Again"), CapsuleButton::Style::raised, CapsuleButton::Size::medium, this);
    done_ = new CapsuleButton(tr("Done"), CapsuleButton::Style::accent, CapsuleButton::Size::large, this);
    buttons->addWidget(lookAgain_);
    // The stretch takes the spare width and pushes the two buttons to opposite edges.
    buttons->addStretch(1);
    buttons->addWidget(done_);
    column->addLayout(buttons);

    // The signal goes out before the dialog closes, so a directly connected slot runs while the
    // sheet is still open. The result code is the same as for "Done"; only the signal tells the
    // two apart.
    connect(lookAgain_, &QAbstractButton::clicked, this, [this] {
        Q_EMIT scanRequested();
        accept();
    });
    connect(done_, &QAbstractButton::clicked, this, &QDialog::accept);
}

QString ContinuityHelpSheet::subtitle() const {
    return status_.isAvailable() ? QStringLiteral("An iPhone is ready to use.")
                                 : QStringLiteral("No iPhone is offering its camera");
}

// A phone named "Desk iPhone" gives "Desk iPhone is connected and ready to use." The constructor
// asks for this text only when the status is available, so the empty string never reaches a label.
QString ContinuityHelpSheet::readyText() const {
    return status_.isAvailable() ? tr("%1 is connected and ready to use.").arg(status_.name()) : QString();
}

void ContinuityHelpSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::sheet().in(this));
}
