#include "fv3/strev_f.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <initializer_list>
#include <limits>

#include "fv3/ClearStored.h"
#include "fv3/SanitizeInput.h"
#include "fv3/TapSum.h"

namespace fv3 {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Dattorro's figures are given at this rate; every length and tap scales from it.
constexpr float kReferenceRate = 29761.0f;
constexpr std::uint32_t kReferenceLength[strev_f::kLines] = { 142, 107, 379, 277, 672, 908, 1800, 2656, 4453, 3720,
    4217, 3163 };
constexpr float kReferenceExcursion = 32.0f;
constexpr std::uint32_t kReferenceTapL[strev_f::kOutputTaps] = { 266, 2974, 1913, 1996, 1990, 187, 1066 };
constexpr std::uint32_t kReferenceTapR[strev_f::kOutputTaps] = { 353, 3627, 1228, 2673, 2111, 335, 121 };
// Both sides: + A(other) + A(other) − AP(other) + B(other) − A(own) − AP(own) − B(own).
constexpr float kTapSign[strev_f::kOutputTaps] = { 1.0f, 1.0f, -1.0f, 1.0f, -1.0f, -1.0f, -1.0f };
constexpr bool kTapReadsOtherHalf[strev_f::kOutputTaps] = { true, true, true, true, false, false, false };
// The line each output tap reads, left taps first.
constexpr strev_f::Line kTapLine[2 * strev_f::kOutputTaps] = { strev_f::Line::DelayAR, strev_f::Line::DelayAR,
    strev_f::Line::AllpassR, strev_f::Line::DelayBR, strev_f::Line::DelayAL, strev_f::Line::AllpassL,
    strev_f::Line::DelayBL, strev_f::Line::DelayAL, strev_f::Line::DelayAL, strev_f::Line::AllpassL,
    strev_f::Line::DelayBL, strev_f::Line::DelayAR, strev_f::Line::AllpassR, strev_f::Line::DelayBR };

constexpr double kInputDampHz = 10000.0;
constexpr double kDampHz = 4000.0;
constexpr double kOutputDampHz = 10000.0;
// The decay time is set for the 1 kHz octave.
constexpr double kDecayReferenceHz = 1000.0;
// A frozen loop still loses a little, -0.36 dB a minute: rounding in a loop without loss could
// grow without bound, and this is far below what a held tail's modulation moves it by.
constexpr double kFrozenRt60 = 10000.0;
// Ceiling of each half's plain-delay gain times its damping make-up: the loop stays below unity at
// every frequency however long the decay.
constexpr double kMaxHalfLoopGain = 0.9999;

constexpr float kDry = 1.0f;
constexpr float kWet = 1.0f;
constexpr float kWidth = 1.0f;
constexpr float kWet1 = kWet * (kWidth / 2.0f + 0.5f);
constexpr float kWet2 = kWet * (1.0f - kWidth) / 2.0f;

// Keeps the modulated read point below 2M, so the older interpolation neighbour stays inside the
// S + M samples the line holds.
constexpr float kReadPointMargin = 1.0f / 1024.0f;

// About how long the lengths take to follow a new room size.
constexpr float kGlideSeconds = 0.03f;
// How long the input filter takes to move to a new design under sound.
constexpr float kInputFilterGlideSeconds = 0.02f;
// How long the loop's gains take to move to new settings under sound.
constexpr float kGainGlideSeconds = 0.005f;

std::uint32_t scaled(std::uint32_t reference, float factor)
{
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(static_cast<float>(reference) * factor));
}

// NaN lands on the lower bound.
float clampSetting(float value, float lo, float hi)
{
    return value > lo ? std::min(value, hi) : lo;
}

// A half's damping make-up, held where it would lift the half's plain-delay gain to unity.
double cappedMakeUp(double makeUp, double halfDelayGain)
{
    return halfDelayGain > 0.0 ? std::min(makeUp, kMaxHalfLoopGain / halfDelayGain) : makeUp;
}

double magnitudeAt(const FirstOrderFilter& f, double hz, double sampleRate)
{
    const std::complex<double> zInv = std::polar(1.0, -2.0 * kPi * hz / sampleRate);
    return std::abs((static_cast<double>(f.b1()) + static_cast<double>(f.b2()) * zInv)
        / (1.0 - static_cast<double>(f.a2()) * zInv));
}

constexpr std::size_t at(strev_f::Line line)
{
    return static_cast<std::size_t>(line);
}

// The classic form of this tank loses its decay in two lumps per half, after delay A and after
// delay B, and so holds each pass at full level until the first lump; spreading the loss over every
// element instead starts the decay at once and leaves the same tail quieter, the more so the
// longer the half is against the decay. This is the amplitude ratio between the two, from the
// energy of one half's envelope in either form: 1 at rt60 → ∞, and bounded however short the decay.
double lumpedLossLevel(double rho, double untilFirstLump, double half)
{
    if (!(rho > 0.0 && rho < 1.0))
        return 1.0;
    const double perHalf = std::pow(rho, half);
    const double lumped = untilFirstLump + (half - untilFirstLump) * perHalf;
    const double spread = (1.0 - perHalf * perHalf) / (-2.0 * std::log(rho));
    return std::sqrt(lumped / spread);
}

// The coefficient of the first-order all-pass that delays by `fraction` samples at low frequencies,
// for a fraction between 0.5 and 1.5: there the pole stays within a third of the way to the unit
// circle, so the transient that each jump of the read point's whole-sample part leaves in the
// all-pass dies within a few samples. Taken between 0 and 1 instead, the pole nears -1 just after
// each jump and rings at half the rate, which a read point sliding along with a gliding length,
// crossing a whole sample every few samples, turns into a burst of high frequencies.
inline float allpassCoefficient(float fraction)
{
    return (1.0f - fraction) / (1.0f + fraction);
}

// Schroeder all-pass, one sample: v = in − g·d, out = d + g·v, store v.
template <class Reads>
float diffuseSample(DelayLine& line, std::size_t which, const Reads& reads, float g, float in, std::uint32_t p, int j)
{
    const float d = reads(line, which, p, j);
    const float v = in - g * d;
    line.write(p, v);
    return d + g * v;
}

} // namespace

strev_f::strev_f()
{
    inputFilterGlide_.jumpTo({ 1.0f, 0.0f, 0.0f });
    setSampleRate(48000.0f);
}

void strev_f::setSampleRate(float fs)
{
    if (!(fs > 0.0f))
        return;
    fs_ = fs;

    const float ef = fs_ / kReferenceRate;
    const auto excursion = static_cast<std::uint32_t>(kReferenceExcursion * ef);
    for (std::size_t i = 0; i < kLines; ++i) {
        std::size_t longest = scaled(kReferenceLength[i], ef);
        if (i == at(Line::ModulatedAllpassL) || i == at(Line::ModulatedAllpassR))
            longest += excursion;
        lines_[i].allocate(longest);
    }

    inputDamp_.setLowpass(kInputDampHz, fs_);
    dampL_.setLowpass(kDampHz, fs_);
    outputDampL_.setLowpass(kOutputDampHz, fs_);
    dampR_ = dampL_;
    outputDampR_ = outputDampL_;

    deriveLengths();
    glide_.setSmoothing(kGlideSeconds * fs_);
    inputFilterGlide_.setLength(static_cast<int>(kInputFilterGlideSeconds * fs_));
    gains_.setLength(static_cast<int>(kGainGlideSeconds * fs_));
    glide_.settle(targetLengths());
    deriveDecay();
    setdccutfreq(dcCutHz_);
    setspin(spinHz_);
    setspinlimit(spinLimitHz_);
    mute();
}

void strev_f::setRSFactor(float rs)
{
    if (!(rs > 0.0f))
        return;
    rs = std::min(rs, 1.0f);
    if (rs == rs_)
        return;
    rs_ = rs;
    deriveLengths();
    if (holdsAudio_)
        glide_.retarget(targetLengths());
    else
        glide_.settle(targetLengths());
    deriveDecay();
}

void strev_f::deriveLengths()
{
    const float tf = fs_ * rs_ / kReferenceRate;
    const float ef = fs_ / kReferenceRate;
    for (std::size_t i = 0; i < kLines; ++i)
        length_[i] = scaled(kReferenceLength[i], tf);

    const auto excursion = static_cast<std::uint32_t>(kReferenceExcursion * ef);
    const std::uint32_t modLength[2] = { lengthOf(Line::ModulatedAllpassL), lengthOf(Line::ModulatedAllpassR) };
    for (std::size_t c = 0; c < 2; ++c) {
        excursion_[c] = std::min(excursion, modLength[c]);
        // The interpolation reads a sample at least half a sample newer than the read point, and the
        // newest it may read is 1 sample old (0 is the one not yet written).
        readPointMin_[c] = std::max(0.0f, 1.5f - static_cast<float>(modLength[c] - excursion_[c]));
        readPointMax_[c] = std::max(readPointMin_[c], 2.0f * static_cast<float>(excursion_[c]) - kReadPointMargin);
    }

    for (std::size_t k = 0; k < kOutputTaps; ++k) {
        tapOffset_[0][k] = scaled(kReferenceTapL[k], tf) - 1;
        tapOffset_[1][k] = scaled(kReferenceTapR[k], tf) - 1;
    }

    // The whole loop: both delays, the modulated all-pass and the fixed all-pass of each half. An
    // all-pass delays energy by its length on average, so leaving them out lengthens the decay.
    long loop = 0;
    for (Line l : { Line::DelayAL, Line::DelayBL, Line::DelayAR, Line::DelayBR, Line::ModulatedAllpassL,
             Line::ModulatedAllpassR, Line::AllpassL, Line::AllpassR })
        loop += static_cast<long>(lengthOf(l));
    tankDelay_ = loop / 4;
}

strev_f::Geometry::Lengths strev_f::targetLengths() const
{
    Geometry::Lengths lengths {};
    for (std::size_t i = 0; i < kLines; ++i)
        lengths[i] = static_cast<float>(length_[i]);
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t k = 0; k < kOutputTaps; ++k)
            lengths[kFirstTap + c * kOutputTaps + k] = static_cast<float>(tapOffset_[c][k]);
    return lengths;
}

void strev_f::deriveDecay()
{
    const double rt60 = rt60_;
    const double fs = fs_;
    const double decay = rt60 > 0.0 ? std::pow(10.0, -3.0 * static_cast<double>(tankDelay_) / (rt60 * fs)) : 0.0;
    decay_ = static_cast<float>(decay);
    diffusion2_ = static_cast<float>(std::clamp(static_cast<double>(decay_) + 0.15, 0.25, 0.5));
    deriveLosses(glide_.current());
}

void strev_f::deriveLosses(const Geometry::Lengths& lengths)
{
    const double rt60 = rt60_;
    const double fs = fs_;
    const double rho = rt60 > 0.0 ? std::pow(10.0, -3.0 / (rt60 * fs)) : 0.0;
    for (std::size_t i = 0; i < kLines; ++i)
        loss_[i] = static_cast<float>(std::pow(rho, static_cast<double>(lengths[i])));

    const auto length = [&lengths](Line l) { return static_cast<double>(lengths[at(l)]); };
    const double halfLevel[2] = {
        lumpedLossLevel(rho, length(Line::ModulatedAllpassL) + length(Line::DelayAL),
            length(Line::ModulatedAllpassL) + length(Line::DelayAL) + length(Line::AllpassL) + length(Line::DelayBL)),
        lumpedLossLevel(rho, length(Line::ModulatedAllpassR) + length(Line::DelayAR),
            length(Line::ModulatedAllpassR) + length(Line::DelayAR) + length(Line::AllpassR) + length(Line::DelayBR)),
    };
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t k = 0; k < kOutputTaps; ++k) {
            const double level = halfLevel[kTapReadsOtherHalf[k] ? 1 - c : c];
            tapGain_[c][k] = kTapSign[k]
                * static_cast<float>(
                    level * std::pow(rho, static_cast<double>(lengths[kFirstTap + c * kOutputTaps + k])));
        }

    const double makeUp = 1.0 / magnitudeAt(dampL_, kDecayReferenceHz, fs);
    dampMakeUp_[0] = static_cast<float>(
        cappedMakeUp(makeUp, static_cast<double>(lossOf(Line::DelayAL)) * lossOf(Line::DelayBL)));
    dampMakeUp_[1] = static_cast<float>(
        cappedMakeUp(makeUp, static_cast<double>(lossOf(Line::DelayAR)) * lossOf(Line::DelayBR)));

    // Only the loop freezes; the taps above keep the set decay's weights.
    if (frozen_) {
        const double frozenRho = std::pow(10.0, -3.0 / (kFrozenRt60 * fs));
        for (std::size_t i = 0; i < kLines; ++i)
            loss_[i] = static_cast<float>(std::pow(frozenRho, static_cast<double>(lengths[i])));
        dampMakeUp_ = { 1.0f, 1.0f };
    }
}

double strev_f::reverbTime(double hz, float fs, float rs, float rt60)
{
    if (!(fs > 0.0f && rs > 0.0f && rt60 > 0.0f))
        return 0.0;
    const float tf = fs * std::min(rs, 1.0f) / kReferenceRate;
    const auto length = [tf](Line l) { return static_cast<double>(scaled(kReferenceLength[at(l)], tf)); };
    const double rho = std::pow(10.0, -3.0 / (static_cast<double>(rt60) * fs));
    FirstOrderFilter damp;
    damp.setLowpass(kDampHz, fs);
    const double makeUp = 1.0 / magnitudeAt(damp, kDecayReferenceHz, fs);

    // Once round the figure of eight: each half's elements, damping and make-up.
    const Line halves[2][4] = { { Line::ModulatedAllpassL, Line::DelayAL, Line::AllpassL, Line::DelayBL },
        { Line::ModulatedAllpassR, Line::DelayAR, Line::AllpassR, Line::DelayBR } };
    double loopDb = 0.0, loopSamples = 0.0;
    for (const auto& half : halves) {
        const double samples = length(half[0]) + length(half[1]) + length(half[2]) + length(half[3]);
        const double gain = std::pow(rho, samples)
            * cappedMakeUp(makeUp, std::pow(rho, length(half[1]) + length(half[3]))) * magnitudeAt(damp, hz, fs);
        loopDb += 20.0 * std::log10(gain);
        loopSamples += samples;
    }
    return loopDb < 0.0 ? -60.0 * loopSamples / (loopDb * fs) : std::numeric_limits<double>::infinity();
}

void strev_f::setrt60(float seconds)
{
    rt60_ = seconds > 0.0f ? seconds : 0.0f;
    deriveDecay();
}

void strev_f::setfreeze(bool frozen)
{
    if (frozen == frozen_)
        return;
    frozen_ = frozen;
    deriveLosses(glide_.current());
}

void strev_f::setdccutfreq(float hz)
{
    dcCutHz_ = clampSetting(hz, 0.0f, 0.5f * fs_);
    const double w = kPi * 2.0 * dcCutHz_ / fs_;
    const double root3 = std::sqrt(3.0);
    dcCoefficient_ = static_cast<float>((root3 - 2.0 * std::sin(w)) / (std::sin(w) + root3 * std::cos(w)));
}

void strev_f::setInputFilter(float b1, float b2, float a2)
{
    if (holdsAudio_)
        inputFilterGlide_.glideTo({ b1, b2, a2 });
    else
        takeInputFilter({ b1, b2, a2 });
}

void strev_f::takeInputFilter(const InputFilterGlide::Values& coefficients)
{
    inputFilterGlide_.jumpTo(coefficients);
    for (FirstOrderFilter* f : { &inputFilterL_, &inputFilterR_ })
        f->setCoefficients(coefficients[0], coefficients[1], coefficients[2]);
}

void strev_f::setspin(float hz)
{
    spinHz_ = clampSetting(hz, 0.0f, 0.5f * fs_);
    lfo1_.setFrequency(spinHz_, fs_);
    lfo2_.setFrequency(static_cast<double>(spinHz_) + spinDiffHz_, fs_);
}

void strev_f::setspindiff(float hz)
{
    spinDiffHz_ = clampSetting(hz, 0.0f, 0.5f * fs_);
    lfo2_.setFrequency(static_cast<double>(spinHz_) + spinDiffHz_, fs_);
}

void strev_f::setspinlimit(float hz)
{
    spinLimitHz_ = clampSetting(hz, 0.0f, 0.5f * fs_);
    // Coefficients only: each side's filter keeps its own state, so a running tail's modulation
    // carries on undisturbed.
    spinLimitL_.setLowpass(spinLimitHz_, fs_);
    spinLimitR_.setLowpass(spinLimitHz_, fs_);
}

void strev_f::setwander(float value)
{
    wander_ = clampSetting(value, 0.0f, 1.0f);
}

void strev_f::mute()
{
    for (DelayLine& l : lines_)
        l.clear();
    dcLastIn_ = dcLastOut_ = 0.0f;
    for (FirstOrderFilter* f : { &inputFilterL_, &inputFilterR_, &inputDamp_, &dampL_, &dampR_, &outputDampL_,
             &outputDampR_, &spinLimitL_, &spinLimitR_ })
        f->clear();
    lfo1_.reset();
    lfo2_.reset();
    noise_.reset();
    interpolatedL_ = interpolatedR_ = 0.0f;
    holdsAudio_ = false;
    takeInputFilter(inputFilterGlide_.target());
    glide_.settle(targetLengths());
    deriveLosses(targetLengths());
    gains_.jumpTo(gainsNow());
}

std::size_t strev_f::forget(std::size_t from, std::size_t count)
{
    if (from == 0) {
        dcLastIn_ = dcLastOut_ = 0.0f;
        for (FirstOrderFilter* f :
            { &inputFilterL_, &inputFilterR_, &inputDamp_, &dampL_, &dampR_, &outputDampL_, &outputDampR_ })
            f->clear();
        interpolatedL_ = interpolatedR_ = 0.0f;
    }
    std::array<DelayLine*, kLines> lines {};
    std::transform(lines_.begin(), lines_.end(), lines.begin(), [](DelayLine& l) { return &l; });
    return clearAcross(lines, from, count);
}

strev_f::LoopGains::Values strev_f::gainsNow() const
{
    LoopGains::Values g {};
    g[kModulatedL] = lossOf(Line::ModulatedAllpassL);
    g[kModulatedR] = lossOf(Line::ModulatedAllpassR);
    g[kDelayAL] = lossOf(Line::DelayAL) * dampMakeUp_[0];
    g[kDelayAR] = lossOf(Line::DelayAR) * dampMakeUp_[1];
    g[kAllpassL] = lossOf(Line::AllpassL);
    g[kAllpassR] = lossOf(Line::AllpassR);
    g[kDelayBL] = lossOf(Line::DelayBL);
    g[kDelayBR] = lossOf(Line::DelayBR);
    g[kDecayDiffusion1] = diffusion1_;
    g[kDecayDiffusion2] = diffusion2_;
    g[kInputDiffusion1] = idiffusion1_;
    g[kInputDiffusion2] = idiffusion2_;
    g[kDampBypass] = frozen_ ? 1.0f : 0.0f;
    std::copy(tapGain_[0].begin(), tapGain_[0].end(), g.begin() + kTapsL);
    std::copy(tapGain_[1].begin(), tapGain_[1].end(), g.begin() + kTapsR);
    return g;
}

void strev_f::followGains()
{
    if (holdsAudio_)
        gains_.glideTo(gainsNow());
    else
        gains_.jumpTo(gainsNow());
}

void strev_f::processreplace(const float* inL, const float* inR, float* outL, float* outR, long n)
{
    for (long done = 0; done < n; done += kBlock) {
        const int count = static_cast<int>(std::min<long>(kBlock, n - done));
        const bool gliding = glide_.active();
        if (gliding)
            deriveLosses(glide_.current());
        followGains();
        holdsAudio_ = true;
        const bool ramping = gains_.active();
        const float* in[2] = { inL + done, inR + done };
        float* out[2] = { outL + done, outR + done };
        if (!gliding)
            ramping ? processBlock<false, true>(in[0], in[1], out[0], out[1], count)
                    : processBlock<false, false>(in[0], in[1], out[0], out[1], count);
        else
            ramping ? processBlock<true, true>(in[0], in[1], out[0], out[1], count)
                    : processBlock<true, false>(in[0], in[1], out[0], out[1], count);
        gains_.skip(count);
        if (gliding) {
            if (!glide_.active()) {
                // Arrived: from here on the tank is exactly as if it had been set to this size.
                glide_.settle(targetLengths());
                deriveLosses(targetLengths());
            }
        }
    }
}

namespace {

// Reads of the lines and output taps at the lengths a glide has reached, sample by sample: cubic
// for the loop, whose signal recirculates, linear for the input diffusers and the taps, which it
// passes once. A line is read before it is written, so its newest stored sample is 1 sample old, a
// tap's 0.
struct GlidingReads {
    const LengthGlide<strev_f::kLines + 2 * strev_f::kOutputTaps>& glide;

    float operator()(const DelayLine& line, std::size_t which, std::uint32_t p, int j) const
    {
        const float length = glide.length(which, j);
        if (which < static_cast<std::size_t>(strev_f::Line::ModulatedAllpassL))
            return line.readLinear(p, length, 1);
        if (which < strev_f::kLines)
            return line.readCubic(p, length, 1);
        return line.readLinear(p, length, 0);
    }
    void write(DelayLine& line, std::size_t, std::uint32_t p, int, float value) const { line.write(p, value); }
};

struct FixedReads {
    std::array<std::uint32_t, strev_f::kLines + 2 * strev_f::kOutputTaps> length;

    float operator()(const DelayLine& line, std::size_t which, std::uint32_t p, int) const
    {
        return line.read(p, length[which]);
    }
};

// The loop's fixed reads and its writes over a run of samples in which none of them reaches the
// end of its ring: each is a plain pointer stepped by the sample index, with no wrap to apply.
struct RunAccess {
    static constexpr std::size_t kSlots = strev_f::kLines + 2 * strev_f::kOutputTaps;
    std::array<const float*, kSlots> from {};
    std::array<float*, strev_f::kLines> to {};
    int first = 0;

    float operator()(const DelayLine&, std::size_t which, std::uint32_t, int j) const { return from[which][j - first]; }
    void write(DelayLine&, std::size_t which, std::uint32_t, int j, float value) const { to[which][j - first] = value; }
};

} // namespace

void strev_f::modulate(const float* noise, float* etaL, float* etaR, int n)
{
    SineLfo lfo1 = lfo1_, lfo2 = lfo2_;
    FirstOrderFilter limitL = spinLimitL_, limitR = spinLimitR_;
    const float wander = wander_, mn1 = modulationNoise1_;
    // The feedback of the oscillators and their smoothing runs alone; what follows from it sample
    // by sample runs in a loop of the caller's that the compiler can vectorise.
    for (int j = 0; j < n; ++j) {
        const float nz = noise[j];
        const float s1 = lfo1.step();
        const float s2 = lfo2.step();
        etaL[j] = limitL.process(wander * (s1 + mn1 * nz));
        etaR[j] = limitR.process(wander * (s2 - mn1 * nz));
    }
    lfo1.renormalise();
    lfo2.renormalise();
    lfo1_ = lfo1;
    lfo2_ = lfo2;
    spinLimitL_ = limitL;
    spinLimitR_ = limitR;
}

void strev_f::skip(long n)
{
    alignas(16) float noise[kBlock], etaL[kBlock], etaR[kBlock];
    for (long done = 0; done < n; done += kBlock) {
        const int count = static_cast<int>(std::min<long>(kBlock, n - done));
        noise_.generate(noise, static_cast<std::size_t>(count));
        modulate(noise, etaL, etaR, count);
    }
}

template <bool Gliding, bool Ramping>
void strev_f::processBlock(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    alignas(16) float xL[kBlock], xR[kBlock], diffused[kBlock], noise[kBlock];
    alignas(16) float etaL[kBlock], etaR[kBlock], coefL[kBlock], coefR[kBlock];
    std::uint32_t readL[kBlock], readR[kBlock];
    alignas(16) float tapSumL[kBlock], tapSumR[kBlock];
    const std::uint32_t pos0 = pos_;

    // Input filters, mono sum, DC cut, input damping. Local copies keep states in registers: the
    // output stores could alias members.
    {
        const float g = dcCoefficient_;
        float lastIn = dcLastIn_, lastOut = dcLastOut_;
        FirstOrderFilter filterL = inputFilterL_, filterR = inputFilterR_;
        FirstOrderFilter damp = inputDamp_;
        // Sanitising runs as a vector loop of its own, ahead of the filters' feedback.
        for (int j = 0; j < n; ++j) {
            xL[j] = sanitizeInput(inL[j]);
            xR[j] = sanitizeInput(inR[j]);
        }
        const int gliding = inputFilterGlide_.remaining(n);
        for (int j = 0; j < n; ++j) {
            if (j < gliding) {
                const auto& c = inputFilterGlide_.advance();
                filterL.setCoefficients(c[0], c[1], c[2]);
                filterR.setCoefficients(c[0], c[1], c[2]);
            }
            xL[j] = filterL.process(xL[j]);
            xR[j] = filterR.process(xR[j]);
            const float x = (xL[j] + xR[j]) * 0.5f;
            const float h = x - lastIn + g * lastOut;
            lastIn = x;
            lastOut = h;
            diffused[j] = damp.process(h);
        }
        dcLastIn_ = lastIn;
        dcLastOut_ = lastOut;
        inputFilterL_ = filterL;
        inputFilterR_ = filterR;
        inputDamp_ = damp;
    }

    const auto reads = [&] {
        if constexpr (Gliding) {
            glide_.advance(n);
            return GlidingReads { glide_ };
        } else {
            FixedReads fixed {};
            std::copy(length_.begin(), length_.end(), fixed.length.begin());
            std::copy(tapOffset_[0].begin(), tapOffset_[0].end(), fixed.length.begin() + kFirstTap);
            std::copy(tapOffset_[1].begin(), tapOffset_[1].end(), fixed.length.begin() + kFirstTap + kOutputTaps);
            return fixed;
        }
    }();

    // The loop's gains at sample j: where they stand, or while they ramp, their step at that sample.
    const LoopGains::Values gainsFrom = gains_.current(), gainSteps = gains_.step();
    const int rampLength = gains_.remaining(n);
    const auto gain = [&](std::size_t slot, int j) {
        if constexpr (Ramping)
            return gainsFrom[slot] + gainSteps[slot] * static_cast<float>(std::min(j + 1, rampLength));
        else
            return gainsFrom[slot];
    };

    // The four input diffusers in series, sample by sample.
    {
        DelayLine& d1 = line(Line::InputDiffuser1);
        DelayLine& d2 = line(Line::InputDiffuser2);
        DelayLine& d3 = line(Line::InputDiffuser3);
        DelayLine& d4 = line(Line::InputDiffuser4);
        for (int j = 0; j < n; ++j) {
            const std::uint32_t p = pos0 + static_cast<std::uint32_t>(j);
            const float g1 = gain(kInputDiffusion1, j), g2 = gain(kInputDiffusion2, j);
            float signal = diffused[j];
            signal = diffuseSample(d1, at(Line::InputDiffuser1), reads, g1, signal, p, j);
            signal = diffuseSample(d2, at(Line::InputDiffuser2), reads, g1, signal, p, j);
            signal = diffuseSample(d3, at(Line::InputDiffuser3), reads, g2, signal, p, j);
            diffused[j] = diffuseSample(d4, at(Line::InputDiffuser4), reads, g2, signal, p, j);
        }
    }

    // Modulation: read points and coefficients of both modulated all-passes.
    noise_.generate(noise, static_cast<std::size_t>(n));
    modulate(noise, etaL, etaR, n);
    {
        const float mn2 = modulationNoise2_;
        const float excursionL = static_cast<float>(excursion_[0]);
        const float excursionR = static_cast<float>(excursion_[1]);
        const float minL = readPointMin_[0], maxL = readPointMax_[0];
        const float minR = readPointMin_[1], maxR = readPointMax_[1];
        const std::uint32_t baseL = lengthOf(Line::ModulatedAllpassL) - excursion_[0];
        const std::uint32_t baseR = lengthOf(Line::ModulatedAllpassR) - excursion_[1];
        // Read points lie between 0 and a line's length plus its excursion, well inside the range of
        // int, whose conversions vectorise.
        for (int j = 0; j < n; ++j) {
            const float pL = std::min(std::max((etaL[j] + 1.0f) * excursionL, minL), maxL);
            const float pR = std::min(std::max((etaR[j] + 1.0f) * excursionR, minR), maxR);
            if constexpr (Gliding) {
                // The read point rides on the gliding length; it never reaches the unwritten sample.
                const float qL = std::max(1.5f, glide_.length(at(Line::ModulatedAllpassL), j) - excursionL + pL);
                const float qR = std::max(1.5f, glide_.length(at(Line::ModulatedAllpassR), j) - excursionR + pR);
                const auto iL = static_cast<std::int32_t>(qL + 0.5f) - 1;
                const auto iR = static_cast<std::int32_t>(qR + 0.5f) - 1;
                etaL[j] = allpassCoefficient(qL - static_cast<float>(iL));
                etaR[j] = allpassCoefficient(qR - static_cast<float>(iR));
                readL[j] = static_cast<std::uint32_t>(iL);
                readR[j] = static_cast<std::uint32_t>(iR);
            } else {
                const auto iL = static_cast<std::int32_t>(pL + 0.5f) - 1;
                const auto iR = static_cast<std::int32_t>(pR + 0.5f) - 1;
                etaL[j] = allpassCoefficient(pL - static_cast<float>(iL));
                etaR[j] = allpassCoefficient(pR - static_cast<float>(iR));
                readL[j] = baseL + static_cast<std::uint32_t>(iL);
                readR[j] = baseR + static_cast<std::uint32_t>(iR);
            }
            const float diff2 = gain(kDecayDiffusion2, j);
            coefL[j] = diff2 + mn2 * noise[j];
            coefR[j] = diff2 - mn2 * noise[j];
        }
    }

    // The loop.
    {
        DelayLine& modL = line(Line::ModulatedAllpassL);
        DelayLine& modR = line(Line::ModulatedAllpassR);
        DelayLine& aL = line(Line::DelayAL);
        DelayLine& aR = line(Line::DelayAR);
        DelayLine& apL = line(Line::AllpassL);
        DelayLine& apR = line(Line::AllpassR);
        DelayLine& bL = line(Line::DelayBL);
        DelayLine& bR = line(Line::DelayBR);
        constexpr std::size_t tL = kFirstTap, tR = kFirstTap + kOutputTaps;
        float zL = interpolatedL_, zR = interpolatedR_;
        FirstOrderFilter dampL = dampL_, dampR = dampR_;
        FirstOrderFilter outDampL = outputDampL_, outDampR = outputDampR_;

        // The loop, sample by sample, and while the lengths glide, the sums of the output taps with it.
        const auto run = [&](int from, int to, const auto& io) {
            for (int j = from; j < to; ++j) {
                const std::uint32_t p = pos0 + static_cast<std::uint32_t>(j);
                const float x = diffused[j];
                const float lossModL = gain(kModulatedL, j), lossModR = gain(kModulatedR, j);
                const float gainAL = gain(kDelayAL, j), gainAR = gain(kDelayAR, j);
                const float lossApL = gain(kAllpassL, j), lossApR = gain(kAllpassR, j);
                const float lossBL = gain(kDelayBL, j), lossBR = gain(kDelayBR, j);
                const float diff1 = gain(kDecayDiffusion1, j);
                // The B outputs about to leave feed the opposite half.
                const float inLeft = x + lossBR * io(bR, at(Line::DelayBR), p, j);
                const float inRight = x + lossBL * io(bL, at(Line::DelayBL), p, j);

                // Modulated all-passes; first-order all-pass interpolation between the two neighbours.
                zL = modL.read(p, readL[j] + 1) + etaL[j] * (modL.read(p, readL[j]) - zL);
                zR = modR.read(p, readR[j] + 1) + etaR[j] * (modR.read(p, readR[j]) - zR);
                const float dModL = lossModL * zL;
                const float dModR = lossModR * zR;
                const float vModL = inLeft + coefL[j] * dModL;
                const float vModR = inRight + coefR[j] * dModR;
                io.write(modL, at(Line::ModulatedAllpassL), p, j, vModL);
                io.write(modR, at(Line::ModulatedAllpassR), p, j, vModR);
                io.write(aL, at(Line::DelayAL), p, j, dModL - coefL[j] * vModL);
                io.write(aR, at(Line::DelayAR), p, j, dModR - coefR[j] * vModR);

                // The damping keeps its memory while frozen, so that it takes over again smoothly.
                const float bypass = gain(kDampBypass, j);
                const float aOutL = io(aL, at(Line::DelayAL), p, j);
                const float aOutR = io(aR, at(Line::DelayAR), p, j);
                const float dampedL = dampL.process(aOutL);
                const float dampedR = dampR.process(aOutR);
                const float fL = gainAL * (dampedL + bypass * (aOutL - dampedL));
                const float fR = gainAR * (dampedR + bypass * (aOutR - dampedR));
                const float dApL = lossApL * io(apL, at(Line::AllpassL), p, j);
                const float dApR = lossApR * io(apR, at(Line::AllpassR), p, j);
                const float vApL = fL - diff1 * dApL;
                const float vApR = fR - diff1 * dApR;
                io.write(apL, at(Line::AllpassL), p, j, vApL);
                io.write(apR, at(Line::AllpassR), p, j, vApR);
                io.write(bL, at(Line::DelayBL), p, j, dApL + diff1 * vApL);
                io.write(bR, at(Line::DelayBR), p, j, dApR + diff1 * vApR);

                if constexpr (Gliding || Ramping) {
                    const auto gL = [&gain, j](std::size_t k) { return gain(kTapsL + k, j); };
                    const auto gR = [&gain, j](std::size_t k) { return gain(kTapsR + k, j); };
                    tapSumL[j] = gL(0) * io(aR, tL, p, j) + gL(1) * io(aR, tL + 1, p, j) + gL(2) * io(apR, tL + 2, p, j)
                        + gL(3) * io(bR, tL + 3, p, j) + gL(4) * io(aL, tL + 4, p, j) + gL(5) * io(apL, tL + 5, p, j)
                        + gL(6) * io(bL, tL + 6, p, j);
                    tapSumR[j] = gR(0) * io(aL, tR, p, j) + gR(1) * io(aL, tR + 1, p, j) + gR(2) * io(apL, tR + 2, p, j)
                        + gR(3) * io(bL, tR + 3, p, j) + gR(4) * io(aR, tR + 4, p, j) + gR(5) * io(apR, tR + 5, p, j)
                        + gR(6) * io(bR, tR + 6, p, j);
                }
            }
        };

        if constexpr (Gliding) {
            run(0, n, reads);
        } else {
            // Runs end where any fixed read or write reaches the end of its ring, and before any write
            // reaches a sample an output tap has still to read.
            for (int from = 0; from < n;) {
                RunAccess io;
                io.first = from;
                const std::uint32_t p = pos0 + static_cast<std::uint32_t>(from);
                auto length = static_cast<std::uint32_t>(n - from);
                const auto take = [&](std::size_t slot, DelayLine& source, std::uint32_t delay) {
                    io.from[slot] = source.at(p, delay);
                    length = std::min(length, source.contiguous(p, delay));
                };
                for (Line l :
                    { Line::AllpassL, Line::AllpassR, Line::DelayAL, Line::DelayBL, Line::DelayAR, Line::DelayBR })
                    take(at(l), line(l), reads.length[at(l)]);
                for (std::size_t k = 0; k < 2 * kOutputTaps; ++k) {
                    DelayLine& tapped = line(kTapLine[k]);
                    const std::uint32_t delay = reads.length[kFirstTap + k];
                    take(kFirstTap + k, tapped, delay);
                    length = std::min(length, static_cast<std::uint32_t>(tapped.capacity()) - delay);
                }
                for (Line l : { Line::ModulatedAllpassL, Line::ModulatedAllpassR, Line::AllpassL, Line::AllpassR,
                         Line::DelayAL, Line::DelayBL, Line::DelayAR, Line::DelayBR }) {
                    io.to[at(l)] = line(l).at(p, 0);
                    length = std::min(length, line(l).contiguous(p, 0));
                }
                const int to = from + static_cast<int>(length);
                run(from, to, io);

                // The output taps over the run just written, in the same order as a sum per sample.
                if constexpr (!Ramping) {
                    const auto sumSide = [&](float* sum, std::size_t gains, std::size_t first) {
                        std::array<const float*, kOutputTaps> taps;
                        std::copy_n(io.from.begin() + static_cast<std::ptrdiff_t>(first), kOutputTaps, taps.begin());
                        sumTaps(taps, gainsFrom.data() + gains, sum + from, to - from);
                    };
                    sumSide(tapSumL, kTapsL, tL);
                    sumSide(tapSumR, kTapsR, tR);
                }
                from = to;
            }
        }

        for (int j = 0; j < n; ++j) {
            const float oL = outDampL.process(tapSumL[j]);
            const float oR = outDampR.process(tapSumR[j]);
            outL[j] = oL * kWet1 + oR * kWet2 + kDry * xL[j];
            outR[j] = oR * kWet1 + oL * kWet2 + kDry * xR[j];
        }
        interpolatedL_ = zL;
        interpolatedR_ = zR;
        dampL_ = dampL;
        dampR_ = dampR;
        outputDampL_ = outDampL;
        outputDampR_ = outDampR;
    }
    pos_ = pos0 + static_cast<std::uint32_t>(n);
}

} // namespace fv3
