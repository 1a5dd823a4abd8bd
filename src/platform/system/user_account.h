#pragma once

#include <QString>

// Facts about the logged-in user from the password database.
namespace UserAccount {

// The full name of the GECOS field (up to its first comma); the login name
// when the account has none; empty when the account cannot be looked up.
QString fullName();

}  // namespace UserAccount
