#include "Interruption.h"

#include <atomic>
#include <csignal>
#include <signal.h>
#include <vector>

namespace
{
// The first signal caught. Atomic rather than a volatile sig_atomic_t: the handler runs on
// whichever thread the system picks, and every worker of a batch polls the flag.
std::atomic<int> signalled { 0 };
static_assert (std::atomic<int>::is_always_lock_free, "the signal handler may only touch a lock-free atomic");

// The handler has C linkage, as sigaction expects, and with it a name outside this file: it is
// declared before it is defined, as every such function is.
extern "C" void onSignal (int signalNumber);

extern "C" void onSignal (int signalNumber)
{
    int none = 0;
    signalled.compare_exchange_strong (none, signalNumber);
}

// The asynchronous signals whose default action ends the process. Faults such as SIGSEGV are left
// alone: after one the program cannot unwind safely. SIGXFSZ is ignored instead (below).
std::vector<int> endingSignals()
{
    std::vector<int> signals { SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGPIPE, SIGALRM,
                               SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU };
#ifdef SIGPOLL
    signals.push_back (SIGPOLL);
#endif
#ifdef SIGPWR
    signals.push_back (SIGPWR);
#endif
#ifdef SIGSTKFLT
    signals.push_back (SIGSTKFLT);
#endif
    for (int realTime = SIGRTMIN; realTime <= SIGRTMAX; ++realTime)
        signals.push_back (realTime);
    return signals;
}
} // namespace

void Interruption::catchSignals()
{
    struct sigaction action
    {};
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset (&action.sa_mask);

    for (const auto signalNumber : endingSignals())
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

void Interruption::endBySignalIfRequested()
{
    const int signalNumber = signalled;
    if (signalNumber == 0)
        return;

    struct sigaction defaultAction
    {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset (&defaultAction.sa_mask);
    sigaction (signalNumber, &defaultAction, nullptr);

    sigset_t only;
    sigemptyset (&only);
    sigaddset (&only, signalNumber);
    pthread_sigmask (SIG_UNBLOCK, &only, nullptr);
    raise (signalNumber);
}
