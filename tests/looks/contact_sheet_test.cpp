/*
 * Renders each catalogue look on one test picture and lays the results out in a labelled grid,
 * saved as a PNG in the build folder. The looks are first gathered with their names, filters, then
 * effects, then styles, and the grid is sized from their number. The checks cover the number of
 * looks, the tile sizes and that the sheet is written and not blank; how the looks appear is left
 * to the viewer.
 */
#include "looks/look_recipes.h"
#include "support/media/test_picture.h"
#include "support/picture_checks.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Every look applied to one test picture, labelled, for a person to judge.
TEST(ContactSheetTest, WritesEveryLookIntoOneSheet) {
    // The folder compiled in is used only when the environment variable is not set.
    const QString buildDir = qEnvironmentVariable("ORLUNE_BUILD_DIR", QStringLiteral(LOOKS_BUILD_DIR));
    const cv::Size tile(320, 180);
    const cv::Mat picture = LooksTest::testPicture(tile, true);

    std::vector<std::pair<QString, cv::Mat>> tiles;
    for (const FilterPreset& filter : FilterPreset::all()) tiles.emplace_back(filter.name, Looks::render(filter, picture));
    for (const CreativeEffect& effect : CreativeEffect::all()) tiles.emplace_back(effect.name, Looks::render(effect, picture));
    for (const PhotographicStyle& style : PhotographicStyle::all()) {
        tiles.emplace_back(QStringLiteral("Style: ") + style.name, Looks::render(style, picture));
    }
    // Adding or removing a catalogue entry means changing this number.
    ASSERT_EQ(tiles.size(), 40u);

    constexpr int columns = 8, label = 22;
    // Rounds up, so a partly filled last row gets its space: 40 tiles give 47 / 8 = 5 rows, 41
    // would give 6.
    const int rows = static_cast<int>((tiles.size() + columns - 1) / columns);
    cv::Mat sheet(rows * (tile.height + label), columns * tile.width, CV_8UC4, cv::Scalar(30, 30, 30, 255));
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        // Tile 9 goes to column 1, row 1, at x = 320 and y = 180 + 22 = 202.
        const int x = static_cast<int>(i % columns) * tile.width, y = static_cast<int>(i / columns) * (tile.height + label);
        ASSERT_EQ(tiles[i].second.size(), tile) << tiles[i].first.toStdString();
        tiles[i].second.copyTo(sheet(cv::Rect(x, y, tile.width, tile.height)));
        // The point given is the text's baseline, 16 pixels into the 22-pixel strip, which leaves
        // 6 for descenders.
        cv::putText(sheet, tiles[i].first.toStdString(), {x + 6, y + tile.height + 16}, cv::FONT_HERSHEY_SIMPLEX, 0.5,
                    cv::Scalar(235, 235, 235, 255), 1, cv::LINE_AA);
    }
    // BGRA rows, as a QImage reads them on a little-endian machine.
    EXPECT_TRUE(isNotBlank(QImage(sheet.data, sheet.cols, sheet.rows, static_cast<qsizetype>(sheet.step), QImage::Format_ARGB32)));
    const QString path = QDir(buildDir).filePath(QStringLiteral("looks-contact-sheet.png"));
    ASSERT_TRUE(cv::imwrite(path.toStdString(), sheet));
    EXPECT_GT(QFileInfo(path).size(), 0);
}

}  // namespace
