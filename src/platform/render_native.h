#pragma once
// Private to the engine: the GL name behind a texture, for engine code that
// hands textures to other GL users (the UI's images). Game code never
// includes this.

#include <cstdint>

namespace platform {

class renderer;
class texture;

// Brings `t`'s GPU copy up to date through `r`'s texture cache (the same copy
// materials sample, so it follows t.version() and dies with `t`) and returns
// its GL texture name. 0 when `r` is not a live GL renderer: null, headless,
// or already destroyed (the pointer is only compared, never followed then).
// Main thread, with r's context current; may leave GL_TEXTURE_2D rebound.
std::uint32_t native_texture_name(const renderer* r, const texture& t);

}  // namespace platform
