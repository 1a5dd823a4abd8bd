/*
 * Checks a package file against a detached signature by feeding it to libsodium's multi-part
 * signing calls block by block. Success is an empty result; a wrong signature, an unreadable file
 * and a cancelled run come back as different errors.
 */
#include "updates/package_signature.h"

#include "updates/sodium_library.h"

#include <QFile>

namespace PackageSignature {

QByteArray builtInPublicKey() {
    // fromHex skips characters that are not hex digits, so the sizes alone prove little: 63 digits
    // and one "g" still decode to 32 bytes. Turning the key back into hex exposes the difference.
    const QByteArray hex = QByteArrayLiteral(ORLUNE_UPDATE_PUBLIC_KEY).trimmed();
    const QByteArray key = QByteArray::fromHex(hex);
    return hex.size() == 2 * kPublicKeyBytes && key.size() == kPublicKeyBytes && key.toHex() == hex.toLower()
               ? key
               : QByteArray();
}

std::expected<void, UpdateError> verify(const QString& file, const QByteArray& signature, const QByteArray& publicKey,
                                        const std::atomic<bool>& cancelled) {
    static_assert(crypto_sign_BYTES == kSignatureBytes && crypto_sign_PUBLICKEYBYTES == kPublicKeyBytes);
    const SodiumLibrary* sodium = sodiumLibrary();
    if (!sodium) return std::unexpected(UpdateError::malformed(QStringLiteral("The signature checker is missing.")));
    // The library takes bare pointers and reads fixed lengths from them, so shorter arrays would
    // be read past their end.
    if (signature.size() != kSignatureBytes || publicKey.size() != kPublicKeyBytes)
        return std::unexpected(UpdateError::unverified({}));

    QFile package(file);
    if (!package.open(QIODevice::ReadOnly)) return std::unexpected(UpdateError::malformed(package.errorString()));
    crypto_sign_state state;
    sodium->crypto_sign_init(&state);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        // Checked before each block of 1 MiB, so a cancel waits for one block at the longest.
        if (cancelled.load()) return std::unexpected(UpdateError::cancelled());
        const qint64 read = package.read(block.data(), block.size());
        if (read < 0) return std::unexpected(UpdateError::malformed(package.errorString()));
        if (read == 0) break;
        sodium->crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(block.constData()),
                                   static_cast<unsigned long long>(read));
    }
    QByteArray signatureCopy = signature;  // the function takes a non-const pointer
    const bool valid = sodium->crypto_sign_final_verify(&state, reinterpret_cast<unsigned char*>(signatureCopy.data()),
                                                        reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
    if (!valid) return std::unexpected(UpdateError::unverified({}));
    return {};
}

}  // namespace PackageSignature
