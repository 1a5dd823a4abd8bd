#pragma once

#include "support/wayland/wayland_app_fixture.h"

#include <QByteArray>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// Recordings in a headless Wayland desktop, end to end: sway, the real
// desktop portal frontend on a bus of the test's own, -wlr for screenshots,
// and a screen-cast backend of the test's own (orlune_screen_cast_stand_in)
// sharing a PipeWire node that GStreamer's test source feeds on a private
// PipeWire. The output is kScreen; the stand-in shares it as a monitor
// unless the test writes its control files (setControl) before SetUp runs
// on, or between recordings. Skipped, saying why, where that desktop cannot
// start.
class WaylandRecordingFixture : public WaylandAppFixture {
public:
    static constexpr QSize kScreen{1920, 1080};

protected:

    void SetUp() override;
    void TearDown() override;

    // Writes the stand-in's control file `name` (its header says which there are).
    void setControl(const QString& name, const QByteArray& contents);
    // What the stand-in was asked, one line a call.
    QStringList standInCalls() const;

    // A fresh producer of SMPTE bars of `size` on the node the stand-in
    // shares (one serves one recording), and the stand-in told the node.
    // `sourceOptions` go to the test source (its timestamp-offset, say),
    // `beforeSink` between the format and the PipeWire sink ("!" first).
    void produce(QSize size = kScreen, const QStringList& sourceOptions = {}, const QStringList& beforeSink = {});

    // Waits until a recording writes its movie, lets it run for `seconds`,
    // stops it by its command and returns the finished movie; empty, with a
    // failure added, when there is none.
    QString recordFor(double seconds, const QStringList& before);

    // The files under `folder` whose names match `patterns`, hidden ones too.
    static QStringList filesIn(const QString& folder, const QStringList& patterns);
    // The finished movies under `folder`: not a hidden part, not in a hidden folder.
    static QStringList moviesIn(const QString& folder);

    // What ffprobe says of a movie's first video track.
    struct Probed {
        QString codec;
        QSize size;
        double seconds = 0;
    };
    static std::optional<Probed> ffprobe(const QString& movie);

    QTemporaryDir control_;
    QTemporaryDir scratch_;
    QString home_;
    std::unique_ptr<QProcess> producer_;

private:
    // The id of the PipeWire node the producer publishes, once it exists.
    std::optional<uint> producedNode() const;
};
