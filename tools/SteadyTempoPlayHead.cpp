/*
 * Every call reports a position that holds only the fixed tempo; every other field stays unset.
 */
#include "SteadyTempoPlayHead.h"

SteadyTempoPlayHead::SteadyTempoPlayHead (double tempo) : bpm (tempo) {}

juce::Optional<juce::AudioPlayHead::PositionInfo> SteadyTempoPlayHead::getPosition() const
{
    PositionInfo position;
    position.setBpm (bpm);
    return position;
}
