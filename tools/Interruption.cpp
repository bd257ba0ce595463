#include "Interruption.h"

#include <csignal>

namespace
{
volatile std::sig_atomic_t signalled = 0;

extern "C" void onSignal (int)
{
    signalled = 1;
}
} // namespace

void Interruption::catchSignals()
{
    std::signal (SIGINT, onSignal);
    std::signal (SIGTERM, onSignal);
}

bool Interruption::requested()
{
    return signalled != 0;
}
