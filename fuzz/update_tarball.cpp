// A release package's archive, any bytes (gzipped or plain tar), staged as if
// its signature had passed: whatever it holds, nothing is written outside the
// folder it is staged into, and either nothing is left behind or the staged
// install holds only plain files (mode 0644 or 0755), folders and links that
// lead nowhere outside it, with a manifest naming the release expected and a
// program inside.
#include "support/fuzz_check.h"
#include "support/fuzz_sandbox.h"
#include "updates/install_manifest.h"
#include "updates/package_stager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace {

const QString kPackage = QStringLiteral("Orlune-2.0-linux-x86_64.tar.gz");
const QString kParent = QStringLiteral("Apps");

QStringList outsideWork(const QString& sandbox) {
    QStringList entries = FuzzSandbox::entriesBelow(sandbox);
    entries.removeIf([](const QString& entry) { return entry.startsWith(QLatin1String("work")); });
    return entries;
}

bool isInside(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(folder + u'/');
}

// Every entry of the staged install, links not followed.
void checkStaged(const QString& staged) {
    const QString real = QFileInfo(staged).canonicalFilePath();
    QDirIterator walk(staged, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        struct stat info {};
        FUZZ_CHECK(::lstat(QFile::encodeName(path).constData(), &info) == 0);
        const mode_t permissions = info.st_mode & 07777;
        if (S_ISREG(info.st_mode)) {
            FUZZ_CHECK(permissions == 0644 || permissions == 0755);
        } else if (S_ISDIR(info.st_mode)) {
            FUZZ_CHECK((permissions & ~0755) == 0);
        } else {
            FUZZ_CHECK(S_ISLNK(info.st_mode));
            // A link that leads anywhere leads inside; one that leads
            // nowhere yet must not lead out once its target exists, which
            // the lexical check on its text covers.
            const QString target = QFileInfo(path).canonicalFilePath();
            FUZZ_CHECK(target.isEmpty() || isInside(target, real));
        }
    }
    const auto manifest = InstallManifest::read(staged);
    FUZZ_CHECK(manifest.has_value());
    FUZZ_CHECK(manifest->version == QStringLiteral("2.0") && manifest->architecture == QStringLiteral("x86_64"));
    const QFileInfo program(QDir(staged).filePath(manifest->executable));
    FUZZ_CHECK(program.isFile() && !program.isSymLink() && isInside(program.canonicalFilePath(), real));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString sandbox = FuzzSandbox::folder();
    const QString work = FuzzSandbox::freshWorkFolder();
    const QStringList before = outsideWork(sandbox);
    const QDir workFolder(work);
    {
        QFile package(workFolder.filePath(kPackage));
        FUZZ_CHECK(package.open(QIODevice::WriteOnly));
        FUZZ_CHECK(package.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
    FUZZ_CHECK(workFolder.mkdir(kParent));
    const QString parent = workFolder.filePath(kParent);

    const std::atomic<bool> cancelled{false};
    const auto staged = PackageStager::stage(workFolder.filePath(kPackage), parent,
                                             PackageStager::Release{QStringLiteral("2.0"), QStringLiteral("x86_64")},
                                             cancelled);

    FUZZ_CHECK(outsideWork(sandbox) == before);
    QStringList left = FuzzSandbox::entriesBelow(work);
    if (!staged) {
        FUZZ_CHECK(!staged.error().errorDescription().isEmpty());
        FUZZ_CHECK((left == QStringList{kParent, kPackage}));
        return 0;
    }
    const QFileInfo stagedFolder(staged->folder);
    FUZZ_CHECK(stagedFolder.absolutePath() == QFileInfo(parent).absoluteFilePath());
    FUZZ_CHECK(stagedFolder.fileName().startsWith(QLatin1String(PackageStager::kStagedPrefix)));
    const QString stagedEntry = kParent + u'/' + stagedFolder.fileName();
    left.removeIf([&stagedEntry](const QString& entry) { return entry.startsWith(stagedEntry + u'/'); });
    FUZZ_CHECK((left == QStringList{kParent, stagedEntry, kPackage}));
    checkStaged(staged->folder);
    return 0;
}
