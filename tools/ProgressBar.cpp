/*
 * Draws the bar by returning to the start of the line with a carriage return and writing over it.
 * shownPercent starts at -1, so the first update always draws. endLine adds a newline only once
 * something has been drawn, then disables the bar, so finish, the destructor and any later call
 * print nothing more.
 */
#include "ProgressBar.h"

#include <unistd.h>

namespace
{
constexpr int barWidth = 40;
}

ProgressBar::ProgressBar (std::FILE* s, const juce::String& text, bool shouldShow)
    : stream (s), label (text), enabled (shouldShow)
{}

ProgressBar::~ProgressBar()
{
    // Left early by an error: end the bar's line so the message starts on its own.
    endLine();
}

bool ProgressBar::isTerminal (std::FILE* s)
{
    return isatty (fileno (s)) != 0;
}

void ProgressBar::update (double fraction)
{
    if (! enabled)
        return;

    // The fraction is truncated and not rounded: 0.999 shows 99% until finish passes 1.0. Values
    // outside 0 to 1 are clamped.
    const auto percent = juce::jlimit (0, 100, (int) (fraction * 100.0));
    if (percent == shownPercent && ! labelChanged)
        return;
    shownPercent = percent;
    labelChanged = false;

    // Integer division floors the count: at 37%, 37 * 40 / 100 fills 14 of the 40 cells.
    const auto filled = percent * barWidth / 100;
    const auto bar = juce::String::repeatedString ("#", filled) + juce::String::repeatedString ("-", barWidth - filled);
    std::fprintf (stream, "\r[%s] %3d%%  %s", bar.toRawUTF8(), percent, label.toRawUTF8());
    std::fflush (stream);
}

void ProgressBar::setLabel (const juce::String& text)
{
    labelChanged = labelChanged || text != label;
    label = text;
}

void ProgressBar::finish()
{
    if (! enabled)
        return;

    update (1.0);
    endLine();
}

void ProgressBar::endLine()
{
    if (! enabled || shownPercent < 0)
        return;

    std::fputc ('\n', stream);
    std::fflush (stream);
    enabled = false;
}
