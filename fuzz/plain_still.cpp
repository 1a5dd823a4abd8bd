// A still file as batch export weighs it before copying its bytes: any bytes
// give a JPEG or HEIF picture of a positive size or none, without harm, and
// nothing is written.
#include "imaging/codecs/plain_still.h"
#include "support/fuzz_check.h"
#include "support/fuzz_sandbox.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString sandbox = FuzzSandbox::folder();
    const QString path = QDir(FuzzSandbox::freshWorkFolder()).filePath(QStringLiteral("Orlune-1.still"));
    {
        QFile file(path);
        const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
        FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    const QStringList written = FuzzSandbox::entriesBelow(sandbox);

    if (const auto plain = PlainStill::read(path)) {
        FUZZ_CHECK(plain->size.width() > 0 && plain->size.height() > 0);
        FUZZ_CHECK(size >= 4);
    }
    FUZZ_CHECK(FuzzSandbox::entriesBelow(sandbox) == written);
    return 0;
}
