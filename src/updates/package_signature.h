#pragma once

#include "updates/update_error.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <expected>

// The detached signature of a release package: 64 bytes of Ed25519ph
// (Ed25519 over the SHA-512 of the whole file), made by tools/orlune-sign with
// the project's secret key and checked against the public key this build was
// made with. The file is read in pieces, so a large package is never held in
// memory, and nothing else reads it before it has passed.
namespace PackageSignature {

inline constexpr qsizetype kSignatureBytes = 64;
inline constexpr qsizetype kPublicKeyBytes = 32;

// The key given to CMake as ORLUNE_UPDATE_PUBLIC_KEY (64 hex digits); empty
// when the build names none or not in that form.
QByteArray builtInPublicKey();

// Whether `signature` is the key's signature of the file. unverified when it
// is not (or is not 64 bytes, or the key is not 32), malformed when the file
// cannot be read or the library is missing, cancelled when `cancelled` turns
// true while reading.
std::expected<void, UpdateError> verify(const QString& file, const QByteArray& signature, const QByteArray& publicKey,
                                        const std::atomic<bool>& cancelled);

}  // namespace PackageSignature
