/*
 * Loads a picture file into a bitmap, or fills a picture_load_error and returns nothing. The path
 * is first opened only to check that it is a regular file. The size in the header is tested
 * against the limits before any decoding, gdk-pixbuf then decodes the file, and the decoded size
 * is tested again. Each row is then copied into the bitmap as premultiplied ARGB words through a
 * pixel_access, and every refusal goes through refuse, which sets the code and the reason
 * together.
 */
#include "platform/gfx/bitmap.h"

#include "platform/files/regular_file.h"
#include "platform/files/unique_fd.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform::gfx {

namespace {

struct pixbuf_release {
    void operator()(GdkPixbuf* pixbuf) const { g_object_unref(pixbuf); }
};

std::optional<bitmap> refuse(picture_load_error& error, int code, std::string reason)
{
    error = {code, std::move(reason)};
    return std::nullopt;
}

bool too_large(long long width, long long height)
{
    return width > max_picture_side || height > max_picture_side || width * height > max_picture_pixels;
}

std::string size_reason(long long width, long long height)
{
    return "the picture is " + std::to_string(width) + " x " + std::to_string(height)
        + " pixels; at most " + std::to_string(max_picture_side) + " a side and "
        + std::to_string(max_picture_pixels / 1'000'000) + " megapixels can be shown";
}

}

std::optional<bitmap> bitmap::load(const std::string& path, picture_load_error& error)
{
    // A file that cannot be opened says why in the system's words. Anything but a regular
    // file is refused: the decoder would wait on a named pipe until someone wrote to it.
    {
        // The descriptor is closed when this block ends. O_NONBLOCK keeps the open itself from
        // waiting on a named pipe.
        const files::unique_fd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat info {};
        if (file.get() < 0 || ::fstat(file.get(), &info) != 0)
            return refuse(error, errno, path + ": " + std::strerror(errno));
        if (!S_ISREG(info.st_mode))
            return refuse(error, EINVAL, path + ": " + files::file_kind_problem(info.st_mode));
    }
    int width = 0;
    int height = 0;
    // The size from the header first, so an oversized picture is never decoded.
    if (gdk_pixbuf_get_file_info(path.c_str(), &width, &height) && too_large(width, height))
        return refuse(error, E2BIG, size_reason(width, height));
    GError* failure = nullptr;
    std::unique_ptr<GdkPixbuf, pixbuf_release> pixbuf(gdk_pixbuf_new_from_file(path.c_str(), &failure));
    if (!pixbuf) {
        // The code and message are copied out before g_error_free releases them; with no GError
        // the code is -1 and the reason is fixed.
        picture_load_error why {failure ? failure->code : -1, failure ? failure->message : "unreadable picture"};
        if (failure)
            g_error_free(failure);
        return refuse(error, why.code, std::move(why.reason));
    }
    // Checked again after decoding, because the header check above is skipped whenever
    // gdk_pixbuf_get_file_info reads no size.
    width = gdk_pixbuf_get_width(pixbuf.get());
    height = gdk_pixbuf_get_height(pixbuf.get());
    if (too_large(width, height))
        return refuse(error, E2BIG, size_reason(width, height));

    // The decoder's rows of R, G, B (and A) bytes become cairo's premultiplied native words.
    bitmap picture = blank(width, height);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf.get());
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf.get());
    const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf.get());
    {
        pixel_access access(picture);
        for (int y = 0; y < height; ++y) {
            // Multiplying in ptrdiff_t keeps y times stride from overflowing int on tall pictures.
            const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
            for (int x = 0; x < width; ++x) {
                const guchar* p = row + static_cast<std::ptrdiff_t>(x) * channels;
                const std::uint32_t a = alpha ? p[3] : 255;
                // Rounds to the nearest value: red 200 under alpha 128 gives (25600 + 127) / 255 =
                // 100. With alpha 255 every channel comes back unchanged.
                auto premultiplied = [a](guchar c) { return (static_cast<std::uint32_t>(c) * a + 127) / 255; };
                access.raw(x, y) = (a << 24) | (premultiplied(p[0]) << 16) | (premultiplied(p[1]) << 8) | premultiplied(p[2]);
            }
        }
    }
    return picture;
}

}
