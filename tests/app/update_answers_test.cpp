// How a check for updates the user asks for ends in the window, whatever the
// last check left behind: the offer sheet, the up-to-date badge, or the
// problem badge with this check's reason. The checks ask a feed on 127.0.0.1.
#include "app/root_view.h"
#include "core/app_commands.h"
#include "core/time_scale.h"
#include "shell_models.h"
#include "support/net/loopback_http_server.h"
#include "support/spin_until.h"
#include "support/widget_pictures.h"
#include "updates/sheets/up_to_date_badge.h"
#include "updates/sheets/update_problem_badge.h"
#include "updates/update_check.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <tuple>

namespace {

using namespace std::chrono_literals;
using Badge = RootView::Badge;

// What came before the check the user asks for.
enum class Before {
    // nameOf uses these values as indexes, so a new enumerator needs its word at the same place
    // there.
    nothing,
    failedAutomaticCheck,   // its redirect to plain http was refused
    automaticCheckRunning,  // the user asks while it waits for its answer
    problemBadge,           // a check asked for lost its connection
    upToDateBadge,
};
// How the check the user asks for ends.
enum class Answer { failure, upToDate, offer };

// Expected both as the model's last error after the refused redirect and as the badge's detail
// text after a 500 answer.
const QString kNoAnswer = QStringLiteral("The update server did not respond as expected.");

// A release reduced to two fields. The tag decides the outcome: "v" plus the running version is up
// to date, while v999.0 is an offer.
QByteArray latest(const QString& tag) {
    return QJsonDocument(QJsonObject{{QStringLiteral("tag_name"), tag},
                                     {QStringLiteral("html_url"), QStringLiteral("https://example.org/") + tag}})
        .toJson();
}

ScriptedReply replyFor(Answer answer) {
    switch (answer) {
    case Answer::failure: return ScriptedReply::json("{}", 500);
    case Answer::upToDate: return ScriptedReply::json(latest(QStringLiteral("v") + UpdateCheck::currentVersion()));
    case Answer::offer: return ScriptedReply::json(latest(QStringLiteral("v999.0")));
    }
    // Reached by no named answer; it only gives the function a value on every path.
    return {};
}

// The first parameter sets the scene through arrange(), the second picks the feed's reply. SetUp
// leaves arrange() to the test, so that a test can choose the time scale it runs under.
class UpdateAnswers : public ::testing::TestWithParam<std::tuple<Before, Answer>> {
protected:
    void SetUp() override {
        models_.preferences.setHasOnboarded(true);
        // The feed hears only the checks of the test: none at start-up.
        models_.preferences.setCheckForUpdates(false);
        // Marks this version's notes as seen, so that they cause no request or sheet of their own.
        models_.preferences.setNotesShownFor(UpdateCheck::currentVersion());
        models_.preferences.setReleaseFeed(feed_.url(QStringLiteral("/repos/renholt/tamsel")).toString());
        view_ = std::make_unique<RootView>(models_.rootViewModels(), RootView::Tab::camera);
        view_->resize(1020, 800);
        view_->show();
    }

    void TearDown() override { view_.reset(); }

    // "Check for Updates…" as the menus post it.
    void askForCheck() { models_.commands.post(AppNotification::orluneCheckForUpdates); }

    // True at once when no check is running, so it tells something only after a check has been
    // started.
    bool checkEnds() {
        return spinUntil([this] { return !models_.updates.isChecking(); }, 30s);
    }

    // The badges on screen now; one that has gone may wait to be deleted.
    QList<UpdateBadge*> shownBadges() const {
        QList<UpdateBadge*> shown;
        for (UpdateBadge* badge : view_->findChildren<UpdateBadge*>())
            if (badge->isVisible()) shown.append(badge);
        return shown;
    }

    // A failed ASSERT here returns from this function alone, so callers look at HasFatalFailure()
    // afterwards. `answer` is used only when the automatic check is left running; the other cases
    // queue replies of their own or none.
    void arrange(Before before, const ScriptedReply& answer) {
        switch (before) {
        case Before::nothing: break;
        case Before::failedAutomaticCheck:
            // Names under .invalid never resolve, so nothing outside could answer even if the
            // redirect were followed.
            feed_.enqueue(ScriptedReply::redirect(QUrl(QStringLiteral("http://updates.example.invalid/latest"))));
            models_.updates.performCheck(UpdateCheck::CheckReason::scheduled);
            ASSERT_TRUE(checkEnds());
            // The error stays in the model although no badge shows it: this is the leftover the
            // next check has to cope with.
            ASSERT_EQ(models_.updates.lastError(), kNoAnswer);
            ASSERT_EQ(view_->badge(), Badge::none) << "an automatic check's failure shows no badge";
            break;
        case Before::automaticCheckRunning: {
            ScriptedReply held = answer;
            // The reply waits for release(), which keeps the check running while the user asks.
            held.hold = true;
            feed_.enqueue(held);
            models_.updates.performCheck(UpdateCheck::CheckReason::scheduled);
            // Once the request has arrived, the count the test takes next already includes it.
            ASSERT_TRUE(feed_.waitForRequests(1, 30s));
            break;
        }
        case Before::problemBadge: {
            ScriptedReply dropped;
            dropped.closeWithoutAnswer = true;
            feed_.enqueue(dropped);
            askForCheck();
            ASSERT_TRUE(checkEnds());
            ASSERT_EQ(view_->badge(), Badge::problem);
            break;
        }
        case Before::upToDateBadge:
            // Always the up-to-date reply, whatever answer the row tests, since this badge is only
            // the starting point.
            feed_.enqueue(replyFor(Answer::upToDate));
            askForCheck();
            ASSERT_TRUE(checkEnds());
            ASSERT_EQ(view_->badge(), Badge::upToDate);
            break;
        }
    }

    // Badges stay up far longer than any wait here, however busy the machine.
    ScopedTimeScale slow_{20};
    // Declared before the models and the view, so the feed is still there while they are
    // destroyed.
    LoopbackHttpServer feed_;
    ShellModels models_;
    std::unique_ptr<RootView> view_;
};

TEST_P(UpdateAnswers, EveryCheckAskedForEndsVisibly) {
    const auto [before, answer] = GetParam();
    arrange(before, replyFor(answer));
    ASSERT_FALSE(HasFatalFailure());

    // A running automatic check already has its reply queued by arrange(); a second one would be
    // left over.
    if (before != Before::automaticCheckRunning) feed_.enqueue(replyFor(answer));
    // With a check already running the count is 1 and stays 1; after a problem badge it goes from
    // 1 to 2, and from nothing it goes from 0 to 1.
    const qsizetype requestsBefore = feed_.requestCount();
    askForCheck();
    // The check has to start within the post itself, or checkEnds() below would return before it
    // began.
    EXPECT_TRUE(models_.updates.isChecking());
    // Comes after the question, so that the question surely falls inside the held check. In the
    // other rows no reply is held.
    feed_.release();
    ASSERT_TRUE(checkEnds());
    EXPECT_EQ(feed_.requestCount(), before == Before::automaticCheckRunning ? requestsBefore : requestsBefore + 1)
        << "a check asked for during another is answered by that one";

    // Read from the widgets as well as from badge(), so an earlier badge still visible beside the
    // new one makes the count 2.
    const QList<UpdateBadge*> badges = shownBadges();
    switch (answer) {
    case Answer::failure:
        EXPECT_EQ(view_->badge(), Badge::problem);
        ASSERT_EQ(badges.size(), 1);
        ASSERT_NE(qobject_cast<UpdateProblemBadge*>(badges.front()), nullptr);
        EXPECT_EQ(badges.front()->detailLines().join(u' '), kNoAnswer) << "this check's reason";
        EXPECT_FALSE(view_->isShowing(RootView::Sheet::updateOffer));
        if (before == Before::upToDateBadge) {
            UpdateBadge* badge = badges.front();
            // A picture taken during the fade-in would show the badge half transparent.
            ASSERT_TRUE(spinUntil([badge] { return badge->opacity() > 0.99; }, 60s));
            EXPECT_TRUE(keepWidgetPicture(*view_, QStringLiteral("updates"), QStringLiteral("problem-after-up-to-date.png")));
        }
        break;
    case Answer::upToDate:
        EXPECT_EQ(view_->badge(), Badge::upToDate);
        ASSERT_EQ(badges.size(), 1);
        EXPECT_NE(qobject_cast<UpToDateBadge*>(badges.front()), nullptr);
        EXPECT_FALSE(view_->isShowing(RootView::Sheet::updateOffer));
        break;
    case Answer::offer:
        EXPECT_TRUE(view_->isShowing(RootView::Sheet::updateOffer));
        // An offer also takes down a badge that was still up from the check before.
        EXPECT_EQ(view_->badge(), Badge::none);
        EXPECT_TRUE(badges.isEmpty());
        break;
    }
}

// A badge whose time ran out leaves nothing that holds back the next answer.
class UpdateAnswersAfterABadge : public UpdateAnswers {};

TEST_P(UpdateAnswersAfterABadge, TheNextCheckIsAnswered) {
    const auto [before, answer] = GetParam();
    {
        // At a tenth of the normal time the first badge soon runs out. The block ends before the
        // next check, so that check's badge stays up under the slow scale again.
        const ScopedTimeScale quick(0.1);
        arrange(before, replyFor(answer));
        ASSERT_FALSE(HasFatalFailure());
        // Waits for the badge to expire by itself; nothing here dismisses it.
        ASSERT_TRUE(spinUntil([this] { return view_->badge() == Badge::none; }, 30s));
    }
    feed_.enqueue(replyFor(answer));
    askForCheck();
    ASSERT_TRUE(checkEnds());
    switch (answer) {
    case Answer::failure: EXPECT_EQ(view_->badge(), Badge::problem); break;
    case Answer::upToDate: EXPECT_EQ(view_->badge(), Badge::upToDate); break;
    case Answer::offer: EXPECT_TRUE(view_->isShowing(RootView::Sheet::updateOffer)); break;
    }
    // Catches an expired badge that is still visible although badge() had gone back to none.
    EXPECT_EQ(shownBadges().size(), answer == Answer::offer ? 0 : 1);
}

// Joins the two words into a test name: problemBadge with offer gives "ProblemBadgeThenOffer".
// GoogleTest wants names unique and free of spaces and punctuation.
std::string nameOf(const ::testing::TestParamInfo<std::tuple<Before, Answer>>& info) {
    static const char* const befores[] = {"Nothing", "FailedAutomaticCheck", "AutomaticCheckRunning", "ProblemBadge",
                                          "UpToDateBadge"};
    static const char* const answers[] = {"Failure", "UpToDate", "Offer"};
    return std::string(befores[static_cast<int>(std::get<0>(info.param))]) + "Then" +
           answers[static_cast<int>(std::get<1>(info.param))];
}

// Five beginnings by three answers, 15 tests.
INSTANTIATE_TEST_SUITE_P(Table, UpdateAnswers,
                         ::testing::Combine(::testing::Values(Before::nothing, Before::failedAutomaticCheck,
                                                              Before::automaticCheckRunning, Before::problemBadge,
                                                              Before::upToDateBadge),
                                            ::testing::Values(Answer::failure, Answer::upToDate, Answer::offer)),
                         nameOf);

// Only the beginnings that leave a badge up, since the test waits for one to run out: two by
// three, 6 tests.
INSTANTIATE_TEST_SUITE_P(Table, UpdateAnswersAfterABadge,
                         ::testing::Combine(::testing::Values(Before::problemBadge, Before::upToDateBadge),
                                            ::testing::Values(Answer::failure, Answer::upToDate, Answer::offer)),
                         nameOf);

}  // namespace
