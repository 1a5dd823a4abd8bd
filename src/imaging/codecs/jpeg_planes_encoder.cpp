#include "imaging/codecs/jpeg_planes_encoder.h"

#include "imaging/codecs/jpeg_library.h"

#include <QByteArray>
#include <QColorSpace>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <vector>

namespace {

// 4:2:0 takes sixteen luma rows and eight rows of each chroma plane at a time.
constexpr int kLumaRows = 2 * DCTSIZE;
constexpr int kChromaRows = DCTSIZE;
// The density Qt's writer records for a picture that names none: its
// default resolution, the screen's.
UINT16 defaultDotsPerInch() {
    const QImage probe(1, 1, QImage::Format_ARGB32);
    return static_cast<UINT16>(std::clamp(qRound(probe.dotsPerMeterX() * 0.0254), 1, 65535));
}

// libjpeg's output, handed to the device a block at a time. A failed write is
// noted and the rest discarded: libjpeg is never interrupted for it.
struct Destination {
    jpeg_destination_mgr manager{};
    QIODevice* device = nullptr;
    std::vector<JOCTET> buffer = std::vector<JOCTET>(std::size_t{1} << 16);
    bool failed = false;

    void flush(std::size_t bytes) {
        const auto size = static_cast<qint64>(bytes);
        if (!failed && device->write(reinterpret_cast<const char*>(buffer.data()), size) != size) failed = true;
        manager.next_output_byte = buffer.data();
        manager.free_in_buffer = buffer.size();
    }
};

// One compression's state, reached from libjpeg's callbacks through client_data.
struct Session {
    jpeg_error_mgr errors{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
    Destination destination;
};

Session& sessionOf(j_common_ptr cinfo) { return *static_cast<Session*>(cinfo->client_data); }

void startDestination(j_compress_ptr cinfo) { sessionOf(reinterpret_cast<j_common_ptr>(cinfo)).destination.flush(0); }

boolean emptyDestination(j_compress_ptr cinfo) {
    Destination& destination = sessionOf(reinterpret_cast<j_common_ptr>(cinfo)).destination;
    destination.flush(destination.buffer.size());
    return TRUE;
}

void finishDestination(j_compress_ptr cinfo) {
    Destination& destination = sessionOf(reinterpret_cast<j_common_ptr>(cinfo)).destination;
    destination.flush(destination.buffer.size() - destination.manager.free_in_buffer);
}

// libjpeg's fatal errors come back to compress() by a long jump, with its message.
[[noreturn]] void jumpBack(j_common_ptr cinfo) {
    Session& session = sessionOf(cinfo);
    cinfo->err->format_message(cinfo, session.message);
    std::longjmp(session.jump, 1);
}

// Its warnings (a corrupt input it reads past) cannot arise while writing; they are not printed.
void staySilent(j_common_ptr) {}

// One plane's rows as libjpeg reads them: whole 8-sample blocks wide, rows
// past the bottom repeating the last one. A plane whose width is no whole
// number of blocks is copied into `band` with its last sample repeated, so
// the edge blocks encode the picture rather than whatever lies beyond it.
class PlaneRows {
public:
    PlaneRows(const YCbCr420::Plane& plane, int width, int height, int rowsPerPass)
        : plane_(plane), width_(width), height_(height), padded_((width + DCTSIZE - 1) / DCTSIZE * DCTSIZE),
          rows_(static_cast<std::size_t>(rowsPerPass)) {
        if (padded_ != width_) band_.resize(static_cast<std::size_t>(padded_) * rows_.size());
    }

    // The rows from `first` on, one pass's worth.
    JSAMPARRAY rowsFrom(int first) {
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const std::uint8_t* source = plane_.row(std::min(first + static_cast<int>(i), height_ - 1));
            if (band_.empty()) {
                rows_[i] = const_cast<JSAMPROW>(source);
                continue;
            }
            JSAMPROW copy = band_.data() + i * static_cast<std::size_t>(padded_);
            std::copy_n(source, width_, copy);
            std::fill(copy + width_, copy + padded_, source[width_ - 1]);
            rows_[i] = copy;
        }
        return rows_.data();
    }

private:
    YCbCr420::Plane plane_;
    int width_;
    int height_;
    int padded_;
    std::vector<JSAMPROW> rows_;
    std::vector<JSAMPLE> band_;
};

struct Job {
    const YCbCr420* picture;
    int quality;
    const QByteArray* profile;
    UINT16 dotsPerInch;
    PlaneRows* planes[3];
};

// Everything libjpeg may leave by a long jump happens in here, where no
// object needs destroying: the caller owns every resource.
bool compress(const JpegLibrary& jpeg, jpeg_compress_struct& cinfo, Session& session, const Job& job) {
    if (setjmp(session.jump) != 0) return false;
    jpeg.jpeg_CreateCompress(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo));
    cinfo.dest = &session.destination.manager;
    cinfo.image_width = static_cast<JDIMENSION>(job.picture->width);
    cinfo.image_height = static_cast<JDIMENSION>(job.picture->height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_YCbCr;
    // YCbCr in, YCbCr 2×2, 1×1, 1×1 out: the defaults of a colour JPEG, as Qt writes it.
    jpeg.jpeg_set_defaults(&cinfo);
    cinfo.raw_data_in = TRUE;
    cinfo.density_unit = 1;
    cinfo.X_density = job.dotsPerInch;
    cinfo.Y_density = job.dotsPerInch;
    jpeg.jpeg_set_quality(&cinfo, job.quality, TRUE);
    jpeg.jpeg_start_compress(&cinfo, TRUE);
    jpeg.jpeg_write_icc_profile(&cinfo, reinterpret_cast<const JOCTET*>(job.profile->constData()),
                                static_cast<unsigned>(job.profile->size()));
    while (cinfo.next_scanline < cinfo.image_height) {
        const int luma = static_cast<int>(cinfo.next_scanline);
        JSAMPARRAY planes[3] = {job.planes[0]->rowsFrom(luma), job.planes[1]->rowsFrom(luma / 2),
                                job.planes[2]->rowsFrom(luma / 2)};
        if (jpeg.jpeg_write_raw_data(&cinfo, planes, kLumaRows) == 0) return false;
    }
    jpeg.jpeg_finish_compress(&cinfo);
    return true;
}

}  // namespace

std::expected<void, CodecError> JpegPlanesEncoder::encode(const YCbCr420& picture, QIODevice& output, double quality) {
    if (picture.width <= 0 || picture.height <= 0 || !picture.y.data || !picture.cb.data || !picture.cr.data)
        return std::unexpected(CodecError::emptyPicture());
    const JpegLibrary* jpeg = jpegLibrary();
    if (!jpeg) return std::unexpected(CodecError::encodingFailed(QStringLiteral("libjpeg could not be opened.")));
    static const QByteArray srgb = QColorSpace(QColorSpace::SRgb).iccProfile();

    PlaneRows luma(picture.y, picture.width, picture.height, kLumaRows);
    PlaneRows blue(picture.cb, picture.chromaWidth(), picture.chromaHeight(), kChromaRows);
    PlaneRows red(picture.cr, picture.chromaWidth(), picture.chromaHeight(), kChromaRows);
    Session session;
    session.destination.device = &output;
    session.destination.manager.init_destination = startDestination;
    session.destination.manager.empty_output_buffer = emptyDestination;
    session.destination.manager.term_destination = finishDestination;
    jpeg_compress_struct cinfo{};
    cinfo.err = jpeg->jpeg_std_error(&session.errors);
    session.errors.error_exit = jumpBack;
    session.errors.output_message = staySilent;
    cinfo.client_data = &session;

    const Job job{&picture, static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100)), &srgb,
                  defaultDotsPerInch(), {&luma, &blue, &red}};
    const bool compressed = compress(*jpeg, cinfo, session, job);
    jpeg->jpeg_destroy_compress(&cinfo);
    if (!compressed) return std::unexpected(CodecError::encodingFailed(QString::fromLocal8Bit(session.message)));
    if (session.destination.failed) return std::unexpected(CodecError::encodingFailed(output.errorString()));
    return {};
}
