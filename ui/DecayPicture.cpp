/*
 * Paints a translucent panel with two curves over a logarithmic frequency axis. In white it shows
 * decay seconds against a stepped top, and in red it shows late EQ gain between -24 and +6 dB.
 * show copies both arrays, stops any fade and shows the panel at full opacity. release starts a
 * timer at framesPerSecond, and nextFrame steps through holding, then fading, then hiding.
 */
#include "DecayPicture.h"

#include <algorithm>
#include <cmath>

namespace
{
// With integer arithmetic the hold lasts framesPerSecond * 2 / 5 frames, rounded down, which is
// about 0.4 s.
constexpr int holdFramesAfterRelease = DecayPicture::framesPerSecond * 2 / 5;
// Alpha drops by this much each frame, so a fade from full opacity lasts half a second of frames.
constexpr float fadePerFrame = 1.0f / (0.5f * DecayPicture::framesPerSecond);

constexpr float lowestGainDb = -24.0f, highestGainDb = 6.0f;
const juce::Colour panelColour = juce::Colours::black.withAlpha (0.93f);
const juce::Colour decayColour = juce::Colours::white;
const juce::Colour gainColour = juce::Colour::fromString ("FFE0453F");
const juce::Colour gridColour = juce::Colours::white.withAlpha (0.18f);

// The decay axis runs from 0 to the first of these at or above the longest decay shown.
constexpr float decayAxisTops[] = { 0.5f, 1.0f, 2.0f, 3.0f, 5.0f, 8.0f, 12.0f, 20.0f, 30.0f, 60.0f };

// Picks the smallest listed top that is not below longest: 2.5 s gives 3. Anything above 60,
// including infinity and NaN, falls back to 60.
float decayAxisTop (float longest)
{
    for (const auto top : decayAxisTops)
        if (longest <= top)
            return top;
    return decayAxisTops[std::size (decayAxisTops) - 1];
}

juce::String secondsText (float seconds)
{
    // Below one second the text keeps one decimal, and otherwise whole seconds: 0.5 gives "0.5 s"
    // and 12 gives "12 s".
    return seconds < 1.0f ? juce::String (seconds, 1) + " s" : juce::String ((int) seconds) + " s";
}

float longestDecay (const std::array<float, DecayPicture::numPoints>& decay)
{
    return *std::max_element (decay.begin(), decay.end());
}

const juce::String infinity (juce::CharPointer_UTF8 ("\xe2\x88\x9e"));
} // namespace

double DecayPicture::frequencyAt (int point)
{
    // Spaces the points evenly on a log scale, from lowestHz at point 0 to highestHz at the last
    // point. Halfway along the index range the frequency is their geometric mean.
    return lowestHz * std::pow (highestHz / lowestHz, (double) point / (numPoints - 1));
}

DecayPicture::DecayPicture()
{
    setInterceptsMouseClicks (false, false);
    setAlpha (0.0f);
    setVisible (false);
}

void DecayPicture::show (const std::array<float, numPoints>& decaySeconds, const std::array<float, numPoints>& gainDb)
{
    decay = decaySeconds;
    gain = gainDb;
    // Stopping the timer cancels a hold or fade left running by an earlier release, so the new
    // picture stays at full opacity.
    stopTimer();
    setAlpha (1.0f);
    setVisible (true);
    repaint();
}

void DecayPicture::release()
{
    // Each release restarts the full hold, even in the middle of a fade. Alpha is not reset, so
    // the fade then resumes from where it was.
    holdFrames = holdFramesAfterRelease;
    startTimerHz (framesPerSecond);
}

void DecayPicture::nextFrame()
{
    if (holdFrames > 0)
    {
        --holdFrames;
        return;
    }
    // When a step would reach zero or below, the timer stops and the panel is hidden at exactly
    // zero instead of going negative.
    const auto alpha = getAlpha() - fadePerFrame;
    if (alpha > 0.0f)
    {
        setAlpha (alpha);
        return;
    }
    stopTimer();
    setAlpha (0.0f);
    setVisible (false);
}

juce::String DecayPicture::decayAxisTopText() const
{
    const auto longest = longestDecay (decay);
    // Shows the infinity sign when any point is endless, and otherwise the chosen top; a finite
    // decay above 60 s still reads 60 s.
    return std::isinf (longest) ? infinity : secondsText (decayAxisTop (longest));
}

void DecayPicture::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    // Every size scales with the height, in units of a 150th of it, so the layout keeps its
    // proportions at any size.
    const auto unit = bounds.getHeight() / 150.0f;
    g.setColour (panelColour);
    g.fillRoundedRectangle (bounds, 6.0f * unit);
    g.setColour (juce::Colours::white.withAlpha (0.85f));
    g.drawRoundedRectangle (bounds.reduced (0.5f * unit), 6.0f * unit, 1.0f * unit);

    auto area = bounds.reduced (10.0f * unit);
    const auto font = juce::Font (9.0f * unit);
    g.setFont (font);
    const auto titleRow = area.removeFromTop (12.0f * unit);
    g.setColour (decayColour);
    g.drawText ("DECAY", titleRow, juce::Justification::centredLeft);
    g.setColour (gainColour);
    g.drawText ("LATE EQ", titleRow, juce::Justification::centredRight);

    area.removeFromTop (9.0f * unit);
    const auto axisLabels = area.removeFromBottom (11.0f * unit);
    area.removeFromLeft (24.0f * unit);
    area.removeFromRight (26.0f * unit);
    area.removeFromBottom (3.0f * unit);

    const auto xOf = [area] (double hz)
    { return area.getX() + area.getWidth() * (float) (std::log (hz / lowestHz) / std::log (highestHz / lowestHz)); };
    g.setColour (gridColour);
    for (const auto hz : { 100.0, 1000.0, 10000.0 })
        g.drawVerticalLine (juce::roundToInt (xOf (hz)), area.getY(), area.getBottom());
    g.drawHorizontalLine (juce::roundToInt (area.getBottom()), area.getX(), area.getRight());
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    for (const auto& [hz, text] :
         { std::pair { 100.0, "100" }, std::pair { 1000.0, "1k" }, std::pair { 10000.0, "10k" } })
        g.drawText (
            text,
            juce::Rectangle<float> (xOf (hz) - 15.0f * unit, axisLabels.getY(), 30.0f * unit, axisLabels.getHeight()),
            juce::Justification::centred);

    // An endless decay lies beyond every top the axis has, so its curve is drawn along the top.
    // Its sign is drawn larger than the seconds would be: at their size it reads as a smudge.
    const auto longest = longestDecay (decay);
    const auto top = decayAxisTop (longest);
    // The infinity sign gets a box 16 units high against 10 for the seconds, and its font is one
    // unit smaller than the box.
    const auto topTextHeight = (std::isinf (longest) ? 16.0f : 10.0f) * unit;
    g.setColour (decayColour);
    g.setFont (font.withHeight (topTextHeight - 1.0f * unit));
    g.drawText (decayAxisTopText(),
                juce::Rectangle<float> (bounds.getX(), area.getY() - topTextHeight / 2.0f, 30.0f * unit, topTextHeight),
                juce::Justification::centred);
    g.setFont (font);
    g.setColour (gainColour);
    g.drawText (juce::String ((int) highestGainDb) + " dB",
                juce::Rectangle<float> (area.getRight(), area.getY() - 5.0f * unit, 30.0f * unit, 10.0f * unit),
                juce::Justification::centred);
    g.drawText (juce::String ((int) lowestGainDb),
                juce::Rectangle<float> (area.getRight(), area.getBottom() - 5.0f * unit, 30.0f * unit, 10.0f * unit),
                juce::Justification::centred);

    const auto curve = [&] (const std::array<float, numPoints>& values, float lowest, float highest)
    {
        juce::Path path;
        for (int i = 0; i < numPoints; ++i)
        {
            // Values are clamped before they are scaled, so an infinite decay lies on the top line
            // and a gain below -24 dB lies on the bottom one.
            const auto clamped = juce::jlimit (lowest, highest, values[(size_t) i]);
            const juce::Point<float> point (
                xOf (frequencyAt (i)), area.getBottom() - area.getHeight() * (clamped - lowest) / (highest - lowest));
            if (i == 0)
                path.startNewSubPath (point);
            else
                path.lineTo (point);
        }
        return path;
    };
    g.setColour (gainColour);
    g.strokePath (curve (gain, lowestGainDb, highestGainDb), juce::PathStrokeType (1.5f * unit));
    g.setColour (decayColour);
    // The decay curve is drawn after the gain curve and slightly thicker, so it lies on top
    // wherever the two cross.
    g.strokePath (curve (decay, 0.0f, top), juce::PathStrokeType (2.0f * unit));
}
