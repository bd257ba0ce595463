/*
 * Builds processors in a few states and saves them, then adds hand-written XML blobs and damaged
 * copies of a saved state. Each seed is written as a file named after it. The tool exits with 2 on
 * wrong arguments and 1 when a folder or a file cannot be made.
 */
#include "PluginProcessor.h"

#include <iostream>

// Writes the fuzzer's starting corpus into the first folder, saved by the processor itself so
// that it always matches what a host stores, and empties the second, where the fuzzer keeps
// what it finds.
namespace
{
juce::MemoryBlock saveOf (SolvanePlateAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void setPlainValue (SolvanePlateAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.valueTreeState.getParameter (id);
    // Values are given in plain units and normalised before they are set.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

juce::MemoryBlock wrap (const juce::String& xml)
{
    juce::MemoryBlock block;
    // copyXmlToBinary wraps the XML in the binary form that setStateInformation reads, so these
    // seeds reach the XML parsing.
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
    return block;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: " << argv[0] << " SEED_FOLDER FINDINGS_FOLDER\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // A relative argument is resolved against the working directory, and an absolute one stands as
    // given.
    const juce::File seeds (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File findings (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    // Both folders are wiped and recreated before any seed is made, and a failure stops the tool
    // before anything is written.
    for (const auto& folder : { seeds, findings })
        if (! (folder.deleteRecursively() && folder.createDirectory()))
        {
            std::cerr << "cannot create " << folder.getFullPathName() << "\n";
            return 1;
        }

    SolvanePlateAudioProcessor fresh, edited;
    setPlainValue (edited, "verbAlgo", 24);
    setPlainValue (edited, "decay", 6);
    setPlainValue (edited, "mix", 35);
    setPlainValue (edited, "pageNum", 1);
    const auto editedBlob = saveOf (edited);

    // A session with everything kept beside the parameters: both sides of the comparison, the
    // user preset shown and the keep-mix switch off.
    SolvanePlateAudioProcessor comparing;
    // The side is switched before verbAlgo is set, so that edit lands on the second side of the
    // comparison.
    comparing.switchCompareSide();
    setPlainValue (comparing, "verbAlgo", 8);
    comparing.setKeepsMix (false);
    const auto comparingBlob = saveOf (comparing);

    auto truncated = editedBlob;
    // Half the bytes are kept, which cuts the saved data partway through.
    truncated.setSize (editedBlob.getSize() / 2);

    auto longLength = editedBlob;
    // Overwrites the four bytes at offset 4, which the seed's name marks as the length field, with
    // a very large value.
    longLength.copyFrom ("\xff\xff\xff\x7f", 4, 4);

    // Besides real saves, the seeds cover an attribute that is not a number, non-finite values, a
    // missing value attribute, an unknown ID ("gone"), a foreign root element and unexpected
    // nested elements.
    const std::pair<const char*, juce::MemoryBlock> corpus[] = {
        { "fresh", saveOf (fresh) },
        { "edited", editedBlob },
        { "comparing", comparingBlob },
        { "user-preset", wrap (R"(<PARAMS userPreset="Mine &#10024;" compareSide="1"><PARAM id="decay" value="3"/>)"
                               R"(<OTHER_SIDE userPreset="x"><PARAM id="decay" value="nan"/></OTHER_SIDE></PARAMS>)") },
        { "truncated", truncated },
        { "long-length-field", longLength },
        { "foreign-root", wrap (R"(<Other><PARAM id="mix" value="50"/><PARAM id="gone" value="1"/></Other>)") },
        { "extreme-values", wrap (R"(<PARAMS><PARAM id="decay" value="1e999"/><PARAM id="verbAlgo" value="nan"/>)"
                                  R"(<PARAM id="inHiCut" value="-inf"/><PARAM id="mix"/></PARAMS>)") },
        { "nested", wrap (R"(<PARAMS><a><b v="/>"><c/></b></a><PARAM id="verbAlgo" value="16"/></PARAMS>)") },
    };

    for (const auto& [name, blob] : corpus)
        if (! seeds.getChildFile (name).replaceWithData (blob.getData(), blob.getSize()))
        {
            std::cerr << "cannot write " << name << "\n";
            return 1;
        }

    return 0;
}
