// SPDX-License-Identifier: GPL-3.0-or-later
#include "Pipeline.h"

#include "NativePath.h"
#include "SoxCommand.h"

#include <QCoreApplication>
#include <QMap>

namespace Pipeline
{

namespace
{

struct EncodedType {
    QString title;
    Encoder encoder;
    const char *label;
    QString extension;
};

const QList<EncodedType> &encodedTypes()
{
    static const QList<EncodedType> table{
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

// The demuxers that may read a file of a type (lower case, no dot); one is named with -f, more
// than one are the choice ffmpeg's probe is held to. A container's header describes its audio
// in full, so its streams need not be decoded to learn their parameters (a cover picture's
// would be, and its errors are not the audio's); a raw stream's frames are its only header.
struct Container {
    QLatin1String type;
    QByteArray demuxers;
    bool raw = false;
};

const QList<Container> &containers()
{
    static const QList<Container> table{{QLatin1String("m4a"), "mov"},
                                        {QLatin1String("mp4"), "mov"},
                                        {QLatin1String("m4b"), "mov"},
                                        {QLatin1String("mov"), "mov"},
                                        {QLatin1String("aac"), "aac", true},
                                        {QLatin1String("opus"), "ogg"},
                                        {QLatin1String("ogg"), "ogg"},
                                        {QLatin1String("oga"), "ogg"},
                                        {QLatin1String("wma"), "asf"},
                                        {QLatin1String("asf"), "asf"},
                                        {QLatin1String("ape"), "ape"},
                                        {QLatin1String("mka"), "matroska"},
                                        {QLatin1String("mkv"), "matroska"},
                                        {QLatin1String("webm"), "matroska"},
                                        // Musepack's two stream versions have a demuxer each.
                                        {QLatin1String("mpc"), "mpc,mpc8"},
                                        {QLatin1String("tta"), "tta"},
                                        {QLatin1String("wav"), "wav"},
                                        {QLatin1String("flac"), "flac", true},
                                        {QLatin1String("mp3"), "mp3", true},
                                        {QLatin1String("aif"), "aiff"},
                                        {QLatin1String("aiff"), "aiff"},
                                        {QLatin1String("w64"), "w64"},
                                        {QLatin1String("caf"), "caf"},
                                        {QLatin1String("wv"), "wv"},
                                        {QLatin1String("ac3"), "ac3", true},
                                        {QLatin1String("dts"), "dts", true}};
    return table;
}

const Container *containerOf(const QString &type)
{
    const QString bare = (type.startsWith(QLatin1Char('.')) ? type.mid(1) : type).toLower();
    for (const Container &container : containers())
        if (container.type == bare)
            return &container;
    return nullptr;
}

// Every demuxer of the table, for a type it does not name.
QByteArray singleFileDemuxers()
{
    static const QByteArray all = [] {
        QList<QByteArray> names;
        for (const Container &container : containers())
            for (const QByteArray &name : container.demuxers.split(','))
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
    return type ? type->label : "";
}

QString extensionFor(const QString &typeTitle)
{
    if (const EncodedType *type = encodedType(typeTitle))
        return type->extension;
    return typeTitle.startsWith(QLatin1Char('.')) ? typeTitle.mid(1) : typeTitle;
}

QString encoderProgram(const QString &typeTitle)
{
    switch (encoderFor(typeTitle)) {
    case Encoder::Opus:
        return QStringLiteral("opusenc");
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

QString packageOf(const QString &program)
{
    if (program == QLatin1String("opusenc"))
        return QStringLiteral("opus-tools");
    return program == probeProgram() ? decoderProgram() : program;
}

QStringList missingPrograms(const std::function<bool(const QString &)> &installed)
{
    QStringList missing;
    QMap<QString, QStringList> typesOf;
    for (const EncodedType &type : encodedTypes())
        if (const QString program = encoderProgram(type.title); !installed(program))
            typesOf[program] << QCoreApplication::translate("Pipeline", type.label);
    for (auto types = typesOf.cbegin(); types != typesOf.cend(); ++types)
        missing << QCoreApplication::translate("Pipeline",
                                               "%1 need %2 (package %3), which is not installed.")
                       .arg(types.value().join(QStringLiteral(", ")), types.key(),
                            packageOf(types.key()));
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
    if (!toldInputType.isEmpty())
        return false;
    const qsizetype dot = NativePath::extensionDot(inputPath);
    return dot >= 0 && decodedExtensions().contains(inputPath.mid(dot + 1));
}

QStringList pipedInputOptions(const QStringList &inputOptions)
{
    // The WAV header tells the encoding and size; its length is unknown on a pipe.
    return QStringList{QStringLiteral("--ignore-length"), QStringLiteral("-t"),
                       QStringLiteral("wav")} +
           without(inputOptions,
                   {QStringLiteral("-t"), QStringLiteral("-e"), QStringLiteral("-b")});
}

QStringList pipedOutputOptions(const QStringList &outputOptions)
{
    return QStringList{QStringLiteral("-t"), QStringLiteral("wav")} +
           without(outputOptions, {QStringLiteral("-t"), QStringLiteral("-C")});
}

QString qualityWord(const QStringList &outputOptions)
{
    const qsizetype flag = outputOptions.indexOf(QStringLiteral("-C"));
    return flag >= 0 ? outputOptions.value(flag + 1) : QString();
}

QList<QByteArray> heldInput(const QString &type, const QByteArray &path)
{
    const Container *container = containerOf(type);
    QList<QByteArray> words{"-protocol_whitelist", "file,pipe"};
    if (container && !container->raw)
        words << "-nofind_stream_info";
    if (container && !container->demuxers.contains(','))
        words << "-f" << container->demuxers;
    else
        words << "-format_whitelist" << (container ? container->demuxers : singleFileDemuxers());
    return words << "-i" << ffmpegFile(path);
}

QList<QByteArray> decoderArguments(const QByteArray &input, const QString &type, int bits)
{
    const QByteArray codec = bits > 24 ? "pcm_s32le" : bits > 16 ? "pcm_s24le" : "pcm_s16le";
    return QList<QByteArray>{"-nostdin", "-hide_banner", "-loglevel", "error"} +
           heldInput(type, input) +
           QList<QByteArray>{"-map", "0:a:0", "-vn", "-sn", "-dn", "-map_metadata",
                             "-1",   "-c:a",  codec, "-f",  "wav", "pipe:1"};
}

QList<QByteArray> verifyArguments(const QByteArray &path, const QString &type)
{
    return QList<QByteArray>{"-nostdin", "-hide_banner", "-loglevel",
                             "error",    "-xerror",      "-nofind_stream_info"} +
           heldInput(type, path) + QList<QByteArray>{"-map", "0:a", "-f", "null", "-"};
}

QList<QByteArray> durationArguments(const QByteArray &path, const QString &type)
{
    return QList<QByteArray>{"-v", "quiet"} + heldInput(type, path) +
           QList<QByteArray>{"-show_entries", "format=duration", "-of", "csv=p=0"};
}

QString probeProgram()
{
    return QStringLiteral("ffprobe");
}

bool lengthNeedsProbe(const QString &type)
{
    const Container *container = containerOf(type);
    return container && container->demuxers == "matroska";
}

const QList<int> &bitRates(Encoder encoder)
{
    static const QList<int> opus{64, 96, 128, 160, 192, 256};
    static const QList<int> aac{128, 160, 192, 256, 320};
    static const QList<int> none;
    return encoder == Encoder::Opus ? opus : encoder == Encoder::Aac ? aac : none;
}

int defaultBitRate(Encoder encoder)
{
    return encoder == Encoder::Opus ? 128 : encoder == Encoder::Aac ? 256 : 0;
}

QList<QByteArray> encoderArguments(Encoder encoder, const QString &quality,
                                   const QByteArray &output)
{
    bool given = false;
    const int asked = quality.toInt(&given);
    const QByteArray rate = QByteArray::number(
        given && bitRates(encoder).contains(asked) ? asked : defaultBitRate(encoder));
    switch (encoder) {
    case Encoder::Opus:
        return {"--quiet", "--vbr", "--bitrate", rate, "-", output};
    case Encoder::Aac:
        return {"-nostdin", "-hide_banner",    "-loglevel", "error", "-y",   "-f",       "wav",
                "-i",       "pipe:0",          "-c:a",      "aac",   "-b:a", rate + "k", "-f",
                "ipod",     ffmpegFile(output)};
    case Encoder::Alac:
        return {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f",   "wav",
                "-i",       "pipe:0",       "-c:a",      "alac",  "-f", "ipod", ffmpegFile(output)};
    case Encoder::None:
        break;
    }
    return {};
}

} // namespace Pipeline
