// The kit's smaller parts: one ink for a label's text, symbols on the chips
// of a ChoiceCapsule, and a CapsuleButton's symbol after its title.
#include "ui/controls/capsule_button.h"
#include "ui/controls/choice_capsule.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"

#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Counts the palette changes a widget is told of.
class PaletteChanges final : public QObject {
public:
    // Counting starts here: palette changes made before the filter is installed are not seen.
    explicit PaletteChanges(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange) ++count;
        // False lets the event go on to the widget, so watching does not alter how it reacts.
        return false;
    }
};

// Runs the same steps on a label and a field: a new ink causes one palette change, the same ink
// none, another ink one more.
TEST(Ink, ALabelAndAFieldAreWrittenInTheInkAndTheSameInkChangesNothing) {
    const QColor ink(200, 40, 90);
    QLabel label(QStringLiteral("Title"));
    QLineEdit field;
    for (QWidget* widget : std::initializer_list<QWidget*>{&label, &field}) {
        // A new counter for each widget, so the expected counts start from 0 both times.
        PaletteChanges changes(widget);
        setInk(widget, ink);
        // Both roles matter: a QLabel writes with WindowText, a QLineEdit with Text.
        EXPECT_EQ(widget->palette().color(QPalette::WindowText), ink);
        EXPECT_EQ(widget->palette().color(QPalette::Text), ink);
        EXPECT_EQ(changes.count, 1);
        setInk(widget, ink);
        EXPECT_EQ(changes.count, 1) << "the ink it already has is not set again";
        setInk(widget, Qt::white);
        EXPECT_EQ(widget->palette().color(QPalette::WindowText), QColor(Qt::white));
        EXPECT_EQ(changes.count, 2);
    }
}

// The columns of `picture` holding a pixel far from its background.
std::pair<int, int> inkedColumns(const QImage& picture, QColor background) {
    // The starting values are the answer for a picture without ink: first is the width and last is
    // -1. A caller can tell by first not being below last.
    int first = picture.width();
    int last = -1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            // The three channel differences must add up to more than 120, which passes over faint
            // edge pixels. On black a grey of 41 counts (123), a grey of 40 does not (120).
            if (std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green()) +
                    std::abs(pixel.blue() - background.blue()) >
                120) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    return {first, last};
}

// The button has to be sized first, since the picture takes its size. DrawChildren alone leaves
// out the window background, so unpainted pixels stay black for inkedColumns.
QImage drawnOnBlack(QWidget& widget) {
    QImage picture(widget.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::black);
    widget.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

// Measures the columns a button with a symbol inks against those of a button with the title alone,
// drawn at the same size.
TEST(CapsuleButtonSymbol, ATrailingSymbolIsDrawnAfterTheTitleAndALeadingOneBefore) {
    // Chrome is light in the dark scheme: it shows on black.
    QWidget host;
    Palette::applyColorScheme(&host, ColorScheme::dark);
    CapsuleButton titleOnly(QStringLiteral("Options"), CapsuleButton::Style::plain, CapsuleButton::Size::bar, &host);
    CapsuleButton symbolOnly(QString(), CapsuleButton::Style::plain, CapsuleButton::Size::bar, &host);
    symbolOnly.setSymbol(QStringLiteral("chevron.down"), 10);
    for (const bool trailing : {false, true}) {
        // A new button for each placement, so nothing carries over from the pass before.
        CapsuleButton button(QStringLiteral("Options"), CapsuleButton::Style::plain, CapsuleButton::Size::bar, &host);
        button.setSymbol(QStringLiteral("chevron.down"), 10);
        button.setSymbolTrailing(trailing);
        button.resize(button.sizeHint());
        // Both buttons get the same width and so the same middle, which makes their ink columns
        // comparable.
        titleOnly.resize(button.size());
        const auto [first, last] = inkedColumns(drawnOnBlack(button), Qt::black);
        const auto [titleFirst, titleLast] = inkedColumns(drawnOnBlack(titleOnly), Qt::black);
        // Fails if nothing was drawn, before the comparisons below are made with meaningless
        // columns.
        ASSERT_LT(first, last);
        if (trailing) {
            EXPECT_GT(last, titleLast + 2) << "ink beyond the centred title's end: the symbol";
        } else {
            EXPECT_LT(first, titleFirst - 2) << "ink before the centred title's start: the symbol";
        }
    }
    // 10 for the symbol's box and 10 of padding on either side: 30. The empty title adds nothing,
    // not even a gap.
    EXPECT_EQ(symbolOnly.sizeHint().width(), 10 + 2 * 10) << "a symbol alone: its box and the padding";
}

// The three choices cover a title with a symbol, a symbol alone and a title alone.
TEST(ChoiceCapsuleSymbols, ChipsCarryTheirSymbolsAndASymbolAloneMakesANarrowChip) {
    ChoiceCapsule capsule(QList<ChoiceCapsule::Choice>{{QStringLiteral("Grid"), QStringLiteral("square.grid.2x2")},
                                                       {QString(), QStringLiteral("list.bullet")},
                                                       {QStringLiteral("Plain"), QString()}},
                          CapsuleButton::Size::segment, ChoiceCapsule::Fit::hugging);
    const QList<CapsuleButton*> chips = capsule.chips();
    ASSERT_EQ(chips.size(), 3);
    EXPECT_EQ(chips.at(0)->symbol(), QStringLiteral("square.grid.2x2"));
    EXPECT_EQ(chips.at(0)->text(), QStringLiteral("Grid"));
    EXPECT_EQ(chips.at(1)->symbol(), QStringLiteral("list.bullet"));
    EXPECT_TRUE(chips.at(1)->text().isEmpty());
    EXPECT_TRUE(chips.at(2)->symbol().isEmpty());
    EXPECT_LT(chips.at(1)->sizeHint().width(), chips.at(0)->sizeHint().width());
    // QTest clicks the middle of a widget when given no position, so the capsule is sized and
    // shown first to lay the chips out.
    capsule.resize(capsule.sizeHint());
    capsule.show();
    QSignalSpy chosen(&capsule, &ChoiceCapsule::chosen);
    QTest::mouseClick(chips.at(1), Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    // The choice is announced by its place in the list, so a chip without a title is told apart as
    // well as any other.
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 1);
}

}  // namespace
