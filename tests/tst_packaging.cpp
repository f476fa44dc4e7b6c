// SPDX-License-Identifier: GPL-3.0-or-later
// What the package declares agrees with what the code does: the menu entry claims the audio
// types that shared-mime-info gives the files a folder walk collects, and nothing else; the
// programs a chain may need are recommended, not required.
#include "core/AudioFiles.h"
#include "core/Pipeline.h"

#include <QFile>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace
{

QStringList claimedTypes()
{
    QFile entry(QStringLiteral(DESKTOP_ENTRY));
    if (!entry.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : entry.readAll().split('\n'))
        if (line.startsWith("MimeType="))
            return QString::fromUtf8(line.mid(9)).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return {};
}

// A type and its aliases, in lower case: MIME names are matched without regard to case.
QSet<QString> namesOf(const QMimeType &type)
{
    QSet<QString> names{type.name().toLower()};
    for (const QString &alias : type.aliases())
        names << alias.toLower();
    return names;
}

// The package names a Debian relation field lists ("a, b (>= 1) | c").
QStringList packagesOf(const QString &field)
{
    QStringList packages;
    static const QRegularExpression name(QStringLiteral("(?:^|[,|])\\s*([a-z0-9][a-z0-9+.-]+)"));
    for (auto match = name.globalMatch(field); match.hasNext();)
        packages << match.next().captured(1);
    return packages;
}

} // namespace

class TestPackaging : public QObject
{
    Q_OBJECT

private slots:
    // A file manager offers the program for a file by the type shared-mime-info gives its name:
    // every audio type a collected extension gets must be claimed, else the program is missing
    // from "Open With" for files Add Folder takes. Other types (a libtool ".la", a video
    // ".mp4", a Perl ".al") are not audio a person would convert, and stay unclaimed.
    void everyCollectedAudioTypeIsClaimed()
    {
        const QMimeDatabase mime;
        QSet<QString> claimed;
        for (const QString &name : claimedTypes()) {
            claimed << name.toLower();
            if (const QMimeType type = mime.mimeTypeForName(name); type.isValid())
                claimed |= namesOf(type);
        }
        QVERIFY2(!claimed.isEmpty(), DESKTOP_ENTRY " has no MimeType line");
        QStringList missing;
        for (const QString &extension : AudioFiles::audioFileExtensions())
            for (const QMimeType &type :
                 mime.mimeTypesForFileName(QStringLiteral("x.") + extension))
                if (type.name().startsWith(QLatin1String("audio/")) &&
                    !claimed.intersects(namesOf(type)))
                    missing << QStringLiteral("%1 (.%2)").arg(type.name(), extension);
        QVERIFY2(missing.isEmpty(),
                 qPrintable(QStringLiteral("not claimed: ") + missing.join(QStringLiteral(", "))));
    }

    // Each claimed type is one shared-mime-info knows (a misspelt or made-up name matches no
    // file), is audio, and names files a folder walk collects: a type for which the program is
    // offered but whose files it would never collect is a promise it does not keep.
    void everyClaimedTypeIsCollected()
    {
        const QMimeDatabase mime;
        const QStringList &collected = AudioFiles::audioFileExtensions();
        QStringList wrong;
        for (const QString &name : claimedTypes()) {
            const QMimeType type = mime.mimeTypeForName(name);
            bool found = false;
            for (const QString &suffix : type.suffixes())
                found = found || collected.contains(suffix.toLower());
            if (!type.isValid())
                wrong << name + QStringLiteral(" (unknown)");
            else if (!type.name().startsWith(QLatin1String("audio/")))
                wrong << name + QStringLiteral(" (not audio)");
            else if (!found)
                wrong << QStringLiteral("%1 (*.%2 not collected)")
                             .arg(name, type.suffixes().join(QStringLiteral(" *.")));
        }
        QVERIFY2(wrong.isEmpty(),
                 qPrintable(QStringLiteral("claimed: ") + wrong.join(QStringLiteral(", "))));
    }

    // Without an encoder or the decoder the program still converts what sox does alone and
    // says which package would add the rest, so those packages are recommended, not required.
    void chainProgramsAreRecommended()
    {
        QStringList programs{Pipeline::decoderProgram()};
        for (const QString &title : Pipeline::encodedTypeTitles())
            programs << Pipeline::encoderProgram(title);
        const QStringList depends = packagesOf(QStringLiteral(PACKAGE_DEPENDS));
        const QStringList recommends = packagesOf(QStringLiteral(PACKAGE_RECOMMENDS));
        QVERIFY(depends.contains(QLatin1String("sox")));
        for (const QString &program : std::as_const(programs)) {
            const QString package = Pipeline::packageOf(program);
            QVERIFY2(recommends.contains(package),
                     qPrintable(package + QStringLiteral(" is not recommended")));
            QVERIFY2(!depends.contains(package),
                     qPrintable(package + QStringLiteral(" is a hard dependency")));
        }
    }
};

QTEST_GUILESS_MAIN(TestPackaging)
#include "tst_packaging.moc"
