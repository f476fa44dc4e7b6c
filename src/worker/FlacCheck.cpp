// SPDX-License-Identifier: GPL-3.0-or-later
#include "FlacCheck.h"

#include <FLAC/stream_decoder.h>
#include <QCoreApplication>
#include <memory>

namespace FlacCheck
{

namespace
{

// What the three callbacks below gather during one decoding; they reach it through libFLAC's
// client data pointer.
struct Decoded {
    FLAC__uint64 stated = 0;
    FLAC__uint64 samples = 0;
    QString error;
};

FLAC__StreamDecoderWriteStatus written(const FLAC__StreamDecoder *, const FLAC__Frame *frame,
                                       const FLAC__int32 *const[], void *data)
{
    // The block size counts samples per channel, the same unit as STREAMINFO's total, so the two
    // can be compared whatever the number of channels. The audio itself is not needed here.
    static_cast<Decoded *>(data)->samples += frame->header.blocksize;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void metadata(const FLAC__StreamDecoder *, const FLAC__StreamMetadata *block, void *data)
{
    if (block->type == FLAC__METADATA_TYPE_STREAMINFO)
        static_cast<Decoded *>(data)->stated = block->data.stream_info.total_samples;
}

// Keeps only the first error: libFLAC searches for the next frame and goes on, so later errors may
// merely follow from it.
void failed(const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus status, void *data)
{
    auto *decoded = static_cast<Decoded *>(data);
    if (decoded->error.isEmpty())
        decoded->error = QString::fromLatin1(FLAC__StreamDecoderErrorStatusString[status]);
}

QString tr(const char *text)
{
    return QCoreApplication::translate("FlacCheck", text);
}

} // namespace

// Decodes the whole file before judging it, then reports the first failure in order: a decoding
// error, an early end, a wrong sample count, a differing MD5. Lost frames would upset the count
// and the MD5 too, so the closest cause is named first.
QString problem(const QByteArray &path)
{
    const std::unique_ptr<FLAC__StreamDecoder, void (*)(FLAC__StreamDecoder *)> decoder(
        FLAC__stream_decoder_new(), FLAC__stream_decoder_delete);
    if (!decoder)
        return tr("it cannot be decoded");
    // Off by default, and it has to be set before the decoder is initialised.
    FLAC__stream_decoder_set_md5_checking(decoder.get(), true);
    Decoded decoded;
    if (FLAC__stream_decoder_init_file(decoder.get(), path.constData(), written, metadata, failed,
                                       &decoded) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return tr("it cannot be opened to be decoded");
    // True does not mean free of errors: a frame that is out of sync or fails its CRC is told to
    // failed() while decoding continues, which is why decoded.error is looked at as well.
    const bool whole = FLAC__stream_decoder_process_until_end_of_stream(decoder.get());
    // finish() is where libFLAC compares the MD5 of what it decoded.
    const bool md5Matches = FLAC__stream_decoder_finish(decoder.get());
    if (!decoded.error.isEmpty())
        return tr("decoding it failed: %1").arg(decoded.error);
    if (!whole)
        return tr("decoding it failed");
    // A stated total of 0 means the length is unknown, so there is nothing to compare. With 1000
    // stated and 900 decoded, the message gives both numbers.
    if (decoded.stated > 0 && decoded.samples != decoded.stated)
        return tr("it decodes to %1 samples, its header states %2")
            .arg(decoded.samples)
            .arg(decoded.stated);
    if (!md5Matches)
        return tr("the MD5 of its audio differs from the one it states");
    return {};
}

std::optional<StreamInfo> streamInfo(const QByteArray &path)
{
    // As libsox's FLAC reader opens a file: every metadata block decoded, so that a file it
    // refuses is refused here too.
    const std::unique_ptr<FLAC__StreamDecoder, void (*)(FLAC__StreamDecoder *)> decoder(
        FLAC__stream_decoder_new(), FLAC__stream_decoder_delete);
    if (!decoder)
        return std::nullopt;
    // By default only STREAMINFO is handed to the metadata callback; this asks for the other
    // blocks too.
    FLAC__stream_decoder_set_metadata_respond_all(decoder.get());
    const auto streamInfoOf = [](const FLAC__StreamDecoder *, const FLAC__StreamMetadata *block,
                                 void *data) {
        if (block->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;
        const FLAC__StreamMetadata_StreamInfo &stream = block->data.stream_info;
        *static_cast<std::optional<StreamInfo> *>(data) = StreamInfo{
            stream.total_samples, stream.sample_rate, stream.channels, stream.bits_per_sample};
    };
    // libFLAC demands a write and an error callback at initialisation. Decoding stops at the end
    // of the metadata, so no frame is expected, and one that came would abort.
    const auto noAudio = [](const FLAC__StreamDecoder *, const FLAC__Frame *,
                            const FLAC__int32 *const[],
                            void *) { return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT; };
    const auto ignored = [](const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus, void *) {};
    std::optional<StreamInfo> info;
    if (FLAC__stream_decoder_init_file(decoder.get(), path.constData(), noAudio, streamInfoOf,
                                       ignored, &info) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return std::nullopt;
    // The states after END_OF_STREAM in libFLAC's enum are the failures, such as an abort or lack
    // of memory, so the comparison catches them even where the call itself returned true.
    if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder.get()) ||
        FLAC__stream_decoder_get_state(decoder.get()) > FLAC__STREAM_DECODER_END_OF_STREAM)
        return std::nullopt;
    // Still without a value if no STREAMINFO block was met.
    return info;
}

} // namespace FlacCheck
