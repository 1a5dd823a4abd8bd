#pragma once

#include <QImage>
#include <QString>

#include <memory>

namespace tesseract {
class TessBaseAPI;
}  // namespace tesseract

// Reads the text of a picture with Tesseract (English, the LSTM engine, page
// layout found automatically): one line of the result per text line found,
// in the engine's reading order, joined with line feeds; "" when nothing is
// read or reading fails. The engine reads a grey copy with dark panels turned
// light (TextPage). Blocking, one thread at a time: the reader keeps one
// engine, loaded by the first reading after it was made or released (about
// half a billion instructions and tens of MB) and kept until `release`. The engine's own OpenMP
// threads are turned off, so a reading uses only the thread that asked for it.
class TextReader {
public:
    TextReader();
    ~TextReader();

    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    QString read(const QImage& image);

    // Lets the engine go with all it holds; the next reading loads it again.
    void release();

    // Whether an engine is loaded now. The thread that reads.
    bool holdsEngine() const { return engine_ != nullptr; }

private:
    struct EngineDelete {
        void operator()(tesseract::TessBaseAPI* engine) const;
    };

    tesseract::TessBaseAPI* engine();

    bool tried_ = false;
    std::unique_ptr<tesseract::TessBaseAPI, EngineDelete> engine_;
};
