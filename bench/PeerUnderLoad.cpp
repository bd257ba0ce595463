#include "PeerUnderLoad.h"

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

void PeerUnderLoad::warmUp (double seconds)
{
    for (auto frames = (juce::int64) (seconds * sampleRate); frames > 0; frames -= blockSize)
        processBlock();
}
