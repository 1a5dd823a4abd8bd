#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Release packages made in the test: a gzipped tar written with libarchive
// from a list of entries, so that a test can also make the ones a real
// packer never would (absolute names, hard links, FIFOs, set-id bits), and
// their detached Ed25519ph signatures with a fixed test key.
struct TestEntry {
    enum class Type { file, folder, link, hardLink, fifo };
    QByteArray path;
    Type type = Type::file;
    QByteArray content;  // a file's bytes, or where a link or hard link points
    int mode = 0644;
};

namespace TestPackage {

// The install of `version`: orlune-install.json naming it, `architecture`
// and bin/orlune, a shell script that writes "<version> <pid>" to the file
// `marker` and then stays up for a minute; plus a relative link inside.
QList<TestEntry> install(const QString& version, const QString& architecture, const QString& marker);

// The .tar.gz of the entries.
QByteArray pack(const QList<TestEntry>& entries);

// The test key's public half (32 bytes) and its signature of `bytes`; another
// key's, for packages signed by someone else.
QByteArray publicKey();
QByteArray sign(const QByteArray& bytes);
QByteArray signWithAnotherKey(const QByteArray& bytes);
// The test key's secret half as orlune-sign reads it (64 bytes).
QByteArray secretKey();

// Writes an install as files under `root` (for the running version).
void writeInstall(const QString& root, const QList<TestEntry>& entries);

// A hash of every name, type, mode, link target and file content under
// `root`: equal hashes, untouched trees.
QByteArray treeHash(const QString& root);

}  // namespace TestPackage
