/*
 * Redirects the process environment into a temporary folder. folder() builds it through
 * makeSandbox() on its first call, and freshWorkFolder() goes through folder(), so either one sets
 * the variables. Anything that read HOME or TMPDIR earlier has seen the outer values.
 */
#include "support/fuzz_sandbox.h"

#include "support/fuzz_check.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace FuzzSandbox {
namespace {

std::unique_ptr<QTemporaryDir> makeSandbox() {
    // tempPath() follows TMPDIR, so the folder has to be made before TMPDIR is pointed inside it
    // below.
    auto sandbox = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/orlune-fuzz-XXXXXX"));
    FUZZ_CHECK(sandbox->isValid());
    const QDir root(sandbox->path());
    const auto point = [&root](const char* variable, const QString& name) {
        FUZZ_CHECK(root.mkpath(name));
        ::setenv(variable, QFile::encodeName(root.filePath(name)).constData(), 1);
    };
    point("HOME", QStringLiteral("home"));
    point("XDG_CONFIG_HOME", QStringLiteral("home/.config"));
    point("XDG_DATA_HOME", QStringLiteral("home/.local/share"));
    point("XDG_CACHE_HOME", QStringLiteral("home/.cache"));
    point("XDG_STATE_HOME", QStringLiteral("home/.local/state"));
    point("XDG_PICTURES_DIR", QStringLiteral("home/Pictures"));
    point("TMPDIR", QStringLiteral("tmp"));
    return sandbox;
}

}  // namespace

QString folder() {
    // Made once per process and kept to its end, like libFuzzer's own state.
    static const std::unique_ptr<QTemporaryDir> sandbox = makeSandbox();
    return sandbox->path();
}

QString freshWorkFolder() {
    QDir work(QDir(folder()).filePath(QStringLiteral("work")));
    // Removing a folder that does not exist counts as success, so the first input passes here too.
    FUZZ_CHECK(work.removeRecursively());
    FUZZ_CHECK(QDir().mkpath(work.path()));
    return work.path();
}

QStringList entriesBelow(const QString& folder) {
    QStringList entries;
    QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    const QDir root(folder);
    while (walk.hasNext()) entries << root.relativeFilePath(walk.next());
    // The iterator promises no order; sorting lets callers compare two listings with ==.
    entries.sort();
    return entries;
}

}  // namespace FuzzSandbox
