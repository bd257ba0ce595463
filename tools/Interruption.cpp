#include "Interruption.h"

#include <csignal>
#include <initializer_list>
#include <signal.h>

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
    struct sigaction action
    {};
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset (&action.sa_mask);

    for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE })
    {
        // A signal the caller ignores stays ignored, as nohup and background jobs expect.
        struct sigaction current
        {};
        if (sigaction (signalNumber, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            sigaction (signalNumber, &action, nullptr);
    }

    // Past a file size limit, writes then fail with EFBIG and are reported like a full disk,
    // instead of the signal ending the program and leaving the temporary file behind.
    signal (SIGXFSZ, SIG_IGN);
}

bool Interruption::requested()
{
    return signalled != 0;
}
