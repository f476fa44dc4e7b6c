// SPDX-License-Identifier: GPL-3.0-or-later
// The one rule that decides whether a job converted its file, from the record its worker made.
#include "core/Verdict.h"

#include <QTest>
#include <cerrno>

using Verdict::Result;
using WorkerProtocol::JobRecord;

// Checks how Verdict::decide turns a JobRecord into a result, a detail text and a list of
// warnings. Every record starts as a conversion that went well and is then changed in the fields
// that matter to its case, so the expected text follows from those changes. Many rows set several
// faults at once to fix which of them is told. The table is compared for result and detail, and
// two further tests compare the warnings and their order. Records are built in memory, so no sox
// or worker runs here. The metatype declaration lets a test table column hold a JobRecord.
Q_DECLARE_METATYPE(JobRecord)

namespace
{

// A conversion that went well in every respect, placed under its name.
JobRecord converted()
{
    // Fields not set below keep JobRecord's defaults. The first row expects Converted from this
    // record, so it also fixes that those defaults count as no fault.
    JobRecord record;
    record.started = true;
    record.outputExists = true;
    record.outputSize = 1000;
    // Equal lengths let a row change outputSeconds alone: 2.97 is 1% short and passes, 0.84 is 28%
    // of the input and fails.
    record.inputSeconds = 3.0;
    record.outputSeconds = 3.0;
    // These two belong together: a move attempted with placedAt empty is a failed move, while one
    // not yet attempted is no fault.
    record.moveAttempted = true;
    record.placedAt = "/out/a.wav";
    return record;
}

// Fills StageRecord by position, so the order of its members matters here. The fifth member stays
// empty; the row of a decoder that printed an error but exited 0 writes its stage out in full to
// set it.
WorkerProtocol::StageRecord stage(WorkerProtocol::StageRecord::Role role, const char *program,
                                  int status, const char *lastLine = "")
{
    return {role, program, status, lastLine, {}};
}

constexpr auto decoder = WorkerProtocol::StageRecord::Role::Decoder;
constexpr auto encoder = WorkerProtocol::StageRecord::Role::Encoder;

// The change runs after the good values are in place, so it can clear or overwrite them. A fresh
// record is returned by value, and no row can affect another.
template <typename Change> JobRecord with(Change change)
{
    JobRecord record = converted();
    change(record);
    return record;
}

} // namespace

// Qt Test runs the private slots as tests, except that decide_data is matched to decide by its
// name and supplies its rows. Renaming one without the other breaks the pair.
class VerdictTest : public QObject
{
    Q_OBJECT

private slots:
    void decide_data();
    void decide();
    void warningsOfAConvertedFileAreKept();
    void whatTheInputWasFoundToBeIsToldFirst();
};

// Runs before decide(), which is then called once for each row. The values streamed into a row
// must follow the order of the columns.
void VerdictTest::decide_data()
{
    // QFETCH looks columns up by these names and types. A plain literal streamed into a row is
    // stored as a QString read as UTF-8, which suits the detail column.
    QTest::addColumn<JobRecord>("record");
    QTest::addColumn<Result>("result");
    QTest::addColumn<QString>("detail");

    QTest::newRow("converted") << converted() << Result::Converted << "";
    QTest::newRow("longer, as MP3 padding makes it")
        << with([](JobRecord &r) { r.outputSeconds = 3.05; }) << Result::Converted << "";
    QTest::newRow("a frame short")
        << with([](JobRecord &r) { r.outputSeconds = 2.97; }) << Result::Converted << "";
    // With no lengths to compare, the length check has nothing to hold against the output.
    QTest::newRow("lengths unknown") << with([](JobRecord &r) {
        r.inputSeconds.reset();
        r.outputSeconds.reset();
    }) << Result::Converted << "";
    QTest::newRow("not yet moved: may take its name") << with([](JobRecord &r) {
        r.moveAttempted = false;
        r.placedAt.clear();
    }) << Result::Converted << "";
    QTest::newRow("cut short") << with([](JobRecord &r) { r.outputSeconds = 0.84; })
                               << Result::Failed << "output is 0.84 s of 3.00 s";
    QTest::newRow("not written") << with([](JobRecord &r) { r.outputExists = false; })
                                 << Result::Failed << "the output file was not written";
    // An exit status of 0 does not outweigh a failLine. "No space left on device" in it gives the
    // "disk full" prefix, where the next row's text gets "SoX reported a failure".
    QTest::newRow("disk full, exit 0") << with([](JobRecord &r) {
        r.failLine = "sox: error writing output file: No space left on device";
    }) << Result::Failed << "disk full: sox: error writing output file: No space left on device";
    QTest::newRow("other failure, exit 0")
        << with([](JobRecord &r) { r.failLine = "formats: can't open"; }) << Result::Failed
        << "SoX reported a failure: formats: can't open";
    // Two faults at once: the exit status is told, not the missing output. With no lastLine the
    // text ends without a colon.
    QTest::newRow("exit status") << with([](JobRecord &r) {
        r.exitStatus = 2;
        r.outputExists = false;
    }) << Result::Failed << "SoX exited with status 2";
    QTest::newRow("exit status with its last line") << with([](JobRecord &r) {
        r.exitStatus = 2;
        r.lastLine = "sox FAIL formats: no handler";
    }) << Result::Failed << "SoX exited with status 2: sox FAIL formats: no handler";
    // 137 is 128 + 9, the usual way to report an end by SIGKILL. The number is passed on as it is.
    QTest::newRow("killed by a signal") << with([](JobRecord &r) { r.exitStatus = 137; })
                                        << Result::Failed << "SoX exited with status 137";
    // The rest of the record is a complete success, already placed, and the stop request still
    // decides.
    QTest::newRow("stopped on request, whatever it returned")
        << with([](JobRecord &r) { r.stopRequested = true; }) << Result::Cancelled << "Cancelled";
    QTest::newRow("withdrawn before it started") << with([](JobRecord &r) {
        r.started = false;
        r.stopRequested = true;
    }) << Result::Cancelled << "Cancelled";
    // The one row that ends as NotStarted. It names no startProgram; the later rows that do, with
    // EAGAIN or ENOMEM, end as Failed.
    QTest::newRow("sox could not start") << with([](JobRecord &r) {
        r.started = false;
        r.startErrno = 2;
        r.lastLine = "Could not start SoX";
    }) << Result::NotStarted << "Could not start SoX";
    QTest::newRow("a playlist") << with([](JobRecord &r) {
        r.started = false;
        r.refusal = "a playlist, which is not converted";
    }) << Result::Failed << "a playlist, which is not converted";
    QTest::newRow("no staging file") << with([](JobRecord &r) {
        r.started = false;
        r.stagingFolder = "/ro";
        r.stagingError = "Read-only file system";
    }) << Result::Failed << "cannot write to /ro: Read-only file system";
    // A copy that could not be made fails, also where nothing was started (a missing input):
    // not started would stop the whole batch as a missing sox does.
    QTest::newRow("a copy of a missing input") << with([](JobRecord &r) {
        r.started = false;
        r.copyError = "/m/cover.jpg could not be opened";
    }) << Result::Failed << "copying it failed: /m/cover.jpg could not be opened";
    QTest::newRow("a copy cut short")
        << with([](JobRecord &r) { r.copyError = "No space left on device"; }) << Result::Failed
        << "disk full: copying it failed: No space left on device";
    QTest::newRow("the input was replaced meanwhile")
        << with([](JobRecord &r) { r.inputChanged = true; }) << Result::Failed
        << "the input file was changed while it was converted";
    QTest::newRow("data shorter than its header states, exit 0")
        << with([](JobRecord &r) { r.damage = "it holds 100 bytes, its header states 4096"; })
        << Result::Failed << "the output is damaged: it holds 100 bytes, its header states 4096";
    // An error while writing tags fails the file, unlike tagProblem, which becomes a warning of a
    // converted one.
    QTest::newRow("a tag write cut short")
        << with([](JobRecord &r) { r.tagWriteError = "File too large"; }) << Result::Failed
        << "writing the tags failed: File too large";
    QTest::newRow("tags that changed the length")
        << with([](JobRecord &r) { r.tagsDamaged = true; }) << Result::Failed
        << "copying the tags damaged the output";
    QTest::newRow("not flushed to disk")
        << with([](JobRecord &r) { r.syncError = "Input/output error"; }) << Result::Failed
        << "the output could not be written to disk: Input/output error";
    // converted() has filled placedAt, so it must be emptied for the record to describe a failed
    // move.
    QTest::newRow("move failed") << with([](JobRecord &r) {
        r.placedAt.clear();
        r.moveError = "Permission denied";
    }) << Result::Failed << "could not be moved into place: Permission denied";
    QTest::newRow("its worker died")
        << with([](JobRecord &r) { r.workerLost = "its worker process stopped with signal 11"; })
        << Result::Failed << "its worker process stopped with signal 11";
    QTest::newRow("a chain whose stages all exited 0") << with([](JobRecord &r) {
        r.stages = {stage(decoder, "ffmpeg", 0), stage(encoder, "opusenc", 0)};
    }) << Result::Converted << "";
    // Sox's status 2 and broken pipe follow from the encoder going away, so the encoder is blamed.
    QTest::newRow("the encoder failed, sox saw the pipe break")
        << with([](JobRecord &r) {
               r.exitStatus = 2;
               r.failLine = "sox: `-' error writing output file: Broken pipe";
               r.stages = {stage(encoder, "opusenc", 1, "ERROR: Unsupported WAV file type.")};
           })
        << Result::Failed
        << "the encoder opusenc exited with status 1: ERROR: Unsupported WAV file type.";
    // The same statuses as the row before, 2 and 1, but sox reports no broken pipe and the encoder
    // left no last line: sox is blamed.
    QTest::newRow("sox failed, the encoder had nothing to read") << with([](JobRecord &r) {
        r.exitStatus = 2;
        r.lastLine = "sox FAIL sox: invalid option";
        r.stages = {stage(encoder, "ffmpeg", 1)};
    }) << Result::Failed << "SoX exited with status 2: sox FAIL sox: invalid option";
    // 1.2 s of 3.0 s would also count as cut short, but the decoder's status, the cause, is told
    // instead.
    QTest::newRow("the decoder killed mid-file, sox exited 0") << with([](JobRecord &r) {
        r.outputSeconds = 1.2;
        r.stages = {stage(decoder, "ffmpeg", 137)};
    }) << Result::Failed << "the decoder ffmpeg exited with status 137";
    // 141 is 128 + 13, SIGPIPE: the decoder wrote to a sox that was gone. Unlike the 137 above, it
    // is a consequence, and sox is named.
    QTest::newRow("the decoder lost its reader to a failing sox") << with([](JobRecord &r) {
        r.exitStatus = 2;
        r.stages = {stage(decoder, "ffmpeg", 141)};
    }) << Result::Failed << "SoX exited with status 2";
    QTest::newRow("an encoder that is not installed") << with([](JobRecord &r) {
        r.started = false;
        r.missingProgram = "opusenc";
    }) << Result::Failed << "needs opusenc, which is not installed (package opus-tools)";
    // inputSeconds is unset so that the short output cannot give the fault away. The error text in
    // the stage's last member has to do it.
    QTest::newRow("the decoder printed an error, exited 0")
        << with([](JobRecord &r) {
               r.outputSeconds = 1.2;
               r.inputSeconds.reset();
               r.stages = {{decoder, "ffmpeg", 0, "stream 0, offset 0x2b: partial file",
                            "stream 0, offset 0x2b: partial file"}};
           })
        << Result::Failed
        << "the decoder ffmpeg reported an error: stream 0, offset 0x2b: partial file";
    // Both statuses of 137 come from the stop itself, so the stall is told rather than either of
    // them.
    QTest::newRow("a stage that made no progress") << with([](JobRecord &r) {
        r.exitStatus = 137;
        r.stalledSeconds = 60;
        r.stages = {stage(decoder, "ffmpeg", 137)};
    }) << Result::Failed << "made no progress for 60 s: it read and wrote nothing, and was stopped";
    // Neither text mentions space, so the prefix comes from noSpaceLeft. It is put before the
    // usual verdict, which still blames the encoder.
    QTest::newRow("an encoder's write failed on a full disk")
        << with([](JobRecord &r) {
               r.exitStatus = 2;
               r.failLine = "sox: `-' error writing output file: Broken pipe";
               r.noSpaceLeft = true;
               r.stages = {stage(encoder, "opusenc", 1, "Encoding aborted: write failed")};
           })
        << Result::Failed
        << "disk full: the encoder opusenc exited with status 1: Encoding aborted: write failed";
    // Here noSpaceLeft is unset and the prefix comes from the encoder's last line. That line also
    // outranks the damage, which is its result.
    QTest::newRow("an encoder exited 0 with its index unwritten on a full disk")
        << with([](JobRecord &r) {
               r.damage = "decoding it failed: moov atom not found";
               r.stages = {stage(encoder, "ffmpeg", 0,
                                 "Error closing file out.m4a: No space left on device")};
           })
        << Result::Failed
        << "disk full: the encoder ffmpeg reported an error: Error closing file out.m4a: No space "
           "left on device";
    QTest::newRow("sox's write failed on a full disk, in its own words")
        << with([](JobRecord &r) {
               r.exitStatus = 2;
               r.lastLine = "sox FAIL sox: `x.mp3' Unknown error -1";
               r.noSpaceLeft = true;
           })
        << Result::Failed
        << "disk full: SoX exited with status 2: sox FAIL sox: `x.mp3' Unknown error -1";
    QTest::newRow("too many open files, in sox's words")
        << with([](JobRecord &r) {
               r.exitStatus = 2;
               r.lastLine = "sox FAIL formats: can't open input file `a.flac': Too many open files";
           })
        << Result::Failed
        << "too many open files: the program's limit of open files is too low: SoX exited with "
           "status 2: sox FAIL formats: can't open input file `a.flac': Too many open files";
    QTest::newRow("no more processes for the decoder") << with([](JobRecord &r) {
        r.started = false;
        r.startErrno = EAGAIN;
        r.startProgram = "ffmpeg";
    }) << Result::Failed << "ffmpeg could not be started: the system allows no more processes";
    QTest::newRow("no memory for sox") << with([](JobRecord &r) {
        r.started = false;
        r.startErrno = ENOMEM;
        r.startProgram = "sox";
    }) << Result::Failed << "sox could not be started: out of memory";
    QTest::newRow("a name that cannot exist")
        << with([](JobRecord &r) {
               r.started = false;
               r.refusal =
                   "the output's name cannot exist: its part \"aaa…\" is 300 bytes long, more "
                   "than the 255 its file system takes";
           })
        << Result::Failed
        << "the output's name cannot exist: its part \"aaa…\" is 300 bytes long, more than the 255 "
           "its file system takes";
    // A soxRefusal is no failure by itself, since the decoder may still read the file. It is told
    // here because the decoder failed too, and both reasons are joined.
    QTest::newRow("neither sox nor the decoder reads it")
        << with([](JobRecord &r) {
               r.soxRefusal = "no handler for file extension `oga'";
               r.outputExists = false;
               r.stages = {stage(decoder, "ffmpeg", 1, "Invalid data found when processing input")};
           })
        << Result::Failed
        << "SoX cannot read it (no handler for file extension `oga'), and the decoder ffmpeg "
           "exited with status 1: Invalid data found when processing input";
    // The 3.0 s output is measured against inputSeconds, not the stated 1.0 s. A wrong header is a
    // matter for the warnings, which this table does not compare.
    QTest::newRow("held to what the input holds, not to its header") << with([](JobRecord &r) {
        r.statedSeconds = 1.0;
        r.inputSeconds = 3.0;
    }) << Result::Converted << "";
    // The same kind of loss without a stop request is Failed, as in the row of the worker that
    // died.
    QTest::newRow("its worker died after a cancel") << with([](JobRecord &r) {
        r.workerLost = "its worker process stopped with signal 9";
        r.stopRequested = true;
    }) << Result::Cancelled << "Cancelled";
}

// Texts are compared whole, so rewording a message in Verdict means changing its rows. A failed
// QCOMPARE leaves the function, so a wrong result hides whether the detail was right.
void VerdictTest::decide()
{
    QFETCH(JobRecord, record);
    QFETCH(Result, result);
    QFETCH(QString, detail);
    const Verdict::Decided decided = Verdict::decide(record);
    QCOMPARE(decided.result, result);
    QCOMPARE(decided.detail, detail);
}

// Three sources end up in one list in a fixed order: sox's warnings, the tag warnings, then
// tagProblem behind "tags not copied: ".
void VerdictTest::warningsOfAConvertedFileAreKept()
{
    JobRecord record = converted();
    record.warnings = {"sox WARN rate: clipped 3 samples"};
    record.tagWarnings = {"a picture of 17 MB left out: FLAC holds at most 16 MB"};
    record.tagProblem = "its tags could not be read";
    const Verdict::Decided decided = Verdict::decide(record);
    QCOMPARE(decided.result, Result::Converted);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(decided.warnings, (QStringList{"sox WARN rate: clipped 3 samples",
                                            "a picture of 17 MB left out: FLAC holds at most 16 MB",
                                            "tags not copied: its tags could not be read"}));
}

void VerdictTest::whatTheInputWasFoundToBeIsToldFirst()
{
    // The decoder read what sox refused, the header stated less than the file holds, and the
    // output type keeps fewer bits: each is said, before sox's own warnings.
    JobRecord record = converted();
    // Set first but expected last, which shows that the order comes from decide().
    record.warnings = {"wav: Premature EOF on .wav input file"};
    // The record holds no stages, yet the expected warning names ffmpeg as the decoder.
    record.soxRefusal = "Unsupported AIFC compression type `alaw'";
    record.statedSeconds = 2.0;
    record.inputSeconds = 5.04;
    // Matches inputSeconds, so the header's 2.0 s yields a warning and not a failure.
    record.outputSeconds = 5.04;
    record.inputBits = 32;
    record.outputBits = 24;
    const Verdict::Decided decided = Verdict::decide(record);
    QCOMPARE(decided.result, Result::Converted);
    QCOMPARE(
        decided.warnings,
        (QStringList{"SoX cannot read it (Unsupported AIFC compression type `alaw'), so ffmpeg "
                     "decoded it",
                     "its header says 2.00 s; it holds 5.04 s",
                     "the output type keeps 24 of the input's 32 bits per sample",
                     "wav: Premature EOF on .wav input file"}));
    // As many bits as the input has, or more: nothing to say.
    record.soxRefusal.clear();
    // With the refusal and the stated length gone and 32 of 32 bits kept, three of the four lines
    // must vanish.
    record.statedSeconds.reset();
    record.outputBits = 32;
    QCOMPARE(Verdict::decide(record).warnings,
             QStringList{"wav: Premature EOF on .wav input file"});
}

// Creates no application object, so the code under test must work without one. The moc include
// below is needed because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(VerdictTest)
#include "tst_verdict.moc"
