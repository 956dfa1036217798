/*
 * Takes one frame from a video with libffmpegthumbnailer and returns it as a fitted QImage. The
 * library's handles are owned by smart pointers, its error messages reach a per-thread string
 * through a callback, and its raw RGB buffer is checked before Qt reads it. If no usable frame
 * comes back, the result carries NoVideoFrame, with the first message as detail where there is
 * one.
 */
#include "thumbnails/picture_sources.h"

#include <QFile>

#include <libffmpegthumbnailer/videothumbnailerc.h>

#include <exception>
#include <memory>
#include <string>

namespace {

// What libffmpegthumbnailer reported while this thread made its current frame (its callback takes
// no context of its own).
thread_local std::string t_first_error;

// Keeps the first error only; later ones, other log levels and null messages are ignored.
void note_message(ThumbnailerLogLevel level, const char *message)
{
    if (level == ThumbnailerLogLevelError && t_first_error.empty() && message)
        t_first_error = message;
}

// One overload for each kind of handle, so both smart pointers can share this deleter type.
struct ThumbnailerDeleter {
    void operator()(video_thumbnailer *thumbnailer) const { video_thumbnailer_destroy(thumbnailer); }
    void operator()(image_data *data) const { video_thumbnailer_destroy_image_data(data); }
};

} // namespace

namespace picture_sources {

MadePicture from_video(const QString &path, int pixels)
{
    MadePicture made;
    const std::unique_ptr<video_thumbnailer, ThumbnailerDeleter> thumbnailer(video_thumbnailer_create());
    const std::unique_ptr<image_data, ThumbnailerDeleter> data(video_thumbnailer_create_image_data());
    if (!thumbnailer || !data) {
        made.failure = ThumbnailFailure::NoVideoFrame;
        return made;
    }
    thumbnailer->seek_percentage = 10;
    thumbnailer->maintain_aspect_ratio = 1;
    thumbnailer->prefer_embedded_metadata = 0; // the video's own frame, not a cover picture
    thumbnailer->thumbnail_image_type = Rgb;
    video_thumbnailer_set_size(thumbnailer.get(), pixels, pixels);
    // Threads are reused, so an earlier video's message would otherwise be reported for this one.
    t_first_error.clear();
    video_thumbnailer_set_log_callback(thumbnailer.get(), note_message);
    // Stays -1 when the call throws, which sends both catch branches into the failure check below.
    int status = -1;
    try {
        status = video_thumbnailer_generate_thumbnail_to_buffer(
            thumbnailer.get(), QFile::encodeName(path).constData(), data.get());
    } catch (const std::exception &error) {
        t_first_error = error.what();
    } catch (...) {
    }
    const int width = data->image_data_width;
    const int height = data->image_data_height;
    // Three bytes per pixel are needed: 128 by 72 takes 27,648. The product is computed in 64 bits
    // so that large dimensions cannot overflow an int.
    if (status != 0 || !data->image_data_ptr || width <= 0 || height <= 0
        || qint64(data->image_data_size) < qint64(width) * height * 3) {
        made.failure = ThumbnailFailure::NoVideoFrame;
        made.detail = QString::fromUtf8(t_first_error).trimmed();
        return made;
    }
    // The view only borrows the library's buffer, with rows packed at width * 3 bytes. Converting
    // the format makes a copy of the pixels, which has to happen before `data` frees the buffer on
    // return.
    const QImage view(data->image_data_ptr, width, height, width * 3, QImage::Format_RGB888);
    made.image = fitted(view.convertToFormat(QImage::Format_RGB32), pixels);
    made.source = ThumbnailSource::Video;
    return made;
}

} // namespace picture_sources
