// An animated GIF read back through Qt's own GIF reader, so the tests judge the exported files
// with a decoder other than the encoder that wrote them.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <vector>

namespace qmx::test {

struct DecodedGif {
    std::vector<QImage> frames;  // as RGB32, comparable with the rendered pictures
    std::vector<int> delaysMs;
    int loopCount = 0;  // -1: forever
    bool ok = false;
};

inline DecodedGif DecodeGif(const QByteArray& bytes) {
    DecodedGif gif;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    if (!reader.canRead())
        return gif;
    gif.loopCount = reader.loopCount();
    const int count = reader.imageCount();
    for (int i = 0; i < count; ++i) {
        const QImage image = reader.read();
        if (image.isNull())
            return gif;
        gif.frames.push_back(image.convertToFormat(QImage::Format_RGB32));
        gif.delaysMs.push_back(reader.nextImageDelay());
    }
    gif.ok = !gif.frames.empty();
    return gif;
}

}  // namespace qmx::test
