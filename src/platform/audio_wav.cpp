// RIFF/WAVE reader. Every size field is checked against the bytes actually
// present before it is used, so truncated or hostile files give an error.
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/audio.h"
#include "platform/log.h"

namespace platform {
namespace {

constexpr uint16_t k_format_pcm = 1;
constexpr uint16_t k_format_extensible = 0xFFFE;
// The limit also keeps the rate well within int, to which it is converted for sound_data.
constexpr uint32_t k_max_sample_rate = 384000;

// Assembled byte by byte, so neither the host's byte order nor the pointer's alignment matters.
// The caller must have checked that two bytes are there.
uint16_t read_u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t read_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
// Compares exactly four bytes and needs no terminator in the file data.
bool tag_is(const uint8_t* p, const char* tag) {
    return std::memcmp(p, tag, 4) == 0;
}

sound_result fail(std::string_view name, std::string_view what) {
    return {std::nullopt, cat(name, ": ", what)};
}

}  // namespace

// Walks the chunk list once, taking the format and the data range, and converts the samples only
// after the walk has ended. Chunks with other tags are skipped by their size.
sound_result parse_wav(std::span<const uint8_t> bytes, std::string_view name) {
    if (bytes.size() < 12) return fail(name, "too short for a RIFF header");
    if (!tag_is(bytes.data(), "RIFF") || !tag_is(bytes.data() + 8, "WAVE"))
        return fail(name, "not a RIFF/WAVE file");

    bool have_format = false;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t block_align = 0;
    uint16_t bits = 0;
    std::span<const uint8_t> data;
    bool have_data = false;

    size_t at = 12;
    // Fewer than eight bytes cannot hold a chunk header, so such a tail ends the walk without an
    // error. This also covers a position one past the end after a missing pad byte.
    while (at + 8 <= bytes.size()) {
        const uint8_t* chunk = bytes.data() + at;
        const uint32_t size = read_u32(chunk + 4);
        const size_t body = at + 8;
        // The loop condition guarantees body <= bytes.size(), so the subtraction cannot wrap.
        // Adding size to body instead could overflow where size_t has 32 bits.
        if (size > bytes.size() - body)
            return fail(
                name, cat("chunk '", std::string_view(reinterpret_cast<const char*>(chunk), 4), "' at byte ",
                          at, " claims ", size, " bytes but only ", bytes.size() - body, " remain"));
        const uint8_t* p = bytes.data() + body;
        if (tag_is(chunk, "fmt ")) {
            if (have_format) return fail(name, "more than one fmt chunk");
            // The fields read below reach up to byte 15 of the chunk.
            if (size < 16) return fail(name, cat("fmt chunk of ", size, " bytes is shorter than 16"));
            uint16_t format = read_u16(p);
            channels = read_u16(p + 2);
            rate = read_u32(p + 4);
            block_align = read_u16(p + 12);
            bits = read_u16(p + 14);
            if (format == k_format_extensible) {
                // The real format is the first two bytes of the sub-format GUID.
                if (size < 40) return fail(name, "extensible fmt chunk shorter than 40 bytes");
                format = read_u16(p + 24);
            }
            if (format != k_format_pcm) return fail(name, cat("format ", format, " is not PCM"));
            if (channels != 1 && channels != 2)
                return fail(name, cat(channels, " channels (expected 1 or 2)"));
            if (bits != 8 && bits != 16) return fail(name, cat(bits, "-bit samples (expected 8 or 16)"));
            if (rate == 0 || rate > k_max_sample_rate)
                return fail(name, cat("sample rate ", rate, " Hz out of range"));
            // Stereo 16-bit must give 2 * 16 / 8 = 4. As channels and bits were checked first, a
            // matching block align is also nonzero, which the modulo after the loop relies on.
            if (block_align != channels * bits / 8)
                return fail(name, cat("block align ", block_align, " does not match ", channels, " x ", bits,
                                      " bits"));
            have_format = true;
        } else if (tag_is(chunk, "data")) {
            if (have_data) return fail(name, "more than one data chunk");
            if (!have_format) return fail(name, "data chunk before the fmt chunk");
            // Only a view into the caller's bytes; the samples are copied out before this function
            // returns.
            data = std::span<const uint8_t>(p, size);
            have_data = true;
        }
        // Chunks are padded to an even size; a missing final pad byte is harmless.
        at = body + size + (size & 1u);
    }

    if (!have_format) return fail(name, "no fmt chunk");
    if (!have_data) return fail(name, "no data chunk");
    if (data.empty()) return fail(name, "data chunk holds no samples");
    // A size of 10 with 4-byte frames is refused, so a stereo clip cannot end on half a frame.
    if (data.size() % block_align != 0)
        return fail(
            name, cat("data size ", data.size(), " is not a whole number of ", block_align, "-byte frames"));

    sound_data out;
    out.sample_rate = static_cast<int>(rate);
    out.channels = channels;
    // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and 255
    // becomes 32512.
    if (bits == 8) {
        out.samples.resize(data.size());
        for (size_t i = 0; i < data.size(); ++i)
            out.samples[i] = static_cast<int16_t>((static_cast<int>(data[i]) - 128) * 256);
    } else {
        // Counts single samples, not frames, so stereo data stays interleaved left and right.
        out.samples.resize(data.size() / 2);
        for (size_t i = 0; i < out.samples.size(); ++i)
            out.samples[i] = static_cast<int16_t>(read_u16(data.data() + 2 * i));
    }
    return {std::move(out), {}};
}

// Reads the whole file into memory and leaves all format checks to parse_wav, with the path
// serving as the name in error messages.
sound_result load_wav(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(path.string(), "cannot open");
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return fail(path.string(), "read error");
    return parse_wav(bytes, path.string());
}

}  // namespace platform
