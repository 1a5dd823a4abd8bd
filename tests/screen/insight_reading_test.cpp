// What the insight finds on drawn screens: dark and light, text at the sizes
// desktops use, dates and links in several places (a title bar, a side bar,
// a page, a corner). Reading a screen must keep finding what these hold.
#include "imaging/text_page.h"
#include "screen/capture_insight.h"
#include "screen/text_reader.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// A fixed present handed to findingsIn, so the result does not depend on the day the test runs.
// The dates drawn on the screens all fall in 2031, after it.
const QDateTime kNow(QDate(2030, 1, 1), QTime(10, 0));

struct Text {
    // Counted from the panel's top-left corner, not the screen's: {40, 230} in a panel that begins
    // at (260, 36) puts the baseline at (300, 266) of the picture.
    QPoint at;  // the baseline's left end
    const char* line;
};

// A panel of the screen (a title bar, a side bar, a page) with its lines.
struct Panel {
    QRect area;
    QColor fill;
    QColor ink;
    // In pixels rather than points, so that the letters' height does not change with the
    // resolution the machine reports.
    int pixelSize;
    std::vector<Text> lines;
};

// One row of the test: what is drawn, and what must be found in it. The two halves are tied only
// by hand, so a changed line of text needs its link, date or title changed with it.
struct Screen {
    const char* name;
    QSize size;
    // Painted in this order, so a later panel covers an earlier one where they overlap.
    std::vector<Panel> panels;
    const char* link;  // none when empty
    // A date drawn without a time is expected at noon: "6/30/2031" stands here as 30 June 2031,
    // 12:00.
    std::optional<QDateTime> date;
    // The whole line that the date stands in, not only the words around it. It is not looked at
    // when there is no date.
    const char* title;  // the date's
};

// Paints the panels one after the other on black, so whatever no panel covers stays black. The
// text is drawn with the painter's default family; only its size and colour are set by the panel.
QImage draw(const Screen& screen) {
    QImage image(screen.size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    for (const Panel& panel : screen.panels) {
        painter.fillRect(panel.area, panel.fill);
        QFont font = painter.font();
        font.setPixelSize(panel.pixelSize);
        painter.setFont(font);
        painter.setPen(panel.ink);
        // Given a point, drawText puts the baseline there and not the top of the letters, so a
        // line needs room above its point: one placed at y = 0 would lie almost wholly outside its
        // panel.
        for (const Text& text : panel.lines) painter.drawText(panel.area.topLeft() + text.at, QString::fromUtf8(text.line));
    }
    return image;
}

// Without a time zone given, QDateTime takes local time, the same as kNow, so expected and found
// dates are compared on one clock.
QDateTime local(int year, int month, int day, int hour, int minute) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

const QColor kLightPage(250, 250, 250);
const QColor kLightSide(236, 238, 242);
const QColor kDarkPage(30, 30, 30);
const QColor kDarkSide(45, 45, 48);
const QColor kTitleBar(40, 44, 52);
const QColor kInk(28, 28, 30);
const QColor kPaleInk(220, 220, 222);
// The one ink that is far from grey: its text has to survive the turning of colours into grey.
const QColor kLinkBlue(20, 90, 200);

// The rows vary the ground, the text size and the place of the link and the date. Three of them
// lack one or both, so that a finding made up from ordinary words, or from a number such as
// "Invoice 2291", fails the test too.
std::vector<Screen> screens() {
    const QSize full(1920, 1080);
    return {
        {"light mail, 13 px: a link high in the page, a date below it",
         full,
         {{{0, 0, 1920, 36}, kTitleBar, Qt::white, 13, {{{16, 23}, "Mail - Inbox"}}},
          {{0, 36, 260, 1044}, kLightSide, kInk, 13, {{{20, 40}, "Inbox"}, {{20, 70}, "Sent"}, {{20, 100}, "Drafts"}, {{20, 130}, "Archive"}}},
          {{260, 36, 1660, 1044},
           kLightPage,
           kInk,
           13,
           {{{40, 50}, "From: Dana Whitfield"},
            {{40, 80}, "Subject: the agenda for the board"},
            {{40, 140}, "Hello all, the agenda is at https://example.org/agenda for everyone to read."},
            {{40, 170}, "Please send your comments to the list before the board meets."},
            {{40, 230}, "The board meets on 14 March 2031 at 10:00 in the large room."},
            {{40, 260}, "Kind regards, Dana"}}}},
         "https://example.org/agenda",
         local(2031, 3, 14, 10, 0),
         "The board meets on 14 March 2031 at 10:00 in the large room."},
        {"dark editor, 14 px: a link in the middle, a date in the bottom right corner",
         full,
         {{{0, 0, 300, 1080}, kDarkSide, kPaleInk, 14, {{{20, 60}, "README.md"}, {{20, 90}, "main.cpp"}, {{20, 120}, "notes.txt"}}},
          {{300, 0, 1620, 1080},
           kDarkPage,
           kPaleInk,
           14,
           {{{40, 400}, "# Setting up"},
            {{40, 440}, "See https://docs.example.com/setup for the steps."},
            {{40, 480}, "Install the packages, then build the project."},
            {{1100, 1040}, "Release: 2031-06-12 14:30"}}}},
         "https://docs.example.com/setup",
         local(2031, 6, 12, 14, 30),
         "Release: 2031-06-12 14:30"},
        {"light, 15 px: the date in the side bar, the link in a right-hand column",
         full,
         {{{0, 0, 360, 1080}, kLightSide, kInk, 15, {{{24, 80}, "Calendar"}, {{24, 120}, "Dinner on 3 May 2031 at 19:30"}, {{24, 160}, "Contacts"}}},
          {{360, 0, 1000, 1080}, kLightPage, kInk, 15, {{{40, 300}, "Notes for the trip to the coast"}, {{40, 340}, "Pack the tent and the maps."}}},
          {{1360, 0, 560, 1080}, kLightPage, kLinkBlue, 15, {{{20, 600}, "Booking: www.example.net/rooms"}}}},
         "http://www.example.net/rooms",
         local(2031, 5, 3, 19, 30),
         "Dinner on 3 May 2031 at 19:30"},
        {"a date in a dark title bar over a light page with a link at its foot",
         full,
         {{{0, 0, 1920, 40}, kTitleBar, Qt::white, 15, {{{16, 26}, "Invitation for 12 June 2031 - Calendar"}}},
          {{0, 40, 1920, 1040},
           kLightPage,
           kInk,
           15,
           {{{60, 120}, "You are invited to the summer party in the garden."},
            {{60, 960}, "Answer at https://rsvp.example.org/summer"}}}},
         "https://rsvp.example.org/summer",
         local(2031, 6, 12, 12, 0),
         "Invitation for 12 June 2031 - Calendar"},
        {"a doubled screen, 26 px: the link and the date on one page",
         QSize(2880, 1800),
         {{{0, 0, 2880, 1800},
           kLightPage,
           kInk,
           26,
           {{{120, 300}, "Conference schedule"},
            {{120, 400}, "Keynote: June 20, 2031, 9:30 am in hall B"},
            {{120, 500}, "Slides at https://talks.example.com/keynote"}}}},
         "https://talks.example.com/keynote",
         local(2031, 6, 20, 9, 30),
         "Keynote: June 20, 2031, 9:30 am in hall B"},
        {"small light text, 12 px: a date and no link",
         full,
         {{{0, 0, 1920, 1080},
           kLightPage,
           kInk,
           12,
           {{{40, 40}, "Invoice 2291 for the garden work"},
            {{40, 70}, "Payment is due 6/30/2031 at the latest."},
            {{40, 100}, "Thank you for your custom."}}}},
         "",
         local(2031, 6, 30, 12, 0),
         "Payment is due 6/30/2031 at the latest."},
        {"dark chat, 16 px: a link and no date",
         full,
         {{{0, 0, 1920, 1080},
           kDarkPage,
           kPaleInk,
           16,
           {{{600, 500}, "Have a look at this: https://example.com/photos/album"}, {{600, 540}, "Lovely pictures from the hills."}}}},
         "https://example.com/photos/album",
         std::nullopt,
         ""},
        {"a settings window: neither a link nor a date",
         full,
         {{{0, 0, 1920, 1080},
           kLightSide,
           kInk,
           14,
           {{{80, 80}, "Appearance"}, {{80, 130}, "Use the dark theme"}, {{80, 180}, "Show the battery level"}, {{80, 230}, "Play a sound for alerts"}}}},
         "",
         std::nullopt,
         ""},
    };
}

// Takes each screen the whole way: drawn, read into text, and the text searched for findings. The
// lists are compared whole, so a surplus finding fails as much as a lost one, and the link has to
// come before the date.
TEST(InsightReading, DrawnScreensGiveTheirLinkAndTheirDate) {
    // Not in the background: a machine kept busy would hold an idle helper
    // past the reading's time limit.
    TextReader::Options options;
    options.background = false;
    // One reader serves all the screens, so each reading after the first also shows that the one
    // before left the reader usable.
    TextReader reader(options);
    for (const Screen& screen : screens()) {
        SCOPED_TRACE(screen.name);
        const QString text = reader.read(draw(screen));
        const QList<ShotFinding> findings = CaptureInsight::findingsIn(text, kNow);
        QList<ShotFinding> expected;
        // An empty string begins with its closing zero, so this test of the first character is
        // false and no link is expected.
        if (*screen.link) expected.append(ShotFinding::linkFinding(QUrl(QString::fromUtf8(screen.link))));
        if (screen.date) expected.append(ShotFinding::dateFinding(*screen.date, QString::fromUtf8(screen.title)));
        // The text that was read is printed on a mismatch, which tells a misread letter from a
        // finding missed in correctly read text.
        EXPECT_EQ(findings, expected) << "read:\n" << text.toStdString();
    }
}

// Each cell is judged by itself: where dark pixels prevail, the whole cell is inverted, strokes
// included; elsewhere its greys are kept. The samples take both ground and stroke, to show that a
// cell is turned as one piece.
TEST(InsightReading, ThePageIsGreyWithItsDarkCellsTurnedLight) {
    // Three cells across, two down, the last column and row cut short by the
    // picture's edge: a dark cell with a light stroke, a light cell with a
    // dark stroke, a cell mostly dark, and short cells dark and light.
    constexpr int k = TextPage::kCell;
    // The 10 and the 7 are what is left for the last column and row, so the code has to judge
    // cells smaller than k × k without reaching past the picture.
    QImage screen(2 * k + 10, k + 7, QImage::Format_RGB32);
    screen.fill(QColor(240, 240, 240));
    QPainter painter(&screen);
    painter.fillRect(QRect(0, 0, k, k), QColor(30, 30, 30));
    // A stroke covers 20 × 3 = 60 pixels, few enough that the ground decides the cell. It ends at
    // x = 24 and y = 13, so it stays within its cell only while kCell is at least 24.
    painter.fillRect(QRect(4, 10, 20, 3), QColor(220, 220, 220));
    painter.fillRect(QRect(k + 4, 10, 20, 3), QColor(20, 20, 20));
    // Stops two rows short of the cell's foot. Those rows stay at 240 but belong to a mostly dark
    // cell, so they are turned with it and come out as 15.
    painter.fillRect(QRect(2 * k, 0, 10, k - 2), QColor(30, 30, 30));
    painter.fillRect(QRect(0, k, k, 7), QColor(30, 30, 30));
    // Drawing has to be finished before the picture is read, as the painter may still hold it
    // until then.
    painter.end();

    const QImage page = TextPage::darkOnLight(screen);
    ASSERT_EQ(page.format(), QImage::Format_Grayscale8);
    ASSERT_EQ(page.size(), screen.size());
    // In a turned cell a grey g is expected as 255 − g: the ground of 30 becomes 225 and its
    // stroke of 220 becomes 35, which is dark on light again. In a kept cell it is g itself.
    const struct {
        QPoint at;
        int grey;
    } pixels[] = {
        {{1, 1}, 255 - 30},       // a dark ground turns light
        {{6, 11}, 255 - 220},     // and its light stroke dark
        {{k + 1, 1}, 240},        // a light ground stays
        {{k + 6, 11}, 20},        // with its dark stroke
        {{2 * k + 1, 1}, 255 - 30},  // a cut cell, mostly dark
        {{2 * k + 1, k - 1}, 255 - 240},
        {{1, k + 3}, 255 - 30},   // a cut row
        {{k + 1, k + 3}, 240},
    };
    for (const auto& pixel : pixels) {
        SCOPED_TRACE(testing::Message() << pixel.at.x() << "," << pixel.at.y());
        // In a grey picture red, green and blue are equal, so red alone gives the grey. The margin
        // of 1 leaves room for rounding in the conversion.
        EXPECT_NEAR(page.pixelColor(pixel.at).red(), pixel.grey, 1);
    }
    // An empty picture has no cells to judge and must come back as a null picture.
    EXPECT_TRUE(TextPage::darkOnLight(QImage()).isNull());
}

}  // namespace
