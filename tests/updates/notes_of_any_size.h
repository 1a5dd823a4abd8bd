#pragma once

#include <QString>

#include <utility>
#include <vector>

// Release notes of the sizes a hostile or careless feed may send, shared by
// the notes' limits test and their benchmark.
namespace NotesOfAnySize {

// Ordinary notes repeated to about `bytes`: headings, bullets, running text
// with links and emphasis, and code blocks.
inline QString mixed(qsizetype bytes) {
    const QString section = QStringLiteral(
        "## What's new\n"
        "- Faster start-up on **large** libraries\n"
        "- Fixed a crash when [the camera](https://example.invalid/camera) went away\n"
        "Some running text that explains the release in `plain` words.\n"
        "```\nlet answer = 42\n```\n");
    QString notes;
    notes.reserve(bytes + section.size());
    while (notes.size() < bytes) notes += section;
    return notes;
}

inline QString oneLine(qsizetype bytes) { return QString(bytes, u'w'); }

inline QString listItems(int count) {
    QString notes;
    notes.reserve(qsizetype(count) * 12);
    for (int i = 0; i < count; ++i) notes += QStringLiteral("- item %1\n").arg(i);
    return notes;
}

// Name and notes of every size the limits are checked with.
inline std::vector<std::pair<const char*, QString>> outsized() {
    return {{"100 kB", mixed(100'000)},
            {"1 MB", mixed(1'000'000)},
            {"10 MB", mixed(10'000'000)},
            {"one 1 MB line", oneLine(1'000'000)},
            {"100 000 list items", listItems(100'000)}};
}

}  // namespace NotesOfAnySize
