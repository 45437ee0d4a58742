#pragma once
// RGBA8 images in memory and PNG files, for screenshots and tests.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// Rows top first, 4 bytes per pixel.
struct image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    bool valid() const {
        return width > 0 && height > 0 && rgba.size() == size_t(width) * size_t(height) * 4;
    }
    const uint8_t* pixel(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

// Reverses the row order in place (GL reads bottom row first).
void flip_rows(image& img);

// Writes a PNG. False, with the reason in `error`, when the image is not
// valid or the file cannot be written (a partial file is removed).
bool write_png(const image& img, const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace platform
