// The kit's questions: a dialog asked through askSheet answers once, by how
// it closed, and goes; a folder question answers with the folder or nothing.
#include "support/await_future.h"
#include "support/spin_until.h"
#include "ui/sheets/ask_folder.h"
#include "ui/sheets/ask_sheet.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// The question the window shows now, once it has been opened.
template <typename Dialog>
Dialog* shownQuestion(QWidget& window) {
    Dialog* found = nullptr;
    // The result of the wait is not looked at. If it runs out, the caller gets what the last look
    // found: null, or a dialog that is not visible.
    spinUntil([&] {
        // Only descendants of the window are searched, so the dialog must have been given the
        // window as its parent.
        found = window.findChild<Dialog*>();
        return found != nullptr && found->isVisible();
    });
    return found;
}

TEST(AskSheet, AYesOrNoQuestionAnswersByHowItClosedAndGoes) {
    struct Case {
        const char* name;
        std::function<void(QDialog&)> close;
        bool answer;
    };
    // Closing a shown QDialog by close() ends in reject(), so the third case answers false like
    // the second.
    const std::vector<Case> cases{
        {"accepted", [](QDialog& dialog) { dialog.accept(); }, true},
        {"rejected", [](QDialog& dialog) { dialog.reject(); }, false},
        {"closed by the window's rules", [](QDialog& dialog) { dialog.close(); }, false},
    };
    for (const Case& each : cases) {
        // A new window for each case, so the search cannot come upon the dialog of the case
        // before.
        QWidget window;
        window.show();
        const QFuture<bool> answer = askSheet(new QDialog(&window));
        // The QPointer turns null when the dialog is deleted, which is how its going is noticed
        // below.
        QPointer<QDialog> dialog = shownQuestion<QDialog>(window);
        ASSERT_NE(dialog, nullptr) << each.name;
        EXPECT_TRUE(dialog->isModal()) << each.name;
        EXPECT_FALSE(answer.isFinished()) << each.name << ": nothing is answered before it closes";
        each.close(*dialog);
        EXPECT_EQ(awaitFuture(answer), each.answer) << each.name;
        // The deletion is waited for, since it need not have happened by the time the answer
        // arrives.
        EXPECT_TRUE(spinUntil([&] { return dialog.isNull(); })) << each.name << ": the dialog goes once closed";
    }
}

TEST(AskSheet, AQuestionThatGoesUnansweredLeavesTheFutureCancelled) {
    QWidget window;
    window.show();
    const QFuture<bool> answer = askSheet(new QDialog(&window));
    // Destroyed without accept() or reject(), the dialog never reports a result. The future must
    // still finish, or whoever waits on it would wait forever.
    delete shownQuestion<QDialog>(window);
    ASSERT_TRUE(spinUntil([&] { return answer.isFinished(); }));
    EXPECT_TRUE(answer.isCanceled());
    EXPECT_EQ(answer.resultCount(), 0);
}

TEST(AskSheet, AReaderThatFindsNoAnswerLeavesTheFutureCancelled) {
    QWidget window;
    window.show();
    // The reader turns the closed dialog and its result code into an answer: 7 when accepted,
    // nothing otherwise. Here a rejection therefore cancels the future, where the yes-or-no form
    // answers false.
    const QFuture<int> answer = askSheet<int, QDialog>(
        new QDialog(&window), [](const QDialog&, int result) {
            return result == QDialog::Accepted ? std::optional(7) : std::nullopt;
        });
    shownQuestion<QDialog>(window)->reject();
    ASSERT_TRUE(spinUntil([&] { return answer.isFinished(); }));
    EXPECT_TRUE(answer.isCanceled());
}

TEST(AskFolder, ItAnswersWithTheChosenFolderOrNothing) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("Chosen")));
    const QString chosen = QDir(root.path()).filePath(QStringLiteral("Chosen"));
    for (const bool accept : {true, false}) {
        QWidget window;
        window.show();
        // Two layers: the future always gets a result here, and the optional inside it is empty
        // when no folder was chosen.
        const QFuture<std::optional<QString>> answer =
            askFolder({QStringLiteral("Save to"), root.path(), QStringLiteral("Choose"), QStringLiteral("folderQuestion"),
                       false},
                      &window);
        // askFolder hands back only the future, so the dialog is found through its parent window.
        auto* dialog = shownQuestion<QFileDialog>(window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), QStringLiteral("folderQuestion"));
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link and so be spelled in two ways.
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(root.path()).canonicalPath());
        if (accept) {
            dialog->selectFile(chosen);
            // QFileDialog keeps its own accept() protected: it is reached as a dialog's.
            static_cast<QDialog*>(dialog)->accept();
        } else {
            dialog->reject();
        }
        const std::optional<QString> folder = awaitFuture(answer);
        if (accept) {
            ASSERT_TRUE(folder.has_value());
            EXPECT_EQ(QDir(*folder).canonicalPath(), QDir(chosen).canonicalPath());
        } else {
            EXPECT_EQ(folder, std::nullopt) << "closing it answers, with nothing";
        }
    }
}

}  // namespace
