// The check that a picture written for a person to look at shows something:
// pictures of nothing fail it, pictures with anything on them pass.
#include "support/picture_checks.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

QImage filled(QColor colour, QImage::Format format = QImage::Format_ARGB32) {
    QImage picture(64, 48, format);
    // A new QImage has uninitialised pixels, so the fill is what makes the picture one even
    // colour.
    picture.fill(colour);
    return picture;
}

TEST(PictureChecksTest, BlankPicturesFailAndPicturesWithAnythingOnThemPass) {
    // Each row makes its picture only when the loop reaches it, so a failure while drawing falls
    // under that row's trace.
    const struct {
        const char* picture;
        std::function<QImage()> make;
        bool blank;
    } cases[] = {
        {"null", [] { return QImage(); }, true},
        {"black", [] { return filled(Qt::black); }, true},
        {"white", [] { return filled(Qt::white); }, true},
        {"one grey, without alpha", [] { return filled(QColor(128, 128, 128), QImage::Format_RGB32); }, true},
        {"fully transparent", [] { return filled(Qt::transparent, QImage::Format_ARGB32_Premultiplied); }, true},
        {"one colour dithered by a level or two",
         [] {
             QImage picture = filled(QColor(40, 90, 200));
             // A chequerboard: where x + y is odd, red, green and blue differ from the fill by 2,
             // 1 and 2 levels. Such small steps still count as blank.
             for (int y = 0; y < picture.height(); ++y)
                 for (int x = 0; x < picture.width(); ++x)
                     if ((x + y) % 2) picture.setPixelColor(x, y, QColor(42, 91, 198));
             return picture;
         },
         true},
        {"one pixel of another colour",
         [] {
             QImage picture = filled(Qt::black);
             // (63, 47) is the very last pixel of the 64x48 picture, so a check that skipped
             // pixels or stopped a row or column early would miss it.
             picture.setPixelColor(63, 47, Qt::white);
             return picture;
         },
         false},
        {"a gradient",
         [] {
             QImage picture = filled(Qt::black);
             // Red runs from 0 in the first column to 63 * 4 = 252 in the last, which stays inside
             // the range of 0 to 255 that QColor takes.
             for (int x = 0; x < picture.width(); ++x)
                 for (int y = 0; y < picture.height(); ++y) picture.setPixelColor(x, y, QColor(x * 4, 0, 0));
             return picture;
         },
         false},
        {"a line of text",
         [] {
             QImage picture = filled(Qt::white);
             QPainter painter(&picture);
             painter.setPen(Qt::black);
             painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Orlune"));
             return picture;
         },
         false},
        {"a half-transparent patch on a transparent picture",
         [] {
             // No pixel of this picture is opaque, so a check that looked only at opaque pixels
             // would call it blank.
             QImage picture = filled(Qt::transparent);
             QPainter painter(&picture);
             painter.fillRect(10, 10, 20, 20, QColor(255, 255, 255, 128));
             return picture;
         },
         false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.picture);
        const QImage picture = row.make();
        EXPECT_EQ(isBlank(picture), row.blank);
        // isNotBlank returns a result that carries a message, hence the cast. The two functions
        // must give opposite answers for each row, the null picture included.
        EXPECT_EQ(static_cast<bool>(isNotBlank(picture)), !row.blank);
    }
}

TEST(PictureChecksTest, AFailureNamesTheSizeAndTheSpread) {
    // One even colour has no difference between its pixels, so the spread in the message is 0,
    // next to the size that filled uses.
    const std::string message = isNotBlank(filled(Qt::black)).message();
    EXPECT_NE(message.find("64x48"), std::string::npos) << message;
    EXPECT_NE(message.find("spread over 0"), std::string::npos) << message;
    // A null picture has no pixels to measure, so its message has to say that it is null.
    const std::string null = isNotBlank(QImage()).message();
    EXPECT_NE(null.find("null"), std::string::npos) << null;
}

}  // namespace
