/*
 * Builds the 27 factory presets from two tables: nine families of shared tone and engine settings,
 * and 27 sizes that set the time, space and motion of each. The families are never listed in the
 * sizes; a size takes its family from its position, three sizes to a family. combine() joins the
 * two once, all() keeps that result for the life of the program, and writeEngineSettings copies a
 * preset's engine-only fields into PlateParams.
 */
#include "PlatePresets.h"

#include <algorithm>

namespace
{
// What the three sizes of one family share.
struct PlateFamily
{
    // Initialised by position, so the columns in families below must keep this field order.
    float dampingHiMult, dampingLoMult, dampingLoFreq;
    float inHiCut, inLoCut, eqHiCut, eqLoCut;
    float inDamp, tankDamp, outDamp, dcCut, spinDiff, spinLim;
};

// What differs from size to size.
struct PlateSize
{
    const char* name;
    // Also positional: the columns in sizes below follow this order.
    float preDelay, decay, roomSize, width, diffusion, modRate, modDepth;
};

// Nine rows, one per family, in the order the sizes list their families; combine reads rows 0 to 8
// only.
constexpr PlateFamily families[] = {
    // HiMult LoMult LoFreq  InHi    InLo   EqHi    EqLo   inDamp tankDamp outDamp dcCut spinDiff spinLim
    { 0.55f, 0.7f, 120.0f, 18000.0f, 20.0f, 15000.0f, 20.0f, 0.9f, 0.9f, 0.9f, 5.0f, 0.1f, 2.5f },     // Classic
    { 0.85f, 0.75f, 120.0f, 20000.0f, 20.0f, 18000.0f, 20.0f, 0.95f, 0.95f, 0.95f, 5.0f, 0.1f, 2.5f }, // Bright
    { 0.3f, 0.65f, 120.0f, 9000.0f, 60.0f, 7000.0f, 60.0f, 0.6f, 0.7f, 0.4f, 20.0f, 0.1f, 2.5f },      // Dark
    { 0.45f, 0.55f, 120.0f, 14000.0f, 40.0f, 12000.0f, 40.0f, 0.85f, 0.8f, 0.65f, 10.0f, 0.1f, 2.5f }, // Vintage
    { 0.7f, 0.75f, 100.0f, 19000.0f, 20.0f, 16000.0f, 20.0f, 0.95f, 0.9f, 0.8f, 5.0f, 0.1f, 2.5f },    // Modern
    { 0.6f, 0.8f, 80.0f, 16000.0f, 60.0f, 14000.0f, 60.0f, 0.8f, 0.8f, 0.75f, 5.0f, 0.3f, 3.0f },      // Drum
    { 0.5f, 0.6f, 90.0f, 14000.0f, 20.0f, 12000.0f, 20.0f, 0.8f, 0.85f, 0.6f, 10.0f, 0.1f, 2.5f },     // Vocal
    { 0.55f, 0.65f, 100.0f, 16000.0f, 40.0f, 15000.0f, 40.0f, 0.85f, 0.85f, 0.7f, 15.0f, 0.2f, 2.5f }, // Guitar
    { 0.25f, 0.4f, 120.0f, 8000.0f, 120.0f, 6500.0f, 120.0f, 0.3f, 0.6f, 0.3f, 40.0f, 0.1f, 2.5f },    // Lo-Fi
};

// Sized by count, so a row too many does not compile, while a row too few would leave a trailing
// preset with a null name and zero values.
constexpr PlateSize sizes[PlatePresets::count] = {
    // name               preDelay decay  room   width  diffusion modRate modDepth
    { "Classic Plate S", 10.0f, 1.4f, 0.30f, 1.00f, 0.88f, 0.15f, 0.30f },
    { "Classic Plate M", 20.0f, 2.4f, 0.45f, 1.00f, 0.90f, 0.18f, 0.35f },
    { "Classic Plate L", 30.0f, 3.4f, 0.60f, 1.00f, 0.92f, 0.20f, 0.40f },
    { "Bright Plate S", 10.0f, 1.5f, 0.30f, 1.00f, 0.95f, 0.18f, 0.35f },
    { "Bright Plate M", 20.0f, 2.6f, 0.45f, 1.00f, 0.96f, 0.20f, 0.38f },
    { "Bright Plate L", 30.0f, 3.8f, 0.60f, 1.00f, 0.97f, 0.22f, 0.40f },
    { "Dark Plate S", 12.0f, 1.6f, 0.28f, 0.95f, 0.85f, 0.15f, 0.30f },
    { "Dark Plate M", 22.0f, 2.8f, 0.42f, 0.95f, 0.86f, 0.18f, 0.33f },
    { "Dark Plate L", 32.0f, 4.0f, 0.56f, 0.95f, 0.87f, 0.20f, 0.35f },
    { "Vintage Plate S", 15.0f, 1.7f, 0.32f, 0.90f, 0.82f, 0.17f, 0.32f },
    { "Vintage Plate M", 25.0f, 3.0f, 0.46f, 0.90f, 0.83f, 0.20f, 0.35f },
    { "Vintage Plate L", 35.0f, 4.2f, 0.60f, 0.90f, 0.84f, 0.22f, 0.38f },
    { "Modern Plate S", 8.0f, 1.3f, 0.28f, 1.00f, 0.92f, 0.16f, 0.28f },
    { "Modern Plate M", 18.0f, 2.3f, 0.44f, 1.00f, 0.93f, 0.18f, 0.30f },
    { "Modern Plate L", 28.0f, 3.3f, 0.58f, 1.00f, 0.94f, 0.20f, 0.32f },
    { "Drum Plate S", 6.0f, 1.1f, 0.25f, 1.00f, 0.87f, 0.20f, 0.50f },
    { "Drum Plate M", 12.0f, 1.9f, 0.38f, 1.00f, 0.88f, 0.22f, 0.55f },
    { "Drum Plate L", 18.0f, 2.7f, 0.52f, 1.00f, 0.89f, 0.24f, 0.60f },
    { "Vocal Plate S", 14.0f, 1.4f, 0.28f, 0.95f, 0.90f, 0.16f, 0.30f },
    { "Vocal Plate M", 24.0f, 2.4f, 0.42f, 0.95f, 0.91f, 0.18f, 0.33f },
    { "Vocal Plate L", 34.0f, 3.6f, 0.56f, 0.95f, 0.92f, 0.20f, 0.35f },
    { "Guitar Plate S", 10.0f, 1.2f, 0.26f, 1.00f, 0.88f, 0.17f, 0.30f },
    { "Guitar Plate M", 18.0f, 2.0f, 0.40f, 1.00f, 0.89f, 0.19f, 0.33f },
    { "Guitar Plate L", 26.0f, 2.8f, 0.54f, 1.00f, 0.90f, 0.21f, 0.35f },
    { "Lo-Fi Plate S", 12.0f, 1.0f, 0.22f, 0.80f, 0.70f, 0.12f, 0.20f },
    { "Lo-Fi Plate M", 22.0f, 1.6f, 0.34f, 0.80f, 0.72f, 0.14f, 0.25f },
    { "Lo-Fi Plate L", 32.0f, 2.2f, 0.46f, 0.80f, 0.74f, 0.16f, 0.30f },
};

// Copies the fields in PlatePreset's declaration order: the name, the seven size fields, then the
// thirteen family fields.
std::array<PlatePreset, PlatePresets::count> combine()
{
    std::array<PlatePreset, PlatePresets::count> presets {};
    for (int i = 0; i < PlatePresets::count; ++i)
    {
        const auto& s = sizes[i];
        // Every three consecutive sizes share a family: for example, i = 7 ("Dark Plate M") gives
        // 7 / 3 = 2, the Dark row, and i = 26 gives 8, Lo-Fi.
        const auto& f = families[i / 3];
        presets[static_cast<std::size_t> (i)] = {
            s.name,     s.preDelay,      s.decay,         s.roomSize,      s.width,   s.diffusion, s.modRate,
            s.modDepth, f.dampingHiMult, f.dampingLoMult, f.dampingLoFreq, f.inHiCut, f.inLoCut,   f.eqHiCut,
            f.eqLoCut,  f.inDamp,        f.tankDamp,      f.outDamp,       f.dcCut,   f.spinDiff,  f.spinLim
        };
    }
    return presets;
}
} // namespace

const std::array<PlatePreset, PlatePresets::count>& PlatePresets::all()
{
    // A function-local static, so the table is built on the first call only, and that first build
    // is thread-safe under C++11.
    static const auto presets = combine();
    return presets;
}

void PlatePresets::writeEngineSettings (int index, PlateParams& settings)
{
    // An index out of range takes the nearest preset: -1 reads preset 0 and 30 reads preset 26.
    const auto& preset = all()[(size_t) std::clamp (index, 0, count - 1)];
    settings.inDamp = preset.inDamp;
    settings.tankDamp = preset.tankDamp;
    settings.outDamp = preset.outDamp;
    settings.dcCut = preset.dcCut;
    settings.spinDiff = preset.spinDiff;
    settings.spinLim = preset.spinLim;
    // The same for every preset; fields of PlateParams not written here keep the values they had
    // before.
    settings.wander = wander;
}
