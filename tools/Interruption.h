#pragma once

// Turns Ctrl-C and SIGTERM into a flag the render loop polls, so that an interrupted render still
// unwinds and removes its temporary file instead of leaving it behind.
class Interruption
{
public:
    static void catchSignals();
    static bool requested();
};
