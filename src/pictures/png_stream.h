// A PNG encoder that takes a picture row by row and hands the bytes on as they are made, so a
// picture far larger than memory should hold (the contact sheet of 400 frames) is written without
// ever being held whole. 8-bit RGB without interlace; each row is filtered (the same as the row
// above, or the difference to the pixel on its left) and deflated at once.
#pragma once

#include <QImage>
#include <QRgb>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace qmx {

class PngStream {
public:
    // Takes the next bytes of the file; false when they could not be written.
    using Sink = std::function<bool(const unsigned char* data, std::size_t size)>;

    // width and height at least 1. The signature and header go to the sink at once.
    PngStream(int width, int height, Sink sink);
    ~PngStream();
    PngStream(const PngStream&) = delete;
    PngStream& operator=(const PngStream&) = delete;

    // The next row: width pixels, alpha ignored. False once the sink has failed.
    bool AddRow(const QRgb* pixels);
    // After the last row: the rest of the data and the end of the file. False when anything
    // failed, rows were missing or there were too many.
    bool Finish();

private:
    bool Deflate(int flush);
    bool PutChunk(const char* type, const unsigned char* data, std::size_t size);

    struct Zlib;
    int width_;
    int height_;
    int rows_ = 0;
    bool ok_ = true;
    Sink sink_;
    std::unique_ptr<Zlib> zlib_;
    std::vector<unsigned char> raw_;       // this row as RGB bytes
    std::vector<unsigned char> previous_;  // the row before
    std::vector<unsigned char> filtered_;  // filter byte + filtered row
    std::vector<unsigned char> out_;       // deflated bytes for the next data chunk
};

// A whole picture as a PNG file through the sink.
bool WritePng(const QImage& image, const PngStream::Sink& sink);

}  // namespace qmx
