#include "camera/look_tables.h"
#include "test_picture.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Every look applied to one test picture, labelled, for a person to judge.
TEST(ContactSheetTest, WritesEveryLookIntoOneSheet) {
    const QString buildDir = qEnvironmentVariable("ORLUNE_BUILD_DIR", QStringLiteral(LOOKS_BUILD_DIR));
    const cv::Size tile(320, 180);
    const cv::Mat picture = looks_test::testPicture(tile, true);

    std::vector<std::pair<QString, cv::Mat>> looks;
    for (const FilterPreset& filter : FilterPreset::all()) looks.emplace_back(filter.name, filter.build(picture));
    for (const CreativeEffect& effect : CreativeEffect::all()) looks.emplace_back(effect.name, effect.build(picture));
    for (const PhotographicStyle& style : PhotographicStyle::all()) {
        looks.emplace_back(QStringLiteral("Style: ") + style.name, style.apply(picture));
    }
    ASSERT_EQ(looks.size(), 40u);

    constexpr int columns = 8, label = 22;
    const int rows = static_cast<int>((looks.size() + columns - 1) / columns);
    cv::Mat sheet(rows * (tile.height + label), columns * tile.width, CV_8UC4, cv::Scalar(30, 30, 30, 255));
    for (std::size_t i = 0; i < looks.size(); ++i) {
        const int x = static_cast<int>(i % columns) * tile.width, y = static_cast<int>(i / columns) * (tile.height + label);
        ASSERT_EQ(looks[i].second.size(), tile) << looks[i].first.toStdString();
        looks[i].second.copyTo(sheet(cv::Rect(x, y, tile.width, tile.height)));
        cv::putText(sheet, looks[i].first.toStdString(), {x + 6, y + tile.height + 16}, cv::FONT_HERSHEY_SIMPLEX, 0.5,
                    cv::Scalar(235, 235, 235, 255), 1, cv::LINE_AA);
    }
    const QString path = QDir(buildDir).filePath(QStringLiteral("looks-contact-sheet.png"));
    ASSERT_TRUE(cv::imwrite(path.toStdString(), sheet));
    EXPECT_GT(QFileInfo(path).size(), 0);
}

}  // namespace
