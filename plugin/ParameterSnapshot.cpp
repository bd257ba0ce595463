/*
 * Captures, writes and reads, by ID, the plain values of the table parameters that have a route
 * into the engine's settings. capture reads the live state, writeInto emits a PARAM element per
 * held value, and readFrom builds a fresh snapshot that replaces the caller's only once every
 * element has parsed.
 */
#include "ParameterSnapshot.h"

#include "PlainXml.h"

namespace
{
const char* const paramTag = "PARAM";
} // namespace

bool ParameterSnapshot::holds (const ParameterSpec& spec)
{
    // A row counts only if it feeds the engine's settings, so the page choice and the engine-only
    // rows, which have no route, are never captured, written or read.
    return spec.route != nullptr;
}

ParameterSnapshot ParameterSnapshot::capture (juce::AudioProcessorValueTreeState& parameters)
{
    ParameterSnapshot snapshot;
    for (const auto& spec : ParameterTable::all())
        if (holds (spec))
            if (const auto* parameter = parameters.getParameter (spec.id))
                snapshot.values[spec.id] = parameter->convertFrom0to1 (parameter->getValue());
    return snapshot;
}

void ParameterSnapshot::writeInto (juce::XmlElement& parent) const
{
    // In the table's order, which is the order hosts list the parameters in.
    for (const auto& spec : ParameterTable::all())
        if (const auto found = values.find (spec.id); found != values.end())
        {
            auto* element = parent.createNewChildElement (paramTag);
            element->setAttribute ("id", spec.id);
            element->setAttribute ("value", (double) found->second);
        }
}

juce::Result ParameterSnapshot::readFrom (const juce::XmlElement& parent, ParameterSnapshot& snapshot)
{
    ParameterSnapshot read;
    for (const auto* element : parent.getChildWithTagNameIterator (paramTag))
    {
        const auto id = element->getStringAttribute ("id");
        const auto* spec = ParameterTable::find (id);
        if (spec == nullptr || ! holds (*spec))
            continue;

        const auto value = PlainXml::numberIn (element->getStringAttribute ("value"));
        if (! value)
            return juce::Result::fail ("the value of " + id + " is not a number");
        // Clamped into the row's range, so a stored value outside it is pulled to the nearest
        // bound rather than failing the read.
        read.values[id] = (float) juce::jlimit ((double) spec->minimum, (double) spec->maximum, *value);
    }

    // Reached only when every element parsed; after a failure `snapshot` keeps what it held.
    snapshot = std::move (read);
    return juce::Result::ok();
}
