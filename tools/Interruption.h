#pragma once

// Turns Ctrl-C, SIGTERM, a lost terminal (SIGHUP), SIGQUIT and a closed pipe (SIGPIPE) into a
// flag the render loop polls, so that an interrupted render still unwinds and removes its
// temporary file instead of leaving it behind.
class Interruption
{
public:
    static void catchSignals();
    static bool requested();
};
