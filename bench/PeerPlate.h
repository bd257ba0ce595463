#pragma once

#include <memory>

// Debian's Dragonfly Plate LV2, the peer whose cost ours is compared with, hosted through lilv at
// its default settings with fixed-size stereo blocks. The constructor throws std::runtime_error
// when the plug-in cannot be loaded or asks for something this host does not give.
//
// The plug-in's shared code carries JUCE's own copies of the LV2 and lilv headers, so this header
// shows neither: only PeerPlate.cpp, built apart, sees Debian's, which match the library linked.
class PeerPlate
{
public:
    static constexpr const char* package = "dragonfly-reverb-lv2";

    PeerPlate (double sampleRate, int blockSize);
    ~PeerPlate();

    PeerPlate (const PeerPlate&) = delete;
    PeerPlate& operator= (const PeerPlate&) = delete;

    // One block of the left (0) or right (1) input, to fill before each run.
    float* getInput (int channel);
    // The left (0) or right (1) output of the last run.
    const float* getOutput (int channel) const;
    void run();

private:
    struct Host;
    std::unique_ptr<Host> host;
};
