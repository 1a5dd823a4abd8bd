/*
 * Turns the text of release notes into a column of widgets. The constructor hands the notes to
 * blocks(), which reads them line by line after userFacingNotes() has taken out the maintainers'
 * sections, and blockWidget() then makes one widget for each block. Headings and code are shown as
 * plain text; bullets and running text go through inlineText(), whose lines draw Markdown and pass
 * clicked links to the open hook. The parsing functions are static and touch no widget. The labels
 * fetch their colours again when the palette changes.
 */
#include "updates/sheets/release_notes_body.h"

#include "ui/painting/fonts.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"
#include "updates/sheets/release_notes_line.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

constexpr int kBlockSpacing = 10;
constexpr int kHeadingTopPadding = 4;
constexpr int kBulletSpacing = 7;
constexpr int kCodePadding = 9;
constexpr double kCodeRadius = 7.0;

bool isLineBreak(QChar c) {
    switch (c.unicode()) {
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x85: case 0x2028: case 0x2029: return true;
    default: return false;
    }
}

// Expects a lower-case title, as the comparison minds case. The words match as beginnings:
// "installation notes" is dropped, "how to install" is kept.
bool isMaintainersTitle(const QString& title) {
    static const std::array<QLatin1String, 8> words{
        QLatin1String("install"),  QLatin1String("installing"), QLatin1String("upgrade"), QLatin1String("upgrading"),
        QLatin1String("checksum"), QLatin1String("sha256"),     QLatin1String("for me"),  QLatin1String("notes to self")};
    return std::any_of(words.begin(), words.end(), [&](QLatin1String word) { return title.startsWith(word); });
}

// The space belongs to the mark: "### Details" is no heading here and "-5 ms" no bullet. Lines are
// trimmed before the test, so a bare "##" or "-" does not match either and becomes running text.
const QString kHeadingMark = QStringLiteral("## ");
const QString kBulletMark = QStringLiteral("- ");
const QString kFence = QStringLiteral("```");

// A label in the kit's colours that follows the appearance it is shown in.
class NotesLabel final : public QLabel {
public:
    NotesLabel(const QString& text, double pixels, QFont::Weight weight, std::function<QColor(const QWidget*)> ink,
               QWidget* parent)
        : QLabel(text, parent), pixels_(pixels), weight_(weight), ink_(std::move(ink)) {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        // Comes last, because it calls ink_, which must already hold its function.
        applyLook();
    }

protected:
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        // The ink is a colour worked out once for the current palette, so it has to be asked for
        // again when that changes.
        if (event->type() == QEvent::PaletteChange) applyLook();
    }

private:
    void applyLook() {
        setFont(sizedFont(this, pixels_, weight_));
        setInk(this, ink_(this));
    }

    double pixels_;
    QFont::Weight weight_;
    std::function<QColor(const QWidget*)> ink_;
};

// A code block: verbatim, monospaced, selectable, on a recessed rounded fill.
class CodeBlock final : public QLabel {
public:
    CodeBlock(const QString& code, QWidget* parent) : QLabel(code, parent) {
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Keeps the text clear of the edge of the fill, which paintEvent() draws over the whole
        // widget, margins included.
        setContentsMargins(kCodePadding, kCodePadding, kCodePadding, kCodePadding);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(11);
        setFont(mono);
        applyLook();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kCodeRadius, kCodeRadius);
        // The fill colour is looked up at each paint, so it follows the appearance without being
        // stored; applyLook() has only the ink to renew.
        painter.fillPath(shape, Palette::recess().in(this));
        // Must end before the label draws its text: a widget can have only one active painter at a
        // time.
        painter.end();
        QLabel::paintEvent(event);
    }

    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::PaletteChange) applyLook();
    }

private:
    void applyLook() {
        setInk(this, Palette::chrome().in(this));
    }
};

}  // namespace

ReleaseNotesBody::ReleaseNotesBody(const QString& notes, Hooks hooks, QWidget* parent)
    : QWidget(parent), hooks_(std::move(hooks)) {
    // Set before any block is built, because inlineText() gives the hook to each line as it is
    // made.
    if (!hooks_.open) hooks_.open = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kBlockSpacing);
    const QList<Block> parsed = blocks(notes);
    for (qsizetype i = 0; i < parsed.size(); ++i) column->addWidget(blockWidget(parsed[i], i == 0));
}

// Cuts at each break and adds what is left at the end, even when that is empty: "a\nb\n" gives
// "a", "b" and "", and an empty text gives one empty line.
QStringList ReleaseNotesBody::lines(const QString& text) {
    QStringList result;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLineBreak(text[i])) continue;
        result.append(text.mid(start, i - start));
        start = i + 1;
    }
    result.append(text.mid(start));
    return result;
}

QString ReleaseNotesBody::userFacingNotes(const QString& notes) {
    QStringList kept;
    // Holds from one heading to the next: with "## Fixed", "- a", "## Checksums", "abc", "##
    // Added", the third line turns it on, "abc" goes with it, and "## Added" turns it off and is
    // kept.
    bool dropping = false;
    for (const QString& line : lines(notes)) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(kHeadingMark)) {
            dropping = isMaintainersTitle(trimmed.mid(kHeadingMark.size()).trimmed().toLower());
            if (dropping) continue;
        } else if (dropping) {
            continue;
        }
        kept.append(line);
    }
    // Whatever ended the lines before, they are now joined by LF alone.
    return kept.join(u'\n');
}

QList<ReleaseNotesBody::Block> ReleaseNotesBody::blocks(const QString& notes) {
    QList<Block> result;
    bool inCode = false;
    QStringList code;
    for (const QString& line : lines(userFacingNotes(notes))) {
        const QString trimmed = line.trimmed();
        // Tested before the other marks, so that a fence can close a block. The fence line itself
        // is not kept, nor is a language name written after it.
        if (trimmed.startsWith(kFence)) {
            if (inCode) {
                result.append({BlockKind::code, code.join(u'\n')});
                code.clear();
            }
            inCode = !inCode;
        } else if (inCode) {
            // The untrimmed line, so that indentation survives; blank lines inside code are kept
            // too, as this comes before the test that skips them.
            code.append(line);
        } else if (trimmed.isEmpty()) {
            continue;
        } else if (trimmed.startsWith(kHeadingMark)) {
            result.append({BlockKind::heading, trimmed.mid(kHeadingMark.size())});
        } else if (trimmed.startsWith(kBulletMark)) {
            result.append({BlockKind::bullet, trimmed.mid(kBulletMark.size())});
        } else {
            result.append({BlockKind::text, trimmed});
        }
    }
    // What follows a fence that is never closed is not shown.
    return result;
}

QWidget* ReleaseNotesBody::inlineText(const QString& line) { return new ReleaseNotesLine(line, hooks_.open, this); }

QWidget* ReleaseNotesBody::blockWidget(const Block& block, bool first) {
    switch (block.kind) {
    case BlockKind::heading: {
        auto* heading = new NotesLabel(block.text, 12.5, QFont::DemiBold,
                                       [](const QWidget* widget) { return Palette::accentInk(widget); }, this);
        heading->setObjectName(QStringLiteral("notesHeading"));
        // Adds 4 to the 10 between blocks, setting a heading 14 below what precedes it; the first
        // one stays flush with the top.
        if (!first) heading->setContentsMargins(0, kHeadingTopPadding, 0, 0);
        return heading;
    }
    case BlockKind::bullet: {
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(kBulletSpacing);
        auto* mark = new NotesLabel(QStringLiteral("•"), 12, QFont::Normal,
                                    [](const QWidget* widget) { return Palette::dim().in(widget); }, row);
        mark->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        layout->addWidget(mark, 0, Qt::AlignTop);
        QWidget* text = inlineText(block.text);
        // The stretch of 1 gives the text all the width the mark leaves. Adding it to the layout
        // also moves it from the column to the row as its parent.
        layout->addWidget(text, 1, Qt::AlignTop);
        return row;
    }
    case BlockKind::text: return inlineText(block.text);
    case BlockKind::code: return new CodeBlock(block.text, this);
    }
    // Reached only by a kind outside the enumeration; the caller still gets a widget to add.
    return new QWidget(this);
}
