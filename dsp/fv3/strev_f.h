#pragma once

#include <array>
#include <cstdint>

#include "fv3/DelayLine.h"
#include "fv3/FirstOrderFilter.h"
#include "fv3/FractalNoise.h"
#include "fv3/LengthGlide.h"
#include "fv3/LinearGlide.h"
#include "fv3/SineLfo.h"

namespace fv3 {

// Plate tank after Dattorro (1997): DC cut, input damping and four input diffusers feed a
// figure-of-eight loop of two halves (modulated all-pass, delay A, damping, all-pass, delay B);
// seven signed taps per side form the output. Storage is sized in setSampleRate for rs = 1;
// nothing else allocates. A fresh object processes with 48 kHz figures.
class strev_f {
public:
    // Lines in the order of their reference lengths.
    enum class Line {
        InputDiffuser1,
        InputDiffuser2,
        InputDiffuser3,
        InputDiffuser4,
        ModulatedAllpassL,
        ModulatedAllpassR,
        AllpassL,
        AllpassR,
        DelayAL,
        DelayBL,
        DelayAR,
        DelayBR,
    };
    static constexpr int kLines = 12;
    static constexpr int kOutputTaps = 7;

    strev_f();

    void setSampleRate(float fs);
    // Clamped into (0, 1]; a value equal to the current one is a no-op. Over a ringing tail every
    // length and tap glides to its new value (see LengthGlide), so the tail keeps ringing and bends in
    // pitch rather than clicking; a silent tank takes the new lengths at once.
    void setRSFactor(float rs);
    void mute();
    // Passes over n samples of silence without running the loop: only the modulation moves on,
    // exactly as processreplace in the same calls would move it, so that sound entering afterwards
    // meets the modulation where it would have been. The lines keep what they hold. Only for a
    // settled tank: with no glide running and not frozen.
    void skip(long n);
    // Silences [from, from + count) of the lines taken end to end, and with from = 0 the memory of
    // every filter in the signal's path as well; the modulation runs on. Returns the lines' length.
    // Spread over the blocks of a long silence, it empties the tank without a burst of work.
    std::size_t forget(std::size_t from, std::size_t count);
    // No length, gain or input filter glide is running.
    bool settled() const { return !glide_.active() && !gains_.active() && !inputFilterGlide_.active(); }
    // In-place use (inL == outL, inR == outR) is fine.
    void processreplace(const float* inL, const float* inR, float* outL, float* outR, long n);

    void setrt60(float seconds);
    // Frozen, the loop keeps what it rings with: its losses and its damping give way, over the
    // loop gains' glide, to a decay too slow to hear (kFrozenRt60), while the output taps keep the
    // weights of the set decay, so the tail holds at the level it had. Input still enters; the
    // caller fades it out.
    void setfreeze(bool frozen);
    bool frozen() const { return frozen_; }
    // The reverberation time a tone at `hz` has in a tank set to this rate, room size and rt60: the
    // loop's loss, damping and make-up once round, spread over the loop's length. Needs no tank,
    // so an editor can draw the decay against frequency away from the audio thread.
    static double reverbTime(double hz, float fs, float rs, float rt60);
    void setdccutfreq(float hz);
    // A first-order filter on each input ahead of the whole tank, the dry path included, with the
    // coefficients of FirstOrderFilter. Over sound the coefficients glide to the new design in
    // 20 ms and the filter keeps its memory, so a held tone passing through does not click; a silent
    // tank takes the design at once. mute clears the memory.
    void setInputFilter(float b1, float b2, float a2);
    const FirstOrderFilter& inputFilter(int channel) const { return channel == 0 ? inputFilterL_ : inputFilterR_; }
    void setidiffusion1(float value) { idiffusion1_ = value; }
    void setidiffusion2(float value) { idiffusion2_ = value; }
    void setdiffusion1(float value) { diffusion1_ = value; }
    void setdiffusion2(float value) { diffusion2_ = value; }
    void setspin(float hz);
    void setspindiff(float hz);
    void setspinlimit(float hz);
    void setwander(float value);
    void setmodulationnoise1(float value) { modulationNoise1_ = value; }
    void setmodulationnoise2(float value) { modulationNoise2_ = value; }

    // Derived figures, exposed for tests and diagnostics. channel 0 = left, 1 = right. Lengths and
    // taps are the ones a glide is heading for.
    bool gliding() const { return glide_.active(); }
    long length(Line line) const { return static_cast<long>(length_[static_cast<std::size_t>(line)]); }
    long excursion(int channel) const { return static_cast<long>(excursion_[static_cast<std::size_t>(channel)]); }
    // Output tap index: 1 reads the sample written this very sample.
    long outputTap(int channel, int index) const
    {
        return static_cast<long>(tapOffset_[static_cast<std::size_t>(channel)][static_cast<std::size_t>(index)]) + 1;
    }
    long tankDelay() const { return tankDelay_; }
    float decay() const { return decay_; }
    float diffusion2() const { return diffusion2_; }
    // The first input diffuser's coefficient where the loop's gains stand now, on their way to a new
    // setting.
    float inputDiffusion1Now() const { return gains_.current()[kInputDiffusion1]; }
    float dcCutCoefficient() const { return dcCoefficient_; }

private:
    static constexpr int kBlock = 256;
    // The lines' lengths, then the left and the right output taps.
    using Geometry = LengthGlide<kLines + 2 * kOutputTaps>;
    using InputFilterGlide = LinearGlide<3>;
    // Every gain the loop applies: each line's share of the decay (the A delays' with their damping
    // make-up), the all-pass coefficients, then the left and the right output taps' weights.
    enum GainSlot : std::size_t {
        kModulatedL,
        kModulatedR,
        kDelayAL,
        kDelayAR,
        kAllpassL,
        kAllpassR,
        kDelayBL,
        kDelayBR,
        kDecayDiffusion1,
        kDecayDiffusion2,
        kInputDiffusion1,
        kInputDiffusion2,
        // 0 runs the loop's damping low-pass, 1 passes around it.
        kDampBypass,
        kTapsL,
        kTapsR = kTapsL + kOutputTaps,
        kGainSlots = kTapsR + kOutputTaps,
    };
    using LoopGains = LinearGlide<kGainSlots>;
    static constexpr std::size_t kFirstTap = kLines;

    void takeInputFilter(const InputFilterGlide::Values& coefficients);
    LoopGains::Values gainsNow() const;
    // Over sound the loop's gains move to new settings in a straight line, sample by sample, rather
    // than stepping at a block's start; a silent tank takes them at once.
    void followGains();
    void deriveLengths();
    void deriveDecay();
    void deriveLosses(const Geometry::Lengths& lengths);
    Geometry::Lengths targetLengths() const;
    // The oscillators, the noise's share and the spin limit over n samples of noise, writing each
    // side's smoothed wander: the modulation's state carried from sample to sample.
    void modulate(const float* noise, float* etaL, float* etaR, int n);
    template <bool Gliding, bool Ramping>
    void processBlock(const float* inL, const float* inR, float* outL, float* outR, int n);

    DelayLine& line(Line which) { return lines_[static_cast<std::size_t>(which)]; }
    std::uint32_t lengthOf(Line which) const { return length_[static_cast<std::size_t>(which)]; }
    float lossOf(Line which) const { return loss_[static_cast<std::size_t>(which)]; }

    float fs_ = 48000.0f;
    float rs_ = 1.0f;

    float rt60_ = 2.0f;
    bool frozen_ = false;
    float dcCutHz_ = 10.0f;
    float idiffusion1_ = 0.75f;
    float idiffusion2_ = 0.625f;
    float diffusion1_ = 0.7f;
    float diffusion2_ = 0.5f;
    float spinHz_ = 1.0f;
    float spinDiffHz_ = 0.1f;
    float spinLimitHz_ = 10.0f;
    float wander_ = 0.1f;
    float modulationNoise1_ = 0.05f;
    float modulationNoise2_ = 0.03f;

    std::array<std::uint32_t, kLines> length_ {};
    std::array<std::uint32_t, 2> excursion_ {};
    std::array<std::array<std::uint32_t, kOutputTaps>, 2> tapOffset_ {};
    // Clamp range of the modulated read point (m + 1) · M, per side.
    std::array<float, 2> readPointMin_ {};
    std::array<float, 2> readPointMax_ {};
    long tankDelay_ = 0;
    float decay_ = 0.0f;
    float dcCoefficient_ = 0.0f;
    // The decay is spread over the loop: each element of length D loses ρ^D (ρ = the per-sample
    // loss for rt60), all-pass feedback paths included, and each output tap is weighted by
    // ρ^index. Every mode then decays at the set rate and the tail starts on its envelope, which a
    // few lumped gains cannot do at short decay times. The taps also carry the level a lumped loss
    // would leave the tail at (see lumpedLossLevel), so the balance of dry, early and late sound
    // stays the one the classic tank gives.
    std::array<float, kLines> loss_ {};
    std::array<std::array<float, kOutputTaps>, 2> tapGain_ {};
    // Restores each half's 1 kHz level after its damping low-pass, so rt60 holds in the 1 kHz
    // octave rather than only at DC.
    std::array<float, 2> dampMakeUp_ {};

    std::array<DelayLine, kLines> lines_;
    std::uint32_t pos_ = 0;
    Geometry glide_;
    // False from mute until the next block: a silent tank has nothing to glide over.
    bool holdsAudio_ = false;

    float dcLastIn_ = 0.0f;
    float dcLastOut_ = 0.0f;
    FirstOrderFilter inputFilterL_, inputFilterR_;
    // The input filter's b1, b2, a2 on their way to the latest design.
    InputFilterGlide inputFilterGlide_;
    LoopGains gains_;
    FirstOrderFilter inputDamp_;
    FirstOrderFilter dampL_, dampR_;
    FirstOrderFilter outputDampL_, outputDampR_;
    FirstOrderFilter spinLimitL_, spinLimitR_;
    SineLfo lfo1_, lfo2_;
    FractalNoise noise_;
    float interpolatedL_ = 0.0f;
    float interpolatedR_ = 0.0f;
};

} // namespace fv3
