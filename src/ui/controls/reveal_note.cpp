/*
 * Tells in one line how a reveal is going: follow() says that the folder is opening, then gives
 * the error or clears the line when the answer arrives. Each text goes through say(), which also
 * shows or hides the note.
 */
#include "ui/controls/reveal_note.h"

#include "core/when_ready.h"
#include "ui/painting/fonts.h"
#include "ui/painting/palette.h"

#include <QDir>
#include <QFileInfo>

RevealNote::RevealNote(QWidget* parent) : InkLabel(QString(), Palette::dim(), parent) {
    setObjectName(QStringLiteral("revealNote"));
    // Keeps a folder name with angle brackets from being read as markup.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFont(sizedFont(this, 11.5, QFont::Normal));
    hide();
}

QString RevealNote::openingText(const QString& folder) {
    // The name is empty for a path ending in a slash, such as the root.
    const QString name = QFileInfo(folder).fileName();
    return tr("Opening “%1” in the file manager…").arg(name.isEmpty() ? QDir::toNativeSeparators(folder) : name);
}

void RevealNote::follow(const QFuture<FileManagerReveal::Shown>& answer, const QString& folder) {
    const quint64 asked = ++asked_;
    say(openingText(folder));
    whenFinished(answer, this, [this, asked](const QFuture<FileManagerReveal::Shown>& done) {
        // After a second call asked_ is 2, so the first answer, which holds 1, stops here.
        if (asked != asked_) return;
        // No answer at all (the application is ending) leaves nothing to say either.
        const bool failed = done.resultCount() > 0 && !done.result();
        say(failed ? done.result().error().errorDescription() : QString());
    });
}

void RevealNote::say(const QString& text) {
    setText(text);
    setVisible(!text.isEmpty());
    Q_EMIT said(text);
}
