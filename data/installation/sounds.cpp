// Sound effects, synthesised: short, quiet (peaks near a third of full scale)
// and each with a character of its own.
#include "data/installation/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "data/installation/file_formats.h"

namespace orv::data {
namespace {

constexpr double kRate = kWaveRate;
constexpr double kPeak = 0.32;

// A linear congruential generator: the state wraps modulo 2^32, so one seed gives the same samples
// on every run.
struct Noise {
    std::uint32_t state;
    double next() {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits are scaled to the range from -1 up to, but not including, 1: a shifted
        // value of 0 gives -1, and 2^23 gives 0.
        return static_cast<double>(state >> 8) / (1u << 23) - 1.0;
    }
};

// A one-pole low-pass filter; cutoff in Hz.
struct LowPass {
    // The last output is the filter's memory, so step must run once per sample in time order.
    double y = 0;
    double step(double x, double cutoff) {
        // For a positive cutoff the factor lies between 0 and 1. It is worked out at each step, so
        // a voice can sweep the cutoff while it sounds.
        const double a = 1 - std::exp(-2 * M_PI * cutoff / kRate);
        y += a * (x - y);
        return y;
    }
};

double decay(double t, double rate) { return std::exp(-t * rate); }
// A straight rise from 0 to 1, then a fall from 1, so the two parts meet without a jump. With
// attack 0.01, t = 0.005 gives 0.5 and t = 0.01 gives decay(0) = 1.
double attackDecay(double t, double attack, double rate) { return t < attack ? t / attack : decay(t - attack, rate); }

using Voice = std::function<double(double t, Noise& n)>;

// Works in two passes because the scale depends on the loudest sample. The voice runs exactly once
// per sample, in rising time, which its noise and filters rely on. Since the result is normalised,
// only the balance within a voice matters, not its absolute level.
std::vector<std::int16_t> render(double seconds, std::uint32_t seed, const Voice& v) {
    const auto count = static_cast<std::size_t>(seconds * kRate);
    std::vector<double> buf(count);
    Noise n{seed};
    // Not zero, so a silent voice does not divide by zero below.
    double peak = 1e-9;
    for (std::size_t i = 0; i < count; ++i) {
        buf[i] = v(static_cast<double>(i) / kRate, n);
        peak = std::max(peak, std::abs(buf[i]));
    }
    std::vector<std::int16_t> out(count);
    // At most a quarter of the sound. With fewer than four samples the fade is 0 and the branch
    // that divides by it is never taken.
    const std::size_t fade = std::min<std::size_t>(count / 4, 220);  // no click at the end
    for (std::size_t i = 0; i < count; ++i) {
        double x = buf[i] / peak * kPeak;
        if (i + fade > count) x *= static_cast<double>(count - i) / static_cast<double>(fade);
        // The largest value is 0.32 * 32767, rounded to 10485, well inside 16 bits.
        out[i] = static_cast<std::int16_t>(std::lround(x * 32767));
    }
    return out;
}

double sine(double t, double f) { return std::sin(2 * M_PI * f * t); }
double square(double t, double f) { return std::fmod(t * f, 1.0) < 0.5 ? 1.0 : -1.0; }
double saw(double t, double f) { return 2 * std::fmod(t * f, 1.0) - 1; }
// Phase of a frequency that glides from f0 to f1 over d seconds.
double glide(double t, double f0, double f1, double d) {
    // The phase is the integral of the frequency, so the pitch moves without jumps. For 300 to 620
    // Hz over 0.12 s it reaches 36 + 19.2 = 55.2 cycles, the same as the mean 460 Hz for 0.12 s.
    const double k = (f1 - f0) / d;
    // The glide part stops growing at d; after that the phase advances at the steady f1.
    const double tt = std::min(t, d);
    return 2 * M_PI * (f0 * tt + k * tt * tt / 2 + (t > d ? f1 * (t - d) : 0));
}

}  // namespace

std::vector<std::int16_t> synthesiseSound(std::string_view name) {
    const std::string n(name);
    // Fresh filters for each call, so no sound inherits another's memory. The voices hold them by
    // reference, which works because render finishes before this function returns.
    LowPass lp, lp2;
    // The cutoff falls from 4200 Hz to about 530 Hz over the half second, so the noise grows
    // duller as it fades.
    if (n == "WAV_SPLASH")
        return render(0.5, 1, [&](double t, Noise& r) { return lp.step(r.next(), 4000 * decay(t, 5) + 200) * attackDecay(t, 0.01, 6); });
    if (n == "WAV_MOUNTAIN")
        return render(0.8, 2, [&](double t, Noise& r) { return (lp.step(r.next(), 120) * 6 + 0.3 * sine(t, 48)) * attackDecay(t, 0.05, 3); });
    if (n == "WAV_ARROW1")
        return render(0.15, 3, [&](double t, Noise& r) { return (r.next() * 0.5 + sine(t, 820)) * decay(t, 30); });
    if (n == "WAV_ARROWMISS")
        return render(0.3, 4, [&](double t, Noise& r) { return lp.step(r.next(), 600 + 3000 * t) * std::sin(M_PI * t / 0.3); });
    if (n == "WAV_BOINK")
        return render(0.25, 5, [&](double t, Noise&) { return std::sin(glide(t, 300, 620, 0.12)) * decay(t, 12); });
    if (n == "WAV_HOWDY")
        return render(0.5, 6, [&](double t, Noise&) {
            const double f = t < 0.22 ? 200 : 290;
            // Each of the two notes has its own half-sine envelope. Both are zero at 0.22 s, so
            // the change of pitch falls in silence.
            const double env = t < 0.22 ? std::sin(M_PI * t / 0.22) : std::sin(M_PI * (t - 0.22) / 0.28);
            return lp.step(saw(t, f), 900) * env;
        });
    if (n == "WAV_HIT")
        return render(0.15, 7, [&](double t, Noise& r) { return (sine(t, 110) + 0.4 * lp.step(r.next(), 1500)) * decay(t, 25); });
    if (n == "WAV_BOUNCE")
        return render(0.35, 8, [&](double t, Noise&) { return (sine(t, 523) + 0.6 * sine(t, 1344) + 0.4 * sine(t, 2107)) * decay(t, 9); });
    if (n == "WAV_MISS")
        return render(0.2, 9, [&](double t, Noise& r) { return lp.step(r.next(), 2500) * std::sin(M_PI * t / 0.2); });
    if (n == "WAV_EMBRACE")
        return render(0.8, 10, [&](double t, Noise&) {
            return (sine(t, 220) + sine(t, 277.2) + sine(t, 329.6)) * std::sin(M_PI * t / 0.8);
        });
    if (n == "WAV_LIGHTNING")
        return render(0.7, 11, [&](double t, Noise& r) {
            // A bright crack that dies quickly over a slower low roll. The 150 Hz filter removes
            // most of the noise's level, hence the factor 4.
            return r.next() * decay(t, 18) + lp.step(r.next(), 150) * 4 * attackDecay(t, 0.08, 4);
        });
    if (n == "WAV_FLAMING_SWORD_HIT")
        return render(0.3, 12, [&](double t, Noise& r) { return (0.6 * r.next() * decay(t, 6) + sine(t, 700) * decay(t, 14)); });
    if (n == "WAV_EATING")
        return render(0.5, 13, [&](double t, Noise& r) {
            // The envelope restarts every 0.16 s while the filter runs on.
            const double local = std::fmod(t, 0.16);
            return lp.step(r.next(), 1200) * decay(local, 30);
        });
    if (n == "WAV_GLASS_BREAK")
        return render(0.5, 14, [&](double t, Noise& r) {
            // The first draw passes for about 3.5% of the samples; a second draw then sets the
            // height of the click.
            const double crackle = r.next() > 0.93 ? r.next() : 0;
            return (0.4 * (sine(t, 2637) + sine(t, 3953) + sine(t, 5274)) + crackle) * decay(t, 7);
        });
    if (n == "WAV_SOMERSAULT")
        return render(0.3, 15, [&](double t, Noise&) { return std::sin(glide(t, 400, 1200, 0.3)) * std::sin(M_PI * t / 0.3); });
    if (n == "WAV_FIREBALL")
        return render(0.6, 16, [&](double t, Noise& r) {
            return (lp.step(r.next(), 2000 * decay(t, 3) + 150) * 2 + 0.5 * sine(t, 70)) * attackDecay(t, 0.04, 4);
        });
    if (n == "WAV_BAGPIPES")
        return render(1.5, 17, [&](double t, Noise&) {
            static const double melody[] = {392, 440, 494, 440, 392, 330};
            // Six notes of 0.25 s fill the 1.5 s: t = 0.8 gives index 3, the second 440.
            const double f = melody[static_cast<int>(t / 0.25) % 6];
            // The drone and the melody need separate filters, since a shared one would mix their
            // memories.
            return 0.5 * lp.step(saw(t, 110), 500) + 0.6 * lp2.step(square(t, f), 1800);
        });
    if (n == "WAV_CONSTRUCT")
        return render(0.6, 18, [&](double t, Noise& r) {
            // Tone and envelope both use the local time, so the four knocks start alike.
            const double local = std::fmod(t, 0.15);
            return (sine(local, 900) * 0.7 + 0.3 * r.next()) * decay(local, 40);
        });
    if (n == "WAV_RUMBLE")
        return render(1.0, 19, [&](double t, Noise& r) { return (lp.step(r.next(), 90) * 6 + 0.2 * sine(t, 36)) * std::sin(M_PI * t); });
    if (n == "WAV_BELL")
        return render(1.0, 20, [&](double t, Noise&) {
            return (sine(t, 880) + 0.5 * sine(t, 2200) + 0.3 * sine(t, 3520)) * decay(t, 4);
        });
    if (n == "WAV_TAB")
        return render(0.05, 21, [&](double t, Noise& r) { return (0.5 * r.next() + sine(t, 1800)) * decay(t, 90); });
    if (n == "WAV_OWL")
        return render(0.7, 22, [&](double t, Noise&) {
            // Two calls, 0 to 0.3 s and 0.35 to 0.7 s, with silence between them.
            const double a = t < 0.3 ? std::sin(M_PI * t / 0.3) : (t > 0.35 ? std::sin(M_PI * (t - 0.35) / 0.35) : 0);
            return sine(t, 400 + 8 * sine(t, 6)) * a;
        });
    if (n == "WAV_WAVE")
        return render(0.8, 23, [&](double t, Noise& r) { return lp.step(r.next(), 700 + 900 * std::sin(M_PI * t / 0.8)) * std::sin(M_PI * t / 0.8); });
    if (n == "WAV_SIBERIAN")
        return render(0.9, 24, [&](double t, Noise& r) {
            // Two filters in series cut the high noise more steeply than one, while the first
            // one's cutoff sways between 400 and 1400 Hz.
            return lp2.step(lp.step(r.next(), 900 + 500 * sine(t, 1.5)), 1200) * std::sin(M_PI * t / 0.9);
        });
    if (n == "WAV_SWAMP")
        return render(0.6, 25, [&](double t, Noise&) {
            const double local = std::fmod(t, 0.15);
            // The pitch rises for 0.06 s, then holds 600 Hz until the next repeat.
            return std::sin(glide(local, 200, 600, 0.06)) * decay(local, 25);
        });
    if (n == "WAV_TYPING")
        return render(0.3, 26, [&](double t, Noise& r) {
            const double local = std::fmod(t, 0.06);
            return r.next() * decay(local, 160);
        });
    if (n == "WAV_GIBBON")
        return render(0.6, 27, [&](double t, Noise&) {
            // Two rising calls; the envelope is zero at the ends of each, which hides the drop
            // back to 500 Hz.
            const double local = std::fmod(t, 0.3);
            return std::sin(glide(local, 500, 1500, 0.3)) * std::sin(M_PI * local / 0.3);
        });
    // Any other name: a soft beep.
    return render(0.2, 99, [&](double t, Noise&) { return sine(t, 660) * decay(t, 12); });
}

}  // namespace orv::data
