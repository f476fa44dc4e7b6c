#pragma once

#include <QString>
#include <QStringList>

// The sox option words behind the format controls. A pop-up's first item means "no option" and
// maps to a marker word that the option lists never contain.
namespace OptionWords
{

inline const QString noOption = QStringLiteral("NONE");
inline const QString noInputType = QStringLiteral("none");

QString encodingWord(int index);
QString sizeWord(int index);
QString channelWord(int index);

struct InputChoices {
    QString type; // noInputType, or a type word for -t
    QString encoding;
    QString size;
    QString volume;
    bool rateEnabled = false;
    QString rate;
};

struct OutputChoices {
    QString type;
    QString encoding;
    QString size;
    bool rateEnabled = false;
    QString rate;
    QString channels;
};

QStringList inputOptions(const InputChoices &choices);
QStringList outputOptions(const OutputChoices &choices);

} // namespace OptionWords
