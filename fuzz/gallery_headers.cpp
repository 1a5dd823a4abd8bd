// A PNG, JPEG or HEIF file in the captures folder, read as the gallery reads
// a capture for its picture: any bytes give a picture within the gallery's
// size or none, without harm, and nothing is written.
#include "library/picture_loader.h"
#include "support/fuzz_check.h"
#include "support/fuzz_sandbox.h"

#include <QDir>
#include <QFile>

#include <array>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    constexpr std::array extensions{"png", "jpg", "heic"};
    const QString sandbox = FuzzSandbox::folder();
    const QString work = FuzzSandbox::freshWorkFolder();
    const QStringList before = FuzzSandbox::entriesBelow(sandbox);
    const QString path =
        QDir(work).filePath(QStringLiteral("Orlune-1.%1").arg(QLatin1String(extensions[data[0] % extensions.size()])));
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    const QStringList written = FuzzSandbox::entriesBelow(sandbox);

    const QImage picture = PictureLoader::loadCapture(path);
    if (!picture.isNull()) {
        // A photo is at most 1024 pixels on its longer side, a movie's frame 240.
        FUZZ_CHECK(picture.width() > 0 && picture.height() > 0);
        FUZZ_CHECK(std::max(picture.width(), picture.height()) <= 1024);
    }
    FUZZ_CHECK(FuzzSandbox::entriesBelow(sandbox) == written);
    FUZZ_CHECK(written.size() == before.size() + 1);
    return 0;
}
