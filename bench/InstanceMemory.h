#pragma once

#include "PeerUnderLoad.h"
#include "ProcessorUnderLoad.h"

#include <cstddef>
#include <memory>
#include <vector>

// Measures the resident memory each further processor instance adds. Every instance stays alive
// until this object goes, so no measurement reuses pages an earlier instance gave back.
class InstanceMemory
{
public:
    // Creates, prepares and runs one more instance with the largest room, longest pre-delay and
    // longest decay, so that every delay line has been written; returns the growth in bytes.
    std::ptrdiff_t addInstance (double sampleRate, int blockSize);
    // The same for the peer at its defaults, each instance hosted in a lilv world of its own.
    // Throws std::runtime_error, as PeerPlate does, when the peer cannot be loaded.
    std::ptrdiff_t addPeerInstance (double sampleRate, int blockSize);

    static std::size_t residentBytes();

private:
    std::vector<std::unique_ptr<ProcessorUnderLoad>> instances;
    std::vector<std::unique_ptr<PeerUnderLoad>> peerInstances;
};
