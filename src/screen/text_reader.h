#pragma once

#include <QImage>
#include <QString>

#include <memory>

namespace tesseract {
class TessBaseAPI;
}  // namespace tesseract

// Reads the text of a picture with Tesseract (English, the LSTM engine, page
// layout found automatically): one line of the result per text line found,
// top to bottom, joined with line feeds; "" when nothing is read or reading
// fails. Blocking, one thread at a time: the reader keeps one engine, loaded
// by its first reading (about 170 ms and tens of MB) and kept until the
// reader goes. The engine's own OpenMP threads are turned off, so a reading
// uses only the thread that asked for it.
class TextReader {
public:
    TextReader();
    ~TextReader();

    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    QString read(const QImage& image);

private:
    struct EngineDelete {
        void operator()(tesseract::TessBaseAPI* engine) const;
    };

    tesseract::TessBaseAPI* engine();

    bool tried_ = false;
    std::unique_ptr<tesseract::TessBaseAPI, EngineDelete> engine_;
};
