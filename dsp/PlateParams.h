#pragma once

#include <cstdint>

// The plate engine's settings record. Fields 1 to 14 follow the parameters; the seven after them
// are the current factory preset's own engine settings. changeCounter counts the preset loads, so
// that a load, even of the preset already in use, reaches the engine as a change.
struct PlateParams
{
    std::int32_t changeCounter = 0;
    float roomSize = 0.5f;
    float width = 1.0f;
    float decay = 2.5f;
    float diffusion = 0.9f;
    float preDelay = 15.0f;
    float modRate = 0.5f;
    float modDepth = 1.0f;
    float earlySend = 0.3f;
    float earlyLvl = 1.0f;
    float lateLvl = 1.0f;
    float dampingHiMult = 0.5f;
    float dampingLoMult = 0.5f;
    float dampingHiFreq = 12000.0f;
    float dampingLoFreq = 120.0f;
    float inDamp = 1.0f;
    float tankDamp = 1.0f;
    float outDamp = 1.0f;
    float dcCut = 5.0f;
    float spinDiff = 0.1f;
    float spinLim = 2.5f;
    float wander = 0.0f;

    // Field-wise float comparison: a record holding a NaN never equals anything, so it is
    // re-applied on every block rather than silently skipped.
    friend bool operator== (const PlateParams& a, const PlateParams& b) noexcept
    {
        return a.changeCounter == b.changeCounter && a.roomSize == b.roomSize && a.width == b.width
               && a.decay == b.decay && a.diffusion == b.diffusion && a.preDelay == b.preDelay && a.modRate == b.modRate
               && a.modDepth == b.modDepth && a.earlySend == b.earlySend && a.earlyLvl == b.earlyLvl
               && a.lateLvl == b.lateLvl && a.dampingHiMult == b.dampingHiMult && a.dampingLoMult == b.dampingLoMult
               && a.dampingHiFreq == b.dampingHiFreq && a.dampingLoFreq == b.dampingLoFreq && a.inDamp == b.inDamp
               && a.tankDamp == b.tankDamp && a.outDamp == b.outDamp && a.dcCut == b.dcCut && a.spinDiff == b.spinDiff
               && a.spinLim == b.spinLim && a.wander == b.wander;
    }

    friend bool operator!= (const PlateParams& a, const PlateParams& b) noexcept { return ! (a == b); }
};

static_assert (sizeof (PlateParams) == 88, "the settings record is a counter and 21 floats");
