/*
 * Implements the two streams declared beside it over raw POSIX descriptors. FileDescriptorInput
 * reads with pread at its own position, bounded by the size fstat reported at construction.
 * CheckedFileOutput gathers writes in a 64 KiB buffer, pushes them out with write, and keeps the
 * first errno in the caller's variable. Both close their descriptor when destroyed.
 */
#include "FileDescriptorStreams.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

FileDescriptorInput::FileDescriptorInput (int fileDescriptor) : descriptor (fileDescriptor)
{
    struct stat info = {};
    // If fstat fails, the length stays 0 and every read returns nothing.
    if (fstat (descriptor, &info) == 0)
        length = (juce::int64) info.st_size;
}

FileDescriptorInput::~FileDescriptorInput()
{
    close (descriptor);
}

juce::int64 FileDescriptorInput::getTotalLength()
{
    return length;
}

bool FileDescriptorInput::isExhausted()
{
    return position >= length;
}

int FileDescriptorInput::read (void* destination, int maxBytes)
{
    if (maxBytes <= 0 || position >= length)
        return 0;
    auto* bytes = static_cast<char*> (destination);
    const auto wanted = (size_t) std::min<juce::int64> (maxBytes, length - position);
    size_t done = 0;
    while (done < wanted)
    {
        // pread at an explicit offset leaves the descriptor's own file offset untouched. A short
        // read continues from where it stopped, and a read interrupted by a signal is repeated.
        const auto result = pread (descriptor, bytes + done, wanted - done, (off_t) (position + (juce::int64) done));
        if (result < 0 && errno == EINTR)
            continue;
        // End of file or an error ends the loop early; the bytes already read are still counted
        // and returned.
        if (result <= 0)
            break;
        done += (size_t) result;
    }
    position += (juce::int64) done;
    return (int) done;
}

juce::int64 FileDescriptorInput::getPosition()
{
    return position;
}

bool FileDescriptorInput::setPosition (juce::int64 newPosition)
{
    position = juce::jlimit<juce::int64> (0, length, newPosition);
    // Clamped into 0..length and returns false when clamped: with a length of 100, setPosition
    // (150) leaves the position at 100 and returns false.
    return position == newPosition;
}

namespace
{
constexpr size_t outputBufferSize = 1 << 16;
}

CheckedFileOutput::CheckedFileOutput (int fileDescriptor, int& errorNumber)
    : descriptor (fileDescriptor), error (errorNumber), buffer (outputBufferSize)
{}

CheckedFileOutput::~CheckedFileOutput()
{
    flush();
    // Without the sync a full disk or a quota can stay unreported until after the rename, and a
    // crash right after the rename could leave an empty file under the output's name.
    if (error == 0 && fsync (descriptor) != 0)
        record (errno);
    if (close (descriptor) != 0)
        record (errno);
}

void CheckedFileOutput::flush()
{
    // On failure the bytes stay buffered and the position does not advance; the recorded error
    // stops every later write.
    if (buffered > 0 && writeAll (buffer.data(), buffered))
    {
        bufferStart += (juce::int64) buffered;
        buffered = 0;
    }
}

bool CheckedFileOutput::setPosition (juce::int64 newPosition)
{
    flush();
    if (error != 0)
        return false;
    if (lseek (descriptor, (off_t) newPosition, SEEK_SET) < 0)
    {
        record (errno);
        return false;
    }
    bufferStart = newPosition;
    return true;
}

juce::int64 CheckedFileOutput::getPosition()
{
    return bufferStart + (juce::int64) buffered;
}

bool CheckedFileOutput::write (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const char*> (data);
    while (numBytes > 0 && error == 0)
    {
        const auto count = std::min (numBytes, buffer.size() - buffered);
        std::memcpy (buffer.data() + buffered, bytes, count);
        buffered += count;
        bytes += count;
        numBytes -= count;
        if (buffered == buffer.size())
            flush();
    }
    return error == 0;
}

bool CheckedFileOutput::writeAll (const char* data, size_t numBytes)
{
    while (numBytes > 0 && error == 0)
    {
        const auto result = ::write (descriptor, data, numBytes);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
        {
            // A regular file that takes no bytes without an error has no room left.
            record (result < 0 ? errno : ENOSPC);
            break;
        }
        data += result;
        numBytes -= (size_t) result;
    }
    return error == 0;
}

void CheckedFileOutput::record (int errorNumber)
{
    if (error == 0)
        error = errorNumber;
}
