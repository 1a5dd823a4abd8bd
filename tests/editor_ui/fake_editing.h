/*
 * Builds an EditorEngines whose functions share one FakeEditing: its fields are the answers, its
 * lists and counters the record. The closures hold it by shared_ptr, so it lives on for late jobs,
 * and a field changed after the window was made counts from the next call. Photo calls answer
 * directly, with pictures whose size and grey can be worked out from the recipe. A clip export or
 * clean-up returns a future that completes when the test finishes the recorded Job. The fields
 * touched by renders and photo saves are atomic or locked, because these may run on other threads.
 */
#pragma once

#include "editor_ui/editor_engines.h"

#include <QFuture>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QPolygonF>
#include <QPromise>
#include <QSemaphore>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

// Stand-ins for the editing engines, the clip probe and the gallery refresh:
// they record what the editor asks and answer as a test sets them up. Clip
// jobs stay open until the test finishes them.
struct FakeEditing {
    // Serves both kinds of clip work: an export leaves the settings at their defaults and a
    // clean-up leaves the edit at its defaults. Copies share one promise, so finishing any copy
    // finishes the job.
    struct Job {
        QString path;
        ClipEdit edit;
        CleanupSettings settings;
        EditorProgress progress;
        // A QPromise can be moved but not copied; the shared pointer is what lets a Job be copied
        // into the lists and into a test's lambda.
        std::shared_ptr<QPromise<std::expected<QString, EditorError>>> promise;

        // To be called once for a job. The result goes in before finish(), because a finished
        // future takes no more results.
        void finish(const std::expected<QString, EditorError>& result) const {
            promise->addResult(result);
            promise->finish();
        }
    };

    // The photo.
    bool photoOpens = true;
    QSize photoSize{4000, 3000};
    std::atomic<int> previews{0};
    // Previews draw a landscape instead of a flat grey, for pictures a
    // person looks at.
    bool scenic = false;
    // Renders of a recipe with this exposure wait for `gate` to be released.
    std::atomic<float> heldExposure{std::numeric_limits<float>::quiet_NaN()};
    // Starts with no permits, so a held render blocks its thread until a test calls release(). One
    // release lets one render through.
    QSemaphore gate;
    // Empty makes auto enhance fail. The values differ from a new recipe's, so a test can see that
    // they were applied.
    std::optional<AutoEnhanced> enhanced = AutoEnhanced{[] {
        ImageAdjustments recipe;
        recipe.exposure = 0.5F;
        recipe.contrast = 1.2F;
        return recipe;
    }(), QStringLiteral("Dark overall")};

    // The photo save.
    std::expected<QString, EditorError> photoSaved = QStringLiteral("/captures/Orlune-1.heic");
    // Guards formatsAsked while a save adds to it.
    QMutex mutex;
    std::vector<PhotoFormat> formatsAsked;

    // The clip.
    std::expected<double, EditorError> duration = 4.0;
    std::expected<ClipFacts, EditorError> facts = ClipFacts{QSize(1920, 1080), true};
    std::vector<Job> exports;
    std::vector<Job> cleanUps;

    int refreshes = 0;

    // A preview that shows the recipe: its size is that of a 1400-wide
    // picture of the photo's shape under the crop and the turns, its grey
    // tells the exposure.
    static QImage render(const QSize& photo, const ImageAdjustments& recipe) {
        // The longer side becomes 1400: 4000 by 3000 gives 1400 by 1050, and 3000 by 4000 gives
        // 1050 by 1400.
        const double scale = 1400.0 / std::max(photo.width(), photo.height());
        double width = photo.width() * scale;
        double height = photo.height() * scale;
        // The crop's width and height are fractions of the photo: 0.75 by 1 turns 1400 by 1050
        // into 1050 by 1050.
        if (recipe.crop) {
            width *= recipe.crop->width;
            height *= recipe.crop->height;
        }
        QSize size(static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
        // An odd number of quarter turns swaps the sides; two turns leave them. This follows the
        // crop, whose fractions refer to the photo before turning.
        if (recipe.effectiveQuarterTurns() % 2 == 1) size.transpose();
        QImage picture(size, QImage::Format_RGB32);
        // No exposure gives 128, 0.5 gives 148 and -1 gives 88; an exposure of 4 would give 288
        // and is held at 255.
        const int grey = std::clamp(static_cast<int>(128 + 40 * recipe.exposure), 0, 255);
        picture.fill(QColor(grey, grey, grey));
        return picture;
    }

    // Takes a size already cropped and turned, and shows only the recipe's exposure, as a factor
    // on the colours.
    static QImage landscape(const QSize& size, const ImageAdjustments& recipe) {
        QImage picture(size, QImage::Format_RGB32);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        const double lift = std::clamp(1.0 + 0.3 * recipe.exposure, 0.2, 2.0);
        const auto tone = [lift](int r, int g, int b) {
            // Holds the channels within QColor's range: at an exposure of 1 the lift is 1.3, and
            // 250 * 1.3 = 325 becomes 255.
            return QColor(std::min(255, static_cast<int>(r * lift)), std::min(255, static_cast<int>(g * lift)),
                          std::min(255, static_cast<int>(b * lift)));
        };
        QLinearGradient sky(0, 0, 0, size.height());
        sky.setColorAt(0, tone(40, 70, 140));
        sky.setColorAt(0.6, tone(230, 150, 90));
        painter.fillRect(picture.rect(), sky);
        painter.setBrush(tone(250, 220, 120));
        painter.setPen(Qt::NoPen);
        const double side = std::min(size.width(), size.height());
        painter.drawEllipse(QPointF(size.width() * 0.62, size.height() * 0.5), side * 0.09, side * 0.09);
        painter.setBrush(tone(30, 45, 40));
        QPolygonF hills;
        // Begins and ends in the bottom corners, so the filled shape reaches the lower edge.
        hills << QPointF(0, size.height()) << QPointF(0, size.height() * 0.62)
              << QPointF(size.width() * 0.3, size.height() * 0.52) << QPointF(size.width() * 0.55, size.height() * 0.66)
              << QPointF(size.width() * 0.8, size.height() * 0.55) << QPointF(size.width(), size.height() * 0.64)
              << QPointF(size.width(), size.height());
        painter.drawPolygon(hills);
        return picture;
    }

    static std::shared_ptr<FakeEditing> make() { return std::make_shared<FakeEditing>(); }

    static EditorEngines engines(const std::shared_ptr<FakeEditing>& fake) {
        EditorEngines engines;
        engines.openPhoto = [fake](const QString&) -> std::expected<EditorPhoto, EditorError> {
            if (!fake->photoOpens)
                return std::unexpected(EditorError::readFailed(QStringLiteral("The image could not be opened."),
                                                               EditorError::Subject::photo));
            EditorPhoto photo;
            photo.uprightSize = fake->photoSize;
            photo.preview = [fake](const ImageAdjustments& recipe) -> std::expected<QImage, EditorError> {
                // Counted before the gate, so a test sees a held render in the count while it
                // still waits.
                ++fake->previews;
                // An exact comparison. The initial NaN equals nothing, so no render waits until a
                // test sets an exposure.
                if (recipe.exposure == fake->heldExposure) fake->gate.acquire();
                const QImage flat = render(fake->photoSize, recipe);
                return fake->scenic ? landscape(flat.size(), recipe) : flat;
            };
            photo.autoEnhance = [fake](const ImageAdjustments& keeping) -> std::expected<AutoEnhanced, EditorError> {
                if (!fake->enhanced) return std::unexpected(EditorError::unsupported(QStringLiteral("no")));
                AutoEnhanced result = *fake->enhanced;
                // Copied out first, because the next line overwrites the recipe with the one to
                // keep. Then just five tones are put back, so the crop and the vignette stay as
                // they were and a second press gives the same result.
                const ImageAdjustments tones = result.adjustments;
                result.adjustments = keeping;
                result.adjustments.exposure = tones.exposure;
                result.adjustments.contrast = tones.contrast;
                result.adjustments.saturation = tones.saturation;
                result.adjustments.highlights = tones.highlights;
                result.adjustments.shadows = tones.shadows;
                return result;
            };
            return photo;
        };
        engines.exportPhoto = [fake](const QString&, const ImageAdjustments&, PhotoFormat format) {
            const QMutexLocker lock(&fake->mutex);
            fake->formatsAsked.push_back(format);
            return fake->photoSaved;
        };
        // The future is finished before the editor gets it; a test that needs a load in progress
        // puts its own function here.
        engines.clipDuration = [fake](const QString&) { return QtFuture::makeReadyFuture(fake->duration); };
        engines.probeClip = [fake](const QString&) { return fake->facts; };
        engines.exportClip = [fake](const QString& path, const ClipEdit& edit, EditorProgress progress) {
            Job job{path, edit, {}, std::move(progress),
                    std::make_shared<QPromise<std::expected<QString, EditorError>>>()};
            // Started and recorded before the future is returned, so a test finds the job in the
            // list as soon as the editor has asked for it.
            job.promise->start();
            fake->exports.push_back(job);
            return job.promise->future();
        };
        engines.cleanUp = [fake](const QString& path, const CleanupSettings& settings, EditorProgress progress) {
            Job job{path, {}, settings, std::move(progress),
                    std::make_shared<QPromise<std::expected<QString, EditorError>>>()};
            job.promise->start();
            fake->cleanUps.push_back(job);
            return job.promise->future();
        };
        engines.refreshGallery = [fake] { ++fake->refreshes; };
        return engines;
    }
};
