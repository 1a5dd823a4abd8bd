#pragma once

#include "platform/desktop/file_manager_reveal.h"
#include "ui/controls/ink_label.h"

#include <QFuture>
#include <QString>

// The line under a button that shows a folder in the file manager, telling
// how that went: at once that the folder is being opened (the desktop's
// opener can take seconds to give up), gone once the file manager has it,
// and, where nothing opens it, the folder's path to find it by hand. Plain
// text the user can select, in the dim ink of the gallery's message row;
// hidden while it has nothing to say. A failure stays until the button is
// pressed again, so it is read at the reader's own pace.
class RevealNote : public InkLabel {
    Q_OBJECT

public:
    explicit RevealNote(QWidget* parent = nullptr);

    // Follows one reveal; `folder` names what is being opened. A later call
    // replaces what an earlier one said, and the earlier answer is ignored.
    void follow(const QFuture<FileManagerReveal::Shown>& answer, const QString& folder);

    // "Opening “Tamsel” in the file manager…" for the folder's path.
    static QString openingText(const QString& folder);

Q_SIGNALS:
    // What it says changed (empty: it hid), for a sheet that fits its height to it.
    void said(const QString& text);

private:
    void say(const QString& text);

    quint64 asked_ = 0;  // counts the reveals followed, so only the last one's answer is told
};
