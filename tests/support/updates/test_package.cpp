/*
 * Makes small installs and release packages, with their signatures. A list of TestEntry values is
 * the common form: install() describes a version as one, pack() turns it into the bytes of a
 * gzipped tar, and writeInstall() lays it out as files. The signatures come from key pairs derived
 * from fixed seeds, so publicKey() matches what sign() makes in every run. treeHash() reduces a
 * folder to one digest, to compare before and after an operation.
 */
#include "support/updates/test_package.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace TestPackage {
namespace {

struct KeyPair {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
};

// The same fill byte gives the same pair each time. sodium_init() returns 1 when it was already
// done, so only a negative result is a failure.
KeyPair keyFromSeed(unsigned char fill) {
    if (sodium_init() < 0) std::abort();
    unsigned char seed[crypto_sign_SEEDBYTES];
    std::fill(std::begin(seed), std::end(seed), fill);
    KeyPair pair{};
    crypto_sign_seed_keypair(pair.publicKey, pair.secretKey, seed);
    return pair;
}

const KeyPair& testKey() {
    static const KeyPair pair = keyFromSeed(7);
    return pair;
}

// The init, update and final calls make an Ed25519ph signature, over a hash of the bytes; a
// verifier must use the matching multi-part calls, as crypto_sign_verify_detached() would refuse
// it.
QByteArray signWith(const KeyPair& pair, const QByteArray& bytes) {
    crypto_sign_state state;
    crypto_sign_init(&state);
    crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(bytes.constData()),
                       static_cast<unsigned long long>(bytes.size()));
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_final_create(&state, reinterpret_cast<unsigned char*>(signature.data()), nullptr, pair.secretKey);
    return signature;
}

int archiveType(TestEntry::Type type) {
    switch (type) {
    case TestEntry::Type::folder: return AE_IFDIR;
    case TestEntry::Type::link: return AE_IFLNK;
    case TestEntry::Type::fifo: return AE_IFIFO;
    case TestEntry::Type::file:
    case TestEntry::Type::hardLink: break;
    }
    // A hard link has no file type of its own in libarchive: pack() marks it by setting its
    // target.
    return AE_IFREG;
}

}  // namespace

QList<TestEntry> install(const QString& version, const QString& architecture, const QString& marker) {
    const QByteArray manifest = QJsonDocument(QJsonObject{{QStringLiteral("name"), QStringLiteral("Orlune")},
                                                          {QStringLiteral("version"), version},
                                                          {QStringLiteral("arch"), architecture},
                                                          {QStringLiteral("executable"), QStringLiteral("bin/orlune")}})
                                    .toJson();
    // The marker's path is quoted for the shell: single quotes, each inner one closed and reopened.
    QString quoted = marker;
    // /tmp/it's becomes /tmp/it'\''s here, and the script puts the outer quotes around it.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    // $$ is the shell's own process id, so version 2.0 running as 4321 writes "2.0 4321".
    const QByteArray program = "#!/bin/sh\necho \"" + version.toUtf8() + " $$\" > '" + quoted.toUtf8() + "'\nsleep 60\n";
    using Type = TestEntry::Type;
    return {{"Orlune/", Type::folder, {}, 0755},
            {"Orlune/orlune-install.json", Type::file, manifest, 0644},
            {"Orlune/bin/", Type::folder, {}, 0755},
            {"Orlune/bin/orlune", Type::file, program, 0755},
            {"Orlune/share/", Type::folder, {}, 0755},
            {"Orlune/share/readme.txt", Type::file, "Orlune " + version.toUtf8() + "\n", 0644},
            {"Orlune/share/current", Type::link, "readme.txt", 0777}};
}

QByteArray pack(const QList<TestEntry>& entries) {
    QByteArray packed(16 << 20, Qt::Uninitialized);
    size_t used = 0;
    const std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), &archive_write_free);
    archive_write_add_filter_gzip(writer.get());
    archive_write_set_format_pax_restricted(writer.get());
    archive_write_open_memory(writer.get(), packed.data(), size_t(packed.size()), &used);
    for (const TestEntry& item : entries) {
        const std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
        archive_entry_set_pathname(entry.get(), item.path.constData());
        archive_entry_set_filetype(entry.get(), unsigned(archiveType(item.type)));
        archive_entry_set_perm(entry.get(), mode_t(item.mode));
        if (item.type == TestEntry::Type::link) archive_entry_set_symlink(entry.get(), item.content.constData());
        if (item.type == TestEntry::Type::hardLink) archive_entry_set_hardlink(entry.get(), item.content.constData());
        const bool hasBytes = item.type == TestEntry::Type::file;
        // A link's content is its target, already in the header, so a size other than 0 would
        // announce bytes that never follow.
        archive_entry_set_size(entry.get(), hasBytes ? item.content.size() : 0);
        archive_write_header(writer.get(), entry.get());
        if (hasBytes) archive_write_data(writer.get(), item.content.constData(), size_t(item.content.size()));
    }
    // Closing writes out the rest of the archive and the gzip trailer; only then does `used` hold
    // the final size that the buffer is cut to.
    archive_write_close(writer.get());
    packed.truncate(qsizetype(used));
    return packed;
}

QByteArray publicKey() {
    return QByteArray(reinterpret_cast<const char*>(testKey().publicKey), crypto_sign_PUBLICKEYBYTES);
}
QByteArray secretKey() {
    return QByteArray(reinterpret_cast<const char*>(testKey().secretKey), crypto_sign_SECRETKEYBYTES);
}
QByteArray sign(const QByteArray& bytes) { return signWith(testKey(), bytes); }
QByteArray signWithAnotherKey(const QByteArray& bytes) {
    static const KeyPair other = keyFromSeed(9);
    return signWith(other, bytes);
}

void writeInstall(const QString& root, const QList<TestEntry>& entries) {
    for (const TestEntry& item : entries) {
        // Drops the archive's top folder: "Orlune/bin/orlune" becomes bin/orlune under `root`, and
        // "Orlune/" becomes `root` itself.
        const QString path = QDir(root).filePath(QString::fromUtf8(item.path.mid(item.path.indexOf('/') + 1)));
        switch (item.type) {
        case TestEntry::Type::folder: QDir().mkpath(path); break;
        case TestEntry::Type::link: QFile::link(QString::fromUtf8(item.content), path); break;
        default: {
            QDir().mkpath(QFileInfo(path).path());
            // The mode is set by chmod() after the write, free of the umask; folders keep the mode
            // mkpath() gives them.
            QFile file(path);
            if (file.open(QIODevice::WriteOnly)) file.write(item.content);
            file.close();
            ::chmod(QFile::encodeName(path).constData(), mode_t(item.mode));
        }
        }
    }
}

QByteArray treeHash(const QString& root) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QStringList paths;
    // Hidden and System bring in dot files, FIFOs and dangling links; links to folders are listed
    // but not entered.
    QDirIterator walk(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) paths.append(walk.next());
    // The order a folder is read in is not fixed, and the hash depends on order.
    paths.sort();
    for (const QString& path : paths) {
        const QFileInfo info(path);
        hash.addData(QDir(root).relativeFilePath(path).toUtf8());
        // The link test comes first because isDir() follows links: a link to a folder counts as L,
        // not D.
        hash.addData(QByteArray::number(int(info.permissions())) + (info.isSymLink() ? "L" : info.isDir() ? "D" : "F"));
        // symLinkTarget() is an absolute path, so trees with links compare only under the same
        // `root`.
        if (info.isSymLink()) hash.addData(info.symLinkTarget().toUtf8());
        else if (info.isFile()) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) hash.addData(file.readAll());
        }
    }
    return hash.result();
}

}  // namespace TestPackage
