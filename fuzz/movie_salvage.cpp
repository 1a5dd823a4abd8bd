// The recovery of a movie's part file, a fragmented MP4/MOV cut and mangled
// anywhere: whatever the bytes, what is kept is a prefix of the part, it is
// published in the part's own folder under a capture name or the part is
// removed, and nothing is written anywhere else.
#include "library/recording_recovery.h"
#include "media/movies/movie_salvage.h"
#include "support/fuzz_check.h"
#include "support/fuzz_sandbox.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

QStringList outsideWork(const QString& sandbox) {
    QStringList entries = FuzzSandbox::entriesBelow(sandbox);
    entries.removeIf([](const QString& entry) { return entry.startsWith(QLatin1String("work")); });
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString sandbox = FuzzSandbox::folder();
    const QString work = FuzzSandbox::freshWorkFolder();
    const QStringList before = outsideWork(sandbox);
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString part = QDir(work).filePath(QStringLiteral(".Orlune-fuzzed.mp4.part"));
    {
        QFile file(part);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }

    const auto inspected = MovieSalvage::inspect(part);
    FUZZ_CHECK(inspected.has_value());
    FUZZ_CHECK(inspected->fragments >= 0);
    FUZZ_CHECK(inspected->keptBytes >= 0 && inspected->keptBytes <= bytes.size());
    FUZZ_CHECK(inspected->isPlayable() == (inspected->keptBytes > 0));

    const auto kept = RecordingRecovery::keepCompleteFragments(part, work, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    const QStringList left = FuzzSandbox::entriesBelow(work);
    if (kept) {
        FUZZ_CHECK(inspected->isPlayable());
        FUZZ_CHECK(kept->fragments == inspected->fragments);
        FUZZ_CHECK(QFileInfo(kept->path).absolutePath() == QFileInfo(work).absoluteFilePath());
        FUZZ_CHECK(left == QStringList{QFileInfo(kept->path).fileName()});
        QFile published(kept->path);
        FUZZ_CHECK(published.open(QIODevice::ReadOnly));
        FUZZ_CHECK(published.readAll() == bytes.left(inspected->keptBytes));
        published.close();
        // Measuring what plays reads the kept movie with the demuxer.
        const auto measured = MovieSalvage::cut(kept->path);
        FUZZ_CHECK(measured.has_value());
        FUZZ_CHECK(std::isfinite(measured->keptSeconds) && measured->keptSeconds >= 0);
    } else {
        FUZZ_CHECK(kept.error().kind() == RecordingRecoveryError::Kind::empty);
        FUZZ_CHECK(!inspected->isPlayable());
        FUZZ_CHECK(left.isEmpty());
    }
    FUZZ_CHECK(outsideWork(sandbox) == before);
    return 0;
}
