// CPU-side textures and render targets.

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/render.h"

namespace platform {

namespace {

// Returns a side that is at least 1 and at most k_max_size, so a bad size costs a warning rather
// than a failed construction; 0 and -5 both become 1.
int clamp_side(int v, std::string_view what, std::string_view axis) {
    if (v >= 1 && v <= texture::k_max_size) return v;
    const int c = std::clamp(v, 1, texture::k_max_size);
    log_warning(cat(what, ": ", axis, " ", v, " is outside 1..", texture::k_max_size, ", using ", c));
    return c;
}

// Rounds to the nearest step: 0.5 * 255 = 127.5 is stored as 128 and reads back as about 0.502.
uint8_t to_byte(float v) {
    if (!(v > 0.0f)) return 0;  // NaN reads as 0
    if (v >= 1.0f) return 255;
    return uint8_t(std::lround(v * 255.0f));
}

}  // namespace

texture::texture(int width, int height, std::string_view what)
    : m_width(clamp_side(width, what, "width")), m_height(clamp_side(height, what, "height")) {}

texture2d::texture2d(int width, int height) : texture(width, height, "texture2d") {
    // Sized from the clamped members, not the arguments, and widened before multiplying so the
    // product cannot overflow int. Filling with 255 starts the texture opaque white.
    m_rgba.assign(size_t(m_width) * size_t(m_height) * 4, 255);
}

bool texture2d::set_pixel(int x, int y, const vec4& color) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return false;
    // Rows are packed without padding, four bytes a pixel: in a texture 4 wide, pixel (1, 2)
    // starts at byte (2 * 4 + 1) * 4 = 36.
    uint8_t* p = &m_rgba[(size_t(y) * size_t(m_width) + size_t(x)) * 4];
    p[0] = to_byte(color.r);
    p[1] = to_byte(color.g);
    p[2] = to_byte(color.b);
    p[3] = to_byte(color.a);
    return true;
}

vec4 texture2d::get_pixel(int x, int y) const {
    // Transparent black is also a legal stored colour, so this result alone does not tell a caller
    // that the position was outside.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return vec4(0.0f);
    const uint8_t* p = &m_rgba[(size_t(y) * size_t(m_width) + size_t(x)) * 4];
    return vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

bool texture2d::set_pixels(std::span<const vec4> colors) {
    // Checked before any write, so a wrong count leaves the old pixels whole.
    if (colors.size() != size_t(m_width) * size_t(m_height)) {
        log_error(cat("texture2d::set_pixels: ", colors.size(), " colours for a ", m_width, "x", m_height,
                      " texture"));
        return false;
    }
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) set_pixel(x, y, colors[size_t(y) * size_t(m_width) + size_t(x)]);
    return true;
}

void texture2d::fill(const vec4& color) {
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) set_pixel(x, y, color);
}

render_texture::render_texture(int width, int height, bool with_depth)
    : texture(width, height, "render_texture"), m_depth(with_depth) {
    m_wrap = texture_wrap::clamp;
}

void render_texture::resize(int width, int height) {
    m_width = clamp_side(width, "render_texture::resize", "width");
    m_height = clamp_side(height, "render_texture::resize", "height");
    // Counts even when the size stays the same, so every resize call reads as a change.
    ++m_version;
}

}  // namespace platform
