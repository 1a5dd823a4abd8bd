#pragma once

// A screenshot engine over a fake screen, with its settings, for the panel tests.
#include "core/app_preferences.h"
#include "core/time_scale.h"
#include "screen/screenshot.h"
#include "screen/shot_examining.h"
#include "support/fakes/fake_desktop_notifications.h"
#include "support/fakes/fake_screen_capture_service.h"
#include "support/spin_until.h"

#include <QDBusConnection>
#include <QPainter>

// Counts the clears and the calendar events; `added` says whether an event is taken.
class CountingInsight final : public ShotExamining {
public:
    const QList<ShotFinding>& findings() const override { return findings_; }
    void clearFindings() override { ++clears; }
    void examine(const QUuid&, const QImage&, const QRegion&) override {}
    bool addToCalendar(const QDateTime& date, const QString& title) override {
        events.append({date, title});
        return added;
    }
    QList<ShotFinding> findings_;
    int clears = 0;
    QList<std::pair<QDateTime, QString>> events;
    bool added = true;
};

// A page that scrolls by itself: each grab shows it 40 % of the region further
// down, until `scrolls` steps have been made; after that it stays put.
class ScrollingScreen final : public ScreenCaptureService {
public:
    std::expected<ShareableContent, ScreenCaptureError> shareableContent() override { return screens.shareableContent(); }

    std::expected<QImage, ScreenCaptureError> grab(uint32_t, std::optional<QRect> pixels) override {
        const QSize size = pixels ? pixels->size() : QSize(400, 300);
        const int top = std::min(grabs, scrolls) * size.height() * 2 / 5;
        ++grabs;
        QImage frame(size, QImage::Format_ARGB32);
        for (int y = 0; y < size.height(); ++y) {
            const int row = top + y;
            auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                line[x] = qRgb((row * 37 + x) % 256, (row * 91) % 256, (row * 13 + x / 8) % 256);
            }
        }
        return frame;
    }

    std::expected<QImage, ScreenCaptureError> grabWindow(uint32_t) override {
        return std::unexpected(ScreenCaptureError::noDisplay());
    }

    FakeScreenCaptureService screens;
    int grabs = 0;
    int scrolls = 2;
};

struct PanelsRig {
    PanelsRig() {
        auto insight = std::make_unique<CountingInsight>();
        this->insight = insight.get();
        engine.setInsight(std::move(insight));
    }

    // Takes display shots and waits until all of them are listed.
    bool takeShots(int count) {
        const qsizetype before = engine.shots().size();
        for (int i = 0; i < count; ++i) engine.take(Screenshot::Shape::display);
        return spinUntil([&] { return engine.shots().size() >= std::min<qsizetype>(before + count, 4); });
    }

    // A shot that exists only in memory: a striped picture of that size in points.
    static Screenshot::Shot madeUpShot(QSize points, const QString& file = QStringLiteral("/tmp/Orlune Screenshot.png")) {
        QImage image(points, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(40, 110, 190));
        QPainter painter(&image);
        for (int x = 0; x < points.width(); x += 40) painter.fillRect(x, 0, 20, points.height(), QColor(240, 200, 60));
        painter.end();
        return {QUuid::createUuid(), file, image, QDateTime::currentDateTime()};
    }

    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences{desktop};
    FakeScreenCaptureService screen;
    FakeDesktopNotifications notifications;
    Screenshot engine{preferences, screen, notifications};
    CountingInsight* insight = nullptr;
};
