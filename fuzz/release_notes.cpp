// The release notes' Markdown, drawn as the update sheet draws it: any text
// makes a column of blocks without harm, and nothing is opened unasked.
#include "updates/sheets/release_notes_body.h"
#include "support/fuzz_check.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object lives as long as the process, as in the app.
    static const std::unique_ptr<QApplication> application = std::make_unique<QApplication>(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString notes = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<ReleaseNotesBody::Block> blocks = ReleaseNotesBody::blocks(notes);
    for (const ReleaseNotesBody::Block& block : blocks) {
        if (block.kind != ReleaseNotesBody::BlockKind::code) FUZZ_CHECK(!block.text.trimmed().isEmpty());
    }
    int opened = 0;
    ReleaseNotesBody body(notes, {.open = [&opened](const QUrl&) { ++opened; }});
    body.resize(body.sizeHint().expandedTo(QSize(320, 40)));
    FUZZ_CHECK(body.heightForWidth(320) != 0 || blocks.isEmpty() || !body.hasHeightForWidth());
    FUZZ_CHECK(opened == 0);
    return 0;
}
