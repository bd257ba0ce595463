#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// A passing picture of what the tail does with each frequency: its decay time and the gain of the
// filters the late sound passes, over 50 Hz to 20 kHz on a log axis. It appears while a control
// that shapes them is dragged, fades out shortly after release and never takes a mouse click.
class DecayPicture : public juce::Component,
                     private juce::Timer
{
public:
    static constexpr int numPoints = 97;
    static constexpr double lowestHz = 50.0, highestHz = 20000.0;
    // The frequency each point of the curves stands for, log-spaced from lowestHz to highestHz.
    static double frequencyAt (int point);

    DecayPicture();

    // Shows the curves, decay time in seconds and gain in decibels at frequencyAt (i), at full
    // strength. A tail that never decays, as a frozen one, has an infinite decay time.
    void show (const std::array<float, numPoints>& decaySeconds, const std::array<float, numPoints>& gainDb);
    // Holds the picture a moment, then fades it out.
    void release();
    // Moves the hold and the fade on by one frame; a timer calls it framesPerSecond times a second.
    static constexpr int framesPerSecond = 30;
    void nextFrame();

    const std::array<float, numPoints>& decayCurve() const { return decay; }
    const std::array<float, numPoints>& gainCurve() const { return gain; }
    // What the decay axis reads at its top: a round number of seconds, or "∞" for a tail that
    // never decays, whose curve then runs along the top.
    juce::String decayAxisTopText() const;

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override { nextFrame(); }

    std::array<float, numPoints> decay {}, gain {};
    int holdFrames = 0;
};
