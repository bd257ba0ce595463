/*
 * Small helpers that build the program's one-line error messages: fail throws the text as UTF-8,
 * and the others format names, errno values, file kinds and control characters for use inside
 * those messages.
 */
#include "Errors.h"

#include <cstring>
#include <stdexcept>
#include <sys/stat.h>

void fail (const juce::String& message)
{
    throw std::runtime_error (message.toStdString());
}

juce::String quoted (const juce::String& name)
{
    return "'" + name + "'";
}

juce::String describeError (int errorNumber)
{
    const juce::String text (std::strerror (errorNumber));
    // Lowers only the first character, so "No such file or directory" becomes "no such file or
    // directory".
    return text.substring (0, 1).toLowerCase() + text.substring (1);
}

juce::String escapeControlCharacters (const juce::String& text)
{
    juce::String escaped;
    // Iterates over characters, not bytes, so non-ASCII letters pass through unchanged; ESC (0x1b)
    // becomes \x1b and DEL becomes \x7f.
    for (auto character : text)
    {
        if (character == '\n')
            escaped << "\\n";
        else if (character == '\r')
            escaped << "\\r";
        else if (character == '\t')
            escaped << "\\t";
        else if (character < 0x20 || character == 0x7f)
            escaped << "\\x" << juce::String::toHexString ((int) character).paddedLeft ('0', 2);
        else
            escaped += character;
    }
    return escaped;
}

juce::String describeFileKind (unsigned int mode)
{
    if (S_ISDIR (mode))
        return "it is a folder";
    if (S_ISFIFO (mode))
        return "it is a FIFO, not a regular file";
    if (S_ISCHR (mode))
        return "it is a character device, not a regular file";
    if (S_ISBLK (mode))
        return "it is a block device, not a regular file";
    if (S_ISSOCK (mode))
        return "it is a socket, not a regular file";
    return "it is not a regular file";
}
