#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Reads an open regular file. Its length is the file's size when the stream is made: a header
// that claims more, or a file that grows meanwhile, can never make it read further.
class FileDescriptorInput final : public juce::InputStream
{
public:
    // Takes ownership of the descriptor.
    explicit FileDescriptorInput (int fileDescriptor);
    ~FileDescriptorInput() override;

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destination, int maxBytes) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64) override;

private:
    int descriptor;
    juce::int64 length = 0;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE (FileDescriptorInput)
};

// Writes a file through a buffer and checks every step that can fail: each write, the final
// flush, the sync to the disk and the close. The first failure's errno is stored in the `error`
// it is given, which outlives the stream (an AudioFormatWriter deletes its stream, and the
// closing steps happen then), and every later write fails too.
class CheckedFileOutput final : public juce::OutputStream
{
public:
    // Takes ownership of the descriptor.
    CheckedFileOutput (int fileDescriptor, int& error);
    ~CheckedFileOutput() override;

    void flush() override;
    bool setPosition (juce::int64) override;
    juce::int64 getPosition() override;
    bool write (const void* data, size_t numBytes) override;

private:
    bool writeAll (const char* data, size_t numBytes);
    void record (int errorNumber);

    int descriptor;
    int& error;
    std::vector<char> buffer;
    size_t buffered = 0;
    juce::int64 bufferStart = 0;

    JUCE_DECLARE_NON_COPYABLE (CheckedFileOutput)
};
