#pragma once

#include <sodium.h>

// libsodium, opened the first time a download is verified rather than when
// the application starts: most launches never install an update. Its
// functions are called through this table.
struct SodiumLibrary {
#define ORLUNE_SODIUM_FUNCTIONS(X) \
    X(sodium_init)                 \
    X(crypto_sign_init)            \
    X(crypto_sign_update)          \
    X(crypto_sign_final_verify)
#define ORLUNE_SODIUM_SLOT(name) decltype(&::name) name = nullptr;
    ORLUNE_SODIUM_FUNCTIONS(ORLUNE_SODIUM_SLOT)
#undef ORLUNE_SODIUM_SLOT
};

// The table, initialised; null when the library, one of its functions or its
// initialisation is missing. Any thread.
const SodiumLibrary* sodiumLibrary();
