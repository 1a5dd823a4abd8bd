#include "screen/text_reader.h"

#include "platform/lazy_library.h"

#include <QStringList>

#include <memory>
#include <type_traits>

#include <omp.h>
#include <tesseract/capi.h>
#include <tesseract/version.h>

namespace {

// Tesseract (with its OpenMP runtime and the forty libraries it brings) is
// opened by the first reading, not when the application starts: the first
// window needs none of it. Its C interface is called through this table.
struct Tesseract {
#define ORLUNE_TESSERACT_FUNCTIONS(X)                                                                          \
    X(TessBaseAPICreate)                                                                                       \
    X(TessBaseAPIDelete)                                                                                       \
    X(TessBaseAPIInit2)                                                                                        \
    X(TessBaseAPISetPageSegMode)                                                                               \
    X(TessBaseAPISetImage)                                                                                     \
    X(TessBaseAPISetSourceResolution)                                                                          \
    X(TessBaseAPIRecognize)                                                                                    \
    X(TessBaseAPIGetIterator)                                                                                  \
    X(TessBaseAPIClear)                                                                                        \
    X(TessResultIteratorGetUTF8Text)                                                                           \
    X(TessResultIteratorNext)                                                                                  \
    X(TessResultIteratorDelete)                                                                                \
    X(TessDeleteText)                                                                                          \
    X(omp_set_dynamic)                                                                                         \
    X(omp_set_num_threads)                                                                                     \
    X(omp_set_max_active_levels)
#define ORLUNE_TESSERACT_SLOT(name) decltype(&::name) name = nullptr;
    ORLUNE_TESSERACT_FUNCTIONS(ORLUNE_TESSERACT_SLOT)
#undef ORLUNE_TESSERACT_SLOT
};

// A function of a library that could not be opened: an engine that is never
// made (null), a reading that fails (-1), nothing done.
struct Unavailable {
    template <typename Result>
    static Result value() {
        if constexpr (std::is_same_v<Result, int>) return -1;
        else return Result{};
    }
};

const Tesseract& api() {
    static_assert(TESSERACT_MAJOR_VERSION == 5, "the library's file name below follows its major version");
    static const LazyLibrary libraries{"libtesseract.so.5", "libgomp.so.1"};
    static const Tesseract table = [] {
        Tesseract filled;
#define ORLUNE_TESSERACT_RESOLVE(name) resolveFunction<Unavailable>(libraries, filled.name, #name);
        ORLUNE_TESSERACT_FUNCTIONS(ORLUNE_TESSERACT_RESOLVE)
#undef ORLUNE_TESSERACT_RESOLVE
        return filled;
    }();
    return table;
}

// Tesseract's LSTM spreads each line over OpenMP threads, which costs more
// than it gains on a busy desktop; the same as OMP_THREAD_LIMIT=1, which the
// process cannot set for itself once the OpenMP runtime has read it.
void oneThreadOnly() {
    api().omp_set_dynamic(0);
    api().omp_set_num_threads(1);
    api().omp_set_max_active_levels(0);
}

struct IteratorDelete {
    void operator()(TessResultIterator* iterator) const { api().TessResultIteratorDelete(iterator); }
};
struct TextDelete {
    void operator()(char* text) const { api().TessDeleteText(text); }
};

// The resolution a picture declares, as the command-line reader takes it
// from a PNG; 72 when it declares none that makes sense.
int dotsPerInch(const QImage& image) {
    const int dpi = qRound(image.dotsPerMeterX() * 0.0254);
    return dpi >= 70 && dpi <= 2400 ? dpi : 72;
}

}  // namespace

TextReader::TextReader() = default;
TextReader::~TextReader() = default;

void TextReader::EngineDelete::operator()(TessBaseAPI* engine) const { api().TessBaseAPIDelete(engine); }

TessBaseAPI* TextReader::engine() {
    if (tried_) return engine_.get();
    tried_ = true;
    oneThreadOnly();
    engine_.reset(api().TessBaseAPICreate());
    if (!engine_ || api().TessBaseAPIInit2(engine_.get(), nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) {
        engine_.reset();
        return nullptr;
    }
    api().TessBaseAPISetPageSegMode(engine_.get(), tesseract::PSM_AUTO);
    return engine_.get();
}

QString TextReader::read(const QImage& image) {
    if (image.isNull() || image.width() < 3 || image.height() < 3) return {};
    TessBaseAPI* engine = this->engine();
    if (!engine) return {};

    const Tesseract& tess = api();
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    tess.TessBaseAPISetImage(engine, rgb.constBits(), rgb.width(), rgb.height(), 3,
                             static_cast<int>(rgb.bytesPerLine()));
    tess.TessBaseAPISetSourceResolution(engine, dotsPerInch(image));
    QStringList lines;
    if (tess.TessBaseAPIRecognize(engine, nullptr) == 0) {
        // A page without text lines gives no text for its first line and no next one.
        const std::unique_ptr<TessResultIterator, IteratorDelete> line(tess.TessBaseAPIGetIterator(engine));
        if (line) {
            do {
                const std::unique_ptr<char, TextDelete> text(
                    tess.TessResultIteratorGetUTF8Text(line.get(), tesseract::RIL_TEXTLINE));
                if (!text) continue;
                const QString read = QString::fromUtf8(text.get()).trimmed();
                if (!read.isEmpty()) lines.append(read);
            } while (tess.TessResultIteratorNext(line.get(), tesseract::RIL_TEXTLINE));
        }
    }
    tess.TessBaseAPIClear(engine);
    return lines.join(u'\n');
}
