/*
 * Pins down the sentences that platform errors show to people and the kinds that system codes are
 * sorted into. The first test builds errors from files, SQLite, devices, screen capture, the
 * desktop portal, key grabs, HTTP and helper programs, and compares each description with a fixed
 * sentence or with the system's own text. The second feeds errno values and SQLite result codes
 * through fromErrno and fromCode and checks both the kind and the text. A changed sentence
 * therefore has to be changed here as well, and a new one must differ from those already listed.
 */
#include "platform/devices/device_access.h"
#include "platform/files/file_error.h"
#include "platform/keys/global_key_grabber.h"
#include "platform/network/http_error.h"
#include "platform/portal/portal_error.h"
#include "platform/screen/screen_capture_service.h"
#include "platform/system/helper_process.h"
#include "platform/files/sqlite_error.h"

#include <sqlite3.h>

#include <QSet>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

// The expected text comes from strerror at run time and not from a fixed English sentence, so the
// comparison holds whatever the locale or C library says. The result is copied into a QString at
// once, since a later strerror call may overwrite its buffer.
QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

TEST(PlatformErrorsTest, EveryErrorHasItsOwnSentence) {
    // Rows hold finished sentences, not error objects, so error types with nothing in common can
    // share one table. Rows built from {} show the sentence used when there is no detail. Detail
    // is treated in three ways: ScreenCaptureError::unavailable puts it after a colon,
    // HttpError::transport shows it alone, and HttpError::unavailable leaves it out in favour of a
    // fixed sentence.
    const struct {
        QString description;
        QString expected;
    } table[] = {
        {FileError::fromErrno(EEXIST).errorDescription(), systemText(EEXIST)},
        {FileError::fromErrno(ENOENT).errorDescription(), systemText(ENOENT)},
        {FileError::fromErrno(EACCES).errorDescription(), systemText(EACCES)},
        {FileError::fromErrno(ENOSPC).errorDescription(), systemText(ENOSPC)},
        {FileError::fromErrno(EXDEV).errorDescription(), systemText(EXDEV)},
        {FileError::invalidName(QStringLiteral("a/b")).errorDescription(), QStringLiteral("“a/b” cannot be a file name")},
        {FileError::noFreeName(QStringLiteral("/home/ada/Tamsel/Orlune-1.png")).errorDescription(),
         QStringLiteral("No free name for “Orlune-1.png” in /home/ada/Tamsel")},
        {FileError::linkRefused(QStringLiteral("/home/ada/.Trash")).errorDescription(),
         QStringLiteral("“/home/ada/.Trash” is a symbolic link, which is not followed")},
        {FileError::failed({}).errorDescription(), QStringLiteral("The file operation failed.")},
        {SqliteError::fromCode(SQLITE_CANTOPEN, {}).errorDescription(), QStringLiteral("The database could not be opened.")},
        // SQLite's words for a refused link would call it a file it cannot open.
        {SqliteError::fromCode(SQLITE_CANTOPEN_SYMLINK, QStringLiteral("unable to open database file")).errorDescription(),
         QStringLiteral("The database file is a symbolic link, which is not followed.")},
        {SqliteError::fromCode(SQLITE_BUSY, {}).errorDescription(), QStringLiteral("The database is in use.")},
        {SqliteError::fromCode(SQLITE_FULL, {}).errorDescription(), QStringLiteral("The disk is full.")},
        {SqliteError::fromCode(SQLITE_READONLY, {}).errorDescription(), QStringLiteral("The database may not be changed.")},
        {SqliteError::fromCode(SQLITE_CORRUPT, {}).errorDescription(), QStringLiteral("The database is damaged.")},
        {SqliteError::fromCode(SQLITE_ERROR, {}).errorDescription(), QStringLiteral("The database reported an error.")},
        {errorDescription(DeviceAccessError::denied), QStringLiteral("This user may not use the device.")},
        {errorDescription(DeviceAccessError::missing), QStringLiteral("The device is no longer connected.")},
        {errorDescription(DeviceAccessError::busy), QStringLiteral("Another application is using the device.")},
        {errorDescription(DeviceAccessError::other), QStringLiteral("The device could not be opened.")},
        {ScreenCaptureError::unavailable({}).errorDescription(), QStringLiteral("The screen cannot be captured here.")},
        {ScreenCaptureError::unavailable(QStringLiteral("no X server")).errorDescription(),
         QStringLiteral("The screen cannot be captured here: no X server")},
        {ScreenCaptureError::noDisplay().errorDescription(), QStringLiteral("That display is no longer connected.")},
        {ScreenCaptureError::noWindow().errorDescription(), QStringLiteral("That window is no longer on screen.")},
        {ScreenCaptureError::emptyRegion().errorDescription(), QStringLiteral("The region lies outside its display.")},
        {ScreenCaptureError::grabFailed({}).errorDescription(), QStringLiteral("The screen could not be captured.")},
        {ScreenCaptureError::grabFailed(QStringLiteral("error 8")).errorDescription(),
         QStringLiteral("The screen could not be captured: error 8")},
        {ScreenCaptureError::cancelled().errorDescription(), QStringLiteral("The screenshot was cancelled.")},
        {ScreenCaptureError::windowsNeedX11().errorDescription(),
         QStringLiteral("Window screenshots need an X11 session.")},
        {PortalError::missing({}).errorDescription(), QStringLiteral("The desktop offers no screen-capture portal.")},
        {PortalError::cancelled().errorDescription(), QStringLiteral("The request was cancelled.")},
        {PortalError::failed().errorDescription(), QStringLiteral("The desktop could not do it.")},
        {PortalError::failed(QStringLiteral("no window picker")).errorDescription(),
         QStringLiteral("The desktop could not do it: no window picker")},
        {PortalError::closed().errorDescription(), QStringLiteral("The desktop ended the screen sharing.")},
        {PortalError::timedOut().errorDescription(), QStringLiteral("The desktop did not answer in time.")},
        {PortalError::callFailed(QStringLiteral("no reply")).errorDescription(),
         QStringLiteral("The desktop portal failed: no reply")},
        {errorDescription(KeyGrabError::noConnection), QStringLiteral("There is no X display to take keys from.")},
        {errorDescription(KeyGrabError::needsX11),
         QStringLiteral("This Wayland session offers no shortcuts portal, and lets no client take keys from the desktop.")},
        {errorDescription(KeyGrabError::taken), QStringLiteral("Another client holds that key combination.")},
        {errorDescription(KeyGrabError::noSuchKey), QStringLiteral("The keyboard has no key at that position.")},
        {errorDescription(KeyGrabError::declined),
         QStringLiteral("The shortcuts were turned down in the desktop's dialog.")},
        {errorDescription(KeyGrabError::refused), QStringLiteral("The desktop would not bind the shortcuts.")},
        {errorDescription(KeyGrabError::ended), QStringLiteral("The desktop ended the shortcuts.")},
        {HttpError::unavailable(QStringLiteral("liborlune_network.so: cannot open")).errorDescription(),
         QStringLiteral("The network library could not be loaded.")},
        {HttpError::transport({}).errorDescription(), QStringLiteral("The server could not be reached.")},
        {HttpError::transport(QStringLiteral("Connection refused")).errorDescription(), QStringLiteral("Connection refused")},
        {HttpError::answer({}).errorDescription(), QStringLiteral("The server's answer could not be read.")},
        {errorDescription(ProcessError::notStarted), QStringLiteral("The program could not be started.")},
        {errorDescription(ProcessError::timedOut), QStringLiteral("The program did not finish in time.")},
        {errorDescription(ProcessError::crashed), QStringLiteral("The program crashed.")},
        {errorDescription(ProcessError::failed), QStringLiteral("The program reported a failure.")},
        {errorDescription(ProcessError::abandoned),
         QStringLiteral("The program was ended because the application is quitting.")},
        {HelperError{ProcessError::failed, 3}.errorDescription(),
         QStringLiteral("The program reported a failure (status 3).")},
    };
    // One set serves the whole table, so a sentence may not be shared even by unrelated types.
    // That is why a cancelled capture speaks of "the screenshot" and a cancelled portal call of
    // "the request".
    QSet<QString> seen;
    for (const auto& row : table) {
        EXPECT_EQ(row.description, row.expected);
        // The comparison above would pass if both sides were empty, for instance if the system had
        // no text for a code, so emptiness is checked separately.
        EXPECT_FALSE(row.description.isEmpty());
        EXPECT_FALSE(seen.contains(row.description)) << row.expected.toStdString();
        // The insert has to follow the check, or each row would find its own sentence and fail.
        seen.insert(row.description);
    }
}

// An error carries two things: a kind, which groups several codes so that code can branch on it,
// and a text, which stays as exact as the source made it. Both halves of this test check the pair.
TEST(PlatformErrorsTest, SystemCodesBecomeKindsAndKeepTheSystemsWords) {
    // Twelve errno values fall into six kinds. ENOTEMPTY joins EEXIST because a rename onto a
    // filled folder can report either, and a read-only file system counts as denied access. EIO
    // and EISDIR have no kind of their own and end up as failed.
    const struct {
        int error;
        FileError::Kind kind;
    } files[] = {
        {EEXIST, FileError::Kind::targetExists}, {ENOTEMPTY, FileError::Kind::targetExists},
        {ENOENT, FileError::Kind::notFound},     {ENOTDIR, FileError::Kind::notFound},
        {EACCES, FileError::Kind::accessDenied}, {EPERM, FileError::Kind::accessDenied},
        {EROFS, FileError::Kind::accessDenied},  {ENOSPC, FileError::Kind::noSpace},
        {EDQUOT, FileError::Kind::noSpace},      {EXDEV, FileError::Kind::crossDevice},
        {EIO, FileError::Kind::failed},          {EISDIR, FileError::Kind::failed},
    };
    for (const auto& row : files) {
        const FileError error = FileError::fromErrno(row.error);
        EXPECT_EQ(error.kind(), row.kind) << row.error;
        // The text follows the code and not the kind: ENOENT and ENOTDIR are both notFound, yet
        // each keeps its own system message.
        EXPECT_EQ(error.errorDescription(), systemText(row.error));
    }

    // Some rows use SQLite's extended result codes, which keep the primary code in the low byte.
    // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 255 is 5, which is SQLITE_BUSY, so it has to be busy
    // too. The extended part still matters elsewhere: the first test expects
    // SQLITE_CANTOPEN_SYMLINK to have a different sentence from plain SQLITE_CANTOPEN.
    const struct {
        int code;
        // Kinds are wider than SQLite's names: a locked table counts as busy, missing permission
        // as readOnly, and a file that is not a database as corrupt. A broken constraint has no
        // kind of its own and becomes failed.
        SqliteError::Kind kind;
    } databases[] = {
        {SQLITE_CANTOPEN, SqliteError::Kind::cannotOpen}, {SQLITE_BUSY_SNAPSHOT, SqliteError::Kind::busy},
        {SQLITE_LOCKED, SqliteError::Kind::busy},         {SQLITE_FULL, SqliteError::Kind::full},
        {SQLITE_READONLY_DBMOVED, SqliteError::Kind::readOnly}, {SQLITE_PERM, SqliteError::Kind::readOnly},
        {SQLITE_NOTADB, SqliteError::Kind::corrupt},      {SQLITE_CONSTRAINT_UNIQUE, SqliteError::Kind::failed},
    };
    for (const auto& row : databases) {
        // The message handed in here is not empty, so it must come back unchanged for each of
        // these codes. With an empty message, the first test expects a built-in sentence instead.
        const SqliteError error = SqliteError::fromCode(row.code, QStringLiteral("SQLite's words"));
        EXPECT_EQ(error.kind(), row.kind) << row.code;
        EXPECT_EQ(error.errorDescription(), QStringLiteral("SQLite's words"));
    }
}

}  // namespace
