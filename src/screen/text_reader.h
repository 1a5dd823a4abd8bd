#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <chrono>
#include <expected>
#include <memory>

class HelperProcess;

// Why a picture's text could not be read. The reader program's own ways of
// ending (screen/reader_protocol.h) each have theirs.
enum class TextReaderError {
    unavailable,  // the reader program is missing or could not be started
    crashed,      // the reader program crashed on the picture
    timedOut,     // it did not answer in time and was ended
    badRequest,   // it took the request for nonsense
    noEngine,     // its text engine could not be loaded
    failed,       // it ended some other way without an answer, or answered nonsense
    abandoned,    // the reading was given up: the application quits
};

// The sentence for each reason (for the log).
QString errorDescription(TextReaderError error);

// Reads the text of a picture with Tesseract (English, the LSTM engine, page
// layout found automatically): one line of the result per text line found,
// in the engine's reading order, joined with line feeds. The engine reads a
// grey copy with dark panels turned light (TextPage). Blocking, one thread at
// a time.
//
// The engine runs in a helper program of its own (tools/orlune-reader, at the
// idle policy, one processor thread), started by the first reading after the
// reader was made or released (about half a billion instructions and tens of
// MB) and kept until `release`, which ends it: all of the engine's memory
// goes back to the system, and a picture that crashes the engine ends only
// the helper.
class TextReader {
public:
    struct Options {
        // Empty: the installed helper beside the application, else the one built
        // with it.
        QString program;
        QStringList arguments;
        // How long one reading may take before the helper is ended.
        std::chrono::milliseconds timeout{120'000};
        // The helper at the idle policy (HelperProcess::Options::background).
        bool background = true;
    };

    TextReader();
    explicit TextReader(Options options);
    ~TextReader();

    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    std::expected<QString, TextReaderError> readText(const QImage& image);
    // The text, or "" when nothing is read or reading fails (logged).
    QString read(const QImage& image);

    // Ends the helper with all it holds; the next reading starts it again.
    void release();

    // From any thread: ends the helper and all it started at once; the
    // reading under way and every later one fail (TextReaderError::abandoned).
    void abandon();

    // Whether a helper with its engine runs now. The thread that reads.
    bool holdsEngine() const;

    // The helper program used when none is given.
    static QString installedProgram();

private:
    std::unique_ptr<HelperProcess> helper_;
};
