/*
 * Works out the container, sample format, data position and frame count of a WAV/RF64, AIFF/AIFF-C
 * or FLAC stream from its bytes. AudioFileLayout::read checks the leading magic and hands a Source
 * to readWav, readAiff or readFlac; Source is a bounded random-access view of the stream. The WAV
 * and AIFF readers walk their chunks with forEachChunk, parse the format chunk into the layout,
 * and bound the frame count with framesPresent. readFlac unpacks STREAMINFO and then walks every
 * metadata block. Any problem ends the read through fail, with a message that continues "it ...".
 */
#include "AudioFileLayout.h"

#include "Errors.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace
{
using Bytes = std::array<juce::uint8, 40>;

// Reads fixed-size pieces of the stream at absolute offsets, checked against the length taken once
// at construction.
class Source
{
public:
    explicit Source (juce::InputStream& s) : size (s.getTotalLength()), stream (s) {}

    // The bytes at offset, or nothing when the file ends first.
    std::optional<Bytes> at (juce::int64 offset, int count)
    {
        // Every read fits in this 40-byte buffer; the largest caller asks for a full 40-byte
        // WAVE_FORMAT_EXTENSIBLE 'fmt ' body.
        Bytes bytes {};
        jassert (count <= (int) bytes.size());
        // A short or failed read gives nothing rather than a partly filled buffer, so a caller
        // that tests the optional never sees bytes from outside the file.
        if (offset < 0 || offset + count > size || ! stream.setPosition (offset)
            || stream.read (bytes.data(), count) != count)
            return std::nullopt;
        return bytes;
    }

    // Clamped at zero, so an offset past the end yields 0 rather than a negative count.
    juce::int64 remainingFrom (juce::int64 offset) const { return std::max<juce::int64> (0, size - offset); }

    const juce::int64 size;

private:
    juce::InputStream& stream;
};

// Reads the four bytes big-endian, so the first character lands in the top byte and matches what
// the text overload builds for the same four characters.
juce::uint32 fourCC (const juce::uint8* bytes)
{
    return juce::ByteOrder::bigEndianInt (bytes);
}

// Built at compile time from a four-character literal whose fifth char is the terminator; "data"
// and the bytes d, a, t, a compare equal.
constexpr juce::uint32 fourCC (const char (&text)[5])
{
    return ((juce::uint32) (juce::uint8) text[0] << 24) | ((juce::uint32) (juce::uint8) text[1] << 16)
           | ((juce::uint32) (juce::uint8) text[2] << 8) | (juce::uint32) (juce::uint8) text[3];
}

juce::uint32 bigEndian24 (const juce::uint8* bytes)
{
    return ((juce::uint32) bytes[0] << 16) | ((juce::uint32) bytes[1] << 8) | bytes[2];
}

// Printable ASCII stays as it is and any other byte becomes \x and two hex digits, so byte 0x01
// followed by "abc" prints as \x01abc inside quotes.
juce::String chunkName (juce::uint32 id)
{
    juce::String name;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const auto c = (int) ((id >> shift) & 0xff);
        name << (c >= 0x20 && c < 0x7f ? juce::String::charToString ((juce::juce_wchar) c)
                                       : "\\x" + juce::String::toHexString (c).paddedLeft ('0', 2));
    }
    return quoted (name);
}

[[noreturn]] void failTooLong (const juce::String& what, juce::uint64 claimed, juce::int64 remaining)
{
    fail (what + " claims " + juce::String (claimed) + " bytes, but only " + juce::String (remaining)
          + " follow it in the file");
}

// Integer samples may be 8, 16, 24 or 32 bits and floating-point samples only 32; anything else
// ends the read.
void checkSampleSize (AudioFileLayout& layout)
{
    const auto bits = layout.bitsPerSample;
    const auto isFloat = layout.encoding == AudioFileLayout::Encoding::floatingPoint;
    if (isFloat ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32))
        return;
    fail ("it holds " + juce::String (bits) + "-bit " + (isFloat ? "floating-point" : "integer")
          + " samples; 8-, 16-, 24- or 32-bit integer and 32-bit floating-point samples can be read");
}

// The audio chunk of a WAV or AIFF file: the frames it declares, bounded by the bytes present.
juce::int64 framesPresent (const Source& source, const AudioFileLayout& layout, juce::uint64 declaredBytes)
{
    // Example: 2 channels of 24 bits give 6 bytes per frame; a chunk declaring 600 bytes with only
    // 300 left in the file gives 50 frames, and the division drops a trailing partial frame.
    const auto bytesPerFrame = (juce::uint64) layout.numChannels * layout.bitsPerSample / 8;
    const auto bytes = std::min (declaredBytes, (juce::uint64) source.remainingFrom (layout.dataStart));
    // A zero bytesPerFrame, as with zero channels, yields no frames instead of dividing by zero.
    return bytesPerFrame == 0 ? 0 : (juce::int64) (bytes / bytesPerFrame);
}

// One chunk header: its four-character id, its declared body size and the absolute offset where
// the body begins.
struct Chunk
{
    juce::uint32 id;
    juce::uint32 size;
    juce::int64 body;
};

// Visits the chunks of a RIFF (little-endian) or IFF (big-endian) form in order, from position up
// to end, while the visitor returns true. Each chunk must fit in the file except the audio chunk:
// a recorder that never finished leaves its size running past the end, and it ends the walk.
template <typename Visitor>
void forEachChunk (Source& source, juce::int64 position, juce::uint64 end, bool bigEndian, juce::uint32 audioId,
                   Visitor&& visit)
{
    while ((juce::uint64) position + 8 <= end)
    {
        // Callers pass an end no larger than the file size, so these 8 header bytes lie within the
        // file.
        const auto header = *source.at (position, 8);
        const Chunk chunk { fourCC (header.data()),
                            bigEndian ? juce::ByteOrder::bigEndianInt (header.data() + 4)
                                      : juce::ByteOrder::littleEndianInt (header.data() + 4),
                            position + 8 };
        const auto remaining = source.remainingFrom (chunk.body);
        const auto fits = chunk.size <= remaining;
        if (! fits && chunk.id != audioId)
            failTooLong ("its " + chunkName (chunk.id) + " chunk", chunk.size, remaining);
        // The visitor sees the audio chunk even when it overruns, and the walk stops right after
        // it because no later chunk can be located.
        if (! visit (chunk) || ! fits)
            return;
        // An odd-sized body is followed by one pad byte: a 5-byte chunk whose body starts at 20
        // puts the next header at 26.
        position = chunk.body + (juce::int64) chunk.size + (chunk.size & 1);
    }
}

//==============================================================================
void readWavFormat (Source& source, juce::int64 body, juce::uint32 size, AudioFileLayout& layout)
{
    if (size < 16)
        fail ("its 'fmt ' chunk is too short");
    // forEachChunk has already refused a 'fmt ' chunk that runs past the file, so up to 40 bytes
    // of it can be read; bytes beyond a shorter chunk stay zero in the buffer.
    const auto fmt = *source.at (body, (int) std::min<juce::uint32> (size, 40));
    auto tag = juce::ByteOrder::littleEndianShort (fmt.data());
    layout.numChannels = juce::ByteOrder::littleEndianShort (fmt.data() + 2);
    layout.sampleRate = juce::ByteOrder::littleEndianInt (fmt.data() + 4);
    layout.bitsPerSample = juce::ByteOrder::littleEndianShort (fmt.data() + 14);

    if (tag == 0xfffe) // WAVE_FORMAT_EXTENSIBLE: the real tag leads the subformat GUID
    {
        static constexpr juce::uint8 guidTail[] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                    0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
        // The subformat tag and GUID tail end at byte 40, so a shorter extensible chunk is refused
        // before they are compared.
        if (size < 40)
            fail ("its 'fmt ' chunk is too short for WAVE_FORMAT_EXTENSIBLE");
        if (std::memcmp (fmt.data() + 26, guidTail, sizeof (guidTail)) != 0)
            fail ("its samples are in a WAVE_FORMAT_EXTENSIBLE subformat other than PCM or floating point");
        tag = juce::ByteOrder::littleEndianShort (fmt.data() + 24);
    }

    // Tag 1 with 8-bit samples is unsigned and other PCM sizes are signed; tag 3 is floating
    // point, and checkSampleSize then rejects anything but 32 bits.
    if (tag == 1)
        layout.encoding = layout.bitsPerSample == 8 ? AudioFileLayout::Encoding::unsignedInteger
                                                    : AudioFileLayout::Encoding::signedInteger;
    else if (tag == 3)
        layout.encoding = AudioFileLayout::Encoding::floatingPoint;
    else
        fail ("its samples are in WAV format 0x" + juce::String::toHexString (tag).paddedLeft ('0', 4).toUpperCase()
              + "; only PCM and floating-point samples can be read");
    checkSampleSize (layout);
}

AudioFileLayout readWav (Source& source, bool isRF64, juce::uint32 riffSize)
{
    AudioFileLayout layout;
    // The RIFF size counts from byte 8, after the id and size fields, so the form ends at 8 plus
    // that size.
    juce::uint64 end = 8 + (juce::uint64) riffSize;
    std::optional<juce::uint64> ds64DataSize;
    // Chunks start after the 12-byte header of id, size and form type.
    juce::int64 position = 12;

    if (isRF64)
    {
        // RF64 needs its 'ds64' chunk first, carrying a 64-bit form size and a 64-bit data size
        // after its 8-byte header.
        const auto ds64 = source.at (position, 24);
        if (! ds64 || fourCC (ds64->data()) != fourCC ("ds64")
            || juce::ByteOrder::littleEndianInt (ds64->data() + 4) < 24)
            fail ("it is RF64 without a 'ds64' chunk");
        // The 64-bit form size replaces the 32-bit one, clamped to the file size so the sum cannot
        // overflow.
        end = 8
              + std::min<juce::uint64> (juce::ByteOrder::littleEndianInt64 (ds64->data() + 8),
                                        (juce::uint64) source.size);
        ds64DataSize = juce::ByteOrder::littleEndianInt64 (ds64->data() + 16);
        const auto ds64Size = juce::ByteOrder::littleEndianInt (ds64->data() + 4);
        // Skips the whole ds64 chunk, including anything beyond its first 24 bytes and a pad byte
        // when its size is odd.
        position += 8 + ds64Size + (ds64Size & 1);
    }

    bool haveFormat = false;
    std::optional<juce::uint64> dataBytes;
    // The walk ends at the declared end or the file's end, whichever comes first.
    forEachChunk (source, position, std::min (end, (juce::uint64) source.size), false, fourCC ("data"),
                  [&] (const Chunk& chunk)
                  {
                      // Only the first 'data' and the first 'fmt ' chunk count; later duplicates
                      // are passed over.
                      if (chunk.id == fourCC ("data") && ! dataBytes)
                      {
                          // Streaming recorders leave the size at its largest until they finish; a file they
                          // never finished holds only the audio that reached it.
                          dataBytes =
                              ds64DataSize && chunk.size == 0xffffffff ? *ds64DataSize : (juce::uint64) chunk.size;
                          layout.dataStart = chunk.body;
                      }
                      else if (chunk.id == fourCC ("fmt ") && ! haveFormat)
                      {
                          readWavFormat (source, chunk.body, chunk.size, layout);
                          haveFormat = true;
                      }
                      // Stops once both are found, so chunks after them are never read.
                      return ! (haveFormat && dataBytes);
                  });

    if (! haveFormat)
        fail ("it has no 'fmt ' chunk");
    if (! dataBytes)
        fail ("it has no 'data' chunk");
    // The frame count is bounded by the bytes actually present from dataStart onward.
    layout.numFrames = framesPresent (source, layout, *dataBytes);
    return layout;
}

//==============================================================================
// AIFF stores its rate as an 80-bit IEEE extended float: sign and 15-bit exponent, then a 64-bit
// mantissa with an explicit integer bit. The largest exponent is infinity when the fraction below
// that bit is zero, and NaN otherwise.
double readExtended (const juce::uint8* bytes)
{
    const auto signAndExponent = juce::ByteOrder::bigEndianShort (bytes);
    const auto mantissa = juce::ByteOrder::bigEndianInt64 (bytes + 2);
    const auto exponent = signAndExponent & 0x7fff;
    auto magnitude = std::numeric_limits<double>::quiet_NaN();
    // Example: 44100 Hz is stored with exponent 0x400E and mantissa 0xAC44000000000000; ldexp
    // scales the mantissa by 2 to the power 16398 - 16383 - 63 = -48, giving 44100.
    if (exponent != 0x7fff)
        magnitude = std::ldexp ((double) mantissa, exponent - 16383 - 63);
    else if ((mantissa << 1) == 0)
        magnitude = std::numeric_limits<double>::infinity();
    // The sign bit is applied last, so infinity and NaN carry it too.
    return (signAndExponent & 0x8000) != 0 ? -magnitude : magnitude;
}

void readAiffCommon (Source& source, juce::int64 body, juce::uint32 size, bool isAifc, AudioFileLayout& layout,
                     juce::uint32& declaredFrames)
{
    // The 18 bytes hold channels (2), frame count (4), bits (2) and the 10-byte rate; AIFF-C adds
    // a 4-byte compression type, read only when the chunk has 22 bytes or more.
    if (size < 18)
        fail ("its 'COMM' chunk is too short");
    const auto comm = *source.at (body, (int) std::min<juce::uint32> (size, 22));
    layout.numChannels = juce::ByteOrder::bigEndianShort (comm.data());
    declaredFrames = juce::ByteOrder::bigEndianInt (comm.data() + 2);
    layout.bitsPerSample = juce::ByteOrder::bigEndianShort (comm.data() + 6);
    layout.sampleRate = readExtended (comm.data() + 8);
    // Plain AIFF is big-endian signed integer; AIFF-C's compression type may change either setting
    // below.
    layout.littleEndian = false;
    layout.encoding = AudioFileLayout::Encoding::signedInteger;

    if (isAifc)
    {
        if (size < 22)
            fail ("its 'COMM' chunk is too short for AIFF-C");
        const auto compression = fourCC (comm.data() + 18);
        if (compression == fourCC ("sowt"))
            layout.littleEndian = true;
        else if (compression == fourCC ("fl32") || compression == fourCC ("FL32"))
            layout.encoding = AudioFileLayout::Encoding::floatingPoint;
        else if (compression != fourCC ("NONE") && compression != fourCC ("twos"))
            fail ("its samples are compressed as " + chunkName (compression)
                  + "; only uncompressed samples can be read");
    }
    // AIFF sample sizes are checked too, so floating point with other than 32 bits is refused.
    checkSampleSize (layout);
}

AudioFileLayout readAiff (Source& source, juce::uint32 formSize, bool isAifc)
{
    AudioFileLayout layout;
    layout.container = AudioFileLayout::Container::aiff;
    // IFF sizes also count from byte 8, clamped to the file so the walk never passes its end.
    const auto end = std::min<juce::uint64> (8 + (juce::uint64) formSize, (juce::uint64) source.size);
    std::optional<juce::uint32> declaredFrames;
    std::optional<juce::uint64> dataBytes;
    forEachChunk (source, 12, end, true, fourCC ("SSND"),
                  [&] (const Chunk& chunk)
                  {
                      if (chunk.id == fourCC ("SSND") && ! dataBytes)
                      {
                          const auto header = source.at (chunk.body, 8);
                          // The 8-byte SSND header holds an offset to the first sample and a block
                          // size; only the offset is used.
                          if (chunk.size < 8 || ! header)
                              fail ("its 'SSND' chunk is too short");
                          const auto offset = juce::ByteOrder::bigEndianInt (header->data());
                          // chunk.size is at least 8 here, so the subtraction cannot wrap.
                          if (offset > chunk.size - 8)
                              fail ("its 'SSND' chunk places the samples beyond its end");
                          layout.dataStart = chunk.body + 8 + offset;
                          // Example: an SSND of 1008 bytes with offset 0 starts its samples 8
                          // bytes into the body and declares 1000 sample bytes.
                          dataBytes = chunk.size - 8 - offset;
                      }
                      else if (chunk.id == fourCC ("COMM") && ! declaredFrames)
                      {
                          // The optional gets a value before the call so that readAiffCommon can
                          // write the frame count through the reference.
                          declaredFrames = 0;
                          readAiffCommon (source, chunk.body, chunk.size, isAifc, layout, *declaredFrames);
                      }
                      return ! (declaredFrames && dataBytes);
                  });

    if (! declaredFrames)
        fail ("it has no 'COMM' chunk");
    if (! dataBytes)
        fail ("it has no 'SSND' chunk");
    // Takes the smaller of the frame count COMM declares and the whole frames the bytes hold.
    layout.numFrames = std::min<juce::int64> (*declaredFrames, framesPresent (source, layout, *dataBytes));
    return layout;
}

//==============================================================================
AudioFileLayout readFlac (Source& source)
{
    AudioFileLayout layout;
    layout.container = AudioFileLayout::Container::flac;
    layout.encoding = AudioFileLayout::Encoding::signedInteger;

    constexpr int streamInfoType = 0;
    constexpr int invalidType = 127;
    // The first block header, a type byte and a 24-bit length, comes right after the 4-byte magic,
    // and 18 bytes of its body follow it.
    const auto streamInfo = source.at (4, 4 + 18);
    // The low seven bits are the block type and the top bit the last-block flag; a STREAMINFO body
    // shorter than 34 bytes is refused.
    if (! streamInfo || ((*streamInfo)[0] & 0x7f) != streamInfoType || bigEndian24 (streamInfo->data() + 1) < 34)
        fail ("its first metadata block is not a STREAMINFO block");

    // Sample rate (20 bits), channels - 1 (3), bits per sample - 1 (5), total samples (36).
    const auto* info = streamInfo->data() + 4 + 10;
    // The eight bytes from body offset 10 hold the packed fields; a 44100 Hz stereo 16-bit stream
    // reads back rate 44100, channels 1 + 1 and bits 15 + 1.
    const auto packed = juce::ByteOrder::bigEndianInt64 (info);
    layout.sampleRate = (double) (packed >> 44);
    layout.numChannels = (juce::uint32) ((packed >> 41) & 0x7) + 1;
    layout.bitsPerSample = (juce::uint32) ((packed >> 36) & 0x1f) + 1;
    layout.numFrames = (juce::int64) (packed & 0xfffffffffULL);

    // libFLAC reads past the metadata blocks it is not asked for, so a block that claims more than
    // the file holds would only be skipped; it is refused all the same, as a damaged file.
    for (juce::int64 position = 4;;)
    {
        // Each header advances position by at least 4 bytes, so the walk ends once the file runs
        // out even if no block carries the last-block flag.
        const auto header = source.at (position, 4);
        if (! header)
            fail ("its metadata ends before its last block");
        const auto type = (*header)[0] & 0x7f;
        const auto size = bigEndian24 (header->data() + 1);
        if (type == invalidType)
            fail ("it has a metadata block of the invalid type 127");
        if (size > source.remainingFrom (position + 4))
            failTooLong ("its metadata block of type " + juce::String (type), size,
                         source.remainingFrom (position + 4));
        position += 4 + size;
        // The walk stops only after the flagged block's own size has been checked.
        if (((*header)[0] & 0x80) != 0)
            break;
    }
    // littleEndian keeps its default and dataStart stays 0 for FLAC.
    return layout;
}
} // namespace

AudioFileLayout AudioFileLayout::read (juce::InputStream& stream)
{
    Source source (stream);
    // An empty stream gets its own message, apart from an unrecognised one.
    if (source.size == 0)
        fail ("it is empty");

    // Files shorter than 12 bytes skip the WAV and AIFF tests but can still match as FLAC by their
    // first 4 bytes.
    const auto magic = source.at (0, 12);
    if (magic)
    {
        const auto id = fourCC (magic->data());
        const auto kind = fourCC (magic->data() + 8);
        const auto wav =
            (id == fourCC ("RIFF") || id == fourCC ("RF64") || id == fourCC ("BW64")) && kind == fourCC ("WAVE");
        // RF64 and BW64 are both read the RF64 way, through 'ds64'; only RIFF uses the 32-bit
        // sizes alone.
        if (wav)
            return readWav (source, id != fourCC ("RIFF"), juce::ByteOrder::littleEndianInt (magic->data() + 4));
        if (id == fourCC ("FORM") && (kind == fourCC ("AIFF") || kind == fourCC ("AIFC")))
            return readAiff (source, juce::ByteOrder::bigEndianInt (magic->data() + 4), kind == fourCC ("AIFC"));
    }
    if (const auto flac = source.at (0, 4); flac && fourCC (flac->data()) == fourCC ("fLaC"))
        return readFlac (source);

    // Reached also by a RIFF or FORM id whose form type is not one of those accepted.
    fail ("not a readable WAV, AIFF or FLAC file");
}
