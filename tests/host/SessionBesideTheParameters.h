#pragma once

#include <juce_core/juce_core.h>

#include <utility>

// Adds to the plug-in's own state what a session keeps beside the parameters once the user has
// loaded a user preset and switched to side B of the comparison: the preset shown, the side
// playing, and side A's sound with the preset it showed.
inline void addUserPresetAndComparison (juce::XmlElement& state)
{
    state.setAttribute ("userPreset", juce::String (juce::CharPointer_UTF8 ("Mine \xe2\x9c\xa8")));
    state.setAttribute ("compareSide", 1);
    auto* otherSide = state.createNewChildElement ("OTHER_SIDE");
    otherSide->setAttribute ("userPreset", "Theirs");
    for (const auto& [id, value] :
         { std::pair { "verbAlgo", 3.0 }, std::pair { "decay", 2.5 }, std::pair { "mix", 40.0 } })
    {
        auto* parameter = otherSide->createNewChildElement ("PARAM");
        parameter->setAttribute ("id", id);
        parameter->setAttribute ("value", value);
    }
}
