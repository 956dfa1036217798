/*
 * Makes a reduced picture from a HEIF-family file through libheif. from_heif opens the file, takes
 * the main picture's handle, picks the smallest embedded thumbnail that is big enough and decodes
 * it, or decodes the main picture when there is none or its decoding fails. Every libheif object
 * goes into an owning pointer as soon as it is received, so early returns release it. Failures are
 * returned as a MadePicture with a reason and libheif's own words.
 */
#include "thumbnails/picture_sources.h"

#include <QFile>

#include <libheif/heif.h>

#include <memory>
#include <mutex>
#include <vector>

namespace {

// One overload for each libheif type lets a single deleter serve all three pointer aliases.
// unique_ptr does not call it for a null pointer.
struct HeifDeleter {
    void operator()(heif_context *context) const { heif_context_free(context); }
    void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
    void operator()(heif_image *image) const { heif_image_release(image); }
};
using HeifContext = std::unique_ptr<heif_context, HeifDeleter>;
using HeifHandle = std::unique_ptr<heif_image_handle, HeifDeleter>;
using HeifImage = std::unique_ptr<heif_image, HeifDeleter>;

void set_up_heif_once()
{
    // Pictures may be made on several threads; call_once runs the set-up once and makes the other
    // callers wait until it is done.
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

QString words_of(const heif_error &error)
{
    // The message pointer may be null, and fromUtf8 would then give an empty reason.
    return QString::fromUtf8(error.message ? error.message : "libheif failed");
}

// Image, original size and source keep their defaults, so a failure carries nothing from a
// half-made picture.
MadePicture failed(ThumbnailFailure failure, const QString &detail)
{
    MadePicture made;
    made.failure = failure;
    made.detail = detail;
    return made;
}

// The handle's picture as libheif shows it (rotated and mirrored as the file says), 8 bits a channel.
QImage decoded(const heif_image_handle *handle, QString *detail)
{
    heif_image *raw = nullptr;
    const heif_error error
        = heif_decode_image(handle, &raw, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr);
    // Taken over before the error check, so the image is released on each way out.
    HeifImage image(raw);
    if (error.code != heif_error_Ok || !image) {
        *detail = words_of(error);
        return QImage();
    }
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    // RGBA takes 4 bytes a pixel, so a picture 100 pixels wide needs rows of at least 400 bytes; a
    // shorter stride would make QImage read outside its row.
    if (!plane || width <= 0 || height <= 0 || stride < width * 4) {
        *detail = QStringLiteral("libheif gave no picture");
        return QImage();
    }
    // This QImage only borrows libheif's memory, which is freed when the function returns. Both
    // copy() and the conversion to another format give the result pixels of its own. Without an
    // alpha channel the fourth byte has no use, hence RGB32.
    const QImage view(plane, width, height, stride, QImage::Format_RGBA8888);
    return heif_image_handle_has_alpha_channel(handle) ? view.copy()
                                                       : view.convertToFormat(QImage::Format_RGB32);
}

} // namespace

namespace picture_sources {

MadePicture from_heif(const QString &path, int pixels)
{
    set_up_heif_once();
    HeifContext context(heif_context_alloc());
    if (!context)
        return failed(ThumbnailFailure::Damaged, QStringLiteral("libheif failed"));
    // One thread a picture: the service bounds how many pictures are made at once.
    heif_context_set_max_decoding_threads(context.get(), 1);
    heif_error error
        = heif_context_read_from_file(context.get(), QFile::encodeName(path).constData(), nullptr);
    // Only an unsupported file type counts as Unsupported; other read errors, such as a file that
    // cannot be opened, end up as Damaged.
    if (error.code != heif_error_Ok)
        return failed(error.code == heif_error_Unsupported_filetype ? ThumbnailFailure::Unsupported
                                                                    : ThumbnailFailure::Damaged,
            words_of(error));
    heif_image_handle *raw_primary = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &raw_primary);
    HeifHandle primary(raw_primary);
    if (error.code != heif_error_Ok || !primary)
        return failed(ThumbnailFailure::Damaged, words_of(error));

    MadePicture made;
    // The main picture's size, reported even when a thumbnail supplies the image.
    made.original
        = QSize(heif_image_handle_get_width(primary.get()), heif_image_handle_get_height(primary.get()));
    made.source = ThumbnailSource::Heif;

    // The smallest of the file's own thumbnails that is big enough, if any.
    const int count = heif_image_handle_get_number_of_thumbnails(primary.get());
    // A negative count gives an empty list, so the loop below does not run.
    std::vector<heif_item_id> ids(size_t(qMax(count, 0)));
    if (count > 0)
        heif_image_handle_get_list_of_thumbnail_IDs(primary.get(), ids.data(), count);
    HeifHandle chosen;
    int chosen_side = 0;
    for (const heif_item_id id : ids) {
        heif_image_handle *raw_thumbnail = nullptr;
        // A thumbnail that cannot be opened is passed over, since the main picture is still there
        // to fall back on.
        if (heif_image_handle_get_thumbnail(primary.get(), id, &raw_thumbnail).code != heif_error_Ok)
            continue;
        HeifHandle thumbnail(raw_thumbnail);
        const int side = qMax(
            heif_image_handle_get_width(thumbnail.get()), heif_image_handle_get_height(thumbnail.get()));
        // With 256 pixels asked for and thumbnails of 160, 320 and 512, the 160 is too small, the
        // 320 is taken and the 512 is not smaller. Of two equal sizes the first stays.
        if (side >= pixels && (!chosen || side < chosen_side)) {
            chosen = std::move(thumbnail);
            chosen_side = side;
        }
    }
    if (chosen) {
        // A failed decode here is not final: control goes on to the main picture.
        made.image = decoded(chosen.get(), &made.detail);
        if (!made.image.isNull()) {
            made.image = fitted(made.image, pixels);
            made.detail.clear();
            return made;
        }
    }
    made.image = decoded(primary.get(), &made.detail);
    if (made.image.isNull())
        return failed(ThumbnailFailure::Damaged, made.detail);
    made.image = fitted(made.image, pixels);
    // May still hold the words of a thumbnail that failed to decode; a picture that was made
    // carries no failure text.
    made.detail.clear();
    return made;
}

} // namespace picture_sources
