// Tiny offline synthesiser for interface sounds. Runs once per clip at load,
// so it favours clarity over speed.
#include <algorithm>
#include <cmath>

#include "platform/audio.h"
#include "platform/random.h"

namespace platform {
namespace {

constexpr double k_two_pi = 6.283185307179586;

// Gain of the envelope at time t of a sound `total` seconds long.
float envelope_at(const synth_envelope& e, double t, double total) {
    // Negative times count as zero, and so does NaN, because std::max(0.0f, x) keeps its first
    // argument when the comparison is false.
    double a = std::max(0.0f, e.attack);
    double d = std::max(0.0f, e.decay);
    double r = std::max(0.0f, e.release);
    const double parts = a + d + r;
    // Stages longer than the sound shrink by one common factor, so they keep their proportions and
    // the release starts just as the decay ends. With 0.1 s attack, 0.1 s decay and 0.2 s release
    // in a 0.2 s sound, k is 0.5 and they become 0.05, 0.05 and 0.1.
    if (parts > total && parts > 0.0) {
        const double k = total / parts;
        a *= k;
        d *= k;
        r *= k;
    }
    const double sustain = std::clamp(e.sustain, 0.0f, 1.0f);
    double level = sustain;
    // A zero attack or decay fails its comparison here, so neither division sees a zero divisor.
    if (t < a)
        level = t / a;
    else if (t < a + d)
        level = 1.0 - (1.0 - sustain) * (t - a) / d;
    // The release scales whatever level was reached, so it fades smoothly even when it begins
    // during another stage.
    if (r > 0.0 && t > total - r) level *= std::max(0.0, (total - t) / r);
    return static_cast<float>(level);
}

// Fixed sequence per seed on every device.
struct noise_source {
    uint32_t state;
    explicit noise_source(uint32_t seed) : state(seed) {}
    float next() {
        return static_cast<float>(xorshift32(state)) / 2147483648.0f - 1.0f;  // [-1, 1)
    }
};

// Scaling by 32767 keeps the range symmetric: -1 becomes -32767, and 0.5 becomes 16383.5, which
// rounds to 16384.
int16_t to_pcm(float v) {
    return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
}

}  // namespace

sound_data synthesize(const synth_params& p, int sample_rate) {
    sound_data out;
    out.sample_rate = sample_rate > 0 ? sample_rate : k_synth_sample_rate;
    out.channels = 1;
    // The negated test also catches NaN. The early result has its rate and channel count set but
    // holds no samples.
    if (!(p.seconds > 0.0f) || !std::isfinite(p.seconds)) return out;
    const auto frames = static_cast<size_t>(std::llround(static_cast<double>(p.seconds) * out.sample_rate));
    out.samples.resize(frames);

    const double rate = out.sample_rate;
    // Taken from the rounded frame count rather than p.seconds, so the release ends exactly where
    // the samples do.
    const double total = static_cast<double>(frames) / rate;
    const double f0 = std::max(0.0f, p.frequency);
    // An end frequency of zero or below means no sweep.
    const double f1 = p.end_frequency > 0.0f ? p.end_frequency : f0;
    const float amplitude = std::clamp(p.amplitude, 0.0f, 1.0f);
    noise_source noise(p.seed);
    // Noise with a frequency is low-passed (one pole) at that cutoff.
    const double alpha = (f0 > 0.0 && f0 < rate / 2) ? 1.0 - std::exp(-k_two_pi * f0 / rate) : 1.0;
    // Accumulated per sample instead of computed as f * t, so the wave has no jumps while the
    // pitch sweeps.
    double phase = 0.0;  // cycles, 0..1
    double filtered = 0.0;

    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 0.0;
        switch (p.wave) {
            case synth_wave::sine:
                v = std::sin(k_two_pi * phase);
                break;
            case synth_wave::square:
                v = phase < 0.5 ? 1.0 : -1.0;
                break;
            case synth_wave::triangle:
                // Starts at +1 for phase 0, crosses 0 at 0.25, reaches -1 at 0.5 and climbs back.
                v = 4.0 * std::abs(phase - 0.5) - 1.0;
                break;
            case synth_wave::saw:
                v = 2.0 * phase - 1.0;
                break;
            case synth_wave::noise:
            case synth_wave::count:
                // With alpha at 1 the raw noise passes through. The cutoff comes from the start
                // frequency alone, so a sweep does not move it.
                filtered += alpha * (noise.next() - filtered);
                v = filtered;
                break;
        }
        // Dividing by frames - 1 makes the last frame land on f1; a single frame would divide by
        // zero and so takes f0.
        const double f =
            frames > 1 ? f0 + (f1 - f0) * static_cast<double>(i) / static_cast<double>(frames - 1) : f0;
        phase += f / rate;
        phase -= std::floor(phase);
        out.samples[i] = to_pcm(static_cast<float>(v) * amplitude * envelope_at(p.envelope, t, total));
    }
    return out;
}

sound_data concat(std::span<const sound_data> parts) {
    sound_data out;
    if (parts.empty()) return out;
    out.sample_rate = parts.front().sample_rate;
    out.channels = parts.front().channels;
    for (const sound_data& s : parts) {
        // One mismatch discards the whole result instead of returning the parts joined so far.
        if (s.sample_rate != out.sample_rate || s.channels != out.channels) return sound_data{};
        out.samples.insert(out.samples.end(), s.samples.begin(), s.samples.end());
    }
    return out;
}

sound_data mix(const sound_data& a, const sound_data& b) {
    // Checked before the formats, so an empty sound of another rate still lets the other one
    // through.
    if (a.samples.empty()) return b;
    if (b.samples.empty()) return a;
    if (a.sample_rate != b.sample_rate || a.channels != b.channels) return sound_data{};
    // Starts from the longer sound, so its tail survives unchanged once the shorter one runs out.
    sound_data out = a.samples.size() >= b.samples.size() ? a : b;
    const sound_data& other = a.samples.size() >= b.samples.size() ? b : a;
    // The sum is formed as int before clamping: 30000 + 10000 gives 32767 instead of wrapping.
    for (size_t i = 0; i < other.samples.size(); ++i)
        out.samples[i] = static_cast<int16_t>(std::clamp(out.samples[i] + other.samples[i], -32768, 32767));
    return out;
}

sound_data synth_click() {
    synth_params p;
    p.wave = synth_wave::square;
    p.frequency = 1800.0f;
    p.end_frequency = 900.0f;
    p.seconds = 0.025f;
    p.amplitude = 0.4f;
    p.envelope = {0.001f, 0.01f, 0.3f, 0.01f};
    return synthesize(p);
}

sound_data synth_beep(float frequency, float seconds) {
    synth_params p;
    p.wave = synth_wave::sine;
    p.frequency = frequency;
    p.seconds = seconds;
    p.amplitude = 0.5f;
    p.envelope = {0.005f, 0.02f, 0.8f, 0.03f};
    return synthesize(p);
}

// The same seed picks the same cutoff and length: seed 10 gives 600 + 3 * 60 = 780 Hz and 0.09 s.
sound_data synth_footstep(uint32_t seed) {
    synth_params p;
    p.wave = synth_wave::noise;
    p.seed = seed;
    p.frequency = 600.0f + static_cast<float>(seed % 7u) * 60.0f;  // a little colour per step
    p.seconds = 0.09f + static_cast<float>(seed % 5u) * 0.005f;
    p.amplitude = 0.8f;
    p.envelope = {0.003f, 0.04f, 0.2f, 0.04f};
    return synthesize(p);
}

}  // namespace platform
