/*
 * Draws the two update badges off screen and checks their entrance, size, wrapping and colours.
 * The first drawing starts the spring animation, so a test that needs the settled look draws once,
 * waits for full opacity and draws again. The time scale decides how long that takes: 1 runs the
 * spring in real time, 0 lets it land at once.
 */
#include "core/time_scale.h"
#include "support/picture_checks.h"
#include "support/spin_until.h"
#include "ui/painting/palette.h"
#include "updates/sheets/up_to_date_badge.h"
#include "updates/sheets/update_problem_badge.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The badge drawn over a plain grey, as it would sit over the window.
QImage drawn(UpdateBadge& badge) {
    QImage picture(badge.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(128, 128, 128));
    // Passing DrawChildren alone leaves out the window background, so the grey stays wherever the
    // badge paints nothing.
    badge.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

QColor atCapsuleEdge(const UpdateBadge& badge, const QImage& picture) {
    const QRect capsule = badge.capsuleRect();
    // The middle of the capsule, two pixels below its top, samples the fill near the edge and not
    // the lettering.
    return picture.pixelColor(capsule.center().x(), capsule.top() + 2);
}

TEST(UpdateBadges, AppearInvisibleThenSpringToFullSize) {
    // Real time is needed here, because an instant spring would have no invisible first frame to
    // look at.
    const ScopedTimeScale realTime(1.0);
    UpToDateBadge badge(QStringLiteral("1.0"));
    const QImage first = drawn(badge);
    EXPECT_TRUE(isBlank(first)) << "the first frame shows nothing";
    // Read before the event loop runs again, so these are still the spring's starting values.
    EXPECT_DOUBLE_EQ(badge.opacity(), 0);
    EXPECT_DOUBLE_EQ(badge.scale(), 0.9);

    ASSERT_TRUE(spinUntil([&] { return badge.opacity() == 1 && badge.scale() == 1; }, std::chrono::seconds(30)));
    const QImage settled = drawn(badge);
    EXPECT_TRUE(keepPicture(settled, QStringLiteral("updates"), QStringLiteral("badge-up-to-date.png")));
    EXPECT_EQ(atCapsuleEdge(badge, settled).rgb(), Palette::accent().rgb());
}

TEST(UpdateBadges, AProblemNamesItsReasonInAtMostTwoLines) {
    const ScopedTimeScale instant(0);
    UpdateProblemBadge shortOne(QStringLiteral("The release feed could not be reached."));
    EXPECT_LT(shortOne.capsuleRect().width(), UpdateProblemBadge::kMaxWidth);
    EXPECT_EQ(shortOne.detailLines(), QStringList{QStringLiteral("The release feed could not be reached.")});

    // The sentence is 64 characters with its space, so ten of them make 640, and the cut at 600
    // ends inside a word of the tenth. That is far more than two lines can hold.
    const QString reason = QStringLiteral("The release feed answered with something that is not a release. ").repeated(10).left(600);
    UpdateProblemBadge longOne(reason);
    EXPECT_LE(longOne.capsuleRect().width(), UpdateProblemBadge::kMaxWidth);
    EXPECT_GT(longOne.capsuleRect().width(), UpdateProblemBadge::kMaxWidth - 40) << "as wide as its wrapped lines";
    ASSERT_EQ(longOne.detailLines().size(), 2);
    EXPECT_TRUE(longOne.detailLines().at(1).endsWith(QStringLiteral("…")));
    // The first line must be the reason's own beginning; only the second is shortened with an
    // ellipsis.
    EXPECT_TRUE(reason.startsWith(longOne.detailLines().at(0)));

    drawn(longOne);  // the first frame starts the spring, which lands at once
    ASSERT_TRUE(spinUntil([&] { return longOne.opacity() == 1; }));
    const QImage picture = drawn(longOne);
    EXPECT_TRUE(keepPicture(picture, QStringLiteral("updates"), QStringLiteral("badge-problem.png")));
    EXPECT_EQ(atCapsuleEdge(longOne, picture).rgb(), Palette::recording().rgb());
}

TEST(UpdateBadges, ALongVersionWidensTheUpToDateBadge) {
    UpToDateBadge plain(QStringLiteral("2.0"));
    UpToDateBadge longer(QStringLiteral("2.0.0-beta.12+build.3456").repeated(4));
    EXPECT_GT(longer.capsuleRect().width(), plain.capsuleRect().width());
    // The width limit of the problem badge does not apply here: 96 characters of version stay on a
    // single line and the capsule grows with them.
    EXPECT_GT(longer.capsuleRect().width(), UpdateProblemBadge::kMaxWidth);
    EXPECT_EQ(longer.detailLines().size(), 1);
}

TEST(UpdateBadges, LookTheSameInBothAppearances) {
    const ScopedTimeScale instant(0);
    // The scheme is shared by the whole process, so the earlier one is kept to be put back after
    // the loop.
    const ColorScheme before = Palette::colorScheme();
    QList<QImage> pictures;
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Palette::setColorScheme(scheme);
        UpdateProblemBadge badge(QStringLiteral("The release feed could not be reached."));
        // This picture is thrown away; drawing it is what sets the spring going.
        drawn(badge);
        ASSERT_TRUE(spinUntil([&] { return badge.opacity() == 1; }));
        pictures.append(drawn(badge));
    }
    Palette::setColorScheme(before);
    // Images compare by their pixels, so any colour in the badge that followed the scheme would
    // show up here.
    EXPECT_EQ(pictures.at(0), pictures.at(1));
}

}  // namespace
