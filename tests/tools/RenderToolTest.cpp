/*
 * Runs the solvane-render tool as a child process and checks its files, exit codes and one-line
 * messages. RendererProcess forks and execs the executable with a chosen setup: file size limit,
 * redirected stdout, dropped root, an ignored signal or a working folder. It gathers stdout and
 * stderr from one pipe, and runRenderer wraps it for a single run. Bytes and the chunk helpers
 * build WAV, RF64, AIFF, AIFF-C and FLAC files field by field, so inputs JUCE never writes can be
 * fed in, while JUCE's readers decode the references. Each test works in a fresh temporary folder,
 * which SetUp also makes the children's data home.
 */
#include "ParameterTable.h"
#include "PlatePresets.h"
#include "PluginProcessor.h"
#include "fv3/earlyref_f.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
// What finish reports. exitCode is the status of a normal exit, or 128 plus the signal number when
// a signal ended the process, and -1 when the process never started.
struct RunResult
{
    int exitCode;
    juce::String output; // stdout and stderr together
    int signal = 0;      // the signal that ended the process, if one did
};

// How the renderer's process is set up before it starts, as a user's shell or a full disk would.
struct ChildSetup
{
    std::optional<rlim_t> fileSizeLimit;  // bytes; writes past it fail with EFBIG
    const char* standardOutput = nullptr; // a file to write stdout to instead of the captured pipe
    bool unprivileged = false;            // when run as root, run as nobody so file modes apply
    int ignoredSignal = 0;                // inherited as ignored, as under nohup
    const char* workingFolder = nullptr;  // where the renderer starts instead of the test's own folder
};

// The renderer as a child process, with its pid at hand for signals.
class RendererProcess
{
public:
    // Forks at once and returns while the child runs; started() tells whether both the pipe and
    // the fork succeeded. stdout and stderr share the one pipe unless standardOutput sends stdout
    // to a file.
    RendererProcess (const juce::StringArray& arguments, const ChildSetup& setup = {})
    {
        // argv[0] is the executable's path, which execv also takes as the program to run.
        std::vector<std::string> words { SOLVANE_RENDER_EXECUTABLE };
        for (const auto& argument : arguments)
            words.push_back (argument.toStdString());
        // The argument vector is built before fork, so the child has nothing to allocate before
        // exec; its pointers point into words, which lives until the constructor returns.
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back (word.data());
        argv.push_back (nullptr);

        int pipeEnds[2];
        // With O_CLOEXEC the pipe ends stay out of the executed renderer, except where dup2 copies
        // them onto stdout and stderr, since dup2's copies do not inherit the flag. On failure pid
        // stays -1 and started() is false.
        if (pipe2 (pipeEnds, O_CLOEXEC) != 0)
            return;
        // fork gives 0 in the child and the child's pid in the parent. A result of -1 leaves
        // started() false, because pid is not positive.
        pid = fork();
        if (pid == 0)
        {
            // Only async-signal-safe calls from here to exec.
            const auto out = setup.standardOutput != nullptr ? open (setup.standardOutput, O_WRONLY) : pipeEnds[1];
            // Every setup step that fails before exec exits with 126, so a test that expects a
            // status of 0 or 1 fails instead of passing.
            if (out < 0 || dup2 (out, STDOUT_FILENO) < 0 || dup2 (pipeEnds[1], STDERR_FILENO) < 0)
                _exit (126);
            // A forked child keeps its parent's signal mask; clearing it lets the signals the
            // tests send be delivered rather than stay pending.
            sigset_t none;
            sigemptyset (&none);
            sigprocmask (SIG_SETMASK, &none, nullptr);
            // exec resets handled signals to their default, but ignored ones stay ignored, so each
            // signal is set back to its default except the one a case wants ignored. The calls for
            // SIGKILL and SIGSTOP simply fail.
            for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
                signal (signalNumber, signalNumber == setup.ignoredSignal ? SIG_IGN : SIG_DFL);
            // A renderer ended by SIGQUIT or SIGXCPU leaves no core file in the working folder.
            const rlimit noCoreFiles { 0, 0 };
            // Soft and hard limits are both zero; a failure here ends the child with 126, like the
            // other setup steps.
            if (setrlimit (RLIMIT_CORE, &noCoreFiles) != 0)
                _exit (126);
            // Only the child changes folder; the test process keeps its own working folder.
            if (setup.workingFolder != nullptr && chdir (setup.workingFolder) != 0)
                _exit (126);
            if (setup.fileSizeLimit.has_value())
            {
                // The soft and hard limits are the same, so the renderer cannot lift the soft one
                // above the limit. A write past it fails with EFBIG, and raises SIGXFSZ unless
                // that signal is handled.
                const rlimit limit { *setup.fileSizeLimit, *setup.fileSizeLimit };
                if (setrlimit (RLIMIT_FSIZE, &limit) != 0)
                    _exit (126);
            }
            // Supplementary groups go first, then the group, then the user: once setuid gives up
            // root, setgroups and setgid are no longer allowed. A child not running as root skips
            // all three and keeps its own user.
            constexpr uid_t nobody = 65534;
            if (setup.unprivileged && geteuid() == 0
                && (setgroups (0, nullptr) != 0 || setgid (nobody) != 0 || setuid (nobody) != 0))
                _exit (126);
            // execv returns only when it fails; 127 then tells a missing or unrunnable executable
            // apart from the 126 of a failed setup step.
            execv (argv[0], argv.data());
            _exit (127);
        }
        // The parent closes its copy of the write end, so the read end reaches end-of-file once
        // every process holding that end has closed it.
        close (pipeEnds[1]);
        output = pipeEnds[0];
    }

    // Kills and reaps a child that finish() has not waited for, so no renderer outlives its test.
    // After finish() pid is -1 and only the pipe is closed.
    ~RendererProcess()
    {
        if (pid > 0)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
        if (output >= 0)
            close (output);
    }

    bool started() const { return pid > 0 && output >= 0; }
    void sendSignal (int signalNumber) const { kill (pid, signalNumber); }

    // Collects the output until the process ends. One that hangs is killed after a generous
    // deadline, so that a renderer blocked for good fails its test instead of stalling the suite.
    RunResult finish()
    {
        // -1 can come from neither an exit status nor 128 plus a signal, so the message naming the
        // executable is what explains it.
        if (! started())
            return { -1, "could not start " SOLVANE_RENDER_EXECUTABLE };

        juce::MemoryOutputStream text;
        // 120000 ms is the two minutes named in the note added for a hung process.
        const auto deadline = juce::Time::getMillisecondCounter() + 120000;
        bool hung = false;
        for (;;)
        {
            const auto now = juce::Time::getMillisecondCounter();
            // The deadline is checked before every poll, so a child that keeps writing is still
            // killed once the two minutes have passed.
            if (now >= deadline)
            {
                hung = true;
                kill (pid, SIGKILL);
                break;
            }
            pollfd readable { output, POLLIN, 0 };
            // poll waits no longer than the deadline. A timeout returns 0 and an interrupted poll
            // returns -1; either way the loop goes round and checks the time again.
            if (poll (&readable, 1, (int) (deadline - now)) <= 0)
                continue;
            char buffer[4096];
            // read gives 0 at end-of-file, once every write end has closed. A read error other
            // than EINTR also ends the collecting.
            const auto count = read (output, buffer, sizeof (buffer));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            text.write (buffer, (size_t) count);
        }

        int status = 0;
        // std::exchange marks the child as reaped before the wait, so the destructor neither kills
        // nor waits for it again.
        waitpid (std::exchange (pid, -1), &status, 0);
        // A signal becomes 128 plus its number, as a shell reports it: SIGINT, which is 2, gives
        // 130.
        const auto exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        // The appended note makes a hung test's output explain the SIGKILL that shows up in the
        // signal field.
        return { exitCode, text.toString() + (hung ? "\n(killed: still running after two minutes)" : ""),
                 WIFSIGNALED (status) ? WTERMSIG (status) : 0 };
    }

private:
    // -1 until fork succeeds, and again once finish() has reaped the child.
    pid_t pid = -1;
    // The read end of the pipe that carries stdout and stderr; -1 until the pipe exists.
    int output = -1;
};

// Waits for the run to end; the temporary RendererProcess is then destroyed with no child left to
// kill.
RunResult runRenderer (const juce::StringArray& arguments, const ChildSetup& setup = {})
{
    return RendererProcess (arguments, setup).finish();
}

// A decoded file. An unreadable file gives empty samples and a rate of 0, which tests see as a
// wrong rate or length.
struct Audio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0;
};

// Chosen by extension: .aiff and .flac get their own formats, and any other name, .wav included,
// is written as WAV.
std::unique_ptr<juce::AudioFormat> formatFor (const juce::File& file)
{
    if (file.hasFileExtension ("aiff"))
        return std::make_unique<juce::AiffAudioFormat>();
    if (file.hasFileExtension ("flac"))
        return std::make_unique<juce::FlacAudioFormat>();
    return std::make_unique<juce::WavAudioFormat>();
}

// The ASSERTs return from this helper only: the failure is recorded, but the calling test carries
// on.
void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bits)
{
    auto format = formatFor (file);
    ASSERT_TRUE (file.deleteFile()); // a FileOutputStream appends to an existing file
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    // Once the writer exists it owns the stream, so the unique_ptr lets go only then; if the
    // writer could not be made, the unique_ptr still deletes the stream.
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
}

// A null reader, from a file no format accepts, gives an empty Audio with rate 0.
Audio read (std::unique_ptr<juce::AudioFormatReader> reader)
{
    if (reader == nullptr)
        return {};

    Audio audio { juce::AudioBuffer<float> ((int) reader->numChannels, (int) reader->lengthInSamples),
                  reader->sampleRate };
    // Reads every frame from the start into a buffer sized from the reader's own length and
    // channel count.
    reader->read (&audio.samples, 0, audio.samples.getNumSamples(), 0, true, true);
    return audio;
}

// The manager gets JUCE's basic formats registered, and the reader comes from whichever of them
// takes the file.
Audio readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return read (std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file)));
}

// Read as the given format whatever the file's name: JUCE's readers are the reference for how a
// well-formed file decodes.
Audio readAudio (const juce::File& file, juce::AudioFormat& format)
{
    // With its last argument true, createReaderFor owns the stream whether or not it accepts the
    // file, so the stream is released here in either case.
    return read (
        std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (file.createInputStream().release(), true)));
}

// The bytes of a file assembled field by field, so that a header can hold any value at all,
// including the ones JUCE's writers never produce.
class Bytes
{
public:
    Bytes() = default;
    explicit Bytes (juce::MemoryBlock block) : data (std::move (block)) {}

    // No bounds check: the index must be below size(). Tests use it to patch bytes of a file
    // already built.
    juce::uint8& operator[] (size_t index) { return static_cast<juce::uint8*> (data.getData())[index]; }

    // Appends the characters without their terminating zero, as four-character chunk IDs are
    // stored.
    Bytes& text (const char* characters)
    {
        data.append (characters, std::strlen (characters));
        return *this;
    }

    // Appends the low numBytes bytes, least significant first: le (0x1234, 2) gives 0x34 0x12.
    Bytes& le (juce::uint64 value, int numBytes)
    {
        for (int i = 0; i < numBytes; ++i)
            byte ((juce::uint8) (value >> (8 * i)));
        return *this;
    }

    // Appends the low numBytes bytes, most significant first: be (0x1234, 3) gives 0x00 0x12 0x34.
    Bytes& be (juce::uint64 value, int numBytes)
    {
        for (int i = numBytes; --i >= 0;)
            byte ((juce::uint8) (value >> (8 * i)));
        return *this;
    }

    Bytes& append (const Bytes& other)
    {
        data.append (other.data.getData(), other.data.getSize());
        return *this;
    }

    Bytes& zeros (size_t count)
    {
        // setSize with true zero-fills the bytes it adds.
        data.setSize (data.getSize() + count, true);
        return *this;
    }

    size_t size() const { return data.getSize(); }
    // A copy of at most count leading bytes; asking for more than there are gives all of them.
    Bytes first (size_t count) const { return Bytes (juce::MemoryBlock (data.getData(), std::min (count, size()))); }
    void writeTo (const juce::File& file) const
    {
        // deleteFile also succeeds when there is no file, so this starts from an empty file and
        // appendData leaves exactly these bytes in it.
        ASSERT_TRUE (file.deleteFile() && file.create());
        ASSERT_TRUE (file.appendData (data.getData(), data.getSize()));
    }

private:
    void byte (juce::uint8 value) { data.append (&value, 1); }

    juce::MemoryBlock data;
};

// A RIFF (little-endian) or IFF (big-endian) chunk; its size field says the body's size unless
// another is declared.
Bytes chunk (const char* id, const Bytes& body, bool bigEndian, std::optional<juce::uint32> declaredSize = {})
{
    Bytes bytes;
    bytes.text (id);
    // A declared size lets the header claim more or fewer bytes than the body holds, as damaged or
    // unfinished files do.
    const auto size = declaredSize.value_or ((juce::uint32) body.size());
    bigEndian ? bytes.be (size, 4) : bytes.le (size, 4);
    bytes.append (body);
    // An odd-sized body gets one pad byte that the size field does not count, so the next chunk
    // starts on an even offset. A 3-byte 'note' body takes 4 + 4 + 3 + 1 = 12 bytes.
    return bytes.zeros (body.size() % 2);
}

Bytes wavChunk (const char* id, const Bytes& body, std::optional<juce::uint32> declaredSize = {})
{
    return chunk (id, body, false, declaredSize);
}

Bytes aiffChunk (const char* id, const Bytes& body, std::optional<juce::uint32> declaredSize = {})
{
    return chunk (id, body, true, declaredSize);
}

// The RIFF size counts 'WAVE' and every chunk, but not the form ID and size field themselves.
// riffSize and form let a test write an unfinished file's largest size, or an RF64 header.
Bytes wavFile (std::initializer_list<Bytes> chunks, std::optional<juce::uint32> riffSize = {},
               const char* form = "RIFF")
{
    Bytes body;
    body.text ("WAVE");
    for (const auto& c : chunks)
        body.append (c);
    // Form ID, then a little-endian size, then the body.
    return Bytes().text (form).le (riffSize.value_or ((juce::uint32) body.size()), 4).append (body);
}

Bytes wavFormat (juce::uint32 tag, juce::uint32 channels, juce::uint32 rate, juce::uint32 bits)
{
    // The 16 bytes of a basic 'fmt ' body: tag, channels, rate, bytes per second, block align and
    // bits. Stereo 16-bit at 48000 Hz gives 192000 bytes per second and 4 per frame. The 64-bit
    // product keeps 65535 channels × 48000 × 16 from overflowing before the division, and each
    // field then keeps only its low bytes.
    return Bytes()
        .le (tag, 2)
        .le (channels, 2)
        .le (rate, 4)
        .le ((juce::uint64) rate * channels * bits / 8, 4)
        .le (channels * bits / 8, 2)
        .le (bits, 2);
}

// WAVE_FORMAT_EXTENSIBLE, whose subformat GUID carries the real format tag.
Bytes extensibleFormat (juce::uint32 tag, juce::uint32 channels, juce::uint32 rate, juce::uint32 bits)
{
    // Adds the extension size, the valid bits, a channel mask and the subformat GUID, with the
    // real tag in its first four bytes. The rest of the GUID is written as the constants stand.
    return wavFormat (0xfffe, channels, rate, bits)
        .le (22, 2)
        .le (bits, 2)
        .le (channels == 1 ? 4 : 3, 4)
        .le (tag, 4)
        .le (0, 2)
        .le (0x10, 2)
        .be (0x800000aa00389b71, 8);
}

// The IFF counterpart of wavFile: 'FORM', a big-endian size over the form type and chunks, then
// AIFC or AIFF. AIFC is needed for a COMM chunk that names a compression type.
Bytes aiffFile (std::initializer_list<Bytes> chunks, bool aifc, std::optional<juce::uint32> formSize = {})
{
    Bytes body;
    body.text (aifc ? "AIFC" : "AIFF");
    for (const auto& c : chunks)
        body.append (c);
    return Bytes().text ("FORM").be (formSize.value_or ((juce::uint32) body.size()), 4).append (body);
}

// The 80-bit extended float AIFF stores its rate in: sign and biased exponent, then the mantissa
// with its integer bit.
Bytes extended (double value)
{
    int exponent = 0;
    // frexp gives value = fraction × 2^exponent with fraction in [0.5, 1). The stored form, with
    // its integer bit, therefore has exponent - 1 on a bias of 16383, and fraction × 2^64 as a
    // mantissa with its top bit set. 48000 = 0.732421875 × 2^16 gives the exponent field 16398.
    const auto fraction = std::frexp (value, &exponent);
    return Bytes().be ((juce::uint64) (16383 + exponent - 1), 2).be ((juce::uint64) std::ldexp (fraction, 64), 8);
}

// The largest exponent, which no finite number has: infinity when the fraction below the integer
// bit is zero, NaN otherwise.
Bytes extendedNonFinite (juce::uint64 mantissa)
{
    // The sign bit is clear, so these are positive infinity or a NaN.
    return Bytes().be (0x7fff, 2).be (mantissa, 8);
}

Bytes aiffCommon (juce::uint32 channels, juce::uint32 frames, juce::uint32 bits, const Bytes& rate,
                  const char* compression = nullptr)
{
    // The COMM body: channels, frame count, bits, then the 10-byte rate.
    auto common = Bytes().be (channels, 2).be (frames, 4).be (bits, 2).append (rate);
    // AIFF-C adds a four-character compression type and a pascal-string name. Two zero bytes give
    // a length of 0 plus the pad byte that keeps the name even.
    if (compression != nullptr)
        common.text (compression).be (0, 2); // and an empty name
    return common;
}

Bytes aiffCommon (juce::uint32 channels, juce::uint32 frames, juce::uint32 bits, double rate,
                  const char* compression = nullptr)
{
    // Encodes a finite rate; the other overload takes any 10 bytes, such as a non-finite rate.
    return aiffCommon (channels, frames, bits, extended (rate), compression);
}

Bytes aiffSoundData (const Bytes& samples)
{
    return Bytes().be (0, 4).be (0, 4).append (samples); // no offset, no block size
}

// FLAC's STREAMINFO: block sizes, frame sizes, then rate (20 bits), channels - 1 (3), bits - 1 (5)
// and total samples (36) packed into 64 bits, then the MD5 signature.
Bytes flacStreamInfo (juce::uint64 rate, juce::uint64 channels, juce::uint64 bits, juce::uint64 totalSamples)
{
    // Minimum and maximum block sizes of 4096, and frame sizes of 0, come first. The packed field
    // for 48000 Hz, one channel, 16 bits and 0 samples is (48000 << 44) | (0 << 41) | (15 << 36) |
    // 0. A rate of 1000000 still fits the 20 bits, which end at 1048575.
    return Bytes()
        .be (4096, 2)
        .be (4096, 2)
        .be (0, 3)
        .be (0, 3)
        .be ((rate << 44) | ((channels - 1) << 41) | ((bits - 1) << 36) | totalSamples, 8)
        .zeros (16);
}

// The header byte holds the last-block flag in its top bit and the type below it, followed by a
// 24-bit length. declaredSize lets a block claim up to 16777215 bytes, whatever it holds.
Bytes flacMetadataBlock (int type, bool last, const Bytes& body, std::optional<juce::uint32> declaredSize = {})
{
    return Bytes()
        .be ((juce::uint64) ((last ? 0x80 : 0) | type), 1)
        .be (declaredSize.value_or ((juce::uint32) body.size()), 3)
        .append (body);
}

// A FLAC file as JUCE's writer makes it.
Bytes flacFile (const juce::AudioBuffer<float>& audio, double sampleRate, int bits)
{
    // The block starts empty, since the stream's second argument is false.
    juce::MemoryBlock block;
    {
        // The inner scope destroys the writer before the block is wrapped, so what the writer
        // writes as it finishes is already in the block.
        auto stream = std::make_unique<juce::MemoryOutputStream> (block, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::FlacAudioFormat().createWriterFor (
            stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bits, {}, 0));
        if (writer == nullptr)
            return {};
        // The writer now owns the stream, as in writeAudio.
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return Bytes (block);
}

// Where the audio frames of a FLAC file start: after "fLaC" and its metadata blocks.
size_t flacFramesStart (Bytes& flac)
{
    // Steps past the 4-byte 'fLaC' marker, then over each block's 4-byte header and body, until a
    // block with the last-block flag. A lone 34-byte STREAMINFO puts the frames at 4 + 4 + 34 =
    // 42.
    size_t position = 4;
    for (bool last = false; ! last;)
    {
        last = (flac[position] & 0x80) != 0;
        // The body length is the header's 24-bit big-endian field, read from bytes 1 to 3 of the
        // header.
        position += 4 + (((size_t) flac[position + 1] << 16) | ((size_t) flac[position + 2] << 8) | flac[position + 3]);
    }
    return position;
}

enum class Encoding
{
    integer,
    floatingPoint
};

// Interleaved samples: any bytes are valid integer samples; floating-point ones stay within ±0.8.
Bytes samples (int channels, int frames, int bits, Encoding encoding, bool bigEndian, int seed)
{
    // A fixed seed makes the bytes the same on every run and for every call with the same
    // arguments.
    juce::Random random (seed);
    Bytes bytes;
    for (int i = 0; i < channels * frames; ++i)
    {
        if (encoding == Encoding::floatingPoint)
        {
            // nextFloat lies in [0, 1), so the value lies in [-0.8, 0.8): inside full scale, and
            // never the NaN or infinity a random bit pattern could be.
            const auto value = (random.nextFloat() - 0.5f) * 1.6f;
            juce::uint32 pattern = 0;
            // memcpy copies the float's bit pattern into an integer, so it can be written in
            // either byte order.
            std::memcpy (&pattern, &value, sizeof (pattern));
            bigEndian ? bytes.be (pattern, 4) : bytes.le (pattern, 4);
        }
        else
        {
            // The low bits / 8 bytes of a random integer, always least significant first. Since
            // any bytes are valid integer samples, big-endian AIFF simply reads the same random
            // bytes the other way.
            bytes.le ((juce::uint64) (juce::uint32) random.nextInt(), bits / 8);
        }
    }
    return bytes;
}

float rms (const juce::AudioBuffer<float>& samples, double fromSeconds, double toSeconds, double sampleRate)
{
    // Times are truncated to samples and the end is clamped to the buffer: from 0.3 s to 0.5 s at
    // 48000 Hz sums samples 14400 to 23999 of every channel.
    const auto from = (int) (fromSeconds * sampleRate);
    const auto to = std::min ((int) (toSeconds * sampleRate), samples.getNumSamples());
    double sum = 0;
    for (int channel = 0; channel < samples.getNumChannels(); ++channel)
        for (int i = from; i < to; ++i)
            sum += samples.getSample (channel, i) * samples.getSample (channel, i);
    // All channels together; an empty or inverted range divides by 1 and gives 0.
    return (float) std::sqrt (sum / std::max (1, (to - from) * samples.getNumChannels()));
}

// Deterministic noise without exact zeros, so that a sign lost on -0 or a rounding shows bit for bit.
juce::AudioBuffer<float> noise (int channels, int frames, int seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> samples (channels, frames);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < frames; ++i)
            samples.setSample (channel, i, (random.nextFloat() - 0.5f) * 0.8f + (random.nextBool() ? 1e-3f : -1e-3f));
    return samples;
}

bool sameBits (float a, float b)
{
    // Compares bit patterns, so -0 and +0 differ, and a NaN equals a NaN with the same bits; ==
    // says the opposite in both cases.
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// The samples of a stereo render that are not, bit for bit, the dry input: a mono input on both
// sides, and silence after its end.
int differingSamples (const juce::AudioBuffer<float>& rendered, const juce::AudioBuffer<float>& dry)
{
    int differing = 0;
    for (int channel = 0; channel < 2; ++channel)
    {
        // A mono dry buffer supplies its one channel to both sides, and a stereo one supplies each
        // side its own channel.
        const auto source = std::min (channel, dry.getNumChannels() - 1);
        for (int i = 0; i < rendered.getNumSamples(); ++i)
        {
            // Past the dry input's end the render must be exactly +0; a -0 counts as different.
            const auto expected = i < dry.getNumSamples() ? dry.getSample (source, i) : 0.0f;
            differing += sameBits (rendered.getSample (channel, i), expected) ? 0 : 1;
        }
    }
    return differing;
}

// Every test gets its own folder under the temp directory, made in SetUp and removed with all its
// contents in TearDown. The renderers it starts find their user data in folder/data.
class RenderToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // getNonexistentChildFile picks a name not yet taken, so a leftover folder from an earlier
        // run cannot interfere.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("solvane-render-test", "");
        ASSERT_TRUE (folder.createDirectory());
        // The renderers started here inherit it: they see the test's user presets, never the
        // user's own, which would change what a preset name finds and what --list shows.
        ASSERT_EQ (setenv ("XDG_DATA_HOME", file ("data").getFullPathName().toRawUTF8(), 1), 0);
    }

    // gtest runs TearDown even after a failed ASSERT, so a failing test still removes its files.
    void TearDown() override { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // Where the plug-in keeps the user's presets on Linux, under $XDG_DATA_HOME.
    juce::File userPresetFolder() const { return file ("data/Quillorn/Solvane Plate Reverb/Presets"); }

    // Top-level names only, so a test can compare the folder before and after a run and see
    // anything left behind or removed.
    juce::StringArray folderContents() const
    {
        juce::StringArray names;
        for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (entry.getFileName());
        // false means case-sensitive sorting, so names that differ only in case are told apart.
        names.sort (false);
        return names;
    }

    // Half a second holding one full-scale click at impulseTime, on the left or on both sides.
    juce::File writeImpulse (const juce::String& name, double sampleRate, bool bothSides)
    {
        // impulseFileSeconds × rate frames with the click at impulseTime: 24000 frames at 48000
        // Hz, with the click at sample 4800. The right side is silent unless bothSides.
        juce::AudioBuffer<float> samples (2, (int) (impulseFileSeconds * sampleRate));
        samples.clear();
        const auto at = (int) (impulseTime * sampleRate);
        samples.setSample (0, at, 1.0f);
        samples.setSample (1, at, bothSides ? 1.0f : 0.0f);
        const auto written = file (name);
        writeAudio (written, samples, sampleRate, 32);
        return written;
    }

    // With the mix at 0 a float32 render is its input bit for bit, so it shows exactly what the
    // renderer read from the file.
    void expectRenderReads (const juce::File& input, const Audio& expected)
    {
        ASSERT_GT (expected.samples.getNumSamples(), 0);
        const auto output = file ("read.wav");
        // --tail 0 keeps the output at the input's length, so the length check can be exact.
        // float32 output holds the float each sample was read as.
        const auto result = runRenderer ({ input.getFullPathName(), "-o", output.getFullPathName(), "--format",
                                           "float32", "--set", "mix=0", "--tail", "0" });
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto rendered = readAudio (output);
        // A wrong rate would show even where every sample matches.
        EXPECT_EQ (rendered.sampleRate, expected.sampleRate);
        ASSERT_EQ (rendered.samples.getNumSamples(), expected.samples.getNumSamples());
        EXPECT_EQ (differingSamples (rendered.samples, expected.samples), 0);
        // Deleted, so a later call cannot read this render if its own run writes nothing.
        ASSERT_TRUE (output.deleteFile());
    }

    static constexpr double impulseTime = 0.1;
    static constexpr double impulseFileSeconds = 0.5;
    juce::File folder;
};

TEST_F (RenderToolTest, FirstEarlyReflectionArrivesWhereTheEngineDelaysIt)
{
    // Late level 0 leaves only the early reflections, and full room size puts the taps at their
    // nominal times; the preset comes first and the settings override it. Renders whose
    // pre-delays differ are identical up to the first pre-delayed tap of the shorter one, so the
    // first differing sample is that reflection's arrival, apart from the click's own direct part
    // and the cut filters' ringing.
    struct Case
    {
        double sampleRate;
        float preDelayMs;
        const char* preset;
    };
    // Three rates, three pre-delays and three starting presets, the first given by its index.
    for (const auto& c :
         { Case { 44100, 0, "0" }, Case { 48000, 40, "Dark Plate L" }, Case { 96000, 200, "Drum Plate M" } })
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, pre-delay " + juce::String (c.preDelayMs) + " ms, "
                      + c.preset);
        const auto input = writeImpulse ("click.wav", c.sampleRate, false);

        // Each render is read back at once. A failed run leaves an empty Audio, which the rate and
        // length checks below catch.
        const auto render = [&] (float preDelayMs, const juce::String& name)
        {
            const auto result = runRenderer (
                { input.getFullPathName(), "-o", file (name).getFullPathName(), "--format", "float32", "--tail", "0.3",
                  "--preset", c.preset, "--set", "lateLvl=0", "--set", "roomSize=100", "--set",
                  "preDelay=" + juce::String (preDelayMs), "--set", "eqLoCut=20", "--set", "eqHiCut=20000" });
            EXPECT_EQ (result.exitCode, 0) << result.output;
            return readAudio (file (name));
        };
        const auto wet = render (c.preDelayMs, "wet.wav");
        // 10 ms is 441 samples at 44100 Hz and 960 at 96000 Hz, so the later render's first tap
        // comes well after the wet one's.
        const auto later = render (c.preDelayMs + 10, "later.wav");
        ASSERT_EQ (wet.sampleRate, c.sampleRate);
        ASSERT_EQ (later.samples.getNumSamples(), wet.samples.getNumSamples());

        // The reflection class is set to the same rate and pre-delay, so the expected arrival is
        // computed by it rather than written in as a number.
        fv3::earlyref_f reflections;
        reflections.setSampleRate ((float) c.sampleRate);
        reflections.setPreDelay (c.preDelayMs);
        // The smallest delay among the taps for index 0, which is compared below with the left
        // channel.
        long firstTap = reflections.tapDelay (0, 0);
        for (int tap = 1; tap < fv3::earlyref_f::kTaps; ++tap)
            firstTap = std::min (firstTap, reflections.tapDelay (0, tap));
        const auto impulseAt = (int) (impulseTime * c.sampleRate);
        // At 44100 Hz the click sits at sample 4410, to which preDelaySamples() and the shortest
        // tap are added.
        const auto expected = impulseAt + reflections.preDelaySamples() + firstTap;

        const auto* left = wet.samples.getReadPointer (0);
        const auto* end = left + wet.samples.getNumSamples();
        // mismatch walks both left channels up to the first unequal sample. The lengths were
        // checked equal, so reading the second channel stays in bounds.
        const auto arrival = std::mismatch (left, end, later.samples.getReadPointer (0)).first;
        ASSERT_NE (arrival, end);
        EXPECT_EQ (arrival - left, expected);

        // And it is a reflection, not a rounding difference: comparable to the direct part.
        const auto window = 16;
        // The peak of the 16 samples from the arrival must exceed a tenth of the peak of the 16
        // samples at the click.
        EXPECT_GT (wet.samples.getMagnitude (0, (int) (arrival - left), window),
                   0.1f * wet.samples.getMagnitude (0, impulseAt, window));
    }
}

TEST_F (RenderToolTest, BpmIsTheTempoAPreDelaySyncedToANoteFollows)
{
    // As above, the first differing sample of two renders is the first reflection of the one with
    // the shorter pre-delay: here the note, and the next longer one, at the same tempo. Without
    // --bpm the tempo is 120 BPM.
    constexpr double sampleRate = 48000;
    struct Case
    {
        int noteIndex;
        const char* note;
        std::optional<double> bpm;
        double expectedMs;
    };
    // expectedMs is the note's length at the tempo. A 1/8 at 150 BPM is 60000 / 150 / 2 = 200 ms,
    // a 1/4 at 100 BPM is 600 ms, and a 1/8 triplet at 20 BPM is 3000 / 2 × 2/3 = 1000 ms. A 1/16
    // at the default 120 BPM is 125 ms.
    for (const auto& c : { Case { 8, "1/8", 150.0, 200 }, Case { 11, "1/4", 100.0, 600 },
                           Case { 6, "1/8T", 20.0, 1000 }, Case { 5, "1/16", std::nullopt, 125 } })
    {
        SCOPED_TRACE (juce::String (c.note)
                      + (c.bpm ? " at " + juce::String (*c.bpm) : juce::String (" without --bpm")));
        const auto input = writeImpulse ("click.wav", sampleRate, false);
        const auto render = [&] (int noteIndex, const juce::String& name)
        {
            // The tail is the note's length plus 0.1 s: the click sits at 0.1 s of a 0.5 s file,
            // so a 1000 ms pre-delay puts the reflection beyond the input.
            auto arguments = juce::StringArray { input.getFullPathName(),
                                                 "-o",
                                                 file (name).getFullPathName(),
                                                 "--format",
                                                 "float32",
                                                 "--tail",
                                                 juce::String (c.expectedMs / 1000.0 + 0.1),
                                                 "--set",
                                                 "lateLvl=0",
                                                 "--set",
                                                 "roomSize=100",
                                                 "--set",
                                                 "preDelaySync=1",
                                                 "--set",
                                                 "preDelayNote=" + juce::String (noteIndex) };
            if (c.bpm)
                arguments.addArray ({ "--bpm", juce::String (*c.bpm) });
            const auto result = runRenderer (arguments);
            EXPECT_EQ (result.exitCode, 0) << result.output;
            return readAudio (file (name));
        };
        const auto note = render (c.noteIndex, "note.wav");
        const auto longerNote = render (c.noteIndex + 1, "longer.wav");
        ASSERT_EQ (longerNote.samples.getNumSamples(), note.samples.getNumSamples());

        fv3::earlyref_f reflections;
        reflections.setSampleRate ((float) sampleRate);
        // No pre-delay is set on the reflection class here; the synced length is added in
        // milliseconds below instead.
        long firstTap = reflections.tapDelay (0, 0);
        for (int tap = 1; tap < fv3::earlyref_f::kTaps; ++tap)
            firstTap = std::min (firstTap, reflections.tapDelay (0, tap));
        // For a 1/8 at 150 BPM: 4800 + 200 × 48 = 14400, plus the shortest tap.
        const auto expected = impulseTime * sampleRate + c.expectedMs * sampleRate / 1000.0 + (double) firstTap;

        const auto* left = note.samples.getReadPointer (0);
        const auto* end = left + note.samples.getNumSamples();
        const auto arrival = std::mismatch (left, end, longerNote.samples.getReadPointer (0)).first;
        ASSERT_NE (arrival, end) << "the renders must differ";
        // The expected value comes from milliseconds rather than whole samples, so one sample
        // either way is allowed.
        EXPECT_NEAR ((double) (arrival - left), expected, 1.0);
    }
}

TEST_F (RenderToolTest, ImpulseRingsOutOverTheTailItIsGiven)
{
    constexpr double sampleRate = 48000;
    const auto input = writeImpulse ("click.wav", sampleRate, true);
    const auto render = [&] (const juce::StringArray& extra)
    {
        const auto output = file ("click-wet.wav");
        auto arguments =
            juce::StringArray { input.getFullPathName(), "-o", output.getFullPathName(), "--format", "float32" };
        arguments.addArray (extra);
        const auto result = runRenderer (arguments);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return readAudio (output).samples;
    };
    // Input plus tail in samples. A render must be at least this long and less than one sample
    // longer, so a tail rounded up to a whole sample still passes.
    const auto lengthFor = [] (double tailSeconds) { return (impulseFileSeconds + tailSeconds) * sampleRate; };

    // By default the whole tail the plug-in reports for its preset follows the input.
    const auto reportedTail = SolvanePlateAudioProcessor().getTailLengthSeconds();
    const auto full = render ({});
    EXPECT_GE (full.getNumSamples(), lengthFor (reportedTail));
    EXPECT_LT (full.getNumSamples(), lengthFor (reportedTail) + 1);

    // Well after the early reflections the plate still sounds, and by the end of that tail it has
    // died away by more than 60 dB.
    const auto plate = rms (full, impulseTime + 0.3, impulseTime + 0.5, sampleRate);
    // end is the render's length in seconds. Its last 0.1 s must sit below a thousandth of the
    // plate's RMS, and 1e-3 in amplitude is 60 dB.
    const auto end = full.getNumSamples() / sampleRate;
    EXPECT_GT (plate, 1e-4f);
    EXPECT_LT (rms (full, end - 0.1, end, sampleRate), 1e-3f * plate);

    // An explicit tail replaces the reported one, and the length follows it just as closely.
    const auto shortened = render ({ "--tail", "0.75" });
    EXPECT_GE (shortened.getNumSamples(), lengthFor (0.75));
    EXPECT_LT (shortened.getNumSamples(), lengthFor (0.75) + 1);
}

TEST_F (RenderToolTest, MixAtZeroReturnsTheInputBitForBit)
{
    constexpr double sampleRate = 44100;
    // Mono input checks that its one channel reaches both output sides; stereo checks that each
    // side keeps its own.
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (juce::String (channels) + " input channels");
        // The channel count is the seed, so the two cases use different noise.
        const auto dry = noise (channels, 30000, channels);
        const auto input = file ("dry.wav");
        writeAudio (input, dry, sampleRate, 32);
        const auto output = file ("out.wav");

        // With blocks of 333 from the first sample, the input's 30000 samples end partway through
        // a block (90 × 333 = 29970), so the dry path is checked across block edges at odd places.
        const auto result =
            runRenderer ({ input.getFullPathName(), "-o", output.getFullPathName(), "--format", "float32", "--preset",
                           "Bright Plate L", "--set", "mix=0", "--block", "333" });
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto rendered = readAudio (output);
        ASSERT_EQ (rendered.samples.getNumChannels(), 2);
        // The output outlasts the input by the default tail, and differingSamples requires exact
        // +0 there.
        ASSERT_GT (rendered.samples.getNumSamples(), dry.getNumSamples());
        EXPECT_EQ (differingSamples (rendered.samples, dry), 0);
    }
}

TEST_F (RenderToolTest, InputFormatsAndRepeatedRendersGiveIdenticalFiles)
{
    // The same 24-bit samples stored as WAV, AIFF and FLAC must render to the same bytes, and
    // rendering twice must too: nothing in the output depends on time, randomness or the container.
    const auto dry = noise (2, 20000, 7);
    const auto reference = file ("reference.wav");
    // in.wav is written and rendered first; its render is the reference that the loop compares
    // against.
    writeAudio (file ("in.wav"), dry, 48000, 24);
    ASSERT_EQ (runRenderer ({ file ("in.wav").getFullPathName(), "-o", reference.getFullPathName() }).exitCode, 0);

    // Without --format the output is 24-bit integer PCM.
    juce::WavAudioFormat wav;
    // The output is opened as WAV to check the default encoding.
    const std::unique_ptr<juce::AudioFormatReader> written (
        wav.createReaderFor (reference.createInputStream().release(), true));
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->bitsPerSample, 24u);
    EXPECT_FALSE (written->usesFloatingPointData);
    EXPECT_EQ (written->numChannels, 2u);

    for (const juce::String input : { "in.wav", "in.aiff", "in.flac" })
    {
        SCOPED_TRACE (input);
        // in.wav already exists, so only the AIFF and FLAC copies are written, from the same
        // samples at the same 24 bits.
        if (! file (input).existsAsFile())
            writeAudio (file (input), dry, 48000, 24);
        const auto output = file ("again.wav");
        const auto result = runRenderer ({ file (input).getFullPathName(), "-o", output.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        // A byte comparison covers samples, header and length alike.
        EXPECT_TRUE (output.hasIdenticalContentTo (reference));
    }
}

TEST_F (RenderToolTest, PresetByNameAndByIndexAgree)
{
    const auto input = file ("in.wav");
    writeAudio (input, noise (2, 20000, 3), 48000, 24);
    const auto render = [&] (const juce::String& name, const juce::StringArray& extra)
    {
        auto arguments = juce::StringArray { input.getFullPathName(), "-o", file (name).getFullPathName() };
        arguments.addArray (extra);
        const auto result = runRenderer (arguments);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return file (name);
    };

    const auto defaultPreset = render ("default.wav", {});
    // Three indices spread over the list, 26 being the highest accepted; '27' is refused among the
    // error cases.
    for (const int index : { 5, 19, 26 })
    {
        const juce::String name = PlatePresets::all()[(size_t) index].name;
        SCOPED_TRACE (name);
        // The lower-case name shows that factory preset names match in any case.
        const auto byName = render ("name.wav", { "--preset", name.toLowerCase() });
        const auto byIndex = render ("index.wav", { "--preset", juce::String (index) });
        EXPECT_TRUE (byName.hasIdenticalContentTo (byIndex));
        // Differing from the default shows the preset really changed the sound, so name and index
        // cannot agree merely by both falling back to the default.
        EXPECT_FALSE (byName.hasIdenticalContentTo (defaultPreset));
    }
}

TEST_F (RenderToolTest, ErrorsExitNonZeroWithOneLineAndLeaveNoFiles)
{
    const auto input = file ("in.wav");
    writeAudio (input, noise (1, 4000, 5), 44100, 24);
    // Text under a .wav name: the content is what must be refused, not the name.
    ASSERT_TRUE (file ("notes.wav").replaceWithText ("not audio"));
    // linked.wav is a symbolic link to in.wav, so writing through it would overwrite the input.
    ASSERT_TRUE (input.createSymbolicLink (file ("linked.wav"), true));
    ASSERT_TRUE (file ("sub").createDirectory());
    // Opening a FIFO for reading waits for a writer, so it has to be refused by its type before it
    // is opened.
    ASSERT_EQ (mkfifo (file ("pipe.wav").getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE (file ("pipe.wav").createSymbolicLink (file ("to-pipe.wav"), true));
    // A link whose target does not exist.
    ASSERT_TRUE (file ("missing.wav").createSymbolicLink (file ("dangling.wav"), true));
    ASSERT_TRUE (input.copyFileTo (file ("locked.wav")));
    // A copy with no permission bits at all. Root could still read it, so its cases drop to an
    // unprivileged user.
    ASSERT_EQ (chmod (file ("locked.wav").getFullPathName().toRawUTF8(), 0), 0);
    juce::MemoryBlock inputBytes;
    // The input's bytes, kept to check at the end that no case changed them.
    ASSERT_TRUE (input.loadFileAsData (inputBytes));
    // Every case must leave exactly these names in the folder.
    const auto existing = folderContents();

    const auto in = input.getFullPathName();
    const auto out = file ("out.wav").getFullPathName();
    const auto preset = file ("saved.solvanepreset").getFullPathName();
    // Names are UTF-8 on the command line and must come out as the same bytes, never as Latin-1.
    const auto missingCafe = file (juce::String::fromUTF8 ("café.wav")).getFullPathName();
    // Not ASCII, so the message shows whether it is printed as UTF-8.
    const auto unknownPreset = juce::String::fromUTF8 ("Réverbe");
    struct Case
    {
        juce::StringArray arguments;
        const char* message;
        bool unprivileged = false; // root reads any file whatever its mode
    };
    // Grouped by what is refused: unreadable inputs, preset names and indices, empty option
    // values, --set, outputs that are the input or cannot be written, the numeric options' ranges
    // and spellings, preset files, --save-preset names, and demo runs. A name holding a newline
    // must be printed with it escaped as \n, so the message stays on one line.
    const Case cases[] = {
        { { file ("missing.wav").getFullPathName(), "-o", out }, "no such file" },
        { { file ("notes.wav").getFullPathName(), "-o", out }, "not a readable WAV, AIFF or FLAC file" },
        { { file ("locked.wav").getFullPathName(), "-o", out }, "locked.wav': permission denied", true },
        { { file ("pipe.wav").getFullPathName(), "-o", out }, "pipe.wav': it is a FIFO, not a regular file" },
        { { "/dev/zero", "-o", out }, "'/dev/zero': it is a character device, not a regular file" },
        { { folder.getFullPathName(), "-o", out }, "': it is a folder" },
        { { folder.getFullPathName() + "/new\nline.wav", "-o", out }, "/new\\nline.wav': no such file" },
        { { missingCafe, "-o", out }, "/café.wav': no such file" },
        { { "-o", out, "--", "-x.wav" }, "/-x.wav': no such file" },
        { { in, "-o", out, "--preset", "Cathedral" }, "unknown preset 'Cathedral'; the presets are Classic Plate S," },
        { { in, "-o", out, "--preset", "27" }, "unknown preset '27'" },
        { { in, "-o", out, "--preset", "-1" }, "unknown preset '-1'" },
        { { in, "-o", out, "--preset", "2.5" }, "unknown preset '2.5'" },
        { { in, "-o", out, "--preset", "1e1" }, "unknown preset '1e1'" },
        { { in, "-o", out, "--preset", "Dark\nPlate L" }, "unknown preset 'Dark\\nPlate L'" },
        { { in, "-o", out, "--preset", unknownPreset }, "unknown preset 'Réverbe'; the presets are" },
        { { in, "-o", out, "--preset", "" }, "--preset needs a preset name or index, not an empty name" },
        { { in, "-o", out, "--preset=" }, "--preset needs a preset name or index, not an empty name" },
        { { in, "-o", out, "--preset", "  " }, "--preset needs a preset name or index, not an empty name" },
        { { in, "--output-dir=" }, "--output-dir needs a folder (. for the current one), not an empty name" },
        { { in, "--output-dir", "" }, "--output-dir needs a folder (. for the current one), not an empty name" },
        { { in, "-o", "" }, "-o needs a file name, not an empty name" },
        { { in, "-o", out, "--set", "size=50" }, "unknown parameter ID 'size'; the IDs are verbAlgo, focusStrength," },
        { { in, "-o", out, "--set", "decay=long" }, "decay=long: the value is not a number" },
        { { in, "-o", out, "--set", "mix=1e1" }, "mix=1e1: the value is not a number" },
        { { in, "-o", out, "--set", "mix=0x10" }, "mix=0x10: the value is not a number" },
        { { in, "-o", out, "--set", "mix=101" }, "mix=101 is out of range: mix takes 0 to 100 %" },
        { { in, "-o", out, "--set", "verbAlgo=2.5" }, "verbAlgo=2.5 is out of range" },
        { { in, "-o", in }, "is the same file as the input" },
        { { in, "-o", folder.getFullPathName() + "/sub/../in.wav" }, "is the same file as the input" },
        { { in, "-o", file ("linked.wav").getFullPathName() }, "is the same file as the input" },
        { { in, "-o", file ("no-such-folder/out.wav").getFullPathName() }, "the folder does not exist" },
        { { in, "-o", file ("pipe.wav").getFullPathName() }, "pipe.wav': it is a FIFO, not a regular file" },
        { { in, "-o", file ("to-pipe.wav").getFullPathName() }, "to-pipe.wav': it is a FIFO, not a regular file" },
        { { in, "-o", file ("dangling.wav").getFullPathName() },
          "dangling.wav': it is a symbolic link to a file that does not exist" },
        { { in, "-o", folder.getFullPathName() }, "': it is a folder" },
        { { in, "--block", "0" }, "--block expects a whole number of samples from 1 to 65536" },
        { { in, "--block", "65537" }, "--block expects a whole number of samples from 1 to 65536" },
        { { in, "--block", "64.5" }, "--block expects a whole number of samples from 1 to 65536" },
        { { in, "--block", "0x100" }, "--block expects a plain decimal number, not '0x100'" },
        { { in, "--tail", "2e14" }, "--tail expects a plain decimal number, not '2e14'" },
        { { in, "--tail", "inf" }, "--tail expects a plain decimal number, not 'inf'" },
        { { in, "--tail", "200000000000000" }, "--tail expects a length in seconds from 0 to 600" },
        { { in, "--tail", "-1" }, "--tail expects a length in seconds from 0 to 600" },
        { { in, "--tail", "600.001" }, "--tail expects a length in seconds from 0 to 600" },
        { { in, "-o", out, "--set", "freeze=1" },
          "freeze=1 holds the tail forever; say how much of it to render with --tail" },
        { { "--output-dir", folder.getFullPathName(), "--set", "freeze=1" }, "freeze=1 holds the tail forever" },
        { { in, "--bpm", "19.99" }, "--bpm expects a tempo in beats per minute from 20 to 999" },
        { { in, "--bpm", "999.01" }, "--bpm expects a tempo in beats per minute from 20 to 999" },
        { { in, "--bpm", "-120" }, "--bpm expects a tempo in beats per minute from 20 to 999" },
        { { in, "--bpm", "1.2e2" }, "--bpm expects a plain decimal number, not '1.2e2'" },
        { { in, "--bpm", "fast" }, "--bpm expects a plain decimal number, not 'fast'" },
        { { in, "--bpm" }, "--bpm needs a value" },
        { { in, "--format", "int16" }, "--format expects int24 or float32" },
        { { in, "--format", "float" }, "--format expects int24 or float32, not 'float'" },
        { { in, "--format=" }, "--format expects int24 or float32, not ''" },
        { { in, "-o", out, "--preset", "0", "--preset-file", preset },
          "--preset and --preset-file both choose the sound to start from; give one of them" },
        { { in, "-o", out, "--preset-levels" },
          "--preset-levels takes MIX, IN and OUT from a user preset; choose one" },
        { { in, "-o", out, "--preset", "0", "--preset-levels=yes" }, "--preset-levels takes no value" },
        { { in, "-o", out, "--preset-file", "" }, "--preset-file needs a preset file, not an empty name" },
        { { in, "-o", out, "--preset-file", file ("missing.solvanepreset").getFullPathName() },
          "missing.solvanepreset': no such file" },
        { { in, "-o", out, "--preset-file", folder.getFullPathName() }, "': it is a folder" },
        // Refused before it is read, which would wait for a writer.
        { { in, "-o", out, "--preset-file", file ("pipe.wav").getFullPathName() },
          "pipe.wav': it is a FIFO, not a regular file" },
        { { in, "-o", out, "--preset-file", file ("locked.wav").getFullPathName() },
          "locked.wav': permission denied",
          true },
        { { in, "-o", out, "--save-preset", file ("p.xml").getFullPathName() },
          "--save-preset needs a file name like 'NAME.solvanepreset', which the plug-in lists as NAME, not 'p.xml'" },
        { { in, "-o", out, "--save-preset", file (".solvanepreset").getFullPathName() }, "not '.solvanepreset'" },
        { { in, "-o", out, "--save-preset", folder.getFullPathName() + "/" }, "not ''" },
        // The preset is saved after the render, so that a mistake in either leaves no files.
        { { file ("missing.wav").getFullPathName(), "-o", out, "--save-preset", preset }, "no such file" },
        { { in, "-o", in, "--save-preset", preset }, "is the same file as the input" },
        { { "-o", out, "--save-preset", preset }, "without an input --save-preset only saves the preset" },
        { { "--output-dir", folder.getFullPathName(), "--save-preset", preset },
          "without an input --save-preset only saves the preset; -o and --output-dir name rendered files" },
        // The demo writes two files: a mistake in its settings must leave neither.
        { { "--output-dir", folder.getFullPathName(), "--set", "mix=101" }, "mix=101 is out of range" },
        { { "--output-dir", folder.getFullPathName(), "--preset", "Cathedral" }, "unknown preset 'Cathedral'" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        ChildSetup setup;
        // unprivileged matters only when the tests run as root; otherwise the mode-0 file is
        // already unreadable.
        setup.unprivileged = c.unprivileged;
        const auto result = runRenderer (c.arguments, setup);
        // Every refusal exits with exactly 1.
        EXPECT_EQ (result.exitCode, 1);
        // The expected text is decoded as UTF-8, to match the é in the names as the renderer
        // prints them.
        EXPECT_TRUE (result.output.contains (juce::String::fromUTF8 (c.message))) << result.output;
        // trimEnd drops the final newline, so any newline still found means a second line.
        EXPECT_FALSE (result.output.trimEnd().containsChar ('\n')) << result.output;
        EXPECT_EQ (folderContents(), existing);
    }

    juce::MemoryBlock afterwards;
    ASSERT_TRUE (input.loadFileAsData (afterwards));
    // No case may touch the input, not even one that names it as the output.
    EXPECT_EQ (afterwards, inputBytes);
}

TEST_F (RenderToolTest, EveryParameterTakesBothEndsOfItsRangeAndNothingBeyond)
{
    // The ends of the plug-in's own ranges, written as plain decimals. They are floats, so "0.1"
    // must not be taken for the double just below 0.1f. Beyond is one step of the precision the
    // parameter's value is shown in.
    const auto input = file ("in.wav").getFullPathName();
    // A 100-sample, 8 kHz mono input keeps each of the many renders short.
    writeAudio (file ("in.wav"), noise (1, 100, 14), 8000, 16);
    const auto output = file ("out.wav").getFullPathName();

    for (const auto& parameter : ParameterTable::all())
    {
        SCOPED_TRACE (parameter.id);
        // The value is printed with the parameter's own decimals, and at least one, so an integer
        // range's end reads like "20.0".
        const auto setting = [&] (double value)
        { return juce::String (parameter.id) + "=" + juce::String (value, std::max (1, parameter.decimals)); };
        // One unit of the last shown decimal: 2 decimals gives 0.01. 0 decimals gives 1, so a
        // minimum of 0 becomes "-1.0".
        const auto step = std::pow (10.0, -parameter.decimals);

        // Both ends in one run, each in its own --set; the run must succeed with either value.
        const auto ends = runRenderer ({ input, "-o", output, "--tail", "0", "--set", setting (parameter.minimum),
                                         "--set", setting (parameter.maximum) });
        EXPECT_EQ (ends.exitCode, 0) << ends.output;

        for (const auto beyond : { (double) parameter.minimum - step, (double) parameter.maximum + step })
        {
            // Each value beyond the range is refused on its own, with the value written back
            // exactly as given.
            const auto refused = runRenderer ({ input, "-o", output, "--tail", "0", "--set", setting (beyond) });
            EXPECT_EQ (refused.exitCode, 1);
            EXPECT_TRUE (refused.output.contains (setting (beyond) + " is out of range: " + parameter.id + " takes "))
                << refused.output;
        }
    }
}

TEST_F (RenderToolTest, EveryOptionTakesBothEndsOfItsRange)
{
    // Each option's first and last accepted values render in full; the values just beyond them,
    // and fractions where a whole number is meant, are among the refused arguments above. The
    // input is longer than the largest block, so that one whole block of it is processed.
    constexpr double sampleRate = 8000;
    // 66536 frames: at --block 65536 one full block is followed by a 1000-sample block.
    constexpr int frames = 65536 + 1000;
    const auto input = file ("in.wav");
    writeAudio (input, noise (1, frames, 16), sampleRate, 16);
    const auto output = file ("out.wav");

    struct Case
    {
        juce::StringArray options;
        double tailSeconds;
        bool floatOutput; // 32-bit floating-point samples rather than 24-bit integers
    };
    // Preset indices 0 and 26 are the ends of the list, and the two names test matching in all
    // capitals and all lower case. freeze needs a tail; its 2 s add 16000 frames at 8000 Hz.
    const Case cases[] = {
        { { "--tail", "0" }, 0, false },
        { { "--tail", "600" }, 600, false },
        { { "--block", "1", "--tail", "0" }, 0, false },
        { { "--block", "65536", "--tail", "0" }, 0, false },
        { { "--set", "freeze=1", "--tail", "2" }, 2, false },
        { { "--bpm", "20", "--set", "preDelaySync=1", "--tail", "0" }, 0, false },
        { { "--bpm", "999", "--set", "preDelaySync=1", "--tail", "0" }, 0, false },
        { { "--preset", "0", "--tail", "0" }, 0, false },
        { { "--preset", "26", "--tail", "0" }, 0, false },
        { { "--preset", "CLASSIC PLATE S", "--tail", "0" }, 0, false },
        { { "--preset", "lo-fi plate l", "--tail", "0" }, 0, false },
        { { "--format", "int24", "--tail", "0" }, 0, false },
        { { "--format", "float32", "--tail", "0" }, 0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.options.joinIntoString (" "));
        auto arguments = juce::StringArray { input.getFullPathName(), "-o", output.getFullPathName() };
        arguments.addArray (c.options);
        const auto result = runRenderer (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const std::unique_ptr<juce::AudioFormatReader> written (
            juce::WavAudioFormat().createReaderFor (output.createInputStream().release(), true));
        ASSERT_NE (written, nullptr);
        // The length must be the input plus the tail exactly: 600 s at 8000 Hz adds 4800000
        // frames.
        EXPECT_EQ (written->lengthInSamples, frames + (juce::int64) (c.tailSeconds * sampleRate));
        EXPECT_EQ (written->numChannels, 2u);
        EXPECT_EQ (written->bitsPerSample, c.floatOutput ? 32u : 24u);
        EXPECT_EQ (written->usesFloatingPointData, c.floatOutput);
    }
}

TEST_F (RenderToolTest, AReplacedOutputKeepsItsPermissionsAndOwner)
{
    const auto input = file ("in.wav");
    writeAudio (input, noise (1, 2000, 15), 48000, 16);
    const auto output = file ("out.wav");
    const auto path = output.getFullPathName();
    const auto otherName = file ("other-name.wav");
    constexpr uid_t nobody = 65534;

    struct Case
    {
        const char* description;
        mode_t mode;
        bool hardLinked = false;    // another name for the same file
        bool ownedByNobody = false; // only root can give a file away, so only root tries
    };
    // Group-readable and read-only modes must survive, as must a hard link's other name and
    // another user's ownership.
    const Case cases[] = {
        { "private", 0600 },           { "readable by its group", 0640 },       { "read-only", 0444 },
        { "hard-linked", 0640, true }, { "someone else's", 0640, false, true },
    };

    for (const auto& c : cases)
    {
        // Only root can give a file to another user, so that case is skipped otherwise.
        if (c.ownedByNobody && geteuid() != 0)
            continue;
        SCOPED_TRACE (c.description);
        ASSERT_TRUE (output.replaceWithText ("an earlier render"));
        // The mode is set after the file is written, so each case starts from exactly its own
        // mode.
        ASSERT_EQ (chmod (path.toRawUTF8(), c.mode), 0);
        if (c.hardLinked)
        {
            // other-name.wav becomes a second name for the same file.
            ASSERT_EQ (link (path.toRawUTF8(), otherName.getFullPathName().toRawUTF8()), 0);
        }
        if (c.ownedByNobody)
        {
            ASSERT_EQ (chown (path.toRawUTF8(), nobody, nobody), 0);
        }

        const auto result = runRenderer ({ input.getFullPathName(), "-o", path, "--tail", "0" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_EQ (readAudio (output).samples.getNumSamples(), 2000);
        struct stat written = {};
        ASSERT_EQ (stat (path.toRawUTF8(), &written), 0);
        // Only the permission bits; 07777 masks off the file type.
        EXPECT_EQ (written.st_mode & 07777, c.mode);
        if (c.ownedByNobody)
        {
            EXPECT_EQ (written.st_uid, nobody);
            EXPECT_EQ (written.st_gid, (gid_t) nobody);
        }
        if (c.hardLinked)
        {
            // Replaced by a rename, which never leaves the output half-written: the other name keeps
            // the earlier file.
            EXPECT_EQ (written.st_nlink, 1u);
            EXPECT_EQ (otherName.loadFileAsString(), "an earlier render");
            // Removed, so the next case's link() finds the name free.
            ASSERT_TRUE (otherName.deleteFile());
        }
    }
}

TEST_F (RenderToolTest, ListShowsEveryPresetAndParameter)
{
    const auto result = runRenderer ({ "--list" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    // Each factory preset's name must appear somewhere in the listing.
    for (const auto& preset : PlatePresets::all())
        EXPECT_TRUE (result.output.contains (preset.name)) << preset.name;

    // Two values per parameter, after its range: its own default, and where a render starts, which
    // is a new processor's value after the default preset. They differ where that preset sets the
    // parameter, as Decay's 1.5 s and 1.4 s do, and neither may pass for the other.
    SolvanePlateAudioProcessor processor;
    juce::StringArray lines;
    lines.addLines (result.output);
    for (auto* parameter : processor.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        const auto id = ranged->getParameterID();
        SCOPED_TRACE (id);
        juce::String line;
        // The last line that starts with two spaces, the ID and a space; the space keeps an ID
        // from matching a longer one that begins with it.
        for (const auto& candidate : lines)
            if (candidate.startsWith ("  " + id + " "))
                line = candidate;
        ASSERT_TRUE (line.isNotEmpty()) << result.output;

        // The tokens after " .. " are the range's upper end, the default and the start value, so
        // [1] and [2] are the two values checked.
        auto afterRange = juce::StringArray::fromTokens (line.fromFirstOccurrenceOf (" .. ", false, false), false);
        afterRange.removeEmptyStrings();
        ASSERT_GE (afterRange.size(), 3) << line;
        // convertFrom0to1 turns the normalised default into the plain units the listing prints.
        EXPECT_NEAR (afterRange[1].getDoubleValue(), ranged->convertFrom0to1 (ranged->getDefaultValue()), 1e-4) << line;
        EXPECT_NEAR (afterRange[2].getDoubleValue(), ranged->convertFrom0to1 (ranged->getValue()), 1e-4) << line;
    }
}

// Argument lists put together from parts.
juce::StringArray joined (std::initializer_list<juce::StringArray> parts)
{
    // The parts are appended in the order given.
    juce::StringArray all;
    for (const auto& part : parts)
        all.addArray (part);
    return all;
}

// A user preset file as the plug-in writes one, holding only a decay.
juce::String presetText (const char* name, const char* decay)
{
    // A preset with only a name and one decay value. Tests replace its version or give a
    // non-numeric decay to build damaged variants.
    return juce::String ("<SolvanePlatePreset version=\"1\" name=\"") + name + "\"><PARAM id=\"decay\" value=\"" + decay
           + "\"/></SolvanePlatePreset>";
}

TEST_F (RenderToolTest, SavedUserPresetsRenderBitForBitAsTheRenderThatSavedThem)
{
    // However a saved preset is loaded, it renders what its reference does: the render that saved
    // it when MIX, IN and OUT come from the preset, and the same sound at the start levels when
    // they stay, as they do by default.
    const auto input = file ("in.wav");
    writeAudio (input, noise (2, 12000, 17), 48000, 24);
    // Every render here is float32 with a 1 s tail, so renders from different routes can be
    // compared byte for byte.
    const auto render = [&] (const juce::String& name, const juce::StringArray& options)
    {
        const auto output = file (name);
        const auto result = runRenderer (
            joined ({ { input.getFullPathName(), "-o", output.getFullPathName(), "--format", "float32", "--tail", "1" },
                      options }));
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return output;
    };

    // The preset's choice, values away from the factory preset's, fractions that floats do not
    // hold exactly, and all three levels.
    const juce::StringArray sound { "--preset", "Dark Plate L",       "--set", "decay=3.77",
                                    "--set",    "colorWarmth=35",     "--set", "modRate=0.33",
                                    "--set",    "dampingHiMult=0.37", "--set", "eqHiCut=7525",
                                    "--set",    "preDelay=12.3" };
    // Two of the three levels are fractional and one is negative, so a preset that rounded or
    // dropped them would render differently.
    const juce::StringArray levels { "--set", "mix=45", "--set", "inputGain=-4.5", "--set", "outputGain=3.3" };
    const auto saved = userPresetFolder().getChildFile ("My Plate.solvanepreset").getFullPathName();
    // The same run renders and saves the preset, so this render is the reference for loading it
    // with its levels.
    const auto withLevels = render ("with-levels.wav", joined ({ sound, levels, { "--save-preset", saved } }));
    const auto startLevels = render ("start-levels.wav", sound);
    const auto shorter = render ("shorter.wav", joined ({ sound, { "--set", "decay=1.2" } }));
    const auto factory = render ("factory.wav", { "--preset", "Dark Plate L" });
    // Each reference differs from the others, so each case below can match only its own.
    EXPECT_FALSE (withLevels.hasIdenticalContentTo (startLevels));
    EXPECT_FALSE (shorter.hasIdenticalContentTo (startLevels));
    EXPECT_FALSE (factory.hasIdenticalContentTo (startLevels));

    // Without an input only the preset is saved, named after its file: no demo files appear.
    const auto savedAlone = userPresetFolder().getChildFile ("Dark Plate L.solvanepreset").getFullPathName();
    const auto existing = folderContents();
    // The renderer starts in the test folder, so a file written to its working folder would show
    // up in folderContents.
    ChildSetup inTheTestFolder;
    inTheTestFolder.workingFolder = folder.getFullPathName().toRawUTF8();
    const auto alone = runRenderer (joined ({ sound, levels, { "--save-preset", savedAlone } }), inTheTestFolder);
    ASSERT_EQ (alone.exitCode, 0) << alone.output;
    // The only output is the saved preset's path and a newline.
    EXPECT_EQ (alone.output, savedAlone + "\n");
    EXPECT_EQ (folderContents(), existing);

    struct Case
    {
        const char* description;
        juce::StringArray options;
        juce::File expected;
    };
    // A user preset named Dark Plate L exists, written by the run without input above, yet that
    // name in lower case still loads the factory preset.
    const Case cases[] = {
        { "the file, with its levels", { "--preset-file", saved, "--preset-levels" }, withLevels },
        { "the file, at the start levels", { "--preset-file", saved }, startLevels },
        { "the file, then --set", { "--preset-file", saved, "--set", "decay=1.2" }, shorter },
        { "its exact name, with its levels", { "--preset", "My Plate", "--preset-levels" }, withLevels },
        { "its name in another case", { "--preset", "my plate" }, startLevels },
        { "saved without a render", { "--preset-file", savedAlone, "--preset-levels" }, withLevels },
        { "a factory preset's name, also a user preset's", { "--preset", "dark plate l" }, factory },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        EXPECT_TRUE (render ("loaded.wav", c.options).hasIdenticalContentTo (c.expected));
    }
}

TEST_F (RenderToolTest, PresetFilesThatCannotBeLoadedAreRefusedWithTheReason)
{
    const auto input = file ("in.wav");
    writeAudio (input, noise (1, 2000, 18), 48000, 16);
    const auto output = file ("out.wav");
    // Bad.solvanepreset sits in the user folder, so it can be reached by path and by the name
    // 'Bad'.
    const auto bad = userPresetFolder().getChildFile ("Bad.solvanepreset");
    ASSERT_TRUE (userPresetFolder().createDirectory());

    struct Case
    {
        const char* description;
        juce::String text;
        const char* reason;
    };
    const Case cases[] = {
        { "not XML", "decay: long", "damaged: not readable as a preset" },
        { "another program's XML", "<Preset version=\"1\"><PARAM id=\"decay\" value=\"2\"/></Preset>",
          "not a Solvane Plate Reverb preset" },
        { "a newer format", presetText ("Bad", "2").replace ("version=\"1\"", "version=\"2\""),
          "made by a newer version of Solvane Plate Reverb (preset format 2)" },
        { "a value that is not a number", presetText ("Bad", "long"), "damaged: the value of decay is not a number" },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (bad.replaceWithText (c.text));
        const auto existing = folderContents();
        // Each damaged file is tried by path and by name, and the name 'Bad' must find it even
        // where its contents cannot be read.
        for (const auto& [options, message] :
             { std::pair { juce::StringArray { "--preset-file", bad.getFullPathName() },
                           "cannot load the preset '" + bad.getFullPathName() + "': " },
               std::pair { juce::StringArray { "--preset", "Bad" },
                           "cannot load the user preset 'Bad' from '" + bad.getFullPathName() + "': " } })
        {
            SCOPED_TRACE (juce::String (c.description) + ", " + options[0]);
            const auto result =
                runRenderer (joined ({ { input.getFullPathName(), "-o", output.getFullPathName() }, options }));
            EXPECT_EQ (result.exitCode, 1);
            // The fixed prefix, then the reason for this case.
            EXPECT_TRUE (result.output.contains (message + c.reason)) << result.output;
            EXPECT_FALSE (result.output.trimEnd().containsChar ('\n')) << result.output;
            EXPECT_EQ (folderContents(), existing);
        }
    }
}

TEST_F (RenderToolTest, UserPresetNamesAreMatchedInTheirExactCaseFirst)
{
    const auto input = file ("in.wav");
    writeAudio (input, noise (1, 2000, 19), 48000, 16);
    ASSERT_TRUE (userPresetFolder().createDirectory());
    // Two files whose preset names differ only in case and whose decays differ, so matching the
    // wrong one changes the render.
    ASSERT_TRUE (userPresetFolder().getChildFile ("a.solvanepreset").replaceWithText (presetText ("Warm", "2.5")));
    ASSERT_TRUE (userPresetFolder().getChildFile ("b.solvanepreset").replaceWithText (presetText ("WARM", "7")));
    const auto render = [&] (const juce::String& name, const juce::StringArray& options)
    {
        const auto result = runRenderer (
            joined ({ { input.getFullPathName(), "-o", file (name).getFullPathName(), "--tail", "1" }, options }));
        return std::pair { result, file (name) };
    };

    for (const auto& [name, fileName] :
         { std::pair { "Warm", "a.solvanepreset" }, std::pair { "WARM", "b.solvanepreset" } })
    {
        SCOPED_TRACE (name);
        const auto [byName, named] = render ("named.wav", { "--preset", name });
        ASSERT_EQ (byName.exitCode, 0) << byName.output;
        const auto [byFile, fromFile] =
            render ("file.wav", { "--preset-file", userPresetFolder().getChildFile (fileName).getFullPathName() });
        ASSERT_EQ (byFile.exitCode, 0) << byFile.output;
        // The exact name renders as the file it belongs to.
        EXPECT_TRUE (named.hasIdenticalContentTo (fromFile));
    }

    // 'warm' matches both only when case is ignored, so it is refused rather than picking one.
    const auto [ambiguous, ignored] = render ("out.wav", { "--preset", "warm" });
    EXPECT_EQ (ambiguous.exitCode, 1);
    EXPECT_TRUE (ambiguous.output.contains ("preset 'warm' could be the user preset 'Warm' or 'WARM'; give its name "
                                            "in the exact case"))
        << ambiguous.output;

    const auto [unknown, alsoIgnored] = render ("out.wav", { "--preset", "Cathedral" });
    EXPECT_EQ (unknown.exitCode, 1);
    // The message also names the folder searched, which here lies inside the test folder.
    EXPECT_TRUE (unknown.output.contains ("(or their index, 0 to 26), or the name of a user preset in '"
                                          + userPresetFolder().getFullPathName() + "' (see --list)"))
        << unknown.output;
}

TEST_F (RenderToolTest, ListShowsTheUserPresetsAfterTheFactoryOnes)
{
    const auto listed = []
    {
        const auto result = runRenderer ({ "--list" });
        EXPECT_EQ (result.exitCode, 0) << result.output;
        juce::StringArray lines;
        lines.addLines (result.output);
        return lines;
    };
    const auto heading =
        "User presets (--preset NAME, or --preset-file PATH) in '" + userPresetFolder().getFullPathName() + "':";

    // Before the first preset is saved, the folder does not exist.
    auto lines = listed();
    // The heading appears even before the folder exists, followed by "none".
    const auto empty = lines.indexOf (heading);
    ASSERT_GE (empty, 0) << lines.joinIntoString ("\n");
    EXPECT_EQ (lines[empty + 1], "      none");

    // Three presets: a normal one, an unreadable one, and one whose name a factory preset takes
    // when case is ignored.
    ASSERT_TRUE (userPresetFolder().createDirectory());
    ASSERT_TRUE (
        userPresetFolder().getChildFile ("Warm Room.solvanepreset").replaceWithText (presetText ("Warm Room", "3")));
    ASSERT_TRUE (userPresetFolder().getChildFile ("Broken.solvanepreset").replaceWithText ("decay: long"));
    ASSERT_TRUE (userPresetFolder()
                     .getChildFile ("Dark Plate L.solvanepreset")
                     .replaceWithText (presetText ("dark plate l", "3")));

    lines = listed();
    // The last factory line: its index, 26, between two spaces each side, then the name.
    const auto lastFactoryPreset = lines.indexOf ("  26  " + juce::String (PlatePresets::all().back().name));
    const auto user = lines.indexOf (heading);
    const auto parameters = lines.indexOf ("Parameters (--set ID=VALUE, plain units):");
    ASSERT_GE (lastFactoryPreset, 0) << lines.joinIntoString ("\n");
    EXPECT_GT (user, lastFactoryPreset);
    EXPECT_GT (parameters, user);
    // Sorted by name; a file that cannot be loaded shows why, and a name that a factory preset
    // takes first shows how to load the file instead.
    const juce::StringArray expected {
        "      Broken  (unusable: damaged: not readable as a preset)",
        "      dark plate l  (--preset NAME loads the factory preset; use --preset-file 'Dark Plate L.solvanepreset')",
        "      Warm Room",
    };
    // Sorted by name without regard to case: Broken, dark plate l, Warm Room.
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (lines[user + 1 + i], expected[i]);
    // A blank line ends the section, so no other preset is listed, such as one from the user's own
    // folder.
    EXPECT_EQ (lines[user + 1 + expected.size()], "");
}

TEST_F (RenderToolTest, DemoWritesDryAndWetFiles)
{
    const auto demoFolder = file ("demo");
    // With no input, --output-dir alone asks for the demo.
    const auto result = runRenderer ({ "--output-dir", demoFolder.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto dryFile = demoFolder.getChildFile ("solvane-demo-dry.wav");
    const auto wetFile = demoFolder.getChildFile ("solvane-demo-wet.wav");
    EXPECT_TRUE (result.output.contains (dryFile.getFullPathName()));
    EXPECT_TRUE (result.output.contains (wetFile.getFullPathName()));

    const auto dry = readAudio (dryFile);
    const auto wet = readAudio (wetFile);
    ASSERT_EQ (dry.samples.getNumChannels(), 2);
    ASSERT_EQ (wet.samples.getNumChannels(), 2);

    // A few seconds of material that is not silent or clipped, and a reverb that outlasts it.
    const auto drySeconds = dry.samples.getNumSamples() / dry.sampleRate;
    EXPECT_GE (drySeconds, 2.0);
    EXPECT_LE (drySeconds, 10.0);
    // The magnitude over every channel; 0.1 to 1.0 means audible and below full scale.
    const auto peak = dry.samples.getMagnitude (0, dry.samples.getNumSamples());
    EXPECT_GT (peak, 0.1f);
    EXPECT_LT (peak, 1.0f);
    // The wet file outlasts the dry one and still holds more than 1e-4 RMS in the 0.2 s after the
    // dry material ends.
    EXPECT_GT (wet.samples.getNumSamples(), dry.samples.getNumSamples());
    EXPECT_GT (rms (wet.samples, drySeconds, drySeconds + 0.2, wet.sampleRate), 1e-4f);
}

TEST_F (RenderToolTest, EverySampleEncodingIsReadAsJuceReadsAWellFormedFile)
{
    // The input has no extension: the renderer must tell the formats by their content.
    constexpr int frames = 3000;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    // The seed comes from channels and bits, so 16-bit stereo always draws from seed 216.
    const auto pcm = [] (int channels, int bits, Encoding encoding, bool bigEndian)
    { return samples (channels, frames, bits, encoding, bigEndian, channels * 100 + bits); };
    const auto wavWith = [] (const Bytes& format, const Bytes& audio) {
        return wavFile ({ wavChunk ("fmt ", format), wavChunk ("data", audio) });
    };
    const auto aiffWith = [] (const Bytes& common, const Bytes& audio, bool aifc) {
        return aiffFile ({ aiffChunk ("COMM", common), aiffChunk ("SSND", aiffSoundData (audio)) }, aifc);
    };

    struct Case
    {
        const char* description;
        Bytes bytes;
        juce::AudioFormat& reference;
    };
    // Each container and byte order, integer depths from 8 to 32 bits, floating point, the lowest
    // and highest rates, the extensible form, an odd-sized chunk with its pad byte, and tag bytes
    // after a FLAC stream.
    const Case cases[] = {
        { "8-bit WAV", wavWith (wavFormat (1, 1, 44100, 8), pcm (1, 8, Encoding::integer, false)), wav },
        { "16-bit stereo WAV", wavWith (wavFormat (1, 2, 48000, 16), pcm (2, 16, Encoding::integer, false)), wav },
        { "24-bit WAV at the lowest rate", wavWith (wavFormat (1, 1, 8000, 24), pcm (1, 24, Encoding::integer, false)),
          wav },
        { "32-bit stereo WAV at the highest rate",
          wavWith (wavFormat (1, 2, 768000, 32), pcm (2, 32, Encoding::integer, false)), wav },
        { "floating-point WAV", wavWith (wavFormat (3, 2, 44100, 32), pcm (2, 32, Encoding::floatingPoint, false)),
          wav },
        { "24-bit WAVE_FORMAT_EXTENSIBLE",
          wavWith (extensibleFormat (1, 2, 96000, 24), pcm (2, 24, Encoding::integer, false)), wav },
        { "floating-point WAVE_FORMAT_EXTENSIBLE",
          wavWith (extensibleFormat (3, 1, 44100, 32), pcm (1, 32, Encoding::floatingPoint, false)), wav },
        { "WAV with an odd-sized chunk before its audio",
          wavFile ({ wavChunk ("fmt ", wavFormat (1, 1, 48000, 16)), wavChunk ("note", Bytes().text ("abc")),
                     wavChunk ("data", pcm (1, 16, Encoding::integer, false)) }),
          wav },
        { "8-bit AIFF", aiffWith (aiffCommon (1, frames, 8, 44100), pcm (1, 8, Encoding::integer, true), false), aiff },
        { "16-bit stereo AIFF",
          aiffWith (aiffCommon (2, frames, 16, 48000), pcm (2, 16, Encoding::integer, true), false), aiff },
        { "24-bit AIFF", aiffWith (aiffCommon (1, frames, 24, 96000), pcm (1, 24, Encoding::integer, true), false),
          aiff },
        { "32-bit AIFF", aiffWith (aiffCommon (2, frames, 32, 22050), pcm (2, 32, Encoding::integer, true), false),
          aiff },
        { "little-endian AIFF-C",
          aiffWith (aiffCommon (2, frames, 16, 44100, "sowt"), pcm (2, 16, Encoding::integer, false), true), aiff },
        { "floating-point AIFF-C",
          aiffWith (aiffCommon (1, frames, 32, 48000, "fl32"), pcm (1, 32, Encoding::floatingPoint, true), true),
          aiff },
        { "16-bit FLAC", flacFile (noise (1, frames, 21), 44100, 16), flac },
        { "24-bit stereo FLAC", flacFile (noise (2, frames, 22), 96000, 24), flac },
        { "FLAC followed by an ID3v1 tag",
          Bytes().append (flacFile (noise (1, frames, 23), 48000, 16)).text ("TAG").zeros (125), flac },
    };

    // No extension, so the format must come from the bytes; each case names its own reference
    // format.
    const auto input = file ("input");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        c.bytes.writeTo (input);
        // The frame count check keeps a wrongly built case from passing with an empty reference.
        const auto expected = readAudio (input, c.reference);
        ASSERT_EQ (expected.samples.getNumSamples(), frames);
        expectRenderReads (input, expected);
    }
}

TEST_F (RenderToolTest, UnfinishedHeadersRenderOnlyTheAudioTheFileHolds)
{
    // A recorder streaming to disk writes its sizes at their largest until it finishes, and a file
    // it never finished keeps them; the render is the audio that is there, as the same audio in a
    // well-formed file reads.
    constexpr int frames = 4800;
    constexpr juce::uint32 largest = 0xffffffff;
    const auto audio = samples (2, frames, 16, Encoding::integer, false, 11);
    // The same seed as audio, so these are exactly its first 2400 frames: the generator runs
    // through the same sequence.
    const auto firstHalf = samples (2, frames / 2, 16, Encoding::integer, false, 11);
    const auto format = wavChunk ("fmt ", wavFormat (1, 2, 48000, 16));
    const auto common = [] (juce::uint32 numFrames)
    { return aiffChunk ("COMM", aiffCommon (2, numFrames, 16, 48000)); };
    // Its 64-bit sizes, 2^40 and 2^38, claim far more than the file holds.
    const auto ds64 = wavChunk ("ds64", Bytes().le (1ULL << 40, 8).le (1ULL << 40, 8).le (1ULL << 38, 8).le (0, 4));
    const auto flacAudio = noise (2, frames, 12);
    auto endlessFlac = flacFile (flacAudio, 48000, 16);
    // STREAMINFO's packed field starts at byte 18, after 'fLaC', the 4-byte block header and 10
    // bytes of sizes. Its last 36 bits are the low four bits of byte 21 and bytes 22 to 25, all
    // set here.
    endlessFlac[21] |= 0x0f; // the low 36 bits of STREAMINFO's packed field: the total samples
    for (size_t i = 22; i < 26; ++i)
        endlessFlac[i] = 0xff;
    constexpr int flacBlock = 4096; // the samples in each frame JUCE's FLAC writer makes
    // 4800 samples in frames of 4096 make two frames; a file cut inside the second holds only the
    // first 4096 samples whole.
    juce::AudioBuffer<float> firstFlacFrame (2, flacBlock);
    for (int channel = 0; channel < 2; ++channel)
        firstFlacFrame.copyFrom (channel, 0, flacAudio, channel, 0, flacBlock);
    const auto wholeFlac = flacFile (flacAudio, 48000, 16);
    // The last 100 bytes fall inside the 704-sample last frame.
    const auto flacCutInItsLastFrame = wholeFlac.first (wholeFlac.size() - 100);
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;

    struct Case
    {
        const char* description;
        Bytes unfinished;
        Bytes wellFormed;
        juce::AudioFormat& format;
    };
    // Each unfinished file is paired with the well-formed file that holds the same audio.
    const Case cases[] = {
        { "WAV sizes at their largest", wavFile ({ format, wavChunk ("data", audio, largest) }, largest),
          wavFile ({ format, wavChunk ("data", audio) }), wav },
        { "WAV data size ten times the file",
          wavFile ({ format, wavChunk ("data", audio, 10 * (juce::uint32) audio.size()) }),
          wavFile ({ format, wavChunk ("data", audio) }), wav },
        { "WAV cut off halfway", wavFile ({ format, wavChunk ("data", firstHalf, (juce::uint32) audio.size()) }),
          wavFile ({ format, wavChunk ("data", firstHalf) }), wav },
        { "RF64 sizes at their largest", wavFile ({ ds64, format, wavChunk ("data", audio, largest) }, largest, "RF64"),
          wavFile ({ format, wavChunk ("data", audio) }), wav },
        { "AIFF sizes at their largest",
          aiffFile ({ common (largest), aiffChunk ("SSND", aiffSoundData (audio), largest) }, false, largest),
          aiffFile ({ common (frames), aiffChunk ("SSND", aiffSoundData (audio)) }, false), aiff },
        { "FLAC total samples at their largest", endlessFlac, flacFile (flacAudio, 48000, 16), flac },
        { "FLAC cut off inside its last frame", flacCutInItsLastFrame, flacFile (firstFlacFrame, 48000, 16), flac },
    };

    const auto input = file ("input.wav");
    // No extension, so the reference is read with the case's format given explicitly.
    const auto reference = file ("reference");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        c.unfinished.writeTo (input);
        c.wellFormed.writeTo (reference);
        expectRenderReads (input, readAudio (reference, c.format));
    }
}

TEST_F (RenderToolTest, DamagedAndUnsupportedInputsAreRefusedWithTheReason)
{
    // Each is refused before anything is allocated for it, in a moment, however large the sizes
    // or rates its header claims.
    const auto audio = samples (1, 100, 16, Encoding::integer, false, 3);
    const auto format = wavChunk ("fmt ", wavFormat (1, 1, 48000, 16));
    const auto data = wavChunk ("data", audio);
    const auto wavWith = [&] (const Bytes& fmt) { return wavFile ({ wavChunk ("fmt ", fmt), data }); };
    const auto soundData = aiffChunk ("SSND", aiffSoundData (audio));
    const auto aiffWith = [&] (const Bytes& common, bool aifc) {
        return aiffFile ({ aiffChunk ("COMM", common), soundData }, aifc);
    };
    const auto common = aiffChunk ("COMM", aiffCommon (1, 100, 16, 48000));
    // A FLAC with only a STREAMINFO (one channel, 16 bits, no total) plus any extra blocks; the
    // STREAMINFO is marked last only when nothing follows it.
    const auto flacWith = [] (juce::uint64 rate, const Bytes& more)
    {
        return Bytes()
            .text ("fLaC")
            .append (flacMetadataBlock (0, more.size() == 0, flacStreamInfo (rate, 1, 16, 0)))
            .append (more);
    };
    // Valid metadata with damaged audio: JUCE's reader would play silence where the frames fail.
    constexpr int flacBlock = 4096; // the samples in each frame JUCE's FLAC writer makes
    // 3 × 4096 + 1000 samples make four frames, so the last frame starts at sample 12288, as its
    // message expects.
    const auto flacAudio = noise (1, 3 * flacBlock + 1000, 13);
    auto zeroedFrames = flacFile (flacAudio, 48000, 16);
    // Every byte after the metadata is zeroed, so the first frame is already not a frame.
    for (auto i = flacFramesStart (zeroedFrames); i < zeroedFrames.size(); ++i)
        zeroedFrames[i] = 0;
    auto lastFrameDamaged = flacFile (flacAudio, 48000, 16);
    lastFrameDamaged[lastFrameDamaged.size() - 1] ^= 0xff; // in the checksum that ends the last frame

    struct Case
    {
        const char* description;
        Bytes bytes;
        const char* reason;
    };
    // The 808 in the first message is the 600-byte bext body plus the 8-byte header and 200 bytes
    // of the data chunk that follows it.
    const Case cases[] = {
        { "a bext chunk larger than the file",
          wavFile ({ format, wavChunk ("bext", Bytes().zeros (600), 0x7fffffff), data }),
          "its 'bext' chunk claims 2147483647 bytes, but only 808 follow it in the file" },
        { "a LIST chunk larger than the file",
          wavFile ({ wavChunk ("LIST", Bytes().text ("INFO"), 0xfffffff0), format, data }),
          "its 'LIST' chunk claims 4294967280 bytes" },
        { "a format chunk larger than the file",
          wavFile ({ wavChunk ("fmt ", wavFormat (1, 1, 48000, 16), 1000000), data }),
          "its 'fmt ' chunk claims 1000000 bytes" },
        { "an INST chunk larger than the file",
          aiffFile ({ common, aiffChunk ("INST", Bytes().zeros (20), 0x7fffffff), soundData }, false),
          "its 'INST' chunk claims 2147483647 bytes" },
        { "a FLAC picture larger than the file",
          flacWith (48000, flacMetadataBlock (6, true, Bytes().zeros (32), 0xffffff)),
          "its metadata block of type 6 claims 16777215 bytes" },
        { "WAV without audio", wavFile ({ format }), "it has no 'data' chunk" },
        { "WAV without a format", wavFile ({ data }), "it has no 'fmt ' chunk" },
        { "AIFF without audio", aiffFile ({ common }, false), "it has no 'SSND' chunk" },
        { "RF64 without its sizes", wavFile ({ format, data }, 0xffffffff, "RF64"),
          "it is RF64 without a 'ds64' chunk" },
        { "64-bit floating point", wavWith (wavFormat (3, 1, 48000, 64)),
          "it holds 64-bit floating-point samples; 8-, 16-, 24- or 32-bit integer" },
        { "12-bit AIFF", aiffWith (aiffCommon (1, 100, 12, 48000), false), "it holds 12-bit integer samples" },
        { "compressed WAV", wavWith (wavFormat (0x55, 1, 48000, 0)),
          "its samples are in WAV format 0x0055; only PCM and floating-point" },
        { "compressed AIFF-C", aiffWith (aiffCommon (1, 100, 16, 48000, "ima4"), true),
          "its samples are compressed as 'ima4'" },
        { "65535 channels", wavWith (wavFormat (1, 65535, 48000, 16)),
          "it has 65535 channels; mono or stereo input is needed" },
        { "no channels", wavWith (wavFormat (1, 0, 48000, 16)), "it has 0 channels" },
        { "three AIFF channels", aiffWith (aiffCommon (3, 100, 16, 48000), false), "it has 3 channels" },
        { "WAV at 2147483647 Hz", wavWith (wavFormat (1, 1, 2147483647, 16)),
          "its sample rate is 2147483647 Hz; rates from 8000 to 768000 Hz can be rendered" },
        { "WAV at 4294967295 Hz", wavWith (wavFormat (1, 1, 4294967295, 16)), "its sample rate is 4294967295 Hz" },
        { "WAV just below the lowest rate", wavWith (wavFormat (1, 1, 7999, 16)), "its sample rate is 7999 Hz" },
        { "WAV just above the highest rate", wavWith (wavFormat (1, 1, 768001, 16)), "its sample rate is 768001 Hz" },
        { "AIFF at 1 GHz", aiffWith (aiffCommon (1, 100, 16, 1e9), false), "its sample rate is 1000000000 Hz" },
        { "FLAC at 1 MHz", flacWith (1000000, Bytes()), "its sample rate is 1000000 Hz" },
        { "AIFF at an infinite rate", aiffWith (aiffCommon (1, 100, 16, extendedNonFinite (1ULL << 63)), false),
          "its sample rate is infinite; rates from 8000 to 768000 Hz can be rendered" },
        { "AIFF at a rate that is not a number",
          aiffWith (aiffCommon (1, 100, 16, extendedNonFinite (3ULL << 62)), false),
          "its sample rate is not a number; rates from 8000 to 768000 Hz can be rendered" },
        { "FLAC frames overwritten with zeros", zeroedFrames,
          "its audio is damaged at sample 0: the bytes there are not a FLAC frame" },
        { "a FLAC frame that fails its checksum", lastFrameDamaged,
          "its audio is damaged at sample 12288: a frame fails its checksum" },
        { "an empty file", Bytes(), "it is empty" },
    };

    const auto input = file ("input.wav");
    const auto output = file ("out.wav");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        c.bytes.writeTo (input);
        const auto existing = folderContents();
        const auto result = runRenderer ({ input.getFullPathName(), "-o", output.getFullPathName() });
        EXPECT_EQ (result.exitCode, 1);
        // Every message names the input and then the reason, on one line.
        EXPECT_TRUE (result.output.contains ("cannot read '" + input.getFullPathName() + "': " + c.reason))
            << result.output;
        EXPECT_FALSE (result.output.trimEnd().containsChar ('\n')) << result.output;
        EXPECT_EQ (folderContents(), existing);
    }
}

TEST_F (RenderToolTest, OutputsThroughLinksReplaceTheFileTheFileSystemFinds)
{
    const auto input = file ("in.wav");
    writeAudio (input, noise (1, 2000, 8), 48000, 24);
    ASSERT_TRUE (file ("real/sub").createDirectory());
    ASSERT_TRUE (file ("real/target.wav").replaceWithText ("an earlier render"));
    // link.wav is a symbolic link to real/target.wav.
    ASSERT_TRUE (file ("real/target.wav").createSymbolicLink (file ("link.wav"), true));
    // lnk is a symbolic link to the folder real/sub.
    ASSERT_TRUE (file ("real/sub").createSymbolicLink (file ("lnk"), true));
    const auto existing = folderContents();

    struct Case
    {
        const char* output;
        const char* written;
    };
    // Resolved by the file system, lnk/.. is real, so the output lands in real/x.wav and not
    // beside the link.
    const Case cases[] = {
        { "link.wav", "real/target.wav" }, // the link stays, and its target gets the render
        { "lnk/../x.wav", "real/x.wav" },  // '..' of the link's target, not of the link
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.output);
        const auto result =
            runRenderer ({ input.getFullPathName(), "-o", folder.getFullPathName() + "/" + c.output, "--tail", "0" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_EQ (readAudio (file (c.written)).samples.getNumSamples(), 2000);
        EXPECT_TRUE (file ("link.wav").isSymbolicLink());
        EXPECT_TRUE (file ("lnk").isSymbolicLink());
        EXPECT_EQ (folderContents(), existing);
        // No name starting with a dot is left in real, so the temporary file made there is gone.
        EXPECT_EQ (file ("real").findChildFiles (juce::File::findFiles, false, ".*").size(), 0);
    }
}

TEST_F (RenderToolTest, WriteFailuresLeaveTheOutputAsItWasAndExitNonZero)
{
    // A file size limit makes writes fail as a full disk does, at any chosen point of the file.
    const auto input = file ("in.wav");
    writeAudio (input, noise (2, 48000, 9), 48000, 24);
    const auto reference = file ("reference.wav");
    const juce::StringArray renderTo { input.getFullPathName(), "--tail", "0.5", "-o" };
    auto arguments = renderTo;
    arguments.add (reference.getFullPathName());
    ASSERT_EQ (runRenderer (arguments).exitCode, 0);
    // The exact size of a complete render: every limit below it must fail, and the limit at it
    // must succeed.
    const auto size = (rlim_t) reference.getSize();

    const auto output = file ("out.wav");
    ASSERT_TRUE (output.replaceWithText ("an earlier render"));
    arguments = renderTo;
    arguments.add (output.getFullPathName());
    const auto existing = folderContents();

    // Nothing at all; part of the header; half of the audio; all but the last byte, which only
    // the final flush writes.
    for (const auto limit : { (rlim_t) 0, (rlim_t) 40, size / 2, size - 1 })
    {
        SCOPED_TRACE ("file size limit " + juce::String ((juce::int64) limit));
        ChildSetup setup;
        // Each limit cuts the write at a different point: before the header, in it, in the audio,
        // and at the last byte.
        setup.fileSizeLimit = limit;
        const auto result = runRenderer (arguments, setup);
        EXPECT_EQ (result.exitCode, 1);
        EXPECT_TRUE (result.output.contains ("writing '" + output.getFullPathName() + "' failed: file too large"))
            << result.output;
        EXPECT_FALSE (result.output.trimEnd().containsChar ('\n')) << result.output;
        EXPECT_EQ (folderContents(), existing);
        // The earlier output must be untouched however far the write got.
        EXPECT_EQ (output.loadFileAsString(), "an earlier render");
    }

    ChildSetup exactlyEnough;
    exactlyEnough.fileSizeLimit = size;
    const auto result = runRenderer (arguments, exactlyEnough);
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // With the limit at exactly the file's size, the render must succeed and match the reference
    // byte for byte.
    EXPECT_TRUE (output.hasIdenticalContentTo (reference));
}

TEST_F (RenderToolTest, SignalsDuringARenderLeaveNoFilesAndEndTheRendererBySignal)
{
    // A long tail on a low-rate input keeps the render going for a while.
    const auto input = file ("in.wav");
    // One second at 8000 Hz, whose 600 s tail keeps the renderer busy long enough to be signalled.
    writeAudio (input, noise (1, 8000, 4), 8000, 16);
    const auto output = file ("out.wav");
    ASSERT_TRUE (output.replaceWithText ("an earlier render"));
    const auto existing = folderContents();

    // Every signal whose default action ends a process, apart from the faults and SIGXFSZ (which
    // a write past a file size limit raises, and is reported as a failed write). Ended by the same
    // signal, the renderer lets a shell loop over files stop at Ctrl-C; an exit status would not.
    struct Case
    {
        int signalNumber;
        bool ignoredByCaller; // as under nohup: it must stay ignored and the render complete
    };
    // SIGHUP appears twice: once with its default action, and once inherited as ignored.
    const Case cases[] = { { SIGINT, false },  { SIGTERM, false },   { SIGHUP, false },   { SIGQUIT, false },
                           { SIGPIPE, false }, { SIGALRM, false },   { SIGUSR1, false },  { SIGUSR2, false },
                           { SIGPOLL, false }, { SIGVTALRM, false }, { SIGPROF, false },  { SIGXCPU, false },
                           { SIGPWR, false },  { SIGRTMIN, false },  { SIGRTMAX, false }, { SIGHUP, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (strsignal (c.signalNumber)) + (c.ignoredByCaller ? ", ignored by the caller" : ""));
        ChildSetup setup;
        // 0 means no signal is ignored.
        setup.ignoredSignal = c.ignoredByCaller ? c.signalNumber : 0;
        RendererProcess renderer ({ input.getFullPathName(), "-o", output.getFullPathName(), "--tail", "600" }, setup);
        ASSERT_TRUE (renderer.started());

        // The temporary file appears when the render has begun.
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;
        // Polls every 5 ms for up to a minute for a name starting with a dot, the temporary
        // output, so the signal arrives once the render has started.
        while (folder.findChildFiles (juce::File::findFiles, false, ".*").isEmpty()
               && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (5);
        ASSERT_FALSE (folder.findChildFiles (juce::File::findFiles, false, ".*").isEmpty());

        renderer.sendSignal (c.signalNumber);
        const auto result = renderer.finish();
        // An ignored signal must change nothing: the render completes and writes the output, which
        // is then reset for the next case.
        if (c.ignoredByCaller)
        {
            ASSERT_EQ (result.exitCode, 0) << result.output;
            ASSERT_EQ (readAudio (output).samples.getNumChannels(), 2);
            ASSERT_TRUE (output.replaceWithText ("an earlier render"));
        }
        else
        {
            // Ended by the signal itself rather than by an exit status.
            EXPECT_EQ (result.signal, c.signalNumber) << "exit status " << result.exitCode;
            EXPECT_TRUE (result.output.contains ("interrupted; '" + output.getFullPathName() + "' was not written"))
                << result.output;
            EXPECT_EQ (output.loadFileAsString(), "an earlier render");
        }
        EXPECT_EQ (folderContents(), existing);
    }
}

TEST_F (RenderToolTest, FailedWritesToStandardOutputAreErrors)
{
    const auto input = file ("in.wav");
    writeAudio (input, noise (1, 2000, 6), 48000, 16);
    ChildSetup fullDisk;
    // Every write to /dev/full fails with ENOSPC. Only stdout goes there; stderr still reaches the
    // pipe, so the message can be read.
    fullDisk.standardOutput = "/dev/full";

    for (const auto& arguments : { juce::StringArray { "--list" }, juce::StringArray { "--help" },
                                   juce::StringArray { input.getFullPathName(), "--tail", "0" } })
    {
        SCOPED_TRACE (arguments.joinIntoString (" "));
        const auto result = runRenderer (arguments, fullDisk);
        EXPECT_EQ (result.exitCode, 1);
        EXPECT_TRUE (result.output.contains ("cannot write to standard output: no space left on device"))
            << result.output;
    }
}

TEST_F (RenderToolTest, ABatchRendersEachFileBitForBitAsASingleRenderDoes)
{
    // Files of different lengths, channels, rates and containers: anything a worker carried from
    // one file to the next, or shared with another worker, would show in the bits.
    ASSERT_TRUE (file ("sub").createDirectory());
    writeAudio (file ("mono.wav"), noise (1, 6000, 21), 44100, 24);
    writeAudio (file ("stereo.flac"), noise (2, 9000, 22), 48000, 16);
    writeAudio (file ("sub/low.aiff"), noise (2, 3000, 23), 22050, 24);
    const juce::StringArray inputs { file ("mono.wav").getFullPathName(), file ("stereo.flac").getFullPathName(),
                                     file ("sub/low.aiff").getFullPathName() };
    // The names the batch gives its outputs: the input's name followed by -plate.wav.
    const juce::StringArray outputNames { "mono-plate.wav", "stereo-plate.wav", "low-plate.wav" };
    const auto batchFolder = file ("batch");
    const auto preset = file ("batch.solvanepreset");

    struct Case
    {
        const char* description;
        juce::StringArray jobs;
        juce::StringArray settings; // given to the batch and to each single render alike
        bool besideTheInputs;       // without --output-dir
    };
    // One worker, two, more workers than files, and the default: the jobs differ, and so do the
    // settings, which the single renders also get.
    const Case cases[] = {
        { "one at a time", { "-j", "1" }, { "--tail", "0.5", "--save-preset", preset.getFullPathName() }, false },
        { "two at once, beside the inputs",
          { "-j", "2" },
          { "--format", "float32", "--preset", "Dark Plate L", "--block", "333" },
          true },
        { "more workers than files",
          { "--jobs=8" },
          { "--set", "preDelaySync=1", "--bpm", "97", "--set", "decay=0.8" },
          false },
        { "one per core", {}, { "--set", "mix=40", "--tail", "1" }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // deleteFile also succeeds when there is no file, so this holds before the first case
        // saves the preset too.
        ASSERT_TRUE (preset.deleteFile());
        auto arguments = joined ({ inputs, c.jobs, c.settings });
        if (! c.besideTheInputs)
            arguments.addArray ({ "--output-dir", batchFolder.getFullPathName() });
        const auto batch = runRenderer (arguments);
        ASSERT_EQ (batch.exitCode, 0) << batch.output;
        EXPECT_TRUE (batch.output.contains ("solvane-render: 3 files rendered\n")) << batch.output;
        EXPECT_EQ (preset.existsAsFile(), c.settings.contains ("--save-preset"));

        for (int i = 0; i < inputs.size(); ++i)
        {
            const auto single = file ("single.wav");
            // The same settings on one input with -o. Byte identity with the batch output shows
            // that nothing carried over between files or workers.
            const auto result = runRenderer (joined ({ { inputs[i], "-o", single.getFullPathName() }, c.settings }));
            ASSERT_EQ (result.exitCode, 0) << result.output;

            const auto rendered = c.besideTheInputs ? juce::File (inputs[i]).getSiblingFile (outputNames[i])
                                                    : batchFolder.getChildFile (outputNames[i]);
            SCOPED_TRACE (rendered.getFullPathName());
            EXPECT_TRUE (batch.output.contains (rendered.getFullPathName() + "\n")) << batch.output;
            EXPECT_TRUE (rendered.hasIdenticalContentTo (single));
            ASSERT_TRUE (rendered.deleteFile());
        }

        // Nothing else written anywhere: no temporary file of any worker stays behind.
        juce::StringArray left;
        // Recursive, relative paths, so a leftover file in sub or in the batch folder shows.
        for (const auto& entry : folder.findChildFiles (juce::File::findFiles, true, "*"))
            left.add (entry.getRelativePathFrom (folder));
        left.sort (false);
        const juce::StringArray expected { "mono.wav", "single.wav", "stereo.flac", "sub/low.aiff" };
        // The preset is the one file a case may add, so it is removed from the list before the
        // comparison.
        left.removeString (preset.getFileName());
        EXPECT_EQ (left, expected) << left.joinIntoString (", ");
    }
}

TEST_F (RenderToolTest, AFileThatFailsLeavesTheOthersToFinishAndIsNamedInTheSummary)
{
    const auto input = [this] (const char* name) { return file (name).getFullPathName(); };
    writeAudio (file ("first.wav"), noise (1, 4000, 24), 48000, 16);
    writeAudio (file ("last.wav"), noise (2, 4000, 25), 48000, 16);
    writeAudio (file ("blocked.wav"), noise (1, 100, 26), 48000, 16);
    ASSERT_TRUE (file ("notes.wav").replaceWithText ("not audio"));
    const auto outputs = file ("out");
    // A folder where blocked.wav's output would go makes that write fail after the input was read.
    ASSERT_TRUE (outputs.getChildFile ("blocked-plate.wav").createDirectory());
    const auto preset = file ("batch.solvanepreset");
    const auto existing = folderContents();

    struct Failure
    {
        juce::String input;
        juce::String reason;
    };
    // One failure each: an input that is missing, one that is not audio, and an output that cannot
    // be written.
    const Failure failures[] = {
        { input ("missing.wav"), "cannot read '" + input ("missing.wav") + "': no such file" },
        { input ("notes.wav"), "cannot read '" + input ("notes.wav") + "': not a readable WAV, AIFF or FLAC file" },
        { input ("blocked.wav"),
          "cannot write '" + outputs.getChildFile ("blocked-plate.wav").getFullPathName() + "': it is a folder" },
    };

    const auto result = runRenderer ({ input ("first.wav"), failures[0].input, failures[1].input, failures[2].input,
                                       input ("last.wav"), "--output-dir", outputs.getFullPathName(), "-j", "2",
                                       "--tail", "0.2", "--save-preset", preset.getFullPathName() });
    EXPECT_EQ (result.exitCode, 1);
    // The summary counts 2 rendered and 3 failed out of 5, and exits with 1.
    EXPECT_TRUE (result.output.contains ("solvane-render: 2 of 5 files rendered, 3 failed:\n")) << result.output;
    for (const auto& failure : failures)
    {
        SCOPED_TRACE (failure.input);
        // A line as it fails, as stderr is not a terminal here, and again in the summary.
        EXPECT_TRUE (result.output.contains ("] failed '" + failure.input + "': " + failure.reason + "\n"))
            << result.output;
        // The summary line for each failure is indented by two spaces.
        EXPECT_TRUE (result.output.contains ("\n  '" + failure.input + "': " + failure.reason + "\n")) << result.output;
    }

    for (const auto* name : { "first-plate.wav", "last-plate.wav" })
    {
        SCOPED_TRACE (name);
        EXPECT_TRUE (result.output.contains ("as '" + outputs.getChildFile (name).getFullPathName() + "'\n"))
            << result.output;
        const auto rendered = readAudio (outputs.getChildFile (name));
        EXPECT_EQ (rendered.samples.getNumChannels(), 2);
        // 4000 frames plus 0.2 × 48000 = 9600 tail frames.
        EXPECT_EQ (rendered.samples.getNumSamples(), 4000 + (int) std::ceil (0.2 * 48000));
    }
    // Three entries: the two renders and the folder that blocked the third.
    EXPECT_EQ (outputs.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 3);

    // As after a single render that fails, the preset is not saved.
    EXPECT_TRUE (
        result.output.contains ("'" + preset.getFullPathName() + "' was not saved, since not every file was rendered"))
        << result.output;
    // Nothing new in the test folder: in particular, the preset was not saved.
    EXPECT_EQ (folderContents(), existing);
}

TEST_F (RenderToolTest, ABatchThatCannotBeRenderedAsAskedIsRefusedBeforeAnythingIsWritten)
{
    ASSERT_TRUE (file ("sub").createDirectory());
    for (const auto* name : { "a.wav", "a.flac", "sub/a.wav", "b.wav", "c.wav", "c-plate.wav" })
        writeAudio (file (name), noise (1, 1000, 27), 48000, 16);
    const auto path = [this] (const char* name) { return folder.getFullPathName() + "/" + name; };
    const auto newFolder = path ("new");
    const auto existing = folderContents();

    struct Case
    {
        juce::StringArray arguments;
        juce::String message;
    };
    // Output names that collide, whether through other containers, a repeated input or a .. in the
    // path; an output that is another input; -o with several inputs; out-of-range or badly spelled
    // -j and --jobs; and a bad setting.
    const Case cases[] = {
        { { path ("a.wav"), path ("sub/a.wav"), "--output-dir", newFolder },
          "'" + path ("a.wav") + "' and '" + path ("sub/a.wav") + "' would both be written to '" + newFolder
              + "/a-plate.wav'; render one of them on its own with -o" },
        { { path ("a.wav"), path ("b.wav"), path ("a.flac") },
          "'" + path ("a.wav") + "' and '" + path ("a.flac") + "' would both be written to '" + path ("a-plate.wav") },
        { { path ("b.wav"), path ("a.wav"), path ("b.wav") }, "would both be written to '" + path ("b-plate.wav") },
        { { path ("a.wav"), path ("sub/../a.wav") }, "would both be written to '" + path ("sub/../a-plate.wav") },
        { { path ("c.wav"), path ("c-plate.wav") },
          "'" + path ("c.wav") + "' would be written to '" + path ("c-plate.wav") + "', which is the input '"
              + path ("c-plate.wav") + "'; give another --output-dir" },
        // Not there yet, it would still be read or not depending on which render came first.
        { { path ("b-plate.wav"), path ("b.wav") },
          "would be written to '" + path ("b-plate.wav") + "', which is the input" },
        { { path ("a.wav"), path ("b.wav"), "-o", path ("out.wav") },
          "-o names the output of a single input; for 2 inputs use --output-dir, where each is written as NAME-plate.wav" },
        { { path ("a.wav"), path ("b.wav"), "-j", "0" },
          "-j expects a whole number of files to render at once, from 1 to 1024" },
        { { path ("a.wav"), path ("b.wav"), "-j", "-2" },
          "-j expects a whole number of files to render at once, from 1 to 1024" },
        { { path ("a.wav"), path ("b.wav"), "--jobs=2.5" },
          "--jobs expects a whole number of files to render at once, from 1 to 1024" },
        { { path ("a.wav"), path ("b.wav"), "--jobs", "1025" },
          "--jobs expects a whole number of files to render at once, from 1 to 1024" },
        { { path ("a.wav"), path ("b.wav"), "-j", "two" }, "-j expects a plain decimal number, not 'two'" },
        { { path ("a.wav"), path ("b.wav"), "--jobs=" }, "--jobs expects a plain decimal number, not ''" },
        { { path ("a.wav"), path ("b.wav"), "-j" }, "-j needs a value" },
        // The settings are checked once for the whole batch.
        { { path ("a.wav"), path ("b.wav"), "--set", "mix=101" }, "mix=101 is out of range" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto result = runRenderer (c.arguments);
        EXPECT_EQ (result.exitCode, 1);
        // A refused batch reports one error and nothing else.
        EXPECT_TRUE (result.output.startsWith ("solvane-render: error: ")) << result.output;
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        EXPECT_FALSE (result.output.trimEnd().containsChar ('\n')) << result.output;
        EXPECT_EQ (folderContents(), existing);
        // sub holds an input too, and no -plate file may appear there either.
        EXPECT_TRUE (file ("sub").findChildFiles (juce::File::findFiles, false, "*-plate.wav").isEmpty());
    }
}

TEST_F (RenderToolTest, VersionIsTheProjectVersion)
{
    const auto result = runRenderer ({ "--version" });
    EXPECT_EQ (result.exitCode, 0);
    // SOLVANE_VERSION is pasted into the expected string when the test is compiled.
    EXPECT_EQ (result.output, "solvane-render " SOLVANE_VERSION "\n");
}

TEST_F (RenderToolTest, SignalsDuringABatchLeaveNoFileFromAnyWorker)
{
    // Three long renders on two workers: two are under way when the signal comes, the third has
    // not started. Each worker must remove its own temporary file.
    juce::StringArray inputs, outputs;
    for (const auto* name : { "one", "two", "three" })
    {
        writeAudio (file (juce::String (name) + ".wav"), noise (1, 48000, 28), 48000, 16);
        inputs.add (file (juce::String (name) + ".wav").getFullPathName());
        outputs.add (file (juce::String (name) + "-plate.wav").getFullPathName());
    }
    // The first output already exists, so the test can check it is left as it was.
    ASSERT_TRUE (juce::File (outputs[0]).replaceWithText ("an earlier render"));
    const auto existing = folderContents();

    for (const auto signalNumber : { SIGINT, SIGTERM })
    {
        SCOPED_TRACE (strsignal (signalNumber));
        RendererProcess renderer (joined ({ inputs, { "-j", "2", "--tail", "600" } }));
        ASSERT_TRUE (renderer.started());

        // Counts the names starting with a dot: one temporary output for each render under way.
        const auto underWay = [this] { return folder.findChildFiles (juce::File::findFiles, false, ".*").size(); };
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;
        while (underWay() < 2 && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (5);
        // Exactly two: both workers have started, and the third input is still waiting.
        ASSERT_EQ (underWay(), 2);

        renderer.sendSignal (signalNumber);
        const auto result = renderer.finish();
        EXPECT_EQ (result.signal, signalNumber) << "exit status " << result.exitCode;
        // The two renders under way each report their own output as not written.
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE (result.output.contains ("interrupted; '" + outputs[i] + "' was not written")) << result.output;
        EXPECT_TRUE (result.output.contains ("0 of 3 files rendered, 2 failed, 1 not started after the interruption"))
            << result.output;
        // The earlier file that the first render would have replaced is left as it was.
        EXPECT_EQ (juce::File (outputs[0]).loadFileAsString(), "an earlier render");
        EXPECT_EQ (folderContents(), existing);
    }
}
} // namespace

// A render sounds settled from its first sample: as loud, second by second, as the same audio
// played after the plug-in has been running on silence a while.
TEST_F (RenderToolTest, ARenderStartsSettled)
{
    constexpr double sampleRate = 48000;
    constexpr int seconds = 3, leadIn = 6;
    const auto music = noise (2, seconds * (int) sampleRate, 8);
    // Six seconds of silence followed by the same music, so the plug-in has been running a while
    // when the music starts; that render is the reference.
    juce::AudioBuffer<float> afterSilence (2, (seconds + leadIn) * (int) sampleRate);
    afterSilence.clear();
    for (int channel = 0; channel < 2; ++channel)
        afterSilence.copyFrom (channel, leadIn * (int) sampleRate, music, channel, 0, music.getNumSamples());

    const auto renderOf = [&] (const juce::String& name, const juce::AudioBuffer<float>& samples)
    {
        writeAudio (file (name + ".wav"), samples, sampleRate, 24);
        const auto output = file (name + "-wet.wav");
        const auto result = runRenderer ({ file (name + ".wav").getFullPathName(), "-o", output.getFullPathName(),
                                           "--format", "float32", "--tail", "0" });
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return readAudio (output).samples;
    };
    const auto alone = renderOf ("alone", music);
    const auto late = renderOf ("late", afterSilence);

    // For each second the two levels must agree within 0.5 dB.
    for (int second = 0; second < seconds; ++second)
    {
        const auto level = rms (alone, second, second + 1, sampleRate);
        const auto settled = rms (late, leadIn + second, leadIn + second + 1, sampleRate);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (level), juce::Decibels::gainToDecibels (settled), 0.5)
            << "second " << second;
    }
}
