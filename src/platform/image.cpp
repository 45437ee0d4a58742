// PNG writing through stb_image_write (compiled into Debian's libstb).

#include "platform/image.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace platform {

void flip_rows(image& img) {
    if (!img.valid()) return;
    const size_t row = size_t(img.width) * 4;
    // Swaps rows in pairs from the outside in and stops where the indices meet, so the middle row
    // of an odd height stays put: with height 5 it swaps 0 with 4 and 1 with 3.
    for (int top = 0, bottom = img.height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(img.rgba.begin() + std::ptrdiff_t(size_t(top) * row),
                         img.rgba.begin() + std::ptrdiff_t(size_t(top + 1) * row),
                         img.rgba.begin() + std::ptrdiff_t(size_t(bottom) * row));
}

bool write_png(const image& img, const std::filesystem::path& path, std::string* error) {
    const auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (!img.valid())
        return fail("image is empty or its pixel buffer does not match " + std::to_string(img.width) + "x" +
                    std::to_string(img.height));
    // Cleared first so that a nonzero value after a failed write does not stem from some earlier
    // call.
    errno = 0;
    const int ok =
        stbi_write_png(path.string().c_str(), img.width, img.height, 4, img.rgba.data(), img.width * 4);
    if (!ok) {
        // Copied before the remove below, which can change errno and with it the reason reported.
        const int err = errno;
        std::error_code ec;
        // The error_code overload reports failure through ec instead of throwing; the result is
        // ignored.
        std::filesystem::remove(path, ec);
        return fail("cannot write " + path.string() +
                    (err ? std::string(": ") + std::strerror(err) : std::string()));
    }
    return true;
}

}  // namespace platform
