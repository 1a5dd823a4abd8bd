#include "media/movies/movie_frame_reader.h"

#include "support/picture_checks.h"

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

// How a test movie's pictures are coded.
struct Coding {
    const char* what;
    QSize size;
    const char* matrix;  // as the ffmpeg program's scale filter names it
    const char* tag;     // the matrix, primaries and transfer the stream says it uses
    bool fullRange;
    const char* pixels = "yuv420p";  // 4:4:4 holds an odd width and height, 4:2:0 cannot
};

// The ffmpeg program, run to the end; its standard output, nothing when it fails.
std::optional<QByteArray> runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    constexpr int kBoundMs = 120'000;  // a picture or two, on a machine busy with a build
    if (!process.waitForFinished(kBoundMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

// Two pictures of the ffmpeg program's colour bars as H.264, coded and tagged
// as `coding` says.
bool writeBars(const QString& path, const Coding& coding) {
    const QString range = coding.fullRange ? QStringLiteral("pc") : QStringLiteral("tv");
    const QString tag = QString::fromLatin1(coding.tag);
    return runTool(QStringLiteral("ffmpeg"),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                    QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("smptebars=size=%1x%2:rate=10:duration=0.2")
                        .arg(coding.size.width())
                        .arg(coding.size.height()),
                    QStringLiteral("-vf"),
                    QStringLiteral("scale=out_color_matrix=%1:out_range=%2,format=%3")
                        .arg(QString::fromLatin1(coding.matrix), range, QString::fromLatin1(coding.pixels)),
                    QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                    QStringLiteral("ultrafast"), QStringLiteral("-colorspace"), tag, QStringLiteral("-color_primaries"),
                    tag, QStringLiteral("-color_trc"), tag, QStringLiteral("-color_range"), range, path})
        .has_value();
}

// The matrix and range ffprobe reads from the movie's video stream.
QString streamColours(const QString& path) {
    const auto json = runTool(QStringLiteral("ffprobe"),
                              {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                               QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                               QStringLiteral("stream=color_space,color_range"), QStringLiteral("-of"),
                               QStringLiteral("json"), path});
    if (!json) return {};
    const QJsonObject stream =
        QJsonDocument::fromJson(*json).object().value(QStringLiteral("streams")).toArray().first().toObject();
    return stream.value(QStringLiteral("color_space")).toString() + QLatin1Char('/') +
           stream.value(QStringLiteral("color_range")).toString();
}

// The movie's first picture as the ffmpeg program decodes it to RGB, which
// follows the stream's own matrix and range.
QImage referencePicture(const QString& path, QSize size) {
    const auto rgb = runTool(QStringLiteral("ffmpeg"),
                             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                              QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                              QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"),
                              QStringLiteral("-")});
    if (!rgb || rgb->size() != qsizetype(size.width()) * size.height() * 3) return {};
    return QImage(reinterpret_cast<const uchar*>(rgb->constData()), size.width(), size.height(), size.width() * 3,
                  QImage::Format_RGB888)
        .copy();
}

// Whether the two pictures agree within a few levels at the middle of each
// of the seven bars across the top, where the colour is flat whatever the
// picture's size; names the bars that do not.
::testing::AssertionResult barsAgree(const QImage& decoded, const QImage& reference) {
    constexpr int kBars = 7;
    constexpr int kLevels = 3;  // rounding in two different conversions
    const auto near = [](int a, int b) { return std::abs(a - b) <= kLevels; };
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    bool agree = true;
    for (int bar = 0; bar < kBars; ++bar) {
        const double across = (bar + 0.5) / kBars;
        const double down = 1.0 / 3;
        const QColor ours = decoded.pixelColor(int(across * decoded.width()), int(down * decoded.height()));
        const QColor theirs = reference.pixelColor(int(across * reference.width()), int(down * reference.height()));
        if (near(ours.red(), theirs.red()) && near(ours.green(), theirs.green()) && near(ours.blue(), theirs.blue()))
            continue;
        if (agree) result = ::testing::AssertionFailure();
        agree = false;
        result << "bar " << bar << ": " << ours.name().toStdString() << " where ffmpeg decodes "
               << theirs.name().toStdString() << "; ";
    }
    return result;
}

// Frames shown or exported from a movie read its pictures with the stream's
// own colour matrix and range, as any other player does: a BT.709 movie read
// as BT.601 turns reds and greens visibly (#dc321e comes back as #cc2121). At
// full size and as a thumbnail, which swscale converts by different code.
TEST(MovieFrameColourTest, PicturesAreReadWithTheStreamsOwnMatrixAndRange) {
    const Coding codings[] = {
        {"BT.709 HD, as the screen recorder writes", {1280, 720}, "bt709", "bt709", false},
        {"BT.709, a 1279x719 region cut to even pixels", {1278, 718}, "bt709", "bt709", false},
        {"BT.709 on a small picture", {318, 238}, "bt709", "bt709", false},
        {"BT.709 full range", {1278, 718}, "bt709", "bt709", true},
        {"BT.709 4:4:4 of odd size", {1279, 719}, "bt709", "bt709", false, "yuv444p"},
        {"BT.601 SD", {640, 480}, "bt601", "smpte170m", false},
        {"BT.601 on an HD picture", {1280, 720}, "bt601", "smpte170m", false},
        {"BT.601 full range", {318, 238}, "bt601", "smpte170m", true},
        {"BT.601 4:4:4 of odd size", {321, 241}, "bt601", "smpte170m", false, "yuv444p"},
    };
    const QSize kThumbnailBox(200, 200);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    int movie = 0;
    for (const Coding& coding : codings) {
        SCOPED_TRACE(coding.what);
        const QString path = folder.filePath(QStringLiteral("bars%1.mov").arg(movie++));
        ASSERT_TRUE(writeBars(path, coding));
        const QString tagged = QString::fromLatin1(coding.tag) + (coding.fullRange ? "/pc" : "/tv");
        ASSERT_EQ(streamColours(path), tagged);
        const QImage reference = referencePicture(path, coding.size);
        ASSERT_FALSE(reference.isNull());

        auto reader = MovieFrameReader::open(path);
        ASSERT_TRUE(reader.has_value()) << reader.error().errorDescription().toStdString();
        for (const QSize box : {QSize(), kThumbnailBox}) {
            SCOPED_TRACE(box.isEmpty() ? "full size" : "thumbnail");
            const auto decoded = reader->frameAt(0, box, 0.05);
            ASSERT_TRUE(decoded.has_value()) << decoded.error().errorDescription().toStdString();
            ASSERT_EQ(decoded->size(), box.isEmpty() ? coding.size : coding.size.scaled(box, Qt::KeepAspectRatio));
            EXPECT_TRUE(barsAgree(*decoded, reference));
            if (&coding == &codings[0] && box.isEmpty()) {
                EXPECT_TRUE(
                    keepPicture(*decoded, QStringLiteral("movie_frame_colour"), QStringLiteral("bt709_hd_bars.png")));
            }
        }
    }
}

}  // namespace
