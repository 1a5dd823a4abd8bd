#pragma once

#include <QDialog>
#include <QFuture>
#include <QObject>
#include <QPromise>

#include <functional>
#include <memory>
#include <optional>

// Where a question's dialog appears: where the desktop puts it, or centred
// over its window and raised above it (without a window manager nothing else
// would stack it there).
enum class SheetPlacement { desktop, overWindow };

// Places and opens a question's dialog window-modal, raised and active.
void showQuestion(QDialog* dialog, SheetPlacement placement);

// Asks a question in `dialog`: opens it window-modal, lets it go once it has
// closed, and answers once with what `read` makes of it and the code it
// finished with. `read` giving nothing, or the dialog going before it
// finished, leaves the future cancelled, with no result.
template <typename Answer, typename Dialog>
QFuture<Answer> askSheet(Dialog* dialog, std::function<std::optional<Answer>(const Dialog&, int result)> read,
                         SheetPlacement placement = SheetPlacement::desktop) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto promise = std::make_shared<QPromise<Answer>>();
    promise->start();
    QFuture<Answer> answer = promise->future();
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, promise, read = std::move(read)](int result) {
        if (promise->future().isFinished()) return;
        if (std::optional<Answer> given = read(*dialog, result)) {
            promise->addResult(std::move(*given));
        } else {
            promise->future().cancel();
        }
        promise->finish();
    });
    showQuestion(dialog, placement);
    return answer;
}

// A yes-or-no question: true only when the dialog was accepted.
inline QFuture<bool> askSheet(QDialog* dialog, SheetPlacement placement = SheetPlacement::desktop) {
    return askSheet<bool, QDialog>(
        dialog, [](const QDialog&, int result) { return std::optional(result == QDialog::Accepted); }, placement);
}
