#include "fv3/earlyref_f.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "fv3/ClearStored.h"
#include "fv3/FloatLanes.h"
#include "fv3/SanitizeInput.h"
#include "fv3/TapSum.h"

namespace fv3 {

namespace {

constexpr float kTimeL[earlyref_f::kTaps] = { 0.0043f, 0.0215f, 0.0225f, 0.0268f, 0.0270f, 0.0298f, 0.0458f, 0.0485f,
    0.0572f, 0.0587f, 0.0595f, 0.0612f, 0.0707f, 0.0708f, 0.0726f, 0.0741f, 0.0753f, 0.0797f };
constexpr float kGainL[earlyref_f::kTaps] = { 0.841f, 0.504f, 0.491f, 0.379f, 0.380f, 0.346f, 0.289f, 0.272f, 0.192f,
    0.193f, 0.217f, 0.181f, 0.180f, 0.181f, 0.176f, 0.142f, 0.167f, 0.134f };
constexpr float kTimeR[earlyref_f::kTaps] = { 0.0053f, 0.0225f, 0.0235f, 0.0278f, 0.0290f, 0.0288f, 0.0468f, 0.0475f,
    0.0582f, 0.0577f, 0.0575f, 0.0622f, 0.0697f, 0.0718f, 0.0736f, 0.0751f, 0.0763f, 0.0817f };
constexpr float kGainR[earlyref_f::kTaps] = { 0.842f, 0.506f, 0.489f, 0.382f, 0.300f, 0.346f, 0.290f, 0.271f, 0.193f,
    0.192f, 0.217f, 0.195f, 0.192f, 0.166f, 0.186f, 0.131f, 0.168f, 0.133f };

constexpr float kCrossDelaySeconds = 0.0002f;
constexpr double kCrossAllpassHz = 750.0;
constexpr double kDiffusionAllpassHz = 150.0;
constexpr double kAllpassOctaves = 4.0;
constexpr double kHighpassHz = 4.0;
constexpr double kLowpassHz = 20000.0;

constexpr float kDry = 0.8f;
constexpr float kWet = 0.5f;
constexpr float kWidth = 0.2f;
constexpr float kWet1 = kWet * (kWidth / 2.0f + 0.5f);
constexpr float kWet2 = kWet * (1.0f - kWidth) / 2.0f;

// How long the reflections of the taps in use take to fade into those of new taps.
constexpr float kFadeSeconds = 0.005f;
// How long the wet path takes to fade from the pre-delay in use into a new one.
constexpr float kPreDelayFadeSeconds = 0.02f;

std::uint32_t tapSamples(float seconds, float fs, float rs)
{
    return static_cast<std::uint32_t>(seconds * fs * rs);
}

// The taps of one side over `count` samples.
void sumSideTaps(const BlockDelay& line, const std::array<std::uint32_t, earlyref_f::kTaps>& delays, const float* gains,
    float* sum, int count)
{
    std::array<const float*, earlyref_f::kTaps> spans;
    for (std::size_t i = 0; i < spans.size(); ++i)
        spans[i] = line.span(delays[i]);
    sumTaps(spans, gains, sum, count);
}

struct Sides {
    const float* left;
    const float* right;
};
struct WritableSides {
    float* left;
    float* right;
};

// Both sides from `from` towards `to`, one step of the fade per sample, into `out` (which may be
// `to`); returns where the fade has got to.
float crossFade(Sides from, Sides to, WritableSides out, int n, float fade, float step)
{
    for (int j = 0; j < n; ++j) {
        fade = std::min(1.0f, fade + step);
        out.left[j] = from.left[j] + fade * (to.left[j] - from.left[j]);
        out.right[j] = from.right[j] + fade * (to.right[j] - from.right[j]);
    }
    return fade;
}

// The left and right channels in the first two lanes.
FloatLanes lanes(float left, float right)
{
    return FloatLanes { left, right, 0.0f, 0.0f };
}

AllpassBiquad::History<FloatLanes> joined(const AllpassBiquad::History<float>& left,
    const AllpassBiquad::History<float>& right)
{
    return { lanes(left.x1, right.x1), lanes(left.x2, right.x2), lanes(left.y1, right.y1), lanes(left.y2, right.y2) };
}

void split(const AllpassBiquad::History<FloatLanes>& both, AllpassBiquad::History<float>& left,
    AllpassBiquad::History<float>& right)
{
    left = { both.x1[0], both.x2[0], both.y1[0], both.y2[0] };
    right = { both.x1[1], both.x2[1], both.y1[1], both.y2[1] };
}

} // namespace

earlyref_f::earlyref_f()
{
    setSampleRate(48000.0f);
}

void earlyref_f::setSampleRate(float fs)
{
    if (!(fs > 0.0f))
        return;
    fs_ = fs;

    std::uint32_t longestTap = 0;
    for (int i = 0; i < kTaps; ++i)
        longestTap = std::max({ longestTap, tapSamples(kTimeL[i], fs_, 1.0f), tapSamples(kTimeR[i], fs_, 1.0f) });
    const auto longestPreDelay = static_cast<std::size_t>(fs_ * kMaxPreDelayMs / 1000.0f);
    crossDelay_ = static_cast<std::uint32_t>(kCrossDelaySeconds * fs_);

    inputL_.allocate(longestTap, kBlock);
    inputR_.allocate(longestTap, kBlock);
    preDelayL_.allocate(longestPreDelay, kBlock);
    preDelayR_.allocate(longestPreDelay, kBlock);
    crossL_.allocate(crossDelay_, kBlock);
    crossR_.allocate(crossDelay_, kBlock);

    crossApL_.design(kCrossAllpassHz, kAllpassOctaves, fs_);
    diffApL_.design(kDiffusionAllpassHz, kAllpassOctaves, fs_);
    hpfL_.setHighpass(kHighpassHz, fs_);
    lpfL_.setLowpass(kLowpassHz, fs_);
    crossApR_ = crossApL_;
    diffApR_ = diffApL_;
    hpfR_ = hpfL_;
    lpfR_ = lpfL_;

    deriveTaps();
    derivePreDelay();
    fadeStep_ = 1.0f / std::max(1.0f, kFadeSeconds * fs_);
    preDelayFadeStep_ = 1.0f / std::max(1.0f, kPreDelayFadeSeconds * fs_);
    mute();
}

void earlyref_f::setRSFactor(float rs)
{
    if (!(rs > 0.0f))
        return;
    rs = std::min(rs, 1.0f);
    if (rs == rs_)
        return;
    rs_ = rs;
    deriveTaps();
    if (!holdsAudio_) {
        readL_ = delayL_;
        readR_ = delayR_;
    }
}

void earlyref_f::setPreDelay(float ms)
{
    preDelayMs_ = ms > 0.0f ? std::min(ms, kMaxPreDelayMs) : 0.0f;
    derivePreDelay();
    if (!holdsAudio_)
        preDelayRead_ = preDelay_;
}

void earlyref_f::mute()
{
    for (BlockDelay* line : { &inputL_, &inputR_, &preDelayL_, &preDelayR_, &crossL_, &crossR_ })
        line->clear();
    for (AllpassBiquad* ap : { &crossApL_, &crossApR_, &diffApL_, &diffApR_ })
        ap->clear();
    for (FirstOrderFilter* f : { &hpfL_, &hpfR_, &lpfL_, &lpfR_ })
        f->clear();
    holdsAudio_ = false;
    readL_ = delayL_;
    readR_ = delayR_;
    fade_ = 1.0f;
    preDelayRead_ = preDelay_;
    preDelayFade_ = 1.0f;
}

std::size_t earlyref_f::forget(std::size_t from, std::size_t count)
{
    if (from == 0) {
        for (AllpassBiquad* ap : { &crossApL_, &crossApR_, &diffApL_, &diffApR_ })
            ap->clear();
        for (FirstOrderFilter* f : { &hpfL_, &hpfR_, &lpfL_, &lpfR_ })
            f->clear();
    }
    const std::array<BlockDelay*, 6> lines { &inputL_, &inputR_, &preDelayL_, &preDelayR_, &crossL_, &crossR_ };
    return clearAcross(lines, from, count);
}

long earlyref_f::tapDelay(int channel, int index) const
{
    const auto tap = static_cast<std::size_t>(index);
    return static_cast<long>(channel == 0 ? delayL_[tap] : delayR_[tap]);
}

void earlyref_f::deriveTaps()
{
    for (std::size_t i = 0; i < kTaps; ++i) {
        delayL_[i] = tapSamples(kTimeL[i], fs_, rs_);
        delayR_[i] = tapSamples(kTimeR[i], fs_, rs_);
    }
}

void earlyref_f::derivePreDelay()
{
    preDelay_ = static_cast<std::uint32_t>(fs_ * preDelayMs_ / 1000.0f);
}

void earlyref_f::processreplace(const float* inL, const float* inR, float* outL, float* outR, long n)
{
    for (long done = 0; done < n; done += kBlock) {
        const int count = static_cast<int>(std::min<long>(kBlock, n - done));
        holdsAudio_ = true;
        processBlock(inL + done, inR + done, outL + done, outR + done, count);
    }
}

void earlyref_f::processBlock(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    alignas(16) float xL[kBlock], xR[kBlock];
    alignas(16) float tapsL[kBlock], tapsR[kBlock];
    alignas(16) float crossInL[kBlock], crossInR[kBlock];

    for (int j = 0; j < n; ++j) {
        xL[j] = sanitizeInput(inL[j]);
        xR[j] = sanitizeInput(inR[j]);
    }
    const auto count = static_cast<std::size_t>(n);
    inputL_.write(xL, count);
    inputR_.write(xR, count);

    // A new room size waits for a running fade to finish, then fades in from the taps in use.
    if (fade_ >= 1.0f && (readL_ != delayL_ || readR_ != delayR_)) {
        fadeFromL_ = readL_;
        fadeFromR_ = readR_;
        readL_ = delayL_;
        readR_ = delayR_;
        fade_ = 0.0f;
    }
    sumSideTaps(inputL_, readL_, kGainL, tapsL, n);
    sumSideTaps(inputR_, readR_, kGainR, tapsR, n);
    if (fade_ < 1.0f) {
        alignas(16) float fromL[kBlock], fromR[kBlock];
        sumSideTaps(inputL_, fadeFromL_, kGainL, fromL, n);
        sumSideTaps(inputR_, fadeFromR_, kGainR, fromR, n);
        fade_ = crossFade({ fromL, fromR }, { tapsL, tapsR }, { tapsL, tapsR }, n, fade_, fadeStep_);
    }

    preDelayL_.write(tapsL, count);
    preDelayR_.write(tapsR, count);
    // A new pre-delay, like a new room size, fades in from the one in use once a running fade is
    // done: the read position never jumps under sound.
    if (preDelayFade_ >= 1.0f && preDelayRead_ != preDelay_) {
        preDelayFrom_ = preDelayRead_;
        preDelayRead_ = preDelay_;
        preDelayFade_ = 0.0f;
    }
    const float* delayedL = preDelayL_.span(preDelayRead_);
    const float* delayedR = preDelayR_.span(preDelayRead_);
    alignas(16) float fadedL[kBlock], fadedR[kBlock];
    if (preDelayFade_ < 1.0f) {
        const float* fromL = preDelayL_.span(preDelayFrom_);
        const float* fromR = preDelayR_.span(preDelayFrom_);
        preDelayFade_ = crossFade({ fromL, fromR }, { delayedL, delayedR }, { fadedL, fadedR }, n, preDelayFade_,
            preDelayFadeStep_);
        delayedL = fadedL;
        delayedR = fadedR;
    }

    // Each side's cross path carries the raw opposite input plus the opposite delayed tap sum.
    for (int j = 0; j < n; ++j) {
        crossInL[j] = xR[j] + delayedR[j];
        crossInR[j] = xL[j] + delayedL[j];
    }
    crossL_.write(crossInL, count);
    crossR_.write(crossInR, count);
    const float* crossedL = crossL_.span(crossDelay_);
    const float* crossedR = crossR_.span(crossDelay_);

    // Left and right share their filters' coefficients, so each filter runs on both channels at once,
    // one per lane. Local copies keep the states in registers: the output stores could alias
    // members.
    AllpassBiquad::History<FloatLanes> cross = joined(crossApL_.history(), crossApR_.history());
    AllpassBiquad::History<FloatLanes> diffusion = joined(diffApL_.history(), diffApR_.history());
    FloatLanes highpassed = lanes(hpfL_.state(), hpfR_.state());
    FloatLanes lowpassed = lanes(lpfL_.state(), lpfR_.state());
    const AllpassBiquad crossAp = crossApL_, diffAp = diffApL_;
    const FirstOrderFilter hpf = hpfL_, lpf = lpfL_;
    for (int j = 0; j < n; ++j) {
        const FloatLanes c = crossAp.process(lanes(crossedL[j], crossedR[j]), cross);
        const FloatLanes in = kWet1 * lanes(delayedL[j], delayedR[j]) + kWet2 * c;
        const FloatLanes w = lpf.process(hpf.process(diffAp.process(in, diffusion), highpassed), lowpassed);
        outL[j] = kDry * xL[j] + w[0];
        outR[j] = kDry * xR[j] + w[1];
    }
    split(cross, crossApL_.history(), crossApR_.history());
    split(diffusion, diffApL_.history(), diffApR_.history());
    hpfL_.state() = highpassed[0];
    hpfR_.state() = highpassed[1];
    lpfL_.state() = lowpassed[0];
    lpfR_.state() = lowpassed[1];
}

} // namespace fv3
