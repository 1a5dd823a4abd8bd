/*
 * Judges by name alone whether a file is a capture and of which kind, and builds titles that pass
 * the same prefix test. Extensions are matched in any case, prefixes exactly. The test and
 * admittedTitle share one prefix list, so a title built here is recognised again.
 */
#include "library/capture_admission.h"

#include <QStringList>

#include <array>

namespace CaptureAdmission {
namespace {

constexpr std::array<QStringView, 3> kMovieExtensions{u"mov", u"mp4", u"m4v"};
// The movies the camera and the screen recorder write.
constexpr std::array<QStringView, 2> kCaptureMovieExtensions{u"mov", u"mp4"};
constexpr std::array<QStringView, 4> kPhotoExtensions{u"png", u"jpg", u"jpeg", u"heic"};
// The prefix of the screenshots' names, which reads best before a title.
constexpr QStringView kTitlePrefix = u"Orlune ";

bool oneOf(QStringView extension, const auto& table) {
    for (const QStringView candidate : table)
        if (extension.compare(candidate, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

const QStringList& namePrefixes() {
    static const QStringList prefixes{QStringLiteral("Orlune-"), kTitlePrefix.toString(), QStringLiteral("Tamsel-")};
    return prefixes;
}

QString prefixOf(QStringView fileName) {
    for (const QString& prefix : namePrefixes())
        if (fileName.startsWith(prefix, Qt::CaseSensitive)) return prefix;
    return {};
}

QString admittedTitle(const QString& title) {
    if (!prefixOf(title).isEmpty()) return title;
    return kTitlePrefix.toString() + title;
}

QStringView extensionOf(QStringView fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // In a path, a dot in a folder's name can be the last one: "a.mp4/clip" gives "mp4/clip",
    // which matches no table.
    return dot < 0 ? QStringView() : fileName.mid(dot + 1);
}

bool isMovieExtension(QStringView extension) { return oneOf(extension, kMovieExtensions); }

bool isMovieFile(QStringView fileName) { return isMovieExtension(extensionOf(fileName)); }

// "Orlune-a.MP4" is a movie; "orlune-a.mp4" is no capture because its prefix differs in case, nor
// is "Orlune-a.m4v", whose extension is in neither capture table.
Kind classify(QStringView fileName) {
    const QStringView extension = extensionOf(fileName);
    const bool movie = oneOf(extension, kCaptureMovieExtensions);
    if (!movie && !oneOf(extension, kPhotoExtensions)) return Kind::notACapture;
    if (prefixOf(fileName).isEmpty()) return Kind::notACapture;
    return movie ? Kind::movie : Kind::photo;
}

}  // namespace CaptureAdmission
