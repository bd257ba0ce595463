/*
 * Holds the 27 factory presets as the tests expect them. Each entry gives an index, a name, the
 * plain values a preset writes to the 18 parameters named in presetWrittenIds, and seven engine
 * settings that no parameter carries. The written values pair with the ids by position, so
 * written[k] belongs to presetWrittenIds[k] and the two lists must change together. The rows come
 * in nine families, each with an S, an M and an L size stored one after another.
 */
#pragma once

#include <array>
#include <cstddef>
#include <iterator>

// The factory presets as the product promises them, typed here on their own rather than taken from
// the plug-in's table, so that a value mistyped there shows against this one.

// The parameters a preset writes, in the order it writes them.
inline constexpr const char* presetWrittenIds[] = {
    "preDelay", "decay",         "roomSize",      "width",         "diffusion",     "modRate",
    "modDepth", "dampingHiMult", "dampingLoMult", "dampingLoFreq", "dampingHiFreq", "earlySend",
    "earlyLvl", "lateLvl",       "inHiCut",       "inLoCut",       "eqHiCut",       "eqLoCut",
};
// Counted from the id list itself, so it sets the size of every written array; a row with too few
// values still compiles and gets zeros in the trailing slots, while a row with too many fails to
// compile.
inline constexpr std::size_t presetWrittenCount = std::size (presetWrittenIds);

// The settings a preset hands to the plate engine alone, no parameter showing them.
struct EngineOnly
{
    // Filled by position from the second brace of each row; in preset 0 that sets inDamp to 0.9,
    // dcCut to 5, spinLim to 2.5 and wander to 0.05.
    float inDamp, tankDamp, outDamp, dcCut, spinDiff, spinLim, wander;
};

struct PresetValues
{
    // In every row the index equals the entry's position in factoryPresets, from 0 to 26.
    int index;
    // Points at a string literal, which lives for the whole program, so copying an entry never
    // leaves the name dangling.
    const char* name;
    // For preset 0, written[0] is 10 for preDelay, written[1] is 1.4 for decay and written[14] is
    // 18000 for inHiCut.
    float written[presetWrittenCount]; // plain values, in the order of presetWrittenIds
    // The three sizes of a family share these settings unchanged, and the four cut values too;
    // only pre-delay and decay grow from S to M to L.
    EngineOnly engine;
};

// Declared inline, so every test file that includes this header shares one table. The size 27 is
// fixed: a missing entry would be value-initialised with a null name and zeros, and an extra entry
// fails to compile.
inline const std::array<PresetValues, 27> factoryPresets { {
    { 0,
      "Classic Plate S",
      { 10, 1.4f, 30, 100, 88, 0.15f, 30, 0.55f, 0.7f, 120, 3000, 1, 1, 1, 18000, 20, 15000, 20 },
      { 0.9f, 0.9f, 0.9f, 5, 0.1f, 2.5f, 0.05f } },
    { 1,
      "Classic Plate M",
      { 20, 2.4f, 45, 100, 90, 0.18f, 35, 0.55f, 0.7f, 120, 3000, 1, 1, 1, 18000, 20, 15000, 20 },
      { 0.9f, 0.9f, 0.9f, 5, 0.1f, 2.5f, 0.05f } },
    { 2,
      "Classic Plate L",
      { 30, 3.4f, 60, 100, 92, 0.2f, 40, 0.55f, 0.7f, 120, 3000, 1, 1, 1, 18000, 20, 15000, 20 },
      { 0.9f, 0.9f, 0.9f, 5, 0.1f, 2.5f, 0.05f } },
    { 3,
      "Bright Plate S",
      { 10, 1.5f, 30, 100, 95, 0.18f, 35, 0.85f, 0.75f, 120, 3000, 1, 1, 1, 20000, 20, 18000, 20 },
      { 0.95f, 0.95f, 0.95f, 5, 0.1f, 2.5f, 0.05f } },
    { 4,
      "Bright Plate M",
      { 20, 2.6f, 45, 100, 96, 0.2f, 38, 0.85f, 0.75f, 120, 3000, 1, 1, 1, 20000, 20, 18000, 20 },
      { 0.95f, 0.95f, 0.95f, 5, 0.1f, 2.5f, 0.05f } },
    { 5,
      "Bright Plate L",
      { 30, 3.8f, 60, 100, 97, 0.22f, 40, 0.85f, 0.75f, 120, 3000, 1, 1, 1, 20000, 20, 18000, 20 },
      { 0.95f, 0.95f, 0.95f, 5, 0.1f, 2.5f, 0.05f } },
    { 6,
      "Dark Plate S",
      { 12, 1.6f, 28, 95, 85, 0.15f, 30, 0.3f, 0.65f, 120, 3000, 1, 1, 1, 9000, 60, 7000, 60 },
      { 0.6f, 0.7f, 0.4f, 20, 0.1f, 2.5f, 0.05f } },
    { 7,
      "Dark Plate M",
      { 22, 2.8f, 42, 95, 86, 0.18f, 33, 0.3f, 0.65f, 120, 3000, 1, 1, 1, 9000, 60, 7000, 60 },
      { 0.6f, 0.7f, 0.4f, 20, 0.1f, 2.5f, 0.05f } },
    { 8,
      "Dark Plate L",
      { 32, 4, 56, 95, 87, 0.2f, 35, 0.3f, 0.65f, 120, 3000, 1, 1, 1, 9000, 60, 7000, 60 },
      { 0.6f, 0.7f, 0.4f, 20, 0.1f, 2.5f, 0.05f } },
    { 9,
      "Vintage Plate S",
      { 15, 1.7f, 32, 90, 82, 0.17f, 32, 0.45f, 0.55f, 120, 3000, 1, 1, 1, 14000, 40, 12000, 40 },
      { 0.85f, 0.8f, 0.65f, 10, 0.1f, 2.5f, 0.05f } },
    { 10,
      "Vintage Plate M",
      { 25, 3, 46, 90, 83, 0.2f, 35, 0.45f, 0.55f, 120, 3000, 1, 1, 1, 14000, 40, 12000, 40 },
      { 0.85f, 0.8f, 0.65f, 10, 0.1f, 2.5f, 0.05f } },
    { 11,
      "Vintage Plate L",
      { 35, 4.2f, 60, 90, 84, 0.22f, 38, 0.45f, 0.55f, 120, 3000, 1, 1, 1, 14000, 40, 12000, 40 },
      { 0.85f, 0.8f, 0.65f, 10, 0.1f, 2.5f, 0.05f } },
    { 12,
      "Modern Plate S",
      { 8, 1.3f, 28, 100, 92, 0.16f, 28, 0.7f, 0.75f, 100, 3000, 1, 1, 1, 19000, 20, 16000, 20 },
      { 0.95f, 0.9f, 0.8f, 5, 0.1f, 2.5f, 0.05f } },
    { 13,
      "Modern Plate M",
      { 18, 2.3f, 44, 100, 93, 0.18f, 30, 0.7f, 0.75f, 100, 3000, 1, 1, 1, 19000, 20, 16000, 20 },
      { 0.95f, 0.9f, 0.8f, 5, 0.1f, 2.5f, 0.05f } },
    { 14,
      "Modern Plate L",
      { 28, 3.3f, 58, 100, 94, 0.2f, 32, 0.7f, 0.75f, 100, 3000, 1, 1, 1, 19000, 20, 16000, 20 },
      { 0.95f, 0.9f, 0.8f, 5, 0.1f, 2.5f, 0.05f } },
    { 15,
      "Drum Plate S",
      { 6, 1.1f, 25, 100, 87, 0.2f, 50, 0.6f, 0.8f, 80, 3000, 1, 1, 1, 16000, 60, 14000, 60 },
      { 0.8f, 0.8f, 0.75f, 5, 0.3f, 3, 0.05f } },
    { 16,
      "Drum Plate M",
      { 12, 1.9f, 38, 100, 88, 0.22f, 55, 0.6f, 0.8f, 80, 3000, 1, 1, 1, 16000, 60, 14000, 60 },
      { 0.8f, 0.8f, 0.75f, 5, 0.3f, 3, 0.05f } },
    { 17,
      "Drum Plate L",
      { 18, 2.7f, 52, 100, 89, 0.24f, 60, 0.6f, 0.8f, 80, 3000, 1, 1, 1, 16000, 60, 14000, 60 },
      { 0.8f, 0.8f, 0.75f, 5, 0.3f, 3, 0.05f } },
    { 18,
      "Vocal Plate S",
      { 14, 1.4f, 28, 95, 90, 0.16f, 30, 0.5f, 0.6f, 90, 3000, 1, 1, 1, 14000, 20, 12000, 20 },
      { 0.8f, 0.85f, 0.6f, 10, 0.1f, 2.5f, 0.05f } },
    { 19,
      "Vocal Plate M",
      { 24, 2.4f, 42, 95, 91, 0.18f, 33, 0.5f, 0.6f, 90, 3000, 1, 1, 1, 14000, 20, 12000, 20 },
      { 0.8f, 0.85f, 0.6f, 10, 0.1f, 2.5f, 0.05f } },
    { 20,
      "Vocal Plate L",
      { 34, 3.6f, 56, 95, 92, 0.2f, 35, 0.5f, 0.6f, 90, 3000, 1, 1, 1, 14000, 20, 12000, 20 },
      { 0.8f, 0.85f, 0.6f, 10, 0.1f, 2.5f, 0.05f } },
    { 21,
      "Guitar Plate S",
      { 10, 1.2f, 26, 100, 88, 0.17f, 30, 0.55f, 0.65f, 100, 3000, 1, 1, 1, 16000, 40, 15000, 40 },
      { 0.85f, 0.85f, 0.7f, 15, 0.2f, 2.5f, 0.05f } },
    { 22,
      "Guitar Plate M",
      { 18, 2, 40, 100, 89, 0.19f, 33, 0.55f, 0.65f, 100, 3000, 1, 1, 1, 16000, 40, 15000, 40 },
      { 0.85f, 0.85f, 0.7f, 15, 0.2f, 2.5f, 0.05f } },
    { 23,
      "Guitar Plate L",
      { 26, 2.8f, 54, 100, 90, 0.21f, 35, 0.55f, 0.65f, 100, 3000, 1, 1, 1, 16000, 40, 15000, 40 },
      { 0.85f, 0.85f, 0.7f, 15, 0.2f, 2.5f, 0.05f } },
    { 24,
      "Lo-Fi Plate S",
      { 12, 1, 22, 80, 70, 0.12f, 20, 0.25f, 0.4f, 120, 3000, 1, 1, 1, 8000, 120, 6500, 120 },
      { 0.3f, 0.6f, 0.3f, 40, 0.1f, 2.5f, 0.05f } },
    { 25,
      "Lo-Fi Plate M",
      { 22, 1.6f, 34, 80, 72, 0.14f, 25, 0.25f, 0.4f, 120, 3000, 1, 1, 1, 8000, 120, 6500, 120 },
      { 0.3f, 0.6f, 0.3f, 40, 0.1f, 2.5f, 0.05f } },
    { 26,
      "Lo-Fi Plate L",
      { 32, 2.2f, 46, 80, 74, 0.16f, 30, 0.25f, 0.4f, 120, 3000, 1, 1, 1, 8000, 120, 6500, 120 },
      { 0.3f, 0.6f, 0.3f, 40, 0.1f, 2.5f, 0.05f } },
} };
