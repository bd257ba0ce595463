#include "PeerUnderLoad.h"

#include <algorithm>
#include <cmath>

PeerUnderLoad::PeerUnderLoad (double rate, int size)
    : sampleRate (rate),
      blockSize (size),
      peer (std::make_unique<PeerPlate> (rate, size)),
      noise (rate),
      inputs { peer->getInput (0), peer->getInput (1) },
      input (inputs, 2, size)
{}

void PeerUnderLoad::processBlock()
{
    noise.fill (input);
    peer->run();
}

void PeerUnderLoad::processSilentBlock()
{
    input.clear();
    peer->run();
}

void PeerUnderLoad::warmUp (double seconds)
{
    for (auto frames = (juce::int64) (seconds * sampleRate); frames > 0; frames -= blockSize)
        processBlock();
}

float PeerUnderLoad::outputPeak() const
{
    float peak = 0;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            peak = std::max (peak, std::abs (peer->getOutput (channel)[i]));
    return peak;
}
