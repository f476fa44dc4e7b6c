// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SoxOutlets.h"
#include "core/Batch.h"
#include "core/OutputNaming.h"

#include <QObject>
#include <QStringList>
#include <functional>

class Dialogs;
class Platform;
class Settings;

// The conversion choices of the window's controls: what each pop-up, field and switch means in
// sox's words, the pop-ups that follow the output type, and each choice remembered under its own
// key and put back at the next start (a stored value that fails its check is dropped, with a
// note).
class ChoiceControls : public QObject
{
    Q_OBJECT

public:
    // saved: told after every write to the store whether it took.
    ChoiceControls(Platform &platform, Settings &settings, std::function<void(bool)> saved,
                   QObject *parent = nullptr);

    void setOutlets(const SoxOutlets &outlets) { m_outlets = outlets; }
    // Puts back what was stored and remembers every later change; what was dropped from the
    // store as unusable, for a note.
    QStringList restore();

    QString resolveFromFormat() const;
    QString resolveToFormat() const;
    QString resolveFromDataEncoding() const;
    QString resolveToDataEncoding() const;
    QString resolveFromDataSize() const;
    QString resolveToDataSize() const;
    QString resolveChannels() const;
    QString resolveQuality() const;
    OutputNaming::Placement resolvePlacement() const;
    OutputNaming::WhenTaken resolveWhenTaken() const;
    void toggleFromSampleRate();
    void toggleToSampleRate();
    void fillInputFormatOptions();
    void fillOutputFormatOptions();
    const QStringList &inputFormatOptions() const { return m_inputFormatOptions; }
    const QStringList &outputFormatOptions() const { return m_outputFormatOptions; }

    // A sample rate or volume sox would reject, as an alert's two texts; nothing when each is
    // one it takes.
    struct Problem {
        QString message;
        QString informative;
    };
    std::optional<Problem> problem() const;
    // The choices of a batch as the controls stand, with the option lists filled anew; the
    // folder and the batch's engine settings are the caller's.
    Batch::Choices batchChoices();

signals:
    // The output type, the placement or the name pattern changed: what an output is named.
    void namingChanged();

private:
    // The pop-ups that depend on the output type, filled for the one chosen.
    void outputTypeChanged();

    Platform &m_platform;
    Settings &m_settings;
    const std::function<void(bool)> m_saved;
    SoxOutlets m_outlets;
    QStringList m_inputFormatOptions;
    QStringList m_outputFormatOptions;
};
