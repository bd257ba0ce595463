#include "InstanceMemory.h"

#include <fstream>
#include <unistd.h>

std::ptrdiff_t InstanceMemory::addInstance (double sampleRate, int blockSize)
{
    const auto before = residentBytes();

    auto instance = std::make_unique<ProcessorUnderLoad> (sampleRate, blockSize);
    instance->set ("roomSize", 100.0f);
    instance->set ("preDelay", 250.0f);
    instance->set ("decay", 12.0f);
    instance->set ("colorWarmth", 100.0f);
    instance->warmUp (2.0);
    instances.push_back (std::move (instance));

    return (std::ptrdiff_t) residentBytes() - (std::ptrdiff_t) before;
}

std::ptrdiff_t InstanceMemory::addPeerInstance (double sampleRate, int blockSize)
{
    const auto before = residentBytes();

    auto instance = std::make_unique<PeerUnderLoad> (sampleRate, blockSize);
    instance->warmUp (2.0);
    peerInstances.push_back (std::move (instance));

    return (std::ptrdiff_t) residentBytes() - (std::ptrdiff_t) before;
}

std::size_t InstanceMemory::residentBytes()
{
    // The second field of statm is the resident set, in pages.
    std::ifstream statm ("/proc/self/statm");
    std::size_t totalPages = 0, residentPages = 0;
    statm >> totalPages >> residentPages;
    return residentPages * (std::size_t) sysconf (_SC_PAGESIZE);
}
