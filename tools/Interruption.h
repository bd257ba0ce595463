#pragma once

// Turns every signal that would end the program (Ctrl-C, SIGTERM, a lost terminal, a closed pipe,
// an expired timer, the user signals …) into a flag the render loops poll, on every thread, so
// that each interrupted render still unwinds and removes its temporary file instead of leaving it
// behind.
class Interruption
{
public:
    static void catchSignals();
    static bool requested();

    // Once the render has cleaned up: ends the program by the signal that interrupted it, with that
    // signal's default action, so that a shell looping over files sees the renderer killed by it and
    // stops as well. Returns when no signal came.
    static void endBySignalIfRequested();
};
