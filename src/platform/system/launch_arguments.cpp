/*
 * Trims an argument list to fixed limits and, separately, picks the URLs out of one.
 */
#include "platform/system/launch_arguments.h"

namespace LaunchArguments {

QStringList bounded(const QStringList& arguments) {
    QStringList accepted;
    for (const QString& argument : arguments) {
        // Counts accepted arguments only, so an overlong one is skipped without using up a place.
        if (accepted.size() == kMaxArguments) break;
        if (argument.size() <= kMaxArgumentLength) accepted.append(argument);
    }
    return accepted;
}

QList<QUrl> urls(const QStringList& arguments) {
    QList<QUrl> found;
    for (const QString& argument : arguments) {
        const QUrl url(argument, QUrl::StrictMode);
        // A bare "photo.png" parses as a valid relative URL; the scheme test drops it.
        if (url.isValid() && !url.scheme().isEmpty()) found.append(url);
    }
    return found;
}

}  // namespace LaunchArguments
