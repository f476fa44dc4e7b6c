// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CueTrack.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What the batch broker and its worker processes say to each other over the worker's standard
// input and output. Every message is one frame: its length (4 bytes, little endian, counting
// what follows), a kind byte and a payload written with QDataStream. Paths travel as their bytes.
// Each side's first frame is a Hello with the protocol's version: a peer of another version is
// not understood, so nothing else it says is taken.
namespace WorkerProtocol
{

// Raised with every change of a frame's payload or of a struct's field list below.
constexpr qint32 protocolVersion = 9;

enum class Kind : quint8 {
    // Both ways, first.
    Hello = 0, // protocolVersion (qint32)
    // Broker to worker.
    Job = 1,       // a JobOrder: convert one file; a worker holds at most two
    Stop = 2,      // end every job held: SIGTERM to its sox, the queued one never starts
    Kill = 3,      // SIGKILL to the sox of every job held
    Sweep = 4,     // folders (QList<QByteArray>): remove staging files no process holds
    Lengths = 5,   // paths (QList<QByteArray>) with their types (QStringList): audio lengths
    Finish = 6,    // no more jobs are coming: outputs are placed at once, not gathered for a flush
    Tags = 7,      // paths (QList<QByteArray>) with their types (QStringList): the naming tags
    AlbumTags = 8, // QList<AlbumTagOrder>: an album's gain written into its placed outputs
    Sheets = 9,    // paths (QList<QByteArray>) with their types (QStringList): their CUE sheets
    // paths (QList<QByteArray>), their types (QStringList) and the decoder and probe programs
    // (QByteArray each, empty where not installed): what would stop each file's conversion
    Problems = 10,
    // (9 is another branch's.)
    Hashes = 11, // paths (QList<QByteArray>) with their types (QStringList): content hashes
    Remove = 12, // a RemovalOrder: outputs to remove where they are as recorded
    Others = 13, // folders (QList<QByteArray>) with name patterns (QStringList): other files
    // Worker to broker.
    Started = 65,  // job id, sox's process id, the staged path, the chain's process group
    Output = 66,   // job id, bytes sox printed (only the first outputBudget of each job)
    Progress = 67, // job id, how far sox has read its input (double, 0 to 1)
    Exited = 71,   // a JobRecord as far as sox goes: its status and output; the check follows
    Ended = 68,    // the complete JobRecord, once the output is in place or gone
    Swept = 69,    // how many staging files were removed (qint32)
    Length = 70,   // index of the first path, seconds of each (QList<double>, negative unknown)
    TagsRead = 72, // index of the path, its naming tags (QStringList in namingTagKeys' order)
    AlbumTagsWritten = 73, // index of the order, why it was not written (empty when it was)
    SheetRead = 74,        // index of the path, what its CUE sheet makes of it (an AlbumSheet)
    // job id (qint64) whose output the worker begins to check, or -1 once the check has ended;
    // the first is on its way before the check begins, so that a worker that dies checking names
    // the job it died on
    Checking = 75,
    // nothing: the worker lives; sent when it has said nothing else for heartbeatMs
    Alive = 76,
    Problem = 77, // index of the path, why its conversion would fail (QString, empty: it would not)
    // job id (qint64) whose input the worker begins to look at as the job arrives, while it holds
    // others, or -1 once it has; the first is on its way before the look begins, as Checking is
    Examining = 78,
    // (74 is another branch's.)
    Hashed = 79,      // index of the path, its content hash (QByteArray, hex; empty: unreadable)
    Removed = 80,     // index of the output, a RemovalOutcome (quint8) and why (QString)
    OthersFound = 81, // index of the folder, names (QList<QByteArray>), sizes and times (qint64)
};

// How often a worker says something at least, and how long one that holds work may be silent
// before it counts as stopped.
constexpr int heartbeatMs = 1000;
constexpr int silenceLimitMs = 10000;

// A worker's exit status when the machine ran short under it (of memory, or of room for the
// thread it needs), so that the broker can say why.
constexpr int exitOutOfMemory = 73;
constexpr int exitNoThread = 74;

// The tags an output can be named from, by their TagLib property names, in the order a TagsRead
// frame carries them.
inline const QStringList &namingTagKeys()
{
    static const QStringList keys{QStringLiteral("ARTIST"),      QStringLiteral("ALBUMARTIST"),
                                  QStringLiteral("ALBUM"),       QStringLiteral("TITLE"),
                                  QStringLiteral("TRACKNUMBER"), QStringLiteral("DISCNUMBER"),
                                  QStringLiteral("DATE"),        QStringLiteral("GENRE")};
    return keys;
}

// Frames larger than this are a broken peer, not a message.
constexpr quint32 largestFrame = 64 * 1024 * 1024;

// Bytes of what a conversion's programs print that are passed on as they come, and kept of its
// end: a child printing without end costs bounded memory in both processes.
constexpr qsizetype outputBudget = 64 * 1024;

QByteArray frame(Kind kind, const QByteArray &payload = {});

template <typename... Values> QByteArray payload(const Values &...values)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    (stream << ... << values);
    return bytes;
}

template <typename... Values> bool read(const QByteArray &bytes, Values &...values)
{
    QDataStream stream(bytes);
    (stream >> ... >> values);
    return stream.status() == QDataStream::Ok;
}

// Cuts a byte stream into frames.
class FrameReader
{
public:
    struct Frame {
        Kind kind;
        QByteArray payload;
    };
    void append(const QByteArray &bytes) { m_buffer += bytes; }
    // The next whole frame, if one has arrived; nothing too once the stream is broken.
    std::optional<Frame> next();
    bool broken() const { return m_broken; }

private:
    QByteArray m_buffer;
    qsizetype m_start = 0;
    bool m_broken = false;
};

// What a job makes of its input: an output of the chosen type, or a copy byte for byte.
enum class JobKind : quint8 { Convert, Copy };

// One conversion or copy, everything the worker needs, fixed when the broker hands it over.
struct JobOrder {
    quint64 id = 0;
    JobKind kind = JobKind::Convert;
    QByteArray soxProgram;
    QStringList inputOptions;
    QStringList outputOptions;
    bool verbose = false;
    QByteArray input;
    // The name wanted for the output; it gets the next free one when that is taken meanwhile:
    // the next number after number of numberedFrom where the plan numbered it, else output's
    // own first.
    QByteArray output;
    QByteArray numberedFrom;
    qint32 number = 0;
    // An existing output is replaced once the new one is whole.
    bool replace = false;
    // sox type words ("flac", ".wav"); empty where sox goes by the extension.
    QString inputType;
    QString outputType;
    bool keepTags = false;
    // Every output is decoded in full before it takes its name, not only where that is cheap or
    // the disk gave trouble.
    bool verifyAll = false;
    qint32 niceIncrement = 0;
    // A check of the output taking longer than this fails the file.
    qint32 checkMilliseconds = 60000;
    // The programs for a chain, where sox cannot read the input or write the output itself;
    // empty where the program is not installed (or not needed).
    QByteArray decoderProgram;
    QByteArray encoderProgram;
    // The decoder's companion that describes a stream (ffprobe); empty where it is not there.
    QByteArray probeProgram;
    // The samples the conversion produces are measured for the output's ReplayGain tags.
    bool replayGain = false;
    // Each output's integrated loudness is brought to this many LUFS, by a pass that measures
    // first.
    std::optional<double> normalizeTo;
    // Tags as portable players and car stereos read them: ID3v2.3, covers of at most 600 px in
    // JPEG, one value per text field.
    bool forDevices = false;
    // The track of the input to convert, where a CUE sheet cut it into tracks.
    std::optional<CueTrack> track;
    // A stage of the chain that reads and writes nothing for this long is killed (0: never).
    qint32 stallSeconds = 60;
    // The output gets the input's modification time before it takes its name.
    bool inputTime = false;
    // The output takes its wanted name or none: no number is added where it is taken meanwhile.
    bool exactName = false;
    // The record gets the content hash of the input as it was read.
    bool hashInput = false;
    // An output made before under another name, removed once this one took its name where it
    // is still as recorded (its size and time); empty for none.
    QByteArray supersedes;
    qint64 supersededSize = -1;
    qint64 supersededModified = 0;
};

QDataStream &operator<<(QDataStream &stream, const JobOrder &order);
QDataStream &operator>>(QDataStream &stream, JobOrder &order);

// A stage of a chain other than sox: the decoder in front of it or the encoder behind it.
struct StageRecord {
    enum class Role : quint8 { Decoder, Encoder };
    Role role = Role::Encoder;
    // Its name as the console shows it ("opusenc").
    QString program;
    qint32 exitStatus = 0;
    QString lastLine;
    // The first error a decoder printed about the audio (it prints nothing else; what it says of
    // a cover picture is not the audio's); empty when none.
    QString errorLine;
};

QDataStream &operator<<(QDataStream &stream, const StageRecord &stage);
QDataStream &operator>>(QDataStream &stream, StageRecord &stage);

// The loudness of the samples a conversion produced, as EBU R 128 measures it.
struct LoudnessRecord {
    // The samples were measured to their end.
    bool measured = false;
    // Integrated loudness in LUFS; nothing where every block is below the absolute gate.
    std::optional<double> integrated;
    // Linear, 1.0 full scale.
    double samplePeak = 0;
    std::optional<double> truePeak;
    // The mean squares of the gating blocks above the absolute gate: an album's loudness is
    // gated over the blocks of all its tracks.
    QList<float> blocks;
    // Why nothing was measured.
    QString problem;
};

QDataStream &operator<<(QDataStream &stream, const LoudnessRecord &loudness);
QDataStream &operator>>(QDataStream &stream, LoudnessRecord &loudness);

// Everything the worker found of one job, complete: what the verdict is decided from.
struct JobRecord {
    quint64 id = 0;
    // Refused before sox started (a playlist, not a regular file).
    QString refusal;
    // The staging file could not be made: why.
    QString stagingError;
    QByteArray stagingFolder;
    // A program of the chain could not be started: errno of the start, 0 when all started, and
    // the program's name.
    qint32 startErrno = 0;
    QString startProgram;
    // A program the job needs besides sox is not installed: its name.
    QString missingProgram;
    // The decoder and encoder of a chain, in their order.
    QList<StageRecord> stages;
    // sox cannot open the input (its words): the decoder read it in sox's place.
    QString soxRefusal;
    bool started = false;
    bool stopRequested = false;
    // The exit status, 128 + the signal for one ended by a signal.
    qint32 exitStatus = 0;
    // The chain was killed for reading and writing nothing for this many seconds; 0 when not.
    qint32 stalledSeconds = 0;
    // The chain failed while the output's file system had no room left.
    bool noSpaceLeft = false;
    QString failLine;
    QStringList warnings;
    QString lastLine;
    bool outputExists = false;
    qint64 outputSize = 0;
    // The input's file was replaced or changed while sox read it.
    bool inputChanged = false;
    std::optional<double> inputSeconds;
    std::optional<double> outputSeconds;
    // The length the input's header states, where that is not what it holds (inputSeconds is
    // then what a decode of it found).
    std::optional<double> statedSeconds;
    // Bits per sample the input keeps and the output keeps of them, where both keep every bit
    // they hold and the person chose no size; 0 where not.
    qint32 inputBits = 0;
    qint32 outputBits = 0;
    // Why the output's data does not hold what its header says; empty when it does, or was not
    // looked at.
    QString damage;
    // Tags: why they were not copied (a warning), and whether writing them failed part-way
    // (the output is then broken).
    QString tagProblem;
    QString tagWriteError;
    // The output reads differently after its tags were written.
    bool tagsDamaged = false;
    QStringList tagWarnings;
    // What was measured of the output's samples, and what the gain tags and the normalisation
    // have to say (a silent file, a limiter applied, carried gain tags dropped).
    LoudnessRecord loudness;
    QStringList loudnessWarnings;
    // A file to normalise could not be measured: why (the file fails).
    QString loudnessFailure;
    QString syncError;
    bool moveAttempted = false;
    QByteArray placedAt;
    QString moveError;
    // The placed file, that a later write of its album's tags finds the very file placed.
    quint64 placedDevice = 0;
    quint64 placedInode = 0;
    QByteArray staged;
    // The end of sox's output beyond what was sent as it came, and how many bytes between were
    // left out.
    QByteArray tail;
    qint64 leftOut = 0;
    // Set by the broker: the worker ended while it held this job, and whether that was through no
    // fault of this job's (it died on another), so that it runs again.
    QString workerLost;
    bool runAgain = false;
    // The input as it was held, when it was opened: its size (-1: none held) and time.
    qint64 inputSize = -1;
    qint64 inputModified = 0;
    // Its content hash (hex), where asked for.
    QByteArray inputHash;
    // The output where it took its name: its size and time.
    qint64 placedSize = -1;
    qint64 placedModified = 0;
    // A copy could not be made: why.
    QString copyError;
    // What became of the output it supersedes: removed, or kept (and why).
    bool supersededRemoved = false;
    QString supersededKept;
    // The input's channels, where more than the output type holds were down-mixed to stereo;
    // 0 otherwise.
    qint32 downMixedFrom = 0;
};

QDataStream &operator<<(QDataStream &stream, const JobRecord &record);
QDataStream &operator>>(QDataStream &stream, JobRecord &record);

// One placed output that gets its album's gain and peak.
struct AlbumTagOrder {
    QByteArray path;
    // As the job's order had it, with the output's name: the type its tags are written as.
    QString outputType;
    quint64 device = 0;
    quint64 inode = 0;
    // ReplayGain's terms: dB to -18 LUFS, the peak linear; no gain for an album that is silent.
    std::optional<double> gain;
    double peak = 0;
};

QDataStream &operator<<(QDataStream &stream, const AlbumTagOrder &order);
QDataStream &operator>>(QDataStream &stream, AlbumTagOrder &order);

// Outputs a sync made whose inputs are gone, each removed only where it is still what was
// recorded of it: its size and time.
struct RemovalOrder {
    QList<QByteArray> paths;
    QList<qint64> sizes;
    QList<qint64> modified;
    // The output folder: a folder below it that a removal leaves empty goes too.
    QByteArray within;
};

QDataStream &operator<<(QDataStream &stream, const RemovalOrder &order);
QDataStream &operator>>(QDataStream &stream, RemovalOrder &order);

enum class RemovalOutcome : quint8 {
    Removed,
    // Nothing is there any more.
    Missing,
    // It is not what was recorded (edited, replaced, not a regular file): it is left.
    Changed,
    // It could not be removed.
    Failed
};

} // namespace WorkerProtocol
