/*
 * Gives update tests an UpdateCheck whose surroundings they control: a loopback feed server,
 * preferences pointing at it, and hooks that read the fixture's own fields. A test sets running,
 * now or windowShown, queues a release with serve, starts a check and waits for its future with
 * finishes. The hooks capture the fixture and read the fields when called, so a change made in the
 * middle of a test counts from the next call on.
 */
#pragma once

#include "core/app_preferences.h"
#include "support/fakes/fake_desktop_notifications.h"
#include "support/net/loopback_http_server.h"
#include "support/spin_until.h"
#include "updates/update_check.h"

#include <QDateTime>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

#include <gtest/gtest.h>

// A checker running `running`, its clock and window under the test's hand,
// reading its feed from a server on 127.0.0.1.
class FeedFixture : public ::testing::Test {
protected:
    // The members are already built here, so the server can give its address; updates exists
    // before the feed is set.
    FeedFixture() { preferences.setReleaseFeed(server.url(QStringLiteral("/repos/renholt/tamsel")).toString()); }

    // The asset name carries the tag and this machine's build architecture: v2.1 on x86_64 gives
    // tamsel-v2.1-linux-x86_64.tar.gz, with its signature beside it under the same name plus .sig.
    static QByteArray latest(const QString& tag, const QJsonValue& body = QStringLiteral("Notes")) {
        const QString package = QStringLiteral("tamsel-%1-linux-%2.tar.gz").arg(tag, QSysInfo::buildCpuArchitecture());
        QJsonObject release{
            {QStringLiteral("tag_name"), tag},
            {QStringLiteral("html_url"), QStringLiteral("https://github.com/renholt/tamsel/releases/tag/") + tag},
            {QStringLiteral("assets"),
             QJsonArray{QJsonObject{{QStringLiteral("name"), package},
                                    {QStringLiteral("browser_download_url"), QStringLiteral("https://dl.example/") + package}},
                        QJsonObject{{QStringLiteral("name"), package + QStringLiteral(".sig")},
                                    {QStringLiteral("browser_download_url"),
                                     QStringLiteral("https://dl.example/") + package + QStringLiteral(".sig")}}}}};
        // An undefined body leaves the key out of the release, while a null one is written as JSON
        // null.
        if (!body.isUndefined()) release.insert(QStringLiteral("body"), body);
        return QJsonDocument(release).toJson();
    }

    void serve(const QString& tag) { server.enqueue(ScriptedReply::json(latest(tag))); }

    template <typename T>
    static bool finishes(const QFuture<T>& future) {
        return spinUntil([&] { return future.isFinished(); }, std::chrono::seconds(10));
    }

    QString running = QStringLiteral("2.0");
    // Whole seconds, so a time that passes through a form without milliseconds still compares
    // equal.
    QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    bool windowShown = false;
    LoopbackHttpServer server;
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences{desktop};
    FakeDesktopNotifications notifications;
    // Declared last because it is built from preferences and notifications; it is also destroyed
    // before them.
    UpdateCheck updates{preferences, notifications,
                        UpdateCheck::Hooks{[this] { return now; }, [this] { return windowShown; },
                                           [this] { return running; }, {}}};
};
