#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

// Release notes as the user reads them: the maintainers' own sections
// (installing, checksums, notes to self) left out, the rest drawn as a column
// of headings, bullets, lines of running text and code blocks. Notes come
// from outside and may be of any length: only their beginning is read
// (kMostReadCharacters), at most kMostBlocks blocks and kMostShownCharacters
// characters are drawn, and past that one link leads to the release page, so
// that the cost of the column stays small whatever arrives. Built anew from
// the notes; it keeps no state.
class ReleaseNotesBody : public QWidget {
    Q_OBJECT

public:
    struct Hooks {
        // Opens a web link the user clicked; the desktop's browser when unset.
        std::function<void(const QUrl&)> open;
    };

    enum class BlockKind { heading, bullet, text, code };
    struct Block {
        BlockKind kind;
        QString text;

        friend bool operator==(const Block&, const Block&) = default;
    };

    static constexpr qsizetype kMostReadCharacters = 64 * 1024;
    static constexpr qsizetype kMostShownCharacters = 16 * 1024;
    static constexpr qsizetype kMostBlocks = 60;
    // One block no longer than this: a long word is laid out at a cost that
    // grows with the square of its length.
    static constexpr qsizetype kMostBlockCharacters = 2'000;

    // The blocks drawn, and whether the notes go on past them.
    struct Shown {
        QList<Block> blocks;
        bool cut = false;
    };

    // Past the limit, the rest is a link to `page` (when it is a web address).
    ReleaseNotesBody(const QString& notes, const QUrl& page, Hooks hooks = {}, QWidget* parent = nullptr);
    explicit ReleaseNotesBody(const QString& notes, Hooks hooks = {}, QWidget* parent = nullptr);

    // The notes without the sections meant for the maintainers: a "## "
    // heading whose title starts with one of their words drops itself and
    // what follows, up to the next "## " heading that does not.
    static QString userFacingNotes(const QString& notes);
    // The blocks the user-facing part of `notes` is drawn as, in order.
    static QList<Block> blocks(const QString& notes);
    // The blocks of `notes` within the limits; a block met at a limit of
    // characters is cut short, with an ellipsis, and is the last.
    static Shown shownBlocks(const QString& notes);
    // Every line of `text`: each of LF, CR, VT, FF, NEL, LS and PS ends one,
    // so CR LF leaves an empty line between.
    static QStringList lines(const QString& text);

private:
    QWidget* blockWidget(const Block& block, bool first);
    QWidget* inlineText(const QString& line);
    QWidget* restOfNotes(const QUrl& page);

    Hooks hooks_;
};
