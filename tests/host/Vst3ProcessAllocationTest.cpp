/*
 * Calls the hosted plug-in's IAudioProcessor::process directly with hand-built VST3 host objects
 * and counts heap allocations across those calls. StackObject gives the host objects reference
 * counting that never frees. PointQueue holds one automation point, and ParameterChangeList keeps
 * a queue made in advance for each parameter, so refilling it each block allocates nothing. The
 * test builds buffers, bus descriptions, a process context and ProcessData once. Each block then
 * refills the input changes with a new value for every parameter and calls process, and the block
 * function goes to allocationsAfterWarmUp with the warm-up and counted block counts.
 */
#include "AllocationCounter.h"
#include "HostedVst3.h"

#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace Steinberg;

// COM objects that live on the test's stack: the plug-in may take and drop references during a
// call, never past it.
template <typename Interface>
class StackObject : public Interface
{
public:
    // Answers only for FUnknown and the one implemented interface, handing back itself without
    // counting a reference.
    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, Interface::iid))
        {
            *object = this;
            return kResultOk;
        }

        *object = nullptr;
        return kNoInterface;
    }

    // Fixed counts of 1, so release never deletes: the objects live on the stack and outlive every
    // call that sees them.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// Holds the one point per block that a parameter gets here.
class PointQueue : public StackObject<Vst::IParamValueQueue>
{
public:
    // Reuses a queue for a new parameter; clearing hasPoint drops the old point.
    void reset (Vst::ParamID newId)
    {
        id = newId;
        hasPoint = false;
    }

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return hasPoint ? 1 : 0; }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        if (index != 0 || ! hasPoint)
            return kResultFalse;

        sampleOffset = offset;
        value = pointValue;
        return kResultTrue;
    }

    // A new point replaces the previous one and always lands at index 0.
    tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override
    {
        offset = sampleOffset;
        pointValue = value;
        hasPoint = true;
        index = 0;
        return kResultTrue;
    }

private:
    Vst::ParamID id = 0;
    bool hasPoint = false;
    int32 offset = 0;
    Vst::ParamValue pointValue = 0.0;
};

// A host's parameter change list, with room for every parameter made before processing starts
// so that the host's side of the process call allocates nothing.
class ParameterChangeList : public StackObject<Vst::IParameterChanges>
{
public:
    // Every queue is constructed here, before processing; clear only resets the count, so
    // refilling the list each block allocates nothing.
    explicit ParameterChangeList (size_t capacity) : queues (capacity) {}

    void clear() { used = 0; }

    int32 PLUGIN_API getParameterCount() override { return (int32) used; }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && (size_t) index < used ? &queues[(size_t) index] : nullptr;
    }

    // An id already in the list gets its existing queue back, so each parameter has one queue per
    // block; a new id takes the next unused queue, and null comes back once all are used.
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        for (size_t i = 0; i < used; ++i)
        {
            if (queues[i].getParameterId() == id)
            {
                index = (int32) i;
                return &queues[i];
            }
        }

        if (used == queues.size())
            return nullptr;

        queues[used].reset (id);
        index = (int32) used;
        return &queues[used++];
    }

private:
    std::vector<PointQueue> queues;
    size_t used = 0;
};

// Each hosted parameter's ID string is parsed back to its numeric VST3 ParamID, in the same index
// order as getParameters.
std::vector<Vst::ParamID> vst3ParameterIds (juce::AudioPluginInstance& instance)
{
    std::vector<Vst::ParamID> ids;
    for (int i = 0; i < instance.getParameters().size(); ++i)
        ids.push_back ((Vst::ParamID) instance.getHostedParameter (i)->getParameterID().getLargeIntValue());
    return ids;
}
} // namespace

// The plug-in's process call is made here directly through IAudioProcessor, the way a DAW's
// audio thread makes it, so that only what the plug-in itself does is counted.
TEST (Vst3Processing, AllocatesNothingWhileTheHostAutomatesEveryParameter)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int warmUpBlocks = 8;
    constexpr int countedBlocks = 3000;

    auto instance = createHostedVst3 (sampleRate, blockSize);
    ASSERT_NE (instance, nullptr) << SOLVANE_VST3_BUNDLE;
    instance->prepareToPlay (sampleRate, blockSize);

    // Queries the component for IAudioProcessor; null means the component does not expose that
    // interface.
    FUnknownPtr<Vst::IAudioProcessor> processor (&componentOf (*instance));
    ASSERT_NE (processor.get(), nullptr);

    const auto ids = vst3ParameterIds (*instance);
    // The bypass's index in getParameters, compared with i below because ids follow the same
    // order.
    const auto bypassIndex = instance->getBypassParameter()->getParameterIndex();
    ASSERT_GT (ids.size(), 27u) << "the algorithm, the page and the rest";

    std::vector<float> inputs[2], outputs[2];
    float* inputPointers[2];
    float* outputPointers[2];
    for (int channel = 0; channel < 2; ++channel)
    {
        inputs[channel].assign (blockSize, 0.0f);
        outputs[channel].assign (blockSize, 0.0f);
        for (int i = 0; i < blockSize; ++i)
            inputs[channel][(size_t) i] = 0.25f * std::sin (0.05f * (float) (i * (channel + 1)));
        inputPointers[channel] = inputs[channel].data();
        outputPointers[channel] = outputs[channel].data();
    }

    Vst::AudioBusBuffers inputBus, outputBus;
    inputBus.numChannels = outputBus.numChannels = 2;
    inputBus.channelBuffers32 = inputPointers;
    outputBus.channelBuffers32 = outputPointers;

    // One queue per parameter in each list; the plug-in can write its own changes into the output
    // list.
    ParameterChangeList inputChanges (ids.size()), outputChanges (ids.size());
    Vst::ProcessContext context {};
    // Playing with a valid tempo, so anything synced to tempo reads 120 BPM.
    context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid;
    context.sampleRate = sampleRate;
    context.tempo = 120.0;

    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = blockSize;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;
    data.inputParameterChanges = &inputChanges;
    data.outputParameterChanges = &outputChanges;
    data.processContext = &context;

    int failedCalls = 0;
    const auto processBlock = [&] (int block)
    {
        // Both lists are emptied each block, so no changes carry over from the last one.
        inputChanges.clear();
        outputChanges.clear();
        for (size_t i = 0; i < ids.size(); ++i)
        {
            // A different value for every parameter in every block; an algorithm change loads a
            // preset, and the bypass stays off so that the reverb keeps running.
            const auto value = (int) i == bypassIndex ? 0.0 : std::fmod (0.1 + 0.37 * block + 0.013 * (double) i, 1.0);
            int32 index = 0, point = 0;
            // Every point sits at sample offset 0, so each parameter holds one value for the whole
            // block.
            inputChanges.addParameterData (ids[i], index)->addPoint (0, value, point);
        }

        // Failures are counted rather than asserted, because this lambda is called from
        // allocationsAfterWarmUp.
        if (processor->process (data) != kResultTrue)
            ++failedCalls;
        // Moves the transport on by one block so the plug-in sees time advance as in playback.
        context.projectTimeSamples += blockSize;
    };

    const auto allocations = allocationsAfterWarmUp (warmUpBlocks, countedBlocks, processBlock);

    EXPECT_EQ (allocations, 0u) << "over " << countedBlocks << " blocks";
    EXPECT_EQ (failedCalls, 0);
    // The outputs hold only the last block's samples, so only that block is checked for finite
    // values.
    for (const auto& output : outputs)
        for (const auto sample : output)
            ASSERT_TRUE (std::isfinite (sample));

    instance->releaseResources();
}
