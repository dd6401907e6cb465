/*
 * Encodes a picture as PNG while its rows arrive, passing finished chunks to a sink. The
 * constructor writes the signature and header, AddRow filters and compresses one row, and Finish
 * flushes the compressor and writes the end chunk. Rows must come from top to bottom, exactly as
 * many as the height, before Finish. All steps share ok_, which stays false after the first
 * failure and makes the later calls fail too.
 */
#include "png_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace qmx {

namespace {

constexpr std::size_t kChunkData = 64 * 1024;  // deflated bytes per data chunk
constexpr int kBytesPerPixel = 3;
constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr unsigned char kFilterSub = 1;
constexpr unsigned char kFilterUp = 2;

// PNG stores its numbers with the most significant byte first, whatever the machine's own order.
void PutBig32(unsigned char* out, std::uint32_t value) {
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
}

}  // namespace

struct PngStream::Zlib {
    z_stream stream{};
    bool open = false;
};

PngStream::PngStream(int width, int height, Sink sink)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      sink_(std::move(sink)),
      zlib_(std::make_unique<Zlib>()) {
    const auto rowBytes = static_cast<std::size_t>(width_) * kBytesPerPixel;
    raw_.resize(rowBytes);
    previous_.resize(rowBytes);
    filtered_.resize(rowBytes + 1);
    out_.resize(kChunkData);
    zlib_->open = deflateInit(&zlib_->stream, Z_DEFAULT_COMPRESSION) == Z_OK;
    // A width or height below 1 is raised to 1 for the buffers but fails the stream here, so
    // nothing reaches the sink.
    ok_ = zlib_->open && width == width_ && height == height_;

    unsigned char header[13];
    PutBig32(header, static_cast<std::uint32_t>(width_));
    PutBig32(header + 4, static_cast<std::uint32_t>(height_));
    header[8] = 8;   // bits per sample
    header[9] = 2;   // RGB
    header[10] = 0;  // deflate
    header[11] = 0;  // adaptive filters
    header[12] = 0;  // no interlace
    ok_ = ok_ && sink_(kSignature, sizeof kSignature) && PutChunk("IHDR", header, sizeof header);
    // The compressor writes into out_, which Deflate empties into a data chunk and hands back
    // whenever it is full.
    zlib_->stream.next_out = out_.data();
    zlib_->stream.avail_out = static_cast<uInt>(out_.size());
}

PngStream::~PngStream() {
    if (zlib_->open)
        deflateEnd(&zlib_->stream);
}

// Writes length, type, data and checksum. The checksum covers type and data but not the length.
bool PngStream::PutChunk(const char* type, const unsigned char* data, std::size_t size) {
    unsigned char head[8];
    PutBig32(head, static_cast<std::uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0L, head + 4, 4);
    // Skipped for an empty chunk because crc32 with a null pointer returns its start value and
    // would lose the checksum of the type.
    if (size > 0)
        crc = crc32(crc, data, static_cast<uInt>(size));
    unsigned char tail[4];
    PutBig32(tail, static_cast<std::uint32_t>(crc));
    return sink_(head, sizeof head) && (size == 0 || sink_(data, size)) && sink_(tail, sizeof tail);
}

// Runs the compressor until it has taken all input or, with Z_FINISH, until the stream has ended.
bool PngStream::Deflate(int flush) {
    z_stream& z = zlib_->stream;
    while (ok_) {
        const int status = deflate(&z, flush);
        if (status == Z_STREAM_ERROR) {
            ok_ = false;
            break;
        }
        // A full buffer may mean that more output is waiting, so the loop goes round again. If
        // nothing was waiting, zlib reports a buffer error, which is harmless and ends the loop.
        const bool full = z.avail_out == 0;
        // A partly filled buffer is written only when finishing; otherwise it waits for later
        // rows, which keeps the chunks large.
        if (full || (flush == Z_FINISH && z.avail_out < out_.size())) {
            ok_ = PutChunk("IDAT", out_.data(), out_.size() - z.avail_out);
            z.next_out = out_.data();
            z.avail_out = static_cast<uInt>(out_.size());
        }
        if (flush == Z_FINISH ? status == Z_STREAM_END : (z.avail_in == 0 && !full))
            break;
    }
    return ok_;
}

bool PngStream::AddRow(const QRgb* pixels) {
    if (!ok_)
        return false;
    // One row too many also spoils the stream, so Finish will fail as well.
    if (rows_ == height_)
        return ok_ = false;
    for (int x = 0; x < width_; ++x) {
        unsigned char* rgb = raw_.data() + static_cast<std::size_t>(x) * kBytesPerPixel;
        rgb[0] = static_cast<unsigned char>(qRed(pixels[x]));
        rgb[1] = static_cast<unsigned char>(qGreen(pixels[x]));
        rgb[2] = static_cast<unsigned char>(qBlue(pixels[x]));
    }
    // Rows of the frame pictures repeat or are runs of one colour: "up" makes a repeated row all
    // zeros and "sub" a run of one colour nearly so; both deflate to almost nothing.
    if (rows_ > 0 && raw_ == previous_) {
        filtered_[0] = kFilterUp;
        std::fill(filtered_.begin() + 1, filtered_.end(), 0);
    } else {
        filtered_[0] = kFilterSub;
        for (std::size_t i = 0; i < raw_.size(); ++i) {
            // The first pixel has no left neighbour and counts it as 0. The difference wraps
            // modulo 256: 10 - 200 is stored as 66.
            const unsigned char left = i >= kBytesPerPixel ? raw_[i - kBytesPerPixel] : 0;
            filtered_[i + 1] = static_cast<unsigned char>(raw_[i] - left);
        }
    }
    // Makes this row the previous one without copying; the next call overwrites all of raw_.
    std::swap(raw_, previous_);
    ++rows_;
    zlib_->stream.next_in = filtered_.data();
    zlib_->stream.avail_in = static_cast<uInt>(filtered_.size());
    // All input is consumed before a successful return, so filtered_ can be reused for the next
    // row.
    return Deflate(Z_NO_FLUSH);
}

bool PngStream::Finish() {
    if (!ok_ || rows_ != height_)
        return ok_ = false;
    zlib_->stream.next_in = nullptr;
    zlib_->stream.avail_in = 0;
    return Deflate(Z_FINISH) && (ok_ = PutChunk("IEND", nullptr, 0));
}

bool WritePng(const QImage& image, const PngStream::Sink& sink) {
    if (image.isNull())
        return false;
    // AddRow reads QRgb pixels, so other formats are converted first; these two already have that
    // layout.
    const QImage rgb =
        image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
            ? image
            : image.convertToFormat(QImage::Format_RGB32);
    PngStream png(rgb.width(), rgb.height(), sink);
    for (int y = 0; y < rgb.height(); ++y) {
        if (!png.AddRow(reinterpret_cast<const QRgb*>(rgb.constScanLine(y))))
            return false;
    }
    return png.Finish();
}

}  // namespace qmx
