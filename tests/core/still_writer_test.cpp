/*
 * Checks that a still is written to a hidden file first and gets its visible name only once it is
 * complete. A test builds a target from a folder, a hidden name pattern and a publish step, and
 * passes it to StillWriter::write() with an encoder. The encoder fills the hidden file and the
 * publish step moves it to its final name without replacing anything. The small factories below
 * supply good and failing versions of both steps, so a fault can be placed at any one of them.
 * After each run the tests look at the folder itself as well as the returned result.
 */
#include "core/still_writer.h"
#include "platform/files/no_replace_move.h"
#include "support/refusing_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

namespace {

// Occupied before every run in an ordinary folder, so a publish step either has to avoid this name
// or fail on it.
constexpr char kTaken[] = "Orlune-1.png";
const QByteArray kOldBytes = QByteArrayLiteral("the picture that was there first");
const QByteArray kNewBytes = QByteArrayLiteral("a new picture");

// A file that cannot be opened gives empty bytes. Both sample pictures are non-empty, so a missing
// file still fails the comparison.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The returned function keeps its own copy of the bytes, so it does not depend on the caller's
// array. A short write counts as a failed encoding.
StillWriter::Encode writing(const QByteArray& bytes) {
    return [bytes](QIODevice& out) -> StillWriter::Encoded {
        if (out.write(bytes) != bytes.size()) return std::unexpected(StillWriteError::encodingFailed(out.errorString()));
        return {};
    };
}

// Writes some bytes before failing, so that there is a partly filled hidden file to clear away.
StillWriter::Encode failingHalfWay() {
    return [](QIODevice& out) -> StillWriter::Encoded {
        out.write(QByteArrayLiteral("half a picture"));
        return std::unexpected(StillWriteError::encodingFailed(QStringLiteral("The encoder gave up.")));
    };
}

// Publishes under one fixed name, refusing it when taken.
StillWriter::Publish publishingAs(const QString& folder, const QString& name) {
    return [folder, name](const QString& hidden) -> std::expected<QString, FileError> {
        const QString path = QDir(folder).filePath(name);
        // The move's own error is passed on, so a taken name reaches the writer as a failed
        // publish step.
        if (auto moved = NoReplaceMove::move(hidden, path); !moved) return std::unexpected(moved.error());
        return path;
    };
}

// Publishes under the first free numbered name.
StillWriter::Publish publishingFree(const QString& folder) {
    return [folder](const QString& hidden) {
        return NoReplaceMove::moveToFreeName(hidden, folder, QString::fromLatin1(kTaken));
    };
}

}  // namespace

// Whatever goes wrong, the hidden file goes, the file already there keeps its
// bytes, and the error says which step failed.
TEST(StillWriterTest, EachFaultLeavesNothingAndReplacesNothing) {
    enum class Folder { own, refusing };
    const struct {
        const char* name;
        Folder folder;
        bool failingEncoder;
        bool fixedName;
        // Empty for the rows that succeed. The published name is set for exactly those rows and
        // null for the others.
        std::optional<StillWriteError::Kind> error;
        const char* published;
    } table[] = {
        {"a free name", Folder::own, false, true, std::nullopt, "Orlune-2.png"},
        {"a taken name, numbered", Folder::own, false, false, std::nullopt, "Orlune-1 2.png"},
        {"the encoder fails", Folder::own, true, false, StillWriteError::Kind::encodingFailed, nullptr},
        {"the folder refuses", Folder::refusing, false, false, StillWriteError::Kind::notWritten, nullptr},
        {"the name is taken", Folder::own, false, true, StillWriteError::Kind::notPublished, nullptr},
    };
    for (const auto& row : table) {
        // A new folder for each row, so a file published by one row cannot take a name the next
        // one expects to be free.
        QTemporaryDir scratch;
        ASSERT_TRUE(scratch.isValid());
        const RefusingFolder refusing;
        const QString folder = row.folder == Folder::own ? scratch.path() : refusing.path();
        if (row.folder == Folder::own) {
            QFile taken(QDir(folder).filePath(QString::fromLatin1(kTaken)));
            ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
            taken.write(kOldBytes);
        } else {
            // Makes sure the folder really refuses files; otherwise the row would not test a
            // failed write.
            ASSERT_FALSE(refusing.reason().isEmpty()) << "the folder took a file";
        }
        // Only rows with a fixed name use this. The row that expects an error gets the occupied
        // Orlune-1.png, and the one that succeeds gets the free Orlune-2.png.
        const QString fixedName = row.error ? QString::fromLatin1(kTaken) : QStringLiteral("Orlune-2.png");
        const StillWriter::Target target{folder, QStringLiteral(".still-XXXXXX.png.part"),
                                         row.fixedName ? publishingAs(folder, fixedName) : publishingFree(folder)};

        const auto written = StillWriter::write(target, row.failingEncoder ? failingHalfWay() : writing(kNewBytes));

        // Names that start with a dot are left out of a listing unless QDir::Hidden is given. The
        // pattern matches whatever replaced the X characters.
        const QStringList hidden = QDir(folder).entryList({QStringLiteral(".still-*")}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(hidden.isEmpty()) << row.name << ": " << qPrintable(hidden.join(' '));
        if (row.folder == Folder::own) {
            EXPECT_EQ(contents(QDir(folder).filePath(QString::fromLatin1(kTaken))), kOldBytes) << row.name;
        }
        if (row.error) {
            // Must stop the test here, because error() may only be read when there is no value.
            ASSERT_FALSE(written) << row.name;
            EXPECT_EQ(written.error().kind(), *row.error) << row.name;
            EXPECT_FALSE(written.error().errorDescription().isEmpty()) << row.name;
            if (row.folder == Folder::own) {
                // The complete listing also catches a leftover under some other name, which the
                // pattern above would miss.
                EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QString::fromLatin1(kTaken)})
                    << row.name;
            }
        } else {
            ASSERT_TRUE(written) << row.name << ": " << qPrintable(written.error().errorDescription());
            // The numbered row expects "Orlune-1 2.png": the number goes before the ending, after
            // a space.
            EXPECT_EQ(*written, QDir(folder).filePath(QString::fromUtf8(row.published))) << row.name;
            EXPECT_EQ(contents(*written), kNewBytes) << row.name;
        }
    }
}

TEST(StillWriterTest, AFailedEncodingSaysTheEncodersSentence) {
    QTemporaryDir scratch;
    const StillWriter::Target target{scratch.path(), QStringLiteral(".still-XXXXXX.png.part"),
                                     publishingFree(scratch.path())};
    // The expected error carries the same sentence as failingHalfWay(), not a general one from the
    // writer.
    EXPECT_EQ(StillWriter::write(target, failingHalfWay()).error(),
              StillWriteError::encodingFailed(QStringLiteral("The encoder gave up.")));
}

// Written privately, a published still is readable like any new file.
TEST(StillWriterTest, ThePublishedFileHasAPlainNewFilesMode) {
    QTemporaryDir scratch;
    const StillWriter::Target target{scratch.path(), QStringLiteral(".still-XXXXXX.png.part"),
                                     publishingFree(scratch.path())};
    const auto written = StillWriter::write(target, writing(kNewBytes));
    ASSERT_TRUE(written);
    // An ordinary new file in the same folder serves as the measure, so the test holds under
    // whatever umask it runs with.
    QFile plain(scratch.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    EXPECT_EQ(QFile::permissions(*written), plain.permissions());
}
