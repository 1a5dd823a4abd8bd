#pragma once

#include <QImage>
#include <QString>

// Reads the text of a picture with Tesseract (English, the LSTM engine, page
// layout found automatically): one line of the result per text line found,
// top to bottom, joined with line feeds; "" when nothing is read or reading
// fails. Any thread, and blocking: each thread keeps one engine of its own,
// loaded on its first call (about 170 ms) and kept until the thread ends.
// The engine's own OpenMP threads are turned off, so a reading uses only
// the thread that asked for it.
namespace TextReader {

QString read(const QImage& image);

}  // namespace TextReader
