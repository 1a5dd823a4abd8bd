// orlune-sign: signs release packages for the in-place updater. Not shipped.
//
//   orlune-sign --keygen              makes the secret key file named by
//                                     ORLUNE_SIGNING_KEY (0600, never
//                                     overwritten) and prints the public key
//                                     in hex, for ORLUNE_UPDATE_PUBLIC_KEY
//   orlune-sign <file>                writes <file>.sig: the 64-byte Ed25519ph
//                                     signature of the file, with that key
//   orlune-sign --verify <hex> <file> checks <file>.sig against a public key
//
// The secret key is read only from that file, never from an argument (which
// any user can see in the process list) nor from the environment itself. The
// file is read in pieces, as the updater reads it.

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "orlune-sign: %s\n", message.c_str());
    return 1;
}

const char* keyPath() {
    const char* path = std::getenv("ORLUNE_SIGNING_KEY");
    return path && *path ? path : nullptr;
}

std::string hex(const unsigned char* bytes, std::size_t size) {
    std::string text(size * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), bytes, size);
    text.pop_back();
    return text;
}

// Hashes the file into the state, a piece at a time.
bool absorb(crypto_sign_state& state, const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::vector<char> block(1 << 20);
    while (file) {
        file.read(block.data(), std::streamsize(block.size()));
        crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(block.data()),
                           static_cast<unsigned long long>(file.gcount()));
    }
    return file.eof();
}

int keygen() {
    const char* path = keyPath();
    if (!path) return fail("ORLUNE_SIGNING_KEY names no file for the secret key");
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return fail(std::string(path) + " exists already or cannot be made");
    const bool written = ::write(fd, secretKey, sizeof secretKey) == ssize_t(sizeof secretKey);
    sodium_memzero(secretKey, sizeof secretKey);
    if (::close(fd) != 0 || !written) return fail("the secret key could not be written");
    std::printf("%s\n", hex(publicKey, sizeof publicKey).c_str());
    return 0;
}

int sign(const std::string& file) {
    const char* path = keyPath();
    if (!path) return fail("ORLUNE_SIGNING_KEY names no secret key file");
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) return fail(std::string("cannot read ") + path);
    if (!S_ISREG(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
        ::close(fd);
        return fail(std::string(path) + " must be a file of yours that only you can read (0600)");
    }
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    const bool read = ::read(fd, secretKey, sizeof secretKey) == ssize_t(sizeof secretKey);
    ::close(fd);
    if (!read) return fail(std::string(path) + " holds no secret key");

    crypto_sign_state state;
    crypto_sign_init(&state);
    const bool absorbed = absorb(state, file);
    unsigned char signature[crypto_sign_BYTES];
    if (absorbed) crypto_sign_final_create(&state, signature, nullptr, secretKey);
    sodium_memzero(secretKey, sizeof secretKey);
    if (!absorbed) return fail("cannot read " + file);

    std::ofstream out(file + ".sig", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(signature), sizeof signature);
    out.close();
    if (!out) return fail("cannot write " + file + ".sig");
    return 0;
}

int verify(const std::string& publicHex, const std::string& file) {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    std::size_t length = 0;
    if (sodium_hex2bin(publicKey, sizeof publicKey, publicHex.c_str(), publicHex.size(), nullptr, &length, nullptr) != 0 ||
        length != sizeof publicKey)
        return fail("the public key must be 64 hex digits");
    std::ifstream in(file + ".sig", std::ios::binary);
    unsigned char signature[crypto_sign_BYTES];
    in.read(reinterpret_cast<char*>(signature), sizeof signature);
    if (in.gcount() != std::streamsize(sizeof signature) || in.peek() != std::ifstream::traits_type::eof())
        return fail(file + ".sig is not a signature");
    crypto_sign_state state;
    crypto_sign_init(&state);
    if (!absorb(state, file)) return fail("cannot read " + file);
    if (crypto_sign_final_verify(&state, signature, publicKey) != 0) return fail(file + ": the signature does not match");
    std::printf("%s: signature good\n", file.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (sodium_init() < 0) return fail("libsodium could not start");
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 1 && arguments[0] == "--keygen") return keygen();
    if (arguments.size() == 3 && arguments[0] == "--verify") return verify(arguments[1], arguments[2]);
    if (arguments.size() == 1 && arguments[0].rfind("--", 0) != 0) return sign(arguments[0]);
    std::fprintf(stderr, "usage: orlune-sign --keygen | <file> | --verify <public-key-hex> <file>\n");
    return 2;
}
