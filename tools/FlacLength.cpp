#include "FlacLength.h"

#include "Errors.h"

#include <FLAC/stream_decoder.h>

#include <memory>

namespace
{
struct Count
{
    juce::InputStream& stream;
    juce::int64 frames = 0;
};

FLAC__StreamDecoderReadStatus read (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
{
    auto& count = *static_cast<Count*> (client);
    *bytes = (size_t) std::max (0, count.stream.read (buffer, (int) std::min<size_t> (*bytes, 1 << 20)));
    return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[],
                                      void* client)
{
    static_cast<Count*> (client)->frames += frame->header.blocksize;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// Damaged frames are skipped here as JUCE's reader skips them when it renders.
void ignoreError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

struct DecoderDeleter
{
    void operator() (FLAC__StreamDecoder* decoder) const { FLAC__stream_decoder_delete (decoder); }
};
} // namespace

juce::int64 countFlacFrames (juce::InputStream& stream)
{
    stream.setPosition (0);
    Count count { stream };
    std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder (FLAC__stream_decoder_new());
    if (decoder == nullptr
        || FLAC__stream_decoder_init_stream (decoder.get(), read, nullptr, nullptr, nullptr, nullptr, write, nullptr,
                                             ignoreError, &count)
               != FLAC__STREAM_DECODER_INIT_STATUS_OK
        || ! FLAC__stream_decoder_process_until_end_of_stream (decoder.get()))
        fail ("libFLAC could not decode it");
    return count.frames;
}
