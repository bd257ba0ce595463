#pragma once

#include <array>
#include <cstdint>

#include "fv3/AllpassBiquad.h"
#include "fv3/BlockDelay.h"
#include "fv3/FirstOrderFilter.h"

namespace fv3 {

// Early-reflection generator: 18 fixed taps per side, a wet pre-delay, a short all-passed cross
// feed between the sides, then diffusion all-pass, 4 Hz high-pass and 20 kHz low-pass on each wet
// path. Storage is sized in setSampleRate (for rs = 1 and the longest pre-delay); nothing else
// allocates, so every setter and processreplace is safe on the audio thread.
class earlyref_f {
public:
    static constexpr int kTaps = 18;
    // A half note at 60 BPM: the longest pre-delay that following the host's tempo gives.
    static constexpr float kMaxPreDelayMs = 2000.0f;

    earlyref_f();

    void setSampleRate(float fs);
    // Clamped into (0, 1]; a value equal to the current one is a no-op. Over sound, the reflections
    // of the taps in use cross-fade to those of the new taps within a few milliseconds, so
    // reflections already in flight keep sounding without a click; silent lines take the new taps
    // at once.
    void setRSFactor(float rs);
    // 0 … 2000 ms, delays the wet path only and ignores rs. Over sound, the wet path cross-fades from
    // the pre-delay in use to the new one over 20 ms, as it does to new taps for a new room size.
    void setPreDelay(float ms);
    void mute();
    // Silences [from, from + count) of the lines taken end to end, and with from = 0 every filter's
    // memory as well, leaving the taps and fades as they are. Returns the lines' length.
    std::size_t forget(std::size_t from, std::size_t count);
    // In-place use (inL == outL, inR == outR) is fine.
    void processreplace(const float* inL, const float* inR, float* outL, float* outR, long n);

    // Derived figures, exposed for tests and diagnostics. channel 0 = left, 1 = right. Tap delays are
    // the ones a glide is heading for.
    bool gliding() const
    {
        return fade_ < 1.0f || readL_ != delayL_ || readR_ != delayR_ || preDelayFade_ < 1.0f
            || preDelayRead_ != preDelay_;
    }
    long tapDelay(int channel, int index) const;
    long preDelaySamples() const { return static_cast<long>(preDelay_); }
    long crossDelaySamples() const { return static_cast<long>(crossDelay_); }
    // Left-side filters; the right side uses identical coefficients.
    const AllpassBiquad& crossAllpass() const { return crossApL_; }
    const AllpassBiquad& diffusionAllpass() const { return diffApL_; }
    const FirstOrderFilter& highpass() const { return hpfL_; }
    const FirstOrderFilter& lowpass() const { return lpfL_; }

private:
    static constexpr int kBlock = 256;

    void deriveTaps();
    void derivePreDelay();
    void processBlock(const float* inL, const float* inR, float* outL, float* outR, int n);

    float fs_ = 48000.0f;
    float rs_ = 1.0f;
    float preDelayMs_ = 0.0f;

    std::array<std::uint32_t, kTaps> delayL_ {};
    std::array<std::uint32_t, kTaps> delayR_ {};
    std::uint32_t preDelay_ = 0;
    std::uint32_t crossDelay_ = 0;
    // The taps read now, and while a fade runs (fade_ < 1), the taps it fades from.
    std::array<std::uint32_t, kTaps> readL_ {}, readR_ {};
    std::array<std::uint32_t, kTaps> fadeFromL_ {}, fadeFromR_ {};
    float fade_ = 1.0f;
    float fadeStep_ = 1.0f;
    // The pre-delay read now, and while its fade runs (preDelayFade_ < 1), the one it fades from.
    std::uint32_t preDelayRead_ = 0, preDelayFrom_ = 0;
    float preDelayFade_ = 1.0f;
    float preDelayFadeStep_ = 1.0f;
    // False from mute until the next block: silent lines have nothing to fade over.
    bool holdsAudio_ = false;

    BlockDelay inputL_, inputR_;
    BlockDelay preDelayL_, preDelayR_;
    BlockDelay crossL_, crossR_;

    AllpassBiquad crossApL_, crossApR_;
    AllpassBiquad diffApL_, diffApR_;
    FirstOrderFilter hpfL_, hpfR_;
    FirstOrderFilter lpfL_, lpfR_;
};

} // namespace fv3
