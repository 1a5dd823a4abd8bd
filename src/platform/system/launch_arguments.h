#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

// The command line a launch hands over: this process's own, or a later
// launch's, received from another process and so read as untrusted.
namespace LaunchArguments {

// How many arguments a hand-over may carry, and how long each may be.
inline constexpr int kMaxArguments = 16;
inline constexpr int kMaxArgumentLength = 4096;

// The first kMaxArguments arguments that are at most kMaxArgumentLength long.
QStringList bounded(const QStringList& arguments);

// The arguments that are valid absolute URLs (strictly parsed), in order.
QList<QUrl> urls(const QStringList& arguments);

}  // namespace LaunchArguments
