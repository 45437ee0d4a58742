/*
 * Builds small WAV files in memory and checks what parse_wav makes of them, then checks the sounds
 * the synth functions return. A wav_spec describes one file and make_wav turns it into bytes. Bad
 * files come either from a changed spec or from a good image with bytes overwritten, cut off or
 * renamed. Those edits use fixed offsets, so they depend on the chunk order and sizes that
 * make_wav writes. The synth tests look at frame counts, peaks and sample values of the returned
 * data.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/audio.h"

namespace platform {
namespace {

// The defaults describe a valid mono 16-bit file holding the little-endian samples 1 and 32767, so
// a test sets just the fields it wants to differ. Nothing ties data to bits or channels: a test
// that changes those must also supply fitting data, or the mismatch becomes part of the file.
struct wav_spec {
    uint16_t format = 1;
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 16;
    // A value of 0 or more is written as it stands and also feeds the byte rate.
    int block_align = -1;  // -1: correct value
    std::vector<uint8_t> data = {0x01, 0x00, 0xFF, 0x7F};
};

// Low byte first, as RIFF stores numbers. The casts drop the bits above 16, so put32 can pass its
// upper half after a plain shift.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void tag(std::vector<uint8_t>& out, const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(t[i]));
}

// Layout: 12 bytes of RIFF header, 12 of LIST chunk, 24 of fmt chunk, then 8 bytes of data header
// and the samples. With the default spec that is 60 bytes, with the LIST size at offset 16 and the
// data tag at offset 48.
std::vector<uint8_t> make_wav(const wav_spec& s) {
    std::vector<uint8_t> out;
    tag(out, "RIFF");
    put32(out, 0);  // patched below
    tag(out, "WAVE");
    tag(out, "LIST");  // a chunk readers must skip, odd-sized to test padding
    put32(out, 3);
    // Four bytes go out although the chunk size says 3: the last is the pad byte that RIFF puts
    // after an odd-sized chunk. A reader that ignores it looks for the fmt tag one byte too early.
    out.insert(out.end(), {'a', 'b', 'c', 0});
    tag(out, "fmt ");
    put32(out, 16);
    put16(out, s.format);
    put16(out, s.channels);
    put32(out, s.rate);
    // Bytes per frame: mono 16-bit gives 1 * 16 / 8 = 2, and so does 8-bit stereo with 2 * 8 / 8.
    const uint32_t align =
        s.block_align >= 0 ? static_cast<uint32_t>(s.block_align) : s.channels * s.bits / 8u;
    put32(out, s.rate * align);
    put16(out, align);
    put16(out, s.bits);
    tag(out, "data");
    put32(out, static_cast<uint32_t>(s.data.size()));
    out.insert(out.end(), s.data.begin(), s.data.end());
    // The RIFF size leaves out the tag and the size field themselves, so the default 60-byte file
    // stores 52. It can be filled in no earlier than here, once the data has been appended.
    const uint32_t riff = static_cast<uint32_t>(out.size() - 8);
    std::memcpy(out.data() + 4, &riff, 4);  // little-endian hosts only, as the game ships
    return out;
}

TEST(audio_wav, reads_16_bit_and_widens_8_bit) {
    auto r16 = parse_wav(make_wav({}), "a.wav");
    ASSERT_TRUE(r16) << r16.error;
    EXPECT_EQ(r16.sound->sample_rate, 8000);
    EXPECT_EQ(r16.sound->samples, (std::vector<int16_t>{1, 32767}));

    wav_spec s8;
    s8.bits = 8;
    s8.channels = 2;
    s8.data = {0, 128, 255, 64};
    auto r8 = parse_wav(make_wav(s8), "b.wav");
    ASSERT_TRUE(r8) << r8.error;
    EXPECT_EQ(r8.sound->channels, 2);
    EXPECT_EQ(r8.sound->frames(), 2);
    // 8-bit WAV samples are unsigned with silence at 128, so widening is (v - 128) * 256: 0
    // becomes -32768, 255 becomes 127 * 256 = 32512 and 64 becomes -16384.
    EXPECT_EQ(r8.sound->samples, (std::vector<int16_t>{-32768, 0, 32512, -16384}));
    // Length counts frames, not samples: four stereo samples are two frames.
    EXPECT_FLOAT_EQ(r8.sound->length(), 2.0f / 8000.0f);
}

TEST(audio_wav, rejects_malformed_files_with_a_reason) {
    struct bad_case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* expected;
    };
    // Starts from a fresh default spec on every call, so a change made for one case can't leak
    // into the next.
    const auto with = [](auto change) {
        wav_spec s;
        change(s);
        return make_wav(s);
    };
    // Cuts three of the four sample bytes while the data header still claims 4, hence "only 1
    // remain" in the expected message.
    auto truncated = make_wav({});
    truncated.resize(truncated.size() - 3);
    // Offset 8 holds the form type. The RIFF tag stays right, so the reader has to check both.
    auto not_wave = make_wav({});
    std::memcpy(not_wave.data() + 8, "AVI ", 4);
    auto huge_chunk = make_wav({});
    // With a size of 0xFFFFFFFF, adding it to an offset in 32 bits would wrap around and appear to
    // fit. The expected message shows the full 4294967295.
    huge_chunk[16] = 0xFF;  // LIST size
    huge_chunk[17] = 0xFF;
    huge_chunk[18] = 0xFF;
    huge_chunk[19] = 0xFF;
    // A bare header whose size of 4 covers the WAVE tag, so the missing chunk is what there is to
    // complain about.
    std::vector<uint8_t> no_fmt = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
    auto no_data = make_wav({});
    // The last 12 bytes are the data tag, its size and four sample bytes. Renaming the tag turns
    // them into an unknown chunk, which gets skipped.
    std::memcpy(no_data.data() + no_data.size() - 12, "junk", 4);

    const bad_case cases[] = {
        {"empty", {}, "too short"},
        {"not riff/wave", not_wave, "not a RIFF/WAVE"},
        {"data cut short", truncated, "claims 4 bytes but only 1 remain"},
        {"chunk size overflow", huge_chunk, "claims 4294967295 bytes"},
        {"no fmt", no_fmt, "no fmt chunk"},
        {"no data", no_data, "no data chunk"},
        {"float format", with([](wav_spec& s) { s.format = 3; }), "format 3 is not PCM"},
        {"24-bit", with([](wav_spec& s) {
             // Six bytes are two whole 3-byte frames, which leaves the bit depth as the one thing
             // to reject.
             s.bits = 24;
             s.data.resize(6);
         }),
         "24-bit samples"},
        {"six channels", with([](wav_spec& s) { s.channels = 6; }), "6 channels"},
        {"zero channels", with([](wav_spec& s) { s.channels = 0; }), "0 channels"},
        {"zero rate", with([](wav_spec& s) { s.rate = 0; }), "sample rate 0"},
        {"absurd rate", with([](wav_spec& s) { s.rate = 50'000'000; }), "out of range"},
        {"bad block align", with([](wav_spec& s) { s.block_align = 7; }), "block align 7"},
        {"empty data", with([](wav_spec& s) { s.data.clear(); }), "no samples"},
        {"partial frame", with([](wav_spec& s) { s.data.resize(3); }), "not a whole number"},
    };
    for (const bad_case& c : cases) {
        const auto r = parse_wav(c.bytes, "bad.wav");
        EXPECT_FALSE(r) << c.what;
        EXPECT_NE(r.error.find(c.expected), std::string::npos) << c.what << ": " << r.error;
        // Searching backwards from position 0 can match at the very start alone, so the message
        // has to begin with the file name that was passed in.
        EXPECT_EQ(r.error.rfind("bad.wav: ", 0), 0u) << c.what << ": " << r.error;
    }
}

TEST(audio_wav, load_reports_missing_file) {
    const auto r = load_wav("/nonexistent/click.wav");
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find("cannot open"), std::string::npos);
}

TEST(audio_synth, lengths_follow_seconds_and_rate) {
    struct length_case {
        float seconds;
        int rate;
        int64_t frames;
    };
    // Fractions of a frame are dropped: a third of a second at 1000 frames per second gives 333.
    // Negative and NaN lengths give an empty sound, as converting them straight to a frame count
    // would not give a usable number.
    const length_case cases[] = {{0.1f, 22050, 2205}, {0.5f, 44100, 22050}, {1.0f / 3.0f, 1000, 333},
                                 {0.0f, 22050, 0},    {-1.0f, 22050, 0},    {NAN, 22050, 0}};
    for (const length_case& c : cases) {
        synth_params p;
        p.seconds = c.seconds;
        const sound_data d = synthesize(p, c.rate);
        EXPECT_EQ(d.frames(), c.frames) << c.seconds;
        EXPECT_EQ(d.channels, 1);
        EXPECT_EQ(d.sample_rate, c.rate);
    }
    // The tolerance is one frame, since a sound lasts a whole number of frames.
    EXPECT_NEAR(synth_beep(880.0f, 0.12f).length(), 0.12f, 1.0f / k_synth_sample_rate);
    EXPECT_GT(synth_click().frames(), 0);
    // The argument selects the variation: different numbers give different samples, and the same
    // number repeats them exactly.
    EXPECT_NE(synth_footstep(1).samples, synth_footstep(2).samples);
    EXPECT_EQ(synth_footstep(3).samples, synth_footstep(3).samples);
}

TEST(audio_synth, every_wave_stays_within_amplitude_and_envelope_ends_silent) {
    // Running up to count means that a wave added before it is tested here without further
    // changes.
    for (int w = 0; w < static_cast<int>(synth_wave::count); ++w) {
        synth_params p;
        p.wave = static_cast<synth_wave>(w);
        p.amplitude = 0.5f;
        p.seconds = 0.05f;
        p.frequency = 300.0f;
        p.end_frequency = 1200.0f;
        const sound_data d = synthesize(p);
        int peak = 0;
        for (int16_t s : d.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
        // Half of full scale is 16383.5, so 16384 leaves room for rounding up. The lower bound
        // catches a wave that comes out silent or nearly so.
        EXPECT_LE(peak, 16384) << w;
        EXPECT_GT(peak, 1000) << w;
        EXPECT_LE(std::abs(d.samples.back()), 64) << w;  // the release reaches zero
    }
}

TEST(audio_synth, concat_and_mix_combine_parts) {
    const sound_data a = synth_beep(440.0f, 0.1f);
    const sound_data b = synth_click();
    const sound_data parts[] = {a, b};
    // Joining adds up the frames, while mixing lasts as long as the longer input.
    EXPECT_EQ(concat(parts).frames(), a.frames() + b.frames());
    const sound_data m = mix(a, b);
    EXPECT_EQ(m.frames(), std::max(a.frames(), b.frames()));
    // Parts with different sample rates are refused with an empty result instead of being
    // resampled.
    sound_data other_rate = b;
    other_rate.sample_rate = 8000;
    const sound_data mismatched[] = {a, other_rate};
    EXPECT_TRUE(concat(mismatched).samples.empty());
    EXPECT_TRUE(mix(a, other_rate).samples.empty());
}

}  // namespace
}  // namespace platform
