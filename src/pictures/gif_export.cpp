/*
 * Draws a chip type's frames one by one, encodes them with giflib into a string in memory and
 * saves that string as a file. For each step of the frame order, EncodeAnimatedGif renders the
 * picture, lets IndexedPicture reduce it to byte indices and a colour table, and passes both to
 * giflib, whose output callback appends to the string. The call order matters: screen descriptor
 * and loop extension once, then per frame the delay, the image descriptor and the rows.
 * WriteAnimatedGif saves only after the encoding has succeeded.
 */
#include "gif_export.h"

#include <gif_lib.h>

#include <QImage>
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <vector>

#include "atomic_file.h"
#include "job_progress.h"

namespace qmx {

namespace {

// Each pixel is stored as a one-byte index, so a table cannot have more entries than this.
constexpr int kMaxColors = 256;

// giflib's output function: appends to the std::string given as user data.
int AppendToString(GifFileType* gif, const GifByteType* data, int size) {
    // UserData is the string pointer given to EGifOpen, so the string must live as long as the
    // encoder.
    auto* out = static_cast<std::string*>(gif->UserData);
    out->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
    // giflib compares the returned count with the size it asked for and takes a difference as a
    // write error.
    return size;
}

// Closes the encoder on the early returns, where the close result no longer matters because the
// export has already failed or been cancelled.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int ignored = 0;
        EGifCloseFile(gif, &ignored);
    }
};

struct MapFreer {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

QString GifError(int code) {
    const char* text = GifErrorString(code);
    return QStringLiteral("the GIF encoder failed: %1")
        .arg(QString::fromLatin1(text != nullptr ? text : "unknown error"));
}

// One picture as colour indices with its own colour table. The grid's pictures are large blocks of
// one colour, so the previous pixel's index is reused and the table is searched only where the
// colour changes.
class IndexedPicture {
public:
    // Fills the indices and colours of one picture, replacing those of the last. The rows are read
    // as 32-bit pixels, so the picture must be in such a format. A row of colours A A B A becomes
    // 0 0 1 0 with three table searches. Returns false at the first colour that no longer fits,
    // leaving the indices incomplete.
    bool Build(const QImage& picture) {
        colors_.clear();
        const int width = picture.width();
        indices_.resize(static_cast<std::size_t>(width) *
                        static_cast<std::size_t>(picture.height()));
        // The current run carries over from the end of one row to the start of the next; -1 means
        // that no pixel has been looked up yet.
        QRgb previous = 0;
        int index = -1;
        for (int y = 0; y < picture.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            GifPixelType* out = indices_.data() + static_cast<std::size_t>(y) * width;
            for (int x = 0; x < width; ++x) {
                // Alpha is forced to opaque, so pixels that differ only in alpha share one table
                // entry.
                const QRgb pixel = row[x] | 0xff000000u;
                if (index < 0 || pixel != previous) {
                    index = IndexOf(pixel);
                    if (index < 0)
                        return false;
                    previous = pixel;
                }
                out[x] = static_cast<GifPixelType>(index);
            }
        }
        return true;
    }

    // A colour table of a power-of-two size of at least 2, as the format wants.
    ColorMapObject* MakeColorMap() const {
        // Doubles until all colours fit: 1 colour gives 2 entries, 5 give 8 and 195 give 256. The
        // surplus entries stay black and no pixel refers to them.
        int size = 2;
        while (size < static_cast<int>(colors_.size()))
            size *= 2;
        std::vector<GifColorType> table(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
        for (std::size_t i = 0; i < colors_.size(); ++i) {
            table[i] = GifColorType{static_cast<GifByteType>(qRed(colors_[i])),
                                    static_cast<GifByteType>(qGreen(colors_[i])),
                                    static_cast<GifByteType>(qBlue(colors_[i]))};
        }
        // giflib copies the table, so the local vector may go. The caller owns the map, which is
        // null when memory ran out.
        return GifMakeMapObject(size, table.data());
    }

    // The width must be that of the picture last built, as it is the stride of the indices.
    GifPixelType* Row(int y, int width) {
        return indices_.data() + static_cast<std::size_t>(y) * width;
    }

private:
    // Gives colours their indices in the order they first appear. A full table still finds the
    // colours it holds; only a new one gives -1.
    int IndexOf(QRgb color) {
        const auto found = std::find(colors_.begin(), colors_.end(), color);
        if (found != colors_.end())
            return static_cast<int>(found - colors_.begin());
        if (colors_.size() == kMaxColors)
            return -1;
        colors_.push_back(color);
        return static_cast<int>(colors_.size()) - 1;
    }

    std::vector<QRgb> colors_;
    std::vector<GifPixelType> indices_;
};

// The loop extension: play the frames again and again.
bool PutLoopForever(GifFileType* gif) {
    static const GifByteType kApplication[] = {'N', 'E', 'T', 'S', 'C', 'A',
                                               'P', 'E', '2', '.', '0'};
    // Sub-block number 1, then a 16-bit repeat count with the low byte first; a count of 0 means
    // endless.
    static const GifByteType kLoop[] = {1, 0, 0};
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof kApplication, kApplication) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof kLoop, kLoop) == GIF_OK &&
           EGifPutExtensionTrailer(gif) == GIF_OK;
}

// Writes the graphics control block, which applies to the image that follows it, so it has to come
// before that image's descriptor. The delay is in hundredths of a second.
bool PutDelay(GifFileType* gif, int delay) {
    GraphicsControlBlock control{};
    // The old picture may stay on the screen because each frame is opaque and covers all of it.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType bytes[4];
    const auto size = EGifGCBToExtension(&control, bytes);
    return EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(size), bytes) == GIF_OK;
}

}  // namespace

// Four frames give 0 1 2 3, and with ping-pong 0 1 2 3 2 1, after which the repeat begins at 0
// again. With one or two frames the way back is empty, so ping-pong changes nothing.
std::vector<int> GifFrameOrder(int count, bool pingPong) {
    const int frames = std::clamp(count, 1, FRAME_COUNT);
    std::vector<int> order;
    for (int f = 0; f < frames; ++f)
        order.push_back(f);
    if (pingPong) {
        for (int f = frames - 2; f >= 1; --f)
            order.push_back(f);
    }
    return order;
}

std::optional<std::string> EncodeAnimatedGif(const CFrameStore& store, int chipType,
                                             const GifExportOptions& options, QString& error,
                                             JobProgress* progress) {
    // Cleared first because a return without bytes and with an empty error is how the caller
    // recognises a cancelled export.
    error.clear();
    const FrameShape shape = CFrameStore::Shape(chipType);
    const std::vector<int> order = GifFrameOrder(options.count, options.pingPong);
    // Counts the pictures shown, not the different frames: 400 frames in ping-pong make 798 steps
    // of progress.
    const int count = static_cast<int>(order.size());
    const PictureStyle style{options.look, std::clamp(options.cell, kMinPictureCell, kMaxGifCell),
                             options.pixelPerLed};
    const int delay = GifFrameDelay(options.interval);
    if (progress != nullptr)
        progress->SetTotal(count);

    // Declared before the encoder so that it is destroyed after it: closing on an early return can
    // still append bytes here.
    std::string out;
    int code = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&out, AppendToString, &code));
    if (!gif) {
        error = GifError(code);
        return std::nullopt;
    }
    // Reads the error code from the encoder, so it can only be used while gif still owns it.
    const auto failed = [&]() -> std::optional<std::string> {
        error = GifError(gif->Error);
        return std::nullopt;
    };
    // Selects the format version that has extensions. It must be set before the screen descriptor,
    // as the file's header is written with that.
    EGifSetGifVersion(gif.get(), true);

    IndexedPicture indexed;
    for (int f = 0; f < count; ++f) {
        if (Cancelled(progress))
            return std::nullopt;
        const int frame = order[static_cast<std::size_t>(f)];
        const QImage picture =
            RenderFramePicture(store.Frame(chipType, frame), shape.rows, shape.columns, style);
        // Shape and style are the same for all frames, so the size of the first picture serves as
        // the screen size for the whole file.
        const int width = picture.width();
        const int height = picture.height();
        if (f == 0) {
            // The null pointer means no global colour table; each image brings its own.
            if (EGifPutScreenDesc(gif.get(), width, height, 8, 0, nullptr) != GIF_OK ||
                !PutLoopForever(gif.get()))
                return failed();
        }
        if (!indexed.Build(picture)) {
            error =
                QStringLiteral("frame %1 has more than %2 colours").arg(frame + 1).arg(kMaxColors);
            return std::nullopt;
        }
        // giflib copies the map for the image descriptor, so this one can be freed at the end of
        // each round.
        const std::unique_ptr<ColorMapObject, MapFreer> map(indexed.MakeColorMap());
        if (!map) {
            error = GifError(E_GIF_ERR_NOT_ENOUGH_MEM);
            return std::nullopt;
        }
        if (!PutDelay(gif.get(), delay) ||
            EGifPutImageDesc(gif.get(), 0, 0, width, height, false, map.get()) != GIF_OK)
            return failed();
        for (int y = 0; y < height; ++y) {
            if (EGifPutLine(gif.get(), indexed.Row(y, width), width) != GIF_OK)
                return failed();
        }
        if (progress != nullptr)
            progress->SetDone(f + 1);
    }
    // Closing writes the end of the file, so its result counts too. The pointer is released first,
    // or the deleter would close the encoder a second time; the error comes through code because
    // the encoder is gone by then.
    if (EGifCloseFile(gif.release(), &code) != GIF_OK) {
        error = GifError(code);
        return std::nullopt;
    }
    return out;
}

bool WriteAnimatedGif(const CFrameStore& store, int chipType, const GifExportOptions& options,
                      const QString& path, QString& error, QString* inPlaceNote,
                      JobProgress* progress) {
    // Goes through UTF-16 so that characters outside the local 8-bit encoding survive.
    const std::filesystem::path target(path.toStdU16String());
    // Refuse a path that cannot be saved before the frames are encoded.
    std::string reason;
    if (!CheckSaveTarget(target, reason)) {
        error = QStringLiteral("Cannot write %1: %2").arg(path, QString::fromStdString(reason));
        return false;
    }
    QString encodeError;
    const std::optional<std::string> bytes =
        EncodeAnimatedGif(store, chipType, options, encodeError, progress);
    if (!bytes) {
        // An empty encoder error means cancelled and is passed on empty, without the prefix that
        // would turn it into a failure message.
        error = encodeError.isEmpty()
                    ? QString()
                    : QStringLiteral("Cannot write %1: %2").arg(path, encodeError);
        return false;
    }
    const SaveResult saved = SaveFile(target, *bytes);
    if (!saved.ok) {
        error =
            QStringLiteral("Cannot write %1: %2").arg(path, QString::fromStdString(saved.error));
        return false;
    }
    if (inPlaceNote != nullptr)
        *inPlaceNote = QString::fromStdString(InPlaceNote(target, saved.inPlace));
    error.clear();
    return true;
}

}  // namespace qmx
