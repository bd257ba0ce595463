#include "fv3/strev_f.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "TestSignals.h"

namespace {

struct Side {
    std::vector<float> left, right;
};

// A tank with a strong, fast wander and noise in its modulation, so that a modulation a fraction
// of a sample off shows in every sample of its output.
fv3::strev_f modulatedTank(float fs)
{
    fv3::strev_f tank;
    tank.setSampleRate(fs);
    tank.setRSFactor(0.8f);
    tank.setrt60(3.0f);
    tank.setspin(1.7f);
    tank.setspindiff(0.4f);
    tank.setspinlimit(6.0f);
    tank.setwander(1.0f);
    tank.setmodulationnoise1(0.02f);
    tank.setmodulationnoise2(0.03f);
    tank.mute();
    return tank;
}

// Runs `in` through the tank in calls of `chunk` samples.
Side play(fv3::strev_f& tank, const std::vector<float>& in, long chunk)
{
    Side out { std::vector<float>(in.size()), std::vector<float>(in.size()) };
    const auto length = static_cast<long>(in.size());
    for (long start = 0; start < length; start += chunk) {
        const long n = std::min(chunk, length - start);
        tank.processreplace(in.data() + start, in.data() + start, out.left.data() + start, out.right.data() + start, n);
    }
    return out;
}

} // namespace

// A silent tank that skips a stretch of samples sounds afterwards, bit for bit, as one that
// processed the same stretch of silence in the same calls: the oscillators, the noise with its
// blocks of 32768, the spin limit and their renormalisation at the end of every call all move on
// exactly as processing moves them, whatever the chunking and however long the stretch.
TEST(TankSkip, SkippingSilenceMovesTheModulationOnExactlyAsProcessingIt)
{
    struct Case {
        float fs;
        long chunk;
        long silence;
    };
    const Case cases[] = {
        { 44100.0f, 1, 40000 },
        { 48000.0f, 100, 70001 },
        { 48000.0f, 256, 3 * 32768 + 5 },
        { 96000.0f, 4096, 5 * 32768 },
        { 192000.0f, 333, 400000 },
        { 192000.0f, 65536, 1000000 },
    };
    const std::vector<float> burst = fv3test::noise(20000, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fs << " Hz, calls of " << c.chunk << ", " << c.silence << " samples");
        fv3::strev_f processing = modulatedTank(c.fs);
        fv3::strev_f skipping = modulatedTank(c.fs);

        play(processing, std::vector<float>(static_cast<std::size_t>(c.silence), 0.0f), c.chunk);
        for (long start = 0; start < c.silence; start += c.chunk)
            skipping.skip(std::min(c.chunk, c.silence - start));

        const Side heard = play(processing, burst, c.chunk);
        const Side afterSkip = play(skipping, burst, c.chunk);
        ASSERT_EQ(heard.left, afterSkip.left);
        ASSERT_EQ(heard.right, afterSkip.right);
        // The comparison has modulation to see: a skip that did nothing would sound otherwise.
        fv3::strev_f stood = modulatedTank(c.fs);
        EXPECT_NE(play(stood, burst, c.chunk).left, heard.left);
    }
}
