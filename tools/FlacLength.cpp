#include "FlacLength.h"

#include "Errors.h"

#include <FLAC/stream_decoder.h>

#include <memory>
#include <optional>

namespace
{
struct Count
{
    juce::InputStream& stream;
    juce::int64 frames = 0;
    bool ended = false; // the stream has no more bytes
    std::optional<FLAC__StreamDecoderErrorStatus> error;
};

// Every sample that STREAMINFO announces has been decoded: what follows, such as an ID3v1 tag that
// some taggers append, is not audio.
bool complete (const FLAC__StreamDecoder* decoder, const Count& count)
{
    const auto announced = FLAC__stream_decoder_get_total_samples (decoder);
    return announced > 0 && (FLAC__uint64) count.frames >= announced;
}

FLAC__StreamDecoderReadStatus read (const FLAC__StreamDecoder* decoder, FLAC__byte buffer[], size_t* bytes,
                                    void* client)
{
    auto& count = *static_cast<Count*> (client);
    if (count.error)
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    *bytes = complete (decoder, count)
                 ? 0
                 : (size_t) std::max (0, count.stream.read (buffer, (int) std::min<size_t> (*bytes, 1 << 20)));
    count.ended = *bytes == 0;
    return count.ended ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[],
                                      void* client)
{
    auto& count = *static_cast<Count*> (client);
    if (count.error)
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    count.frames += frame->header.blocksize;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// JUCE's reader passes over a damaged frame without a word, as silence or not at all, so this
// count, made before anything is written, is where a damaged file is found and refused. A frame
// that the end of the file cuts short is not damage: an unfinished recording ends that way, and
// renders up to its last whole frame.
void recordError (const FLAC__StreamDecoder* decoder, FLAC__StreamDecoderErrorStatus status, void* client)
{
    auto& count = *static_cast<Count*> (client);
    if (! count.error && ! count.ended && ! complete (decoder, count))
        count.error = status;
}

juce::String describeDamage (FLAC__StreamDecoderErrorStatus status, juce::int64 position)
{
    const auto at = "its audio is damaged at sample " + juce::String (position) + ": ";
    switch (status)
    {
        case FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC: return at + "the bytes there are not a FLAC frame";
        case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER: return at + "a frame header is damaged";
        case FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH: return at + "a frame fails its checksum";
        case FLAC__STREAM_DECODER_ERROR_STATUS_UNPARSEABLE_STREAM: return at + "a frame cannot be parsed";
        case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_METADATA: return "a metadata block is damaged";
    }
    return at + "libFLAC could not decode it";
}

struct DecoderDeleter
{
    void operator() (FLAC__StreamDecoder* decoder) const { FLAC__stream_decoder_delete (decoder); }
};
} // namespace

juce::int64 countFlacFrames (juce::InputStream& stream)
{
    stream.setPosition (0);
    Count count { stream, 0, false, {} };
    std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder (FLAC__stream_decoder_new());
    if (decoder == nullptr
        || FLAC__stream_decoder_init_stream (decoder.get(), read, nullptr, nullptr, nullptr, nullptr, write, nullptr,
                                             recordError, &count)
               != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        fail ("libFLAC could not decode it");

    const auto finished = FLAC__stream_decoder_process_until_end_of_stream (decoder.get());
    if (count.error)
        fail (describeDamage (*count.error, count.frames));
    if (! finished)
        fail ("libFLAC could not decode it");
    return count.frames;
}
