#include "screen/text_reader.h"

#include <QStringList>

#include <memory>

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

namespace {

// Tesseract's LSTM spreads each line over OpenMP threads, which costs more
// than it gains on a busy desktop; the same as OMP_THREAD_LIMIT=1, which the
// process cannot set for itself once the OpenMP runtime has read it.
void oneThreadOnly() {
    omp_set_dynamic(0);
    omp_set_num_threads(1);
    omp_set_max_active_levels(0);
}

std::unique_ptr<tesseract::TessBaseAPI> makeEngine() {
    oneThreadOnly();
    auto engine = std::make_unique<tesseract::TessBaseAPI>();
    if (engine->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) return nullptr;
    engine->SetPageSegMode(tesseract::PSM_AUTO);
    return engine;
}

struct ThreadEngine {
    bool tried = false;
    std::unique_ptr<tesseract::TessBaseAPI> engine;

    tesseract::TessBaseAPI* get() {
        if (!tried) {
            tried = true;
            engine = makeEngine();
        }
        return engine.get();
    }
};

// The resolution a picture declares, as the command-line reader takes it
// from a PNG; 72 when it declares none that makes sense.
int dotsPerInch(const QImage& image) {
    const int dpi = qRound(image.dotsPerMeterX() * 0.0254);
    return dpi >= 70 && dpi <= 2400 ? dpi : 72;
}

}  // namespace

QString TextReader::read(const QImage& image) {
    if (image.isNull() || image.width() < 3 || image.height() < 3) return {};
    thread_local ThreadEngine local;
    tesseract::TessBaseAPI* engine = local.get();
    if (!engine) return {};

    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    engine->SetImage(rgb.constBits(), rgb.width(), rgb.height(), 3, static_cast<int>(rgb.bytesPerLine()));
    engine->SetSourceResolution(dotsPerInch(image));
    QStringList lines;
    if (engine->Recognize(nullptr) == 0) {
        const std::unique_ptr<tesseract::ResultIterator> line(engine->GetIterator());
        if (line && !line->Empty(tesseract::RIL_TEXTLINE)) {
            do {
                const std::unique_ptr<char[]> text(line->GetUTF8Text(tesseract::RIL_TEXTLINE));
                if (!text) continue;
                const QString read = QString::fromUtf8(text.get()).trimmed();
                if (!read.isEmpty()) lines.append(read);
            } while (line->Next(tesseract::RIL_TEXTLINE));
        }
    }
    engine->Clear();
    return lines.join(u'\n');
}
