/*
 * Gives tests read access to the internal state of the cut, air, warmth and focus stages. Each
 * probe is a set of static accessors that take a stage by const reference and return a member or a
 * reference into it. The probes hold no state, so each call reads the stage as it stands at that
 * moment.
 */
#pragma once

#include "dsp/AirEQ.h"
#include "dsp/AnalogWarmth.h"
#include "dsp/CutEQ.h"
#include "dsp/FocusDucker.h"

// Read access to the stages' internals for tests.
template <typename SampleType, bool isHighPass>
class CutEQProbe
{
public:
    static const juce::Array<double>& coefficients (const CutEQ<SampleType, isHighPass>& eq)
    {
        // The returned array belongs to the design that eq.coefficients points to, so it reflects
        // a new design only if read again after the stage changes.
        return eq.coefficients->coefficients;
    }
    static size_t numFilters (const CutEQ<SampleType, isHighPass>& eq) { return eq.filters.size(); }
};

template <typename SampleType>
class AirEQProbe
{
public:
    static float currentGainDb (const AirEQ<SampleType>& eq) { return eq.lastGainDb; }
    static const juce::dsp::IIR::Coefficients<SampleType>& coefficients (const AirEQ<SampleType>& eq)
    {
        return *eq.coefficients;
    }
};

template <typename SampleType>
class AnalogWarmthProbe
{
public:
    static bool isEnabled (const AnalogWarmth<SampleType>& w) { return w.enabled; }
    // Reads the smoothed value reached so far, not the target, so mid-glide it lies between the
    // old and new drive.
    static float currentDrive (const AnalogWarmth<SampleType>& w) { return w.drive.getCurrentValue(); }
};

class FocusDuckerProbe
{
public:
    static float gain (const FocusDucker& f) { return f.gain; }
    static const std::vector<FocusDucker::Detector>& detectors (const FocusDucker& f) { return f.detectors; }
};
