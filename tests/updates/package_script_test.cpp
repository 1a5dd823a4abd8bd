#include "support/updates/test_package.h"
#include "updates/package_signature.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// scripts/package over a dummy tree, signed with the test key.
class PackageScript : public ::testing::Test {
protected:
    PackageScript() {
        QDir().mkpath(folder.path() + QStringLiteral("/tree/bin"));
        QFile program(folder.path() + QStringLiteral("/tree/bin/orlune"));
        program.open(QIODevice::WriteOnly);
        program.write("#!/bin/sh\necho dummy\n");
        program.close();
        program.setPermissions(program.permissions() | QFile::ExeOwner);
        QFile key(keyFile());
        key.open(QIODevice::WriteOnly);
        key.write(TestPackage::secretKey());
        key.close();
        key.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    QString keyFile() const { return folder.path() + QStringLiteral("/signing.key"); }

    // The package made into `out`; empty when the script failed.
    QString package(const QString& out, const QByteArray& publicKeyHex) {
        return run({QStringLiteral("--version"), QStringLiteral("2.0"), QStringLiteral("--tree"),
                    folder.path() + QStringLiteral("/tree"), QStringLiteral("--public-key"),
                    QString::fromLatin1(publicKeyHex), QStringLiteral("--out"), out});
    }

    // A stand-in for a build folder of the given version, configured with the test key.
    QString build(const QString& version) {
        const QString root = folder.path() + QStringLiteral("/build-") + version;
        for (const char* file :
             {"src/orlune", "src/liborlune_vision.so", "src/liborlune_network.so", "tools/orlune-swap", "tools/orlune-reader"}) {
            const QString path = root + QLatin1Char('/') + QString::fromLatin1(file);
            QDir().mkpath(QFileInfo(path).path());
            QFile stand(path);
            stand.open(QIODevice::WriteOnly);
            stand.write("#!/bin/sh\n");
            stand.close();
            stand.setPermissions(stand.permissions() | QFile::ExeOwner);
        }
        QFile cache(root + QStringLiteral("/CMakeCache.txt"));
        cache.open(QIODevice::WriteOnly);
        cache.write("CMAKE_PROJECT_VERSION:STATIC=" + version.toUtf8() + "\nORLUNE_UPDATE_PUBLIC_KEY:STRING=" +
                    TestPackage::publicKey().toHex() + "\n");
        return root;
    }

    // The package of a build folder, named for `version`; empty when refused.
    QString packageBuild(const QString& buildFolder, const QString& version, const QString& out) {
        return run({QStringLiteral("--version"), version, QStringLiteral("--build"), buildFolder,
                    QStringLiteral("--out"), out});
    }

    QString run(QStringList arguments) {
        arguments << QStringLiteral("--signer") << QStringLiteral(ORLUNE_SIGN_PROGRAM);
        QProcess script;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ORLUNE_SIGNING_KEY"), keyFile());
        environment.insert(QStringLiteral("SOURCE_DATE_EPOCH"), QStringLiteral("1700000000"));
        script.setProcessEnvironment(environment);
        script.start(QStringLiteral(ORLUNE_SOURCE_DIR "/scripts/package"), arguments);
        if (!script.waitForFinished(60000) || script.exitCode() != 0) return {};
        return QString::fromUtf8(script.readAllStandardOutput().trimmed());
    }

    static QByteArray contents(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir folder;
};

TEST_F(PackageScript, PacksReproduciblyAndSignsWithTheKeyTheUpdaterTrusts) {
    const QString first = package(folder.path() + QStringLiteral("/one"), TestPackage::publicKey().toHex());
    const QString second = package(folder.path() + QStringLiteral("/two"), TestPackage::publicKey().toHex());
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first.endsWith(QStringLiteral("/Orlune-2.0-linux-%1.tar.gz").arg(QSysInfo::buildCpuArchitecture())));
    EXPECT_EQ(QCryptographicHash::hash(contents(first), QCryptographicHash::Sha256),
              QCryptographicHash::hash(contents(second), QCryptographicHash::Sha256));

    const std::atomic<bool> running{false};
    const QByteArray signature = contents(first + QStringLiteral(".sig"));
    EXPECT_TRUE(PackageSignature::verify(first, signature, TestPackage::publicKey(), running));
    // Another key, or one byte changed, is refused.
    QByteArray otherKey = TestPackage::publicKey();
    otherKey[0] = char(otherKey.at(0) ^ 1);
    EXPECT_FALSE(PackageSignature::verify(first, signature, otherKey, running));
    QFile flipped(first);
    ASSERT_TRUE(flipped.open(QIODevice::ReadWrite));
    flipped.seek(100);
    const char byte = flipped.read(1).at(0);
    flipped.seek(100);
    flipped.write(QByteArray(1, char(byte ^ 0x20)));
    flipped.close();
    const auto refused = PackageSignature::verify(first, signature, TestPackage::publicKey(), running);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), UpdateError::Kind::unverified);
}

TEST_F(PackageScript, AKeyPairThatDoesNotMatchMakesNoPackage) {
    QByteArray otherKey = TestPackage::publicKey();
    otherKey[0] = char(otherKey.at(0) ^ 1);
    const QString out = folder.path() + QStringLiteral("/out");
    EXPECT_TRUE(package(out, otherKey.toHex()).isEmpty());
    EXPECT_TRUE(package(out, "").isEmpty()) << "a build without a public key is not packaged";
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(PackageScript, ABuildIsPackagedOnlyUnderItsOwnVersion) {
    struct Case {
        const char* built;
        const char* named;
        bool packaged;
    };
    const Case cases[] = {
        {"2.0", "2.0", true},
        {"2.0.0", "2.0", true},
        {"2.1", "2.1.0.0", true},
        {"2.0", "3.0", false},
        {"2.0.1", "2.0", false},
    };
    for (const Case& row : cases) {
        const QString out = folder.path() + QStringLiteral("/out-%1-%2").arg(QLatin1String(row.built), QLatin1String(row.named));
        const QString made = packageBuild(build(QString::fromLatin1(row.built)), QString::fromLatin1(row.named), out);
        EXPECT_EQ(!made.isEmpty(), row.packaged) << row.built << " as " << row.named;
        if (!row.packaged) {
            EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());
        }
    }
}

// The program finds the modules it opens through its run path, its own
// folder: they are packed beside it.
TEST_F(PackageScript, APackagedBuildHoldsTheModulesBesideTheProgram) {
    const QString made = packageBuild(build(QStringLiteral("2.0")), QStringLiteral("2.0"), folder.path() + QStringLiteral("/out"));
    ASSERT_FALSE(made.isEmpty());
    QProcess tar;
    tar.start(QStringLiteral("tar"), {QStringLiteral("-tzf"), made});
    ASSERT_TRUE(tar.waitForFinished(60000));
    const QStringList entries = QString::fromUtf8(tar.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (const char* file : {"Orlune/bin/orlune", "Orlune/bin/liborlune_vision.so", "Orlune/bin/liborlune_network.so",
                             "Orlune/libexec/orlune-swap", "Orlune/libexec/orlune-reader"})
        EXPECT_TRUE(entries.contains(QString::fromLatin1(file))) << file << " is not packed:\n"
                                                                 << entries.join(u'\n').toStdString();
}

}  // namespace
