/*
 * Looks the real user id up in the password database and picks a name to show.
 */
#include "platform/system/user_account.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace UserAccount {

QString fullName() {
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // The strings in `entry` point into this buffer, so it must outlive them.
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
    const QString gecos = QString::fromLocal8Bit(found->pw_gecos ? found->pw_gecos : "");
    // "Full Name,Room 1" gives "Full Name"; ",Room 1" gives nothing and falls through to the login
    // name.
    const QString name = gecos.section(QLatin1Char(','), 0, 0).trimmed();
    if (!name.isEmpty()) return name;
    return QString::fromLocal8Bit(found->pw_name ? found->pw_name : "");
}

}  // namespace UserAccount
