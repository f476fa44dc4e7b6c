// SPDX-License-Identifier: GPL-3.0-or-later
#include "Pipeline.h"

#include "NativePath.h"
#include "SoxCommand.h"

#include <QCoreApplication>
#include <QMap>
#include <cmath>

namespace Pipeline
{

namespace
{

// One row per output type that an encoder makes. The title, with its leading dot, is the key
// encodedType() searches by; the extension has no dot and may be another word, as ".aac" and
// ".alac" both give "m4a".
struct EncodedType {
    QString title;
    Encoder encoder;
    // Kept untranslated: QT_TRANSLATE_NOOP merely marks the text, and missingPrograms() translates
    // it when it is called. A text translated here would stay in the language in use when the
    // static table was built.
    const char *label;
    QString extension;
};

// Built on the first call and then kept for the life of the program. encodedType() hands out
// pointers into it, so the rows must stay where they are. Their order is the order
// encodedTypeTitles() returns.
const QList<EncodedType> &encodedTypes()
{
    static const QList<EncodedType> table{
        {QStringLiteral(".mp3"), Encoder::Mp3, QT_TRANSLATE_NOOP("Pipeline", "MP3 (.mp3)"),
         QStringLiteral("mp3")},
        {QStringLiteral(".opus"), Encoder::Opus, QT_TRANSLATE_NOOP("Pipeline", "Opus (.opus)"),
         QStringLiteral("opus")},
        {QStringLiteral(".aac"), Encoder::Aac, QT_TRANSLATE_NOOP("Pipeline", "AAC (.m4a)"),
         QStringLiteral("m4a")},
        {QStringLiteral(".alac"), Encoder::Alac,
         QT_TRANSLATE_NOOP("Pipeline", "Apple Lossless (.m4a)"), QStringLiteral("m4a")}};
    return table;
}

const EncodedType *encodedType(const QString &typeTitle)
{
    // Titles are matched with or without the dot ("mp3" becomes ".mp3") but with their letter
    // case, so ".MP3" finds nothing. Neither does "m4a", which is an extension here and not a
    // title. Callers take the null result as a type without an encoder.
    const QString title =
        typeTitle.startsWith(QLatin1Char('.')) ? typeTitle : QLatin1Char('.') + typeTitle;
    for (const EncodedType &type : encodedTypes())
        if (type.title == title)
            return &type;
    return nullptr;
}

// Drops each flag of flags with the word after it.
QStringList without(const QStringList &options, const QStringList &flags)
{
    QStringList kept;
    for (qsizetype i = 0; i < options.size(); ++i) {
        if (flags.contains(options.at(i))) {
            // Steps over the flag's value, and the loop's own step then passes on to the next
            // option: {"-t", "wav", "-c", "2"} without "-t" leaves {"-c", "2"}. A flag that is the
            // last word simply ends the loop.
            ++i;
            continue;
        }
        kept << options.at(i);
    }
    return kept;
}

QByteArray ffmpegFile(const QByteArray &path)
{
    // Without "file:" ffmpeg reads "a:b" as a protocol and "-" as a pipe.
    return "file:" + path;
}

// The demuxers that may read a file of each type (lower case, no dot): one is named with -f,
// more than one are the choice ffmpeg's probe is held to.
const QMap<QString, QByteArray> &containers()
{
    // Keys must be lower case and without a dot, because containerOf() brings the type into that
    // form before it looks. A value with a comma is a list of demuxers, which heldInput() passes
    // on as a whitelist and not with -f.
    static const QMap<QString, QByteArray> table{
        {QStringLiteral("m4a"), "mov"},        {QStringLiteral("mp4"), "mov"},
        {QStringLiteral("m4b"), "mov"},        {QStringLiteral("mov"), "mov"},
        {QStringLiteral("aac"), "aac"},        {QStringLiteral("opus"), "ogg"},
        {QStringLiteral("ogg"), "ogg"},        {QStringLiteral("oga"), "ogg"},
        {QStringLiteral("vorbis"), "ogg"},     {QStringLiteral("wma"), "asf"},
        {QStringLiteral("asf"), "asf"},        {QStringLiteral("ape"), "ape"},
        {QStringLiteral("mka"), "matroska"},   {QStringLiteral("mkv"), "matroska"},
        {QStringLiteral("webm"), "matroska"},  {QStringLiteral("mpc"), "mpc,mpc8"},
        {QStringLiteral("tta"), "tta"},        {QStringLiteral("flac"), "flac"},
        {QStringLiteral("wav"), "wav"},        {QStringLiteral("wavpcm"), "wav"},
        {QStringLiteral("aif"), "aiff"},       {QStringLiteral("aiff"), "aiff"},
        {QStringLiteral("aifc"), "aiff"},      {QStringLiteral("aiffc"), "aiff"},
        {QStringLiteral("wv"), "wv"},          {QStringLiteral("mp3"), "mp3"},
        {QStringLiteral("mp2"), "mp3"},        {QStringLiteral("mp1"), "mp3"},
        {QStringLiteral("au"), "au"},          {QStringLiteral("snd"), "au"},
        {QStringLiteral("caf"), "caf"},        {QStringLiteral("voc"), "voc"},
        {QStringLiteral("amr-nb"), "amr"},     {QStringLiteral("amr-wb"), "amr"},
        {QStringLiteral("anb"), "amr"},        {QStringLiteral("awb"), "amr"},
        {QStringLiteral("gsm"), "gsm"},        {QStringLiteral("8svx"), "iff"},
        {QStringLiteral("sph"), "nistsphere"}, {QStringLiteral("nist"), "nistsphere"},
        {QStringLiteral("w64"), "w64"},        {QStringLiteral("avr"), "avr"},
        {QStringLiteral("ircam"), "ircam"},    {QStringLiteral("xa"), "xa"}};
    return table;
}

QByteArray containerOf(const QString &type)
{
    // ".M4A" and "m4a" both give "mov". A type the table lacks gives an empty array, which the
    // callers read as "unknown".
    return containers().value((type.startsWith(QLatin1Char('.')) ? type.mid(1) : type).toLower());
}

// Whether a container's header describes its audio in full, so that its streams need not be
// decoded to learn their parameters: a cover picture's would be, and its errors are not the
// audio's. A raw stream's frames are its only header.
bool headerDescribesAudio(const QString &type)
{
    // Demuxer names, not types: "mp2" counts as raw because its demuxer is "mp3". An unknown type
    // also gets false, so ffmpeg still examines its streams.
    static const QList<QByteArray> raw{"aac", "mp3", "flac", "amr", "gsm"};
    const QByteArray demuxers = containerOf(type);
    return !demuxers.isEmpty() && !raw.contains(demuxers);
}

// Words in front of heldInput for ffmpeg, which decodes the audio alone.
QList<QByteArray> audioOnly(const QString &type)
{
    // This is an input option, so it has to stand before the "-i" that heldInput() ends with;
    // after it, ffmpeg would take it for the output.
    return headerDescribesAudio(type) ? QList<QByteArray>{"-nofind_stream_info"}
                                      : QList<QByteArray>{};
}

// Every demuxer of the table, for a type it does not name.
QByteArray singleFileDemuxers()
{
    // Entries such as "mpc,mpc8" are split first, so that a demuxer shared by several types is
    // listed once and the result is one flat comma-separated list.
    static const QByteArray all = [] {
        QList<QByteArray> names;
        for (const QByteArray &demuxers : containers())
            for (const QByteArray &name : demuxers.split(','))
                if (!names.contains(name))
                    names << name;
        return names.join(',');
    }();
    return all;
}

} // namespace

Encoder encoderFor(const QString &typeTitle)
{
    const EncodedType *type = encodedType(typeTitle);
    // None stands both for sox's own types and for titles nobody knows; the two are not told apart
    // here.
    return type ? type->encoder : Encoder::None;
}

const QStringList &encodedTypeTitles()
{
    static const QStringList titles = [] {
        QStringList list;
        for (const EncodedType &type : encodedTypes())
            list << type.title;
        return list;
    }();
    return titles;
}

const char *typeLabel(const QString &typeTitle)
{
    const EncodedType *type = encodedType(typeTitle);
    // An empty text rather than null, so that the result can be used as a string without a check.
    return type ? type->label : "";
}

QString extensionFor(const QString &typeTitle)
{
    if (const EncodedType *type = encodedType(typeTitle))
        return type->extension;
    // For a type without an encoder the title itself is the extension: ".flac" and "flac" both
    // give "flac". Letter case is kept, so a caller that compares the result lowers it first, as
    // soxOutputOptions() does.
    return typeTitle.startsWith(QLatin1Char('.')) ? typeTitle.mid(1) : typeTitle;
}

QString encoderProgram(const QString &typeTitle)
{
    // There is no default branch, so a new Encoder value needs its own case here and in
    // encoderArguments(); without one, it would get an empty program name.
    switch (encoderFor(typeTitle)) {
    case Encoder::Opus:
        return QStringLiteral("opusenc");
    case Encoder::Mp3:
        return QStringLiteral("lame");
    case Encoder::Aac:
    case Encoder::Alac:
        return QStringLiteral("ffmpeg");
    case Encoder::None:
        break;
    }
    return {};
}

QString decoderProgram()
{
    return QStringLiteral("ffmpeg");
}

QString probeProgram()
{
    return QStringLiteral("ffprobe");
}

QString packageOf(const QString &program)
{
    if (program == QLatin1String("opusenc"))
        return QStringLiteral("opus-tools");
    // ffprobe comes in ffmpeg's package. A program not named here is taken to have a package of
    // its own name, so one that differs needs a line like that of opusenc.
    return program == probeProgram() ? decoderProgram() : program;
}

QStringList missingPrograms(const std::function<bool(const QString &)> &installed)
{
    QStringList missing;
    // Grouping by program puts types that share one into a single sentence: without ffmpeg, AAC
    // and Apple Lossless are named together. The sentences come in the order of the program names,
    // not of the types.
    QMap<QString, QStringList> typesOf;
    for (const EncodedType &type : encodedTypes())
        if (const QString program = encoderProgram(type.title); !installed(program))
            typesOf[program] << QCoreApplication::translate("Pipeline", type.label);
    // The three texts go into one arg() call, which fills the places in one pass; chained calls
    // would also replace a "%1" inside a text already inserted.
    for (auto types = typesOf.cbegin(); types != typesOf.cend(); ++types)
        missing << QCoreApplication::translate("Pipeline",
                                               "%1 need %2 (package %3), which is not installed.")
                       .arg(types.value().join(QStringLiteral(", ")), types.key(),
                            packageOf(types.key()));
    // Asked apart from the encoders: a missing ffmpeg gives two sentences, one for the outputs it
    // would make and one for the inputs it would read.
    if (!installed(decoderProgram()))
        missing << QCoreApplication::translate("Pipeline",
                                               "Inputs of the types %1 need %2 (package %3), "
                                               "which is not installed.")
                       .arg(decodedExtensions().join(QStringLiteral(" ")), decoderProgram(),
                            packageOf(decoderProgram()));
    return missing;
}

const QStringList &decodedExtensions()
{
    static const QStringList extensions{
        QStringLiteral("m4a"),  QStringLiteral("mp4"), QStringLiteral("m4b"), QStringLiteral("aac"),
        QStringLiteral("opus"), QStringLiteral("wma"), QStringLiteral("ape"), QStringLiteral("mka"),
        QStringLiteral("webm"), QStringLiteral("mpc"), QStringLiteral("tta")};
    return extensions;
}

bool needsDecoder(const QString &inputPath, const QString &toldInputType)
{
    // A type that was told means sox reads the file itself, even where the extension is in the
    // decoder's list.
    if (!toldInputType.isEmpty())
        return false;
    const qsizetype dot = NativePath::extensionDot(inputPath);
    // The dot's position must be checked first: a negative one means there is no extension, and
    // mid(dot + 1) would then compare the wrong text.
    return dot >= 0 && decodedExtensions().contains(inputPath.mid(dot + 1), Qt::CaseInsensitive);
}

Samples decodedSamples(Samples input)
{
    // Depths are rounded up to the next size on offer, so that no bits are lost: 8 becomes 16, 20
    // becomes 24, and an integer of 25 bits or more becomes 32. Floating point of up to 32 bits
    // gives 32, anything above gives 64.
    if (input.floating)
        return {input.bits > 32 ? 64 : 32, true};
    return {input.bits > 24 ? 32 : input.bits > 16 ? 24 : 16, false};
}

Samples encodedSamples(Encoder encoder, Samples input)
{
    // Comes first because Apple Lossless must not fall through to the floating-point result below.
    // Floating-point input of whatever size becomes 24-bit integers, as do 32-bit integers.
    if (encoder == Encoder::Alac)
        return {input.bits > 16 || input.floating ? 24 : 16, false};
    // lame reads 32-bit integers too, which floating point would call clipped at full scale.
    if (encoder == Encoder::Mp3 && !input.floating)
        return {input.bits > 24 ? 32 : input.bits > 16 ? 24 : 16, false};
    // Reached by Opus and AAC, and by MP3 with floating-point input. 32-bit integers go out as
    // 32-bit floating point, and 64-bit floating point is narrowed to 32.
    if (input.floating || input.bits > 24)
        return {32, true};
    return {input.bits > 16 ? 24 : 16, false};
}

// What does not describe the encoding stays: "-t raw -e signed-integer -b 16 -r 44100" becomes
// "--ignore-length -t wav -r 44100".
QStringList pipedInputOptions(const QStringList &inputOptions)
{
    // The WAV header tells the encoding and size; its length is unknown on a pipe.
    return QStringList{QStringLiteral("--ignore-length"), QStringLiteral("-t"),
                       QStringLiteral("wav")} +
           without(inputOptions,
                   {QStringLiteral("-t"), QStringLiteral("-e"), QStringLiteral("-b")});
}

QStringList pipedOutputOptions(const QStringList &outputOptions, Samples samples)
{
    // The type has to be named, because a pipe has no extension from which sox could tell it.
    QStringList options{QStringLiteral("-t"), QStringLiteral("wav")};
    // sox would otherwise write the input's own encoding (A-law, ADPCM, 32-bit), which the
    // encoders refuse.
    if (!outputOptions.contains(QStringLiteral("-e")) &&
        !outputOptions.contains(QStringLiteral("-b")))
        options << QStringLiteral("-e")
                << (samples.floating ? QStringLiteral("floating-point")
                                     : QStringLiteral("signed-integer"))
                << QStringLiteral("-b") << QString::number(samples.bits);
    // An -e or -b the person chose survives here, which is why either one keeps the pair above
    // from being added. With 24-bit integer samples, "-t mp3 -C -2.2 -c 2" becomes "-t wav -e
    // signed-integer -b 24 -c 2".
    return options + without(outputOptions, {QStringLiteral("-t"), QStringLiteral("-C")});
}

QStringList soxOutputOptions(const QString &outputType, const QStringList &outputOptions,
                             const QString &inputEncoding)
{
    const QString type = extensionFor(outputType).toLower();
    // All conditions must hold for the options to change: a W64 output (any letter case, with or
    // without a dot), GSM input, and neither -e nor -b given. Otherwise they are returned as they
    // came.
    if (type != QLatin1String("w64") || inputEncoding != QLatin1String("gsm-full-rate") ||
        outputOptions.contains(QStringLiteral("-e")) ||
        outputOptions.contains(QStringLiteral("-b")))
        return outputOptions;
    return outputOptions + QStringList{QStringLiteral("-e"), QStringLiteral("signed-integer"),
                                       QStringLiteral("-b"), QStringLiteral("16")};
}

QString qualityWord(const QStringList &outputOptions)
{
    const qsizetype flag = outputOptions.indexOf(QStringLiteral("-C"));
    // value() gives an empty word where -C is the last option, so the encoder falls back to its
    // default instead of the index running past the end.
    return flag >= 0 ? outputOptions.value(flag + 1) : QString();
}

QList<QByteArray> heldInput(const QString &type, const QByteArray &path)
{
    const QByteArray demuxers = containerOf(type);
    QList<QByteArray> words{"-protocol_whitelist", "file,pipe"};
    // -f forces one demuxer without probing and takes a single name, so "mpc,mpc8" and unknown
    // types need the whitelist, within which ffmpeg still probes.
    if (!demuxers.isEmpty() && !demuxers.contains(','))
        words << "-f" << demuxers;
    else
        words << "-format_whitelist" << (demuxers.isEmpty() ? singleFileDemuxers() : demuxers);
    // "-i" and the file come last because ffmpeg applies options to the next file named; a word
    // appended after them belongs to the output.
    return words << "-i" << ffmpegFile(path);
}

QList<QByteArray> decoderArguments(const QByteArray &input, const QString &type, Samples samples,
                                   std::optional<std::pair<qint64, qint64>> part)
{
    // Rounding again does no harm if the caller passes samples that are already rounded, since
    // decodedSamples() leaves its own results unchanged. Each result has its codec below, so a
    // size added there needs one here too.
    const Samples decoded = decodedSamples(samples);
    const QByteArray codec = decoded.floating    ? (decoded.bits > 32 ? "pcm_f64le" : "pcm_f32le")
                             : decoded.bits > 24 ? "pcm_s32le"
                             : decoded.bits > 16 ? "pcm_s24le"
                                                 : "pcm_s16le";
    // The words before heldInput() act on the input, those after it on the output. "0:a:0" is the
    // first audio stream, and "-map_metadata -1" keeps the file's tags out of the WAV.
    QList<QByteArray> words =
        QList<QByteArray>{"-nostdin", "-hide_banner", "-loglevel", "error"} + audioOnly(type) +
        heldInput(type, input) +
        QList<QByteArray>{"-map", "0:a:0", "-vn", "-sn", "-dn", "-map_metadata", "-1"};
    // Cut to the sample; it ends by itself where the part does, not by a broken pipe.
    if (part) {
        // The start is included and the end is not: {44100, 88200} gives samples 44100 to 88199,
        // which are 44100 per channel. Without an end_sample the filter runs to the end of the
        // stream.
        QByteArray trim = "atrim=start_sample=" + QByteArray::number(part->first);
        if (part->second >= 0)
            trim += ":end_sample=" + QByteArray::number(part->second);
        words << "-af" << trim;
    }
    // "pipe:1" has no extension, so the WAV format must be named with -f.
    return words + QList<QByteArray>{"-c:a", codec, "-f", "wav", "pipe:1"};
}

QList<QByteArray> verifyArguments(const QByteArray &path, const QString &type)
{
    // -xerror makes ffmpeg stop and fail at an error instead of carrying on past it. "0:a" takes
    // all audio streams, where decoderArguments() takes the first alone. The null format discards
    // what was decoded.
    return QList<QByteArray>{"-nostdin", "-hide_banner", "-loglevel", "error", "-xerror"} +
           audioOnly(type) + heldInput(type, path) +
           QList<QByteArray>{"-map", "0:a", "-f", "null", "-"};
}

QList<QByteArray> probeArguments(const QByteArray &path, const QString &type)
{
    // audioOnly() is left out here, so ffprobe may look into the streams to fill in the fields
    // asked for. The duration is requested of both stream and container, since a file may state
    // just one of them.
    return QList<QByteArray>{"-v", "quiet"} + heldInput(type, path) +
           QList<QByteArray>{"-select_streams",
                             "a:0",
                             "-show_entries",
                             "stream=codec_name,channels,sample_fmt,bits_per_sample,"
                             "bits_per_raw_sample,duration:format=duration",
                             "-of",
                             "json"};
}

const QList<int> &bitRates(Encoder encoder)
{
    static const QList<int> opus{64, 96, 128, 160, 192, 256};
    static const QList<int> aac{128, 160, 192, 256, 320};
    static const QList<int> none;
    // Empty for MP3, whose quality word goes through lameQuality(), and for Apple Lossless, which
    // has no rate to choose. The lists are static because a reference to them is returned.
    return encoder == Encoder::Opus ? opus : encoder == Encoder::Aac ? aac : none;
}

int defaultBitRate(Encoder encoder)
{
    // A default must be a member of its encoder's list in bitRates(). 0 means that the encoder
    // takes no rate from here.
    return encoder == Encoder::Opus ? 128 : encoder == Encoder::Aac ? 256 : 0;
}

namespace
{

// LAME's words for sox's -C word of an MP3: a bit rate ("128"), or a variable-bit-rate level
// with the encoder's speed as its fraction ("-2.2": -V 2 -q 2). The default is sox's, 128 kbit/s:
// left to choose, LAME picks a rate for a low sample rate whose frames are too small for the
// header that records its delay and padding.
QList<QByteArray> lameQuality(const QString &quality)
{
    bool given = false;
    const double asked = quality.toDouble(&given);
    if (!given || !std::isfinite(asked) || asked == 0)
        return {"-b", "128"};
    // A positive word is a bit rate in kbit/s, rounded to a whole number and not held to a list.
    if (asked > 0)
        return {"-b", QByteArray::number(qRound(asked))};
    // "-2.2" is negated to 2.2, whose floor is level 2; the remaining 0.2 times 10 is speed 2.
    // qRound() is needed because the remainder is not exactly 0.2 in binary. A remainder such as
    // 0.99 rounds to 10, hence the limit of 9 below.
    const double level = std::floor(-asked);
    const int speed = qRound((-asked - level) * 10);
    // LAME's scale ends at 9, so "-12" becomes "-V 9".
    QList<QByteArray> words{"-V", QByteArray::number(std::min(level, 9.0))};
    // "-2" has no fraction and so leaves LAME's own speed in place; it does not ask for "-q 0".
    if (speed > 0)
        words << "-q" << QByteArray::number(std::min(speed, 9));
    return words;
}

} // namespace

QList<QByteArray> encoderArguments(Encoder encoder, const QString &quality, const QByteArray &input,
                                   const QByteArray &output)
{
    bool given = false;
    const int asked = quality.toInt(&given);
    // A rate outside the encoder's list gives way to the default: "100" for Opus becomes 128. For
    // MP3 and Apple Lossless the result is not used.
    const QByteArray rate = QByteArray::number(
        given && bitRates(encoder).contains(asked) ? asked : defaultBitRate(encoder));
    const bool piped = input == "-";
    switch (encoder) {
    case Encoder::Opus: {
        QList<QByteArray> words{"--quiet", "--vbr", "--bitrate", rate};
        // Needed where opusenc opens the input file itself, as it would otherwise copy that file's
        // tags and pictures into the output.
        if (!piped)
            words << "--discard-comments"
                  << "--discard-pictures";
        return words << input << output;
    }
    case Encoder::Mp3:
        // Without its ReplayGain analysis, which nothing reads from the LAME header.
        return QList<QByteArray>{"--quiet", "--noreplaygain"} + lameQuality(quality) +
               QList<QByteArray>{input, output};
    case Encoder::Aac:
        // The input argument is not used for the two ffmpeg types: they read WAV from standard
        // input, which agrees with directInputTypes() being empty for them. -nostdin rules out a
        // question about an existing output, so -y has to answer it. The "ipod" format writes the
        // .m4a container whatever the output is called.
        return {"-nostdin", "-hide_banner",    "-loglevel", "error", "-y",   "-f",       "wav",
                "-i",       "pipe:0",          "-c:a",      "aac",   "-b:a", rate + "k", "-f",
                "ipod",     ffmpegFile(output)};
    case Encoder::Alac:
        // The same chain without a bit rate, since the codec is lossless.
        return {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f",   "wav",
                "-i",       "pipe:0",       "-c:a",      "alac",  "-f", "ipod", ffmpegFile(output)};
    case Encoder::None:
        break;
    }
    return {};
}

const QStringList &directInputTypes(Encoder encoder)
{
    // What opusenc and lame (through libsndfile) read themselves.
    static const QStringList read{QStringLiteral("flac"), QStringLiteral("wav"),
                                  QStringLiteral("aif"), QStringLiteral("aiff")};
    static const QStringList none;
    // An empty list also keeps mayLeaveSoxOut() from ever allowing the short way for that encoder.
    return encoder == Encoder::Opus || encoder == Encoder::Mp3 ? read : none;
}

bool mayLeaveSoxOut(Encoder encoder, const QStringList &inputOptions,
                    const QStringList &outputOptions, bool verbose)
{
    if (directInputTypes(encoder).isEmpty() || verbose || !inputOptions.isEmpty())
        return false;
    // The type and the quality concern the encoder, so anything left over is work for sox: "-t
    // opus -C 128" leaves nothing and gives true, while an added "-r 48000" gives false.
    return without(outputOptions, {QStringLiteral("-t"), QStringLiteral("-C")}).isEmpty();
}

int channelLimit(const QString &typeTitle)
{
    return encoderFor(typeTitle) == Encoder::Mp3 ? 2 : 0;
}

QStringList downMixOptions(const QStringList &outputOptions)
{
    const qsizetype flag = outputOptions.indexOf(QStringLiteral("-c"));
    // "-c 1" stays, so sox mixes the effect's two channels on to one. Another count, such as "-c
    // 6", would have sox spread the stereo out again and is dropped.
    if (flag < 0 || outputOptions.value(flag + 1) == QLatin1String("1"))
        return outputOptions;
    return without(outputOptions, {QStringLiteral("-c")});
}

QStringList downMixEffect(int channels, bool vorbisOrder)
{
    // Where each channel goes, by its place in the layout of its count.
    enum Place { Left, Right, Centre, Lfe, LeftSurround, RightSurround, BackCentre };
    // A channel's position in its list, plus one, is its number for sox. With 8 channels there are
    // two surround pairs, and both feed their side with the same weight. 1 and 2 channels are not
    // listed, as they need no down-mix.
    static const QMap<int, QList<Place>> wav{
        {3, {Left, Right, Centre}},
        {4, {Left, Right, LeftSurround, RightSurround}},
        {5, {Left, Right, Centre, LeftSurround, RightSurround}},
        {6, {Left, Right, Centre, Lfe, LeftSurround, RightSurround}},
        {7, {Left, Right, Centre, Lfe, BackCentre, LeftSurround, RightSurround}},
        {8, {Left, Right, Centre, Lfe, LeftSurround, RightSurround, LeftSurround, RightSurround}}};
    // Must hold the same places as the WAV table for each count, in the other order. For 6
    // channels the left side takes channels 1, 2 and 4 here, but 1, 3 and 5 in WAV's order.
    static const QMap<int, QList<Place>> vorbis{
        {3, {Left, Centre, Right}},
        {4, {Left, Right, LeftSurround, RightSurround}},
        {5, {Left, Centre, Right, LeftSurround, RightSurround}},
        {6, {Left, Centre, Right, LeftSurround, RightSurround, Lfe}},
        {7, {Left, Centre, Right, LeftSurround, RightSurround, BackCentre, Lfe}},
        {8, {Left, Centre, Right, LeftSurround, RightSurround, LeftSurround, RightSurround, Lfe}}};
    const QList<Place> layout = (vorbisOrder ? vorbis : wav).value(channels);
    if (layout.isEmpty())
        return {};
    // -3 dB; a back centre reaches each side through its surround, -3 dB twice.
    const double half = std::sqrt(0.5);
    // The weight of a place in one side before scaling. The centre places count in both sides, the
    // others in their own, and the LFE falls through to 0.
    const auto gain = [half](Place place, bool left) {
        switch (place) {
        case Left:
            return left ? 1.0 : 0.0;
        case Right:
            return left ? 0.0 : 1.0;
        case Centre:
            return half;
        case LeftSurround:
            return left ? half : 0.0;
        case RightSurround:
            return left ? 0.0 : half;
        case BackCentre:
            return half * half;
        case Lfe:
            break;
        }
        return 0.0;
    };
    // With -m sox takes the gains as written and does no scaling of its own. One word per output
    // channel follows, the left one first.
    QStringList words{QStringLiteral("remix"), QStringLiteral("-m")};
    for (const bool left : {true, false}) {
        // Dividing by the sum makes a side's gains add up to 1, so full scale on all its channels
        // gives just full scale. For 6 channels in WAV's order: 1 + 0.7071 + 0.7071 = 2.4142, so
        // the left word is "1v0.414214,3v0.292893,5v0.292893".
        double sum = 0;
        for (const Place place : layout)
            sum += gain(place, left);
        QStringList inputs;
        // sox counts channels from 1. Those with no share in this side are left out of its word.
        for (qsizetype channel = 0; channel < layout.size(); ++channel)
            if (const double share = gain(layout.at(channel), left); share > 0)
                inputs << QStringLiteral("%1v%2").arg(channel + 1).arg(share / sum, 0, 'f', 6);
        words << inputs.join(QLatin1Char(','));
    }
    return words;
}

} // namespace Pipeline
