/*
 * Opens a processor's editor for tests and finds its controls by walking the component tree and
 * matching on type and component name. Every lookup throws std::runtime_error naming what it
 * missed, so a test fails with that message instead of dereferencing null. The constructor writes
 * the page and scale into the processor before any editor exists, so the editor reads them as
 * restored state. reopenEditor destroys the current editor before creating the next one. Static
 * lists sort parameter IDs into front and advanced pages, and pageOf reads those lists.
 */
#include "EditorUnderTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace
{
// The first component inside the editor, at any depth, of the given type that matches.
template <typename ComponentType>
ComponentType* findChild (juce::Component& parent, const std::function<bool (ComponentType&)>& matches)
{
    // Depth-first and pre-order: a child is tested before its own descendants, and an earlier
    // sibling's whole subtree is searched before a later sibling. The first match in that order is
    // returned.
    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<ComponentType*> (child); typed != nullptr && matches (*typed))
            return typed;
        // A child is searched further even when it has the right type but fails the match.
        if (auto* found = findChild (*child, matches))
            return found;
    }
    return nullptr;
}

template <typename ComponentType>
ComponentType& requireChild (juce::Component& parent, const juce::String& what,
                             const std::function<bool (ComponentType&)>& matches)
{
    if (auto* found = findChild (parent, matches))
        return *found;

    throw std::runtime_error (("editor has no " + what).toStdString());
}
} // namespace

DecayPicture& EditorUnderTest::decayPicture() const
{
    // Any DecayPicture is accepted, so this returns the first one found in depth-first order.
    return requireChild<DecayPicture> (*editor, "decay picture", [] (DecayPicture&) { return true; });
}

void EditorUnderTest::writePicture (const juce::Image& image, const juce::String& fileName)
{
    const auto file = juce::File (SOLVANE_EDITOR_PICTURE_DIR).getChildFile (fileName);
    // JUCE's FileOutputStream appends to a file that already exists, so deleting it first keeps an
    // older picture's bytes out of the PNG.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    // ASSERT_TRUE returns from this void function on failure, so nothing is written to a stream
    // that did not open.
    ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
}

const juce::StringArray EditorUnderTest::frontControls { "focusStrength", "focusRecovery", "preDelay",    "decay",
                                                         "diffusion",     "colorAir",      "colorWarmth", "inputGain",
                                                         "mix",           "outputGain" };

const juce::StringArray EditorUnderTest::advancedControls {
    "roomSize", "width",   "dampingHiFreq", "dampingHiMult", "dampingLoFreq", "dampingLoMult", "modRate",
    "modDepth", "eqHiCut", "eqLoCut",       "gateThreshold", "gateHold",      "gateRelease"
};

const juce::StringArray EditorUnderTest::frontSwitches { "preDelaySync", "freeze" };
const juce::StringArray EditorUnderTest::advancedSwitches { "gateOn" };

int EditorUnderTest::pageOf (const juce::String& parameterID)
{
    // Any ID not in the advanced lists gives page 0, including an unknown ID.
    return advancedControls.contains (parameterID) || advancedSwitches.contains (parameterID) ? 1 : 0;
}

EditorUnderTest::EditorUnderTest (int storedPage, int storedPercent) : percent (storedPercent)
{
    auto& page = parameter ("pageNum");
    // The page is stored as a normalised value: convertTo0to1 maps the plain page number onto the
    // parameter's range.
    page.setValueNotifyingHost (page.convertTo0to1 ((float) storedPage));
    // The percent is stored as a factor, so 150 becomes 1.5.
    processor.setEditorScale ((float) storedPercent / 100.0f);
    reopenEditor();
}

void EditorUnderTest::reopenEditor()
{
    // The old editor is destroyed before the new one is created, so this processor never has two
    // editors at once.
    editor.reset();
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());

    // The type is checked before ownership moves into the typed pointer. On failure, created
    // deletes the editor and editor stays empty.
    if (dynamic_cast<SolvanePlateAudioProcessorEditor*> (created.get()) == nullptr)
        throw std::runtime_error ("createEditor did not return the plug-in's editor");

    editor.reset (static_cast<SolvanePlateAudioProcessorEditor*> (created.release()));
}

juce::Rectangle<float> EditorUnderTest::windowArea (const juce::Component& component) const
{
    // Converts the component's own bounds into the editor's coordinate space, whatever the depth
    // of nesting.
    return editor->getLocalArea (&component, component.getLocalBounds().toFloat());
}

juce::Point<float> EditorUnderTest::onWindow (juce::Point<float> at100Percent) const
{
    // Scales by the percent given at construction, not by the current editor scale. At 150 %, the
    // point (100, 40) becomes (150, 60).
    return at100Percent * ((float) percent / 100.0f);
}

juce::RangedAudioParameter& EditorUnderTest::parameter (const juce::String& parameterID) const
{
    // getParameter returns null for an unknown ID, and that case becomes the exception below.
    if (auto* found = processor.valueTreeState.getParameter (parameterID))
        return *found;

    throw std::runtime_error (("no parameter " + parameterID).toStdString());
}

float EditorUnderTest::plainValue (const juce::String& parameterID) const
{
    auto& p = parameter (parameterID);
    // getValue is normalised, so it is converted back into the parameter's plain range.
    return p.convertFrom0to1 (p.getValue());
}

void EditorUnderTest::setPlainValue (const juce::String& parameterID, float value) const
{
    auto& p = parameter (parameterID);
    p.setValueNotifyingHost (p.convertTo0to1 (value));
}

juce::Slider& EditorUnderTest::slider (const juce::String& parameterID) const
{
    return requireChild<juce::Slider> (*editor, "slider " + parameterID,
                                       [&] (juce::Slider& s) { return s.getName() == parameterID; });
}

juce::Label& EditorUnderTest::label (const juce::String& parameterID) const
{
    return requireChild<juce::Label> (*editor, "label of " + parameterID,
                                      [&] (juce::Label& l) { return l.getName() == parameterID + "Label"; });
}

juce::ComboBox& EditorUnderTest::presetBox() const
{
    // The first PresetBox in search order is returned through its ComboBox base.
    return requireChild<PresetBox> (*editor, "preset box", [] (PresetBox&) { return true; });
}

juce::ComboBox& EditorUnderTest::noteMenu() const
{
    return requireChild<juce::ComboBox> (*editor, "note menu",
                                         [] (juce::ComboBox& box) { return box.getName() == "preDelayNote"; });
}

juce::Button& EditorUnderTest::pageButton() const
{
    return button ("pageNav");
}

juce::Button& EditorUnderTest::button (const juce::String& name) const
{
    // Any Button subclass matches, as long as its component name equals the given name.
    return requireChild<juce::Button> (*editor, "button " + name,
                                       [&] (juce::Button& b) { return b.getName() == name; });
}
