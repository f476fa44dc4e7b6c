// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChoiceControls.h"

#include "LoudnessControls.h"
#include "OptionPopup.h"
#include "core/AudioFiles.h"
#include "core/LossyTypes.h"
#include "core/OptionWords.h"
#include "core/Platform.h"
#include "core/Settings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>

namespace
{

// The word an item carries; the marker for a pop-up without one.
QString wordOf(const QComboBox *popup)
{
    // The data is invalid for an item added without any, and also when no item is current, so both
    // give the marker.
    const QVariant word = popup->currentData();
    return word.isValid() ? word.toString() : OptionWords::noOption;
}

} // namespace

// Only keeps what it is given: no control is read or connected until restore() runs. From then on
// a change in a control is stored in the settings at once, and the saved callback is told whether
// that worked. The resolve methods read the controls, not the settings, so a batch gets what is
// shown.
ChoiceControls::ChoiceControls(Platform &platform, Settings &settings,
                               std::function<void(bool)> saved, QObject *parent)
    : QObject(parent), m_platform(platform), m_settings(settings), m_saved(std::move(saved))
{
}

// Puts the stored choices into the controls and connects them so that later changes are stored. A
// control is mostly set first and connected after, so that restoring does not write the value
// back. Call it once, as a second call would connect the slots again and store each change twice.
// Returns a line for each value dropped, for the caller to show.
QStringList ChoiceControls::restore()
{
    // What would make every Run fail goes before anything is put back, named as its field is.
    QStringList dropped;
    // The fields are paired with their settings so that a dropped value can be named as the person
    // sees it. An outlet may be null here, and the setting's key then stands in for the name.
    const QList<std::pair<const TextSetting *, QWidget *>> checked{
        {&Settings::volume, m_outlets.volume},
        {&Settings::inputRate, m_outlets.fromSampleRate},
        {&Settings::outputRate, m_outlets.toSampleRate},
        {&Settings::namePattern, m_outlets.namePattern},
        {&Settings::alsoCopy, m_outlets.alsoCopy}};
    for (const auto &[setting, field] : checked)
        for (const auto &[key, value] : m_settings.dropUnusable({*setting})) {
            dropped << tr("%1 \u201c%2\u201d").arg(field ? field->accessibleName() : key, value);
            // A rate taken without a rate would stop every Run as surely.
            if (setting == &Settings::inputRate)
                m_settings.setOn(Settings::inputRateOn, false);
            if (setting == &Settings::outputRate)
                m_settings.setOn(Settings::outputRateOn, false);
        }
    // Each choice comes back from its own key; a stored value the control does not offer
    // leaves the control as it is.
    const auto popup = [this](QComboBox *control, const TextSetting &setting, auto word) {
        // A window may lack a control. Returning here also means that the word function, which
        // reads the same control, is never connected and so never runs on null.
        if (!control)
            return;
        const QString stored = m_settings.text(setting);
        // The item's data is tried first, then its title, as some pop-ups store the title itself.
        // An empty stored value finds nothing and leaves the index at -1, which keeps the control
        // as it is.
        int index = stored.isEmpty() ? -1 : control->findData(stored);
        if (index < 0 && !stored.isEmpty())
            index = control->findText(stored);
        // resolveFromFormat() stores this marker for the first item whatever its title or data, so
        // it has to lead back to index 0 by hand.
        if (stored == OptionWords::noInputType && control == m_outlets.fromFormat)
            index = 0;
        if (index >= 0)
            control->setCurrentIndex(index);
        // The setting and the word function are captured by copy, because the slot outlives this
        // call. The word is worked out when the choice changes, not now.
        connect(control, &QComboBox::currentIndexChanged, this,
                [this, setting, word] { m_saved(m_settings.setText(setting, word())); });
    };
    const auto field = [this](QLineEdit *control, const TextSetting &setting) {
        const QString stored = m_settings.text(setting);
        if (!stored.isEmpty())
            control->setText(stored);
        connect(control, &QLineEdit::textChanged, this, [this, setting](const QString &text) {
            m_saved(m_settings.setText(setting, text));
        });
    };
    const auto rateSwitch = [this](QCheckBox *control, QLineEdit *rate,
                                   const SwitchSetting &setting) {
        // Only the on state is put back; a switch that is off in the settings leaves the box and
        // the field as they were built. Neither call sends clicked, so nothing is stored here.
        if (m_settings.isOn(setting)) {
            control->setChecked(true);
            rate->setEnabled(true);
        }
        // After the toggle: what is kept is whether the rate is taken.
        connect(control, &QCheckBox::clicked, this,
                [this, rate, setting] { m_saved(m_settings.setOn(setting, rate->isEnabled())); });
    };
    // The word functions differ: the input type is stored by title, or as the marker for the first
    // item, while the encoding and size are stored by their item data.
    popup(m_outlets.fromFormat, Settings::inputType, [this] { return resolveFromFormat(); });
    popup(m_outlets.fromDataEncoding, Settings::inputEncoding,
          [this] { return resolveFromDataEncoding(); });
    popup(m_outlets.fromDataSize, Settings::inputSize, [this] { return resolveFromDataSize(); });
    popup(m_outlets.toFormat, Settings::outputType, [this] { return resolveToFormat(); });
    // What the output type offers follows it, each choice kept where the type has it: the
    // quality for each type, the encoding and size for the types that store plain samples.
    outputTypeChanged();
    // Connected apart from the call above, which is needed because restoring the type may not have
    // changed the index, and this slot was not there to hear it if it did.
    connect(m_outlets.toFormat, &QComboBox::currentIndexChanged, this,
            &ChoiceControls::outputTypeChanged);
    // Only connects; outputTypeChanged() has already put the stored choice back. The setting comes
    // from a function because the quality is kept under a key of its own for each output type, so
    // the key has to be looked up when the choice changes.
    const auto typeChoice = [this](QComboBox *control, const std::function<TextSetting()> &setting,
                                   auto word) {
        connect(control, &QComboBox::currentIndexChanged, this,
                [this, setting, word] { m_saved(m_settings.setText(setting(), word())); });
    };
    typeChoice(
        m_outlets.toDataEncoding, [] { return Settings::outputEncoding; },
        [this] { return resolveToDataEncoding(); });
    typeChoice(
        m_outlets.toDataSize, [] { return Settings::outputSize; },
        [this] { return resolveToDataSize(); });
    if (m_outlets.quality)
        typeChoice(
            m_outlets.quality, [this] { return Settings::quality(resolveToFormat()); },
            [this] { return resolveQuality(); });
    popup(m_outlets.channels, Settings::channels, [this] { return resolveChannels(); });
    popup(m_outlets.placement, Settings::placement, [this] { return wordOf(m_outlets.placement); });
    popup(m_outlets.whenTaken, Settings::whenTaken, [this] { return wordOf(m_outlets.whenTaken); });
    field(m_outlets.volume, Settings::volume);
    // A window with a pattern field must also have the placement pop-up and the example label,
    // which are used below without a check. The pattern's row is optional.
    if (m_outlets.namePattern) {
        field(m_outlets.namePattern, Settings::namePattern);
        // The pattern and its example show while names come from tags.
        const auto shown = [this] {
            const bool named = resolvePlacement() == OutputNaming::Placement::NamedFromTags;
            if (m_outlets.namePatternRow)
                m_outlets.namePatternRow->setVisible(named);
            m_outlets.namePattern->setVisible(named);
            m_outlets.nameExample->setVisible(named);
            emit namingChanged();
        };
        // Qt calls slots in the order they were connected. The placement, pattern and type were
        // connected for storing further up, so a listener to namingChanged finds the new value in
        // the settings already.
        connect(m_outlets.placement, &QComboBox::currentIndexChanged, this, shown);
        connect(m_outlets.namePattern, &QLineEdit::textChanged, this,
                &ChoiceControls::namingChanged);
        connect(m_outlets.toFormat, &QComboBox::currentIndexChanged, this,
                &ChoiceControls::namingChanged);
        // Run once by hand, as no signal has come yet to make the visibility fit the restored
        // placement. This also sends namingChanged during the restore.
        shown();
    }
    // The rate's text comes back even while its switch is off, so that turning the switch on
    // brings the last rate with it.
    field(m_outlets.fromSampleRate, Settings::inputRate);
    field(m_outlets.toSampleRate, Settings::outputRate);
    rateSwitch(m_outlets.fromSampleRateSwitch, m_outlets.fromSampleRate, Settings::inputRateOn);
    rateSwitch(m_outlets.toSampleRateSwitch, m_outlets.toSampleRate, Settings::outputRateOn);
    if (m_settings.isOn(Settings::verbose))
        m_outlets.verboseSwitch->setChecked(true);
    connect(m_outlets.verboseSwitch, &QCheckBox::toggled, this,
            [this](bool on) { m_saved(m_settings.setOn(Settings::verbose, on)); });
    if (QCheckBox *copyLossy = m_outlets.copyLossySwitch) {
        copyLossy->setChecked(m_settings.isOn(Settings::copyLossy));
        connect(copyLossy, &QCheckBox::toggled, this,
                [this](bool on) { m_saved(m_settings.setOn(Settings::copyLossy, on)); });
    }
    if (m_outlets.alsoCopy)
        field(m_outlets.alsoCopy, Settings::alsoCopy);
    if (QCheckBox *keepTags = m_outlets.keepTagsSwitch) {
        keepTags->setChecked(m_settings.keepTags());
        connect(keepTags, &QCheckBox::toggled, this,
                [this](bool on) { m_saved(m_settings.setKeepTags(on)); });
    }
    // The setting is stored before namingChanged goes out, so the names are worked out from the
    // new state.
    if (QAction *forDevices = m_outlets.forDevices) {
        forDevices->setChecked(m_settings.isOn(Settings::forDevices));
        connect(forDevices, &QAction::toggled, this, [this](bool on) {
            m_saved(m_settings.setOn(Settings::forDevices, on));
            emit namingChanged();
        });
    }
    if (QCheckBox *splitCue = m_outlets.splitCueSwitch) {
        splitCue->setChecked(m_settings.isOn(Settings::splitCue));
        connect(splitCue, &QCheckBox::toggled, this,
                [this](bool on) { m_saved(m_settings.setOn(Settings::splitCue, on)); });
    }
    if (QAction *verify = m_outlets.verifyOutputs) {
        verify->setChecked(m_settings.verifyOutputs());
        connect(verify, &QAction::toggled, this,
                [this](bool on) { m_saved(m_settings.setVerifyOutputs(on)); });
    }
    // The loudness controls restore themselves and report what they store through the same
    // callback.
    if (m_outlets.loudness)
        m_outlets.loudness->restore(m_settings, m_saved);
    return dropped;
}

// The first item counts as no type by its position, not its title, so it has to stay first in the
// pop-up. The other items give their title as the word.
QString ChoiceControls::resolveFromFormat() const
{
    const QComboBox *popup = m_outlets.fromFormat;
    return popup->currentIndex() == 0 ? OptionWords::noInputType : popup->currentText();
}

// An item's data wins over its text, so the text shown may differ from the type's title used in
// settings and options.
QString ChoiceControls::resolveToFormat() const
{
    const QVariant title = m_outlets.toFormat->currentData();
    return title.isValid() ? title.toString() : m_outlets.toFormat->currentText();
}

// Fills the encoding, size and quality pop-ups with what the current output type offers, and picks
// the stored choice in each. Runs once from restore() and then at each change of type.
void ChoiceControls::outputTypeChanged()
{
    const auto refill = [](QComboBox *control, const QList<OptionWords::Choice> &choices,
                           const QString &stored) {
        if (!control)
            return;
        // Refilled without a word to the settings: the choice stored stays for the next type
        // that offers it.
        const QSignalBlocker quiet(control);
        fillOptionPopup(control, choices);
        const int index = stored.isEmpty() ? -1 : control->findData(stored);
        // A stored word the type does not offer gives -1, which max turns into 0, the first
        // choice. The control then shows that first choice while the setting still holds the old
        // word, and a batch takes the one shown.
        control->setCurrentIndex(std::max(index, 0));
        // With a single choice there is nothing to pick, so the control is greyed out.
        control->setEnabled(choices.size() > 1);
    };
    // The encoders' types (not in the table) choose their own encoding and size.
    refill(m_outlets.toDataEncoding, OptionWords::outputEncodingChoices(resolveToFormat()),
           m_settings.text(Settings::outputEncoding));
    refill(m_outlets.toDataSize, OptionWords::outputSizeChoices(resolveToFormat()),
           m_settings.text(Settings::outputSize));
    // The quality kept for this type comes first; the shared one fills in only where the type has
    // none stored.
    QString quality = m_settings.text(Settings::quality(resolveToFormat()));
    if (quality.isEmpty())
        quality = m_settings.text(Settings::sharedQuality);
    refill(m_outlets.quality, OptionWords::qualityChoices(resolveToFormat()), quality);
}

QString ChoiceControls::resolveFromDataEncoding() const
{
    return wordOf(m_outlets.fromDataEncoding);
}

QString ChoiceControls::resolveToDataEncoding() const
{
    return wordOf(m_outlets.toDataEncoding);
}

QString ChoiceControls::resolveFromDataSize() const
{
    return wordOf(m_outlets.fromDataSize);
}

QString ChoiceControls::resolveToDataSize() const
{
    return wordOf(m_outlets.toDataSize);
}

QString ChoiceControls::resolveChannels() const
{
    return wordOf(m_outlets.channels);
}

QString ChoiceControls::resolveQuality() const
{
    return m_outlets.quality ? wordOf(m_outlets.quality) : OptionWords::noOption;
}

// The words are the pop-up's item data and must match it letter for letter. Anything else,
// including a missing pop-up or the marker for no word, means the plain output folder.
OutputNaming::Placement ChoiceControls::resolvePlacement() const
{
    const QString word = m_outlets.placement ? wordOf(m_outlets.placement) : QString();
    if (word == QLatin1String("keep-structure"))
        return OutputNaming::Placement::KeepStructure;
    if (word == QLatin1String("beside-input"))
        return OutputNaming::Placement::BesideInput;
    if (word == QLatin1String("named-from-tags"))
        return OutputNaming::Placement::NamedFromTags;
    return OutputNaming::Placement::OutputFolder;
}

bool ChoiceControls::isSync() const
{
    return m_outlets.whenTaken && wordOf(m_outlets.whenTaken) == QLatin1String("sync");
}

// A sync is no value of its own here: the word "sync" falls through to Rename like an unknown one,
// and isSync() carries it into the choices separately.
OutputNaming::WhenTaken ChoiceControls::resolveWhenTaken() const
{
    const QString word = m_outlets.whenTaken ? wordOf(m_outlets.whenTaken) : QString();
    if (word == QLatin1String("skip"))
        return OutputNaming::WhenTaken::Skip;
    if (word == QLatin1String("replace"))
        return OutputNaming::WhenTaken::Replace;
    return OutputNaming::WhenTaken::Rename;
}

// Whether the field is enabled is itself the record that the rate is taken: the options, the check
// and the stored switch read it rather than the check box. As this flips the state instead of
// setting it, it must run once per click, or box and field fall out of step.
void ChoiceControls::toggleFromSampleRate()
{
    m_outlets.fromSampleRate->setEnabled(!m_outlets.fromSampleRate->isEnabled());
}

void ChoiceControls::toggleToSampleRate()
{
    m_outlets.toSampleRate->setEnabled(!m_outlets.toSampleRate->isEnabled());
}

// Builds the input options anew from the controls and keeps them in a member, which batchChoices()
// then copies. The rate's text is passed along with whether its field is enabled.
void ChoiceControls::fillInputFormatOptions()
{
    m_inputFormatOptions = OptionWords::inputOptions(
        {resolveFromFormat(), resolveFromDataEncoding(), resolveFromDataSize(),
         m_outlets.volume->text(), m_outlets.fromSampleRate->isEnabled(),
         m_outlets.fromSampleRate->text()});
}

void ChoiceControls::fillOutputFormatOptions()
{
    const bool rateEnabled = m_outlets.toSampleRate->isEnabled();
    if (rateEnabled)
        m_platform.diagnostic(QStringLiteral("Adding"));
    m_outputFormatOptions = OptionWords::outputOptions(
        {resolveToFormat(), resolveToDataEncoding(), resolveToDataSize(), rateEnabled,
         m_outlets.toSampleRate->text(), resolveChannels(), resolveQuality()});
}

// Returns the first thing that would stop a batch, with what to do about it, or nothing when the
// choices fit together. It only reads the controls, so it can be asked at any time after they are
// set.
std::optional<ChoiceControls::Problem> ChoiceControls::problem() const
{
    // A rate whose field is disabled is not used, so its text may be anything.
    for (const QLineEdit *field : {m_outlets.fromSampleRate, m_outlets.toSampleRate})
        if (field->isEnabled() && !OptionWords::isSampleRate(field->text()))
            return Problem{tr("%1: \u201c%2\u201d is not a sample rate")
                               .arg(field->accessibleName(), field->text()),
                           tr("Give a positive number of samples per second, such as 44100 or "
                              "44.1k, or turn the sample rate off.")};
    // Only outputs beside their inputs clash with a sync; a copied folder tree and names from tags
    // both pass.
    if (isSync() && resolvePlacement() == OutputNaming::Placement::BesideInput)
        return Problem{tr("A sync keeps an output folder"),
                       tr("Choose where outputs go in the output folder, or another choice than "
                          "keeping the folder in sync.")};
    // A scratch set of choices: the loudness controls add theirs just as they do in
    // batchChoices(), so the checks below judge what a batch would get.
    Batch::Choices loudness;
    if (m_outlets.loudness)
        m_outlets.loudness->addTo(loudness);
    if (isSync() && loudness.replayGain)
        return Problem{tr("A sync cannot write ReplayGain tags"),
                       tr("Album gains are written into outputs after they are made, which a "
                          "later sync would take for changes made by hand. Turn off Write "
                          "ReplayGain tags, or choose another choice than keeping the folder in "
                          "sync.")};
    // The clash needs all three: copying turned on, a lossy output type, and a gain or
    // normalisation to apply. With a lossless output type the switch does not matter here.
    if (m_outlets.copyLossySwitch && m_outlets.copyLossySwitch->isChecked() &&
        LossyTypes::isLossyOutput(resolveToFormat()) &&
        (loudness.replayGain || loudness.normalizeTo))
        return Problem{tr("Lossy files copied as they are keep their loudness and tags"),
                       tr("Turn off Copy lossy files as they are, or the ReplayGain tags and "
                          "normalisation.")};
    if (m_outlets.alsoCopy)
        for (const QString &pattern : AudioFiles::NamePatterns::split(m_outlets.alsoCopy->text()))
            if (const QString why = AudioFiles::NamePatterns::problem(pattern); !why.isEmpty())
                return Problem{tr("Also copy: %1").arg(why),
                               tr("Give names or patterns such as cover.jpg or *.cue, apart by "
                                  "spaces.")};
    // A field with nothing but spaces counts as empty and passes. The message quotes the text as
    // it was typed.
    const QString volume = m_outlets.volume->text().trimmed();
    if (!volume.isEmpty() && !OptionWords::isVolume(volume))
        return Problem{tr("%1: \u201c%2\u201d is not a number")
                           .arg(m_outlets.volume->accessibleName(), m_outlets.volume->text()),
                       tr("Give a factor such as 0.5 or 2, or leave the field empty.")};
    return std::nullopt;
}

// Gathers what a batch needs from the controls as they stand now, so later changes do not reach
// the returned copy. It checks nothing itself; problem() does that.
Batch::Choices ChoiceControls::batchChoices()
{
    // Both must run before the options are copied below, or the batch would get those of an
    // earlier call.
    fillInputFormatOptions();
    fillOutputFormatOptions();
    Batch::Choices choices;
    choices.inputOptions = m_inputFormatOptions;
    choices.outputOptions = m_outputFormatOptions;
    choices.outputTypeTitle = resolveToFormat();
    choices.placement = resolvePlacement();
    choices.whenTaken = resolveWhenTaken();
    choices.namePattern = m_outlets.namePattern ? m_outlets.namePattern->text() : QString();
    choices.keepTags = m_outlets.keepTagsSwitch && m_outlets.keepTagsSwitch->isChecked();
    choices.verifyAll = m_outlets.verifyOutputs && m_outlets.verifyOutputs->isChecked();
    choices.sync = isSync();
    choices.copyLossy = m_outlets.copyLossySwitch && m_outlets.copyLossySwitch->isChecked();
    if (m_outlets.alsoCopy)
        choices.alsoCopy = AudioFiles::NamePatterns::split(m_outlets.alsoCopy->text());
    choices.forDevices = m_outlets.forDevices && m_outlets.forDevices->isChecked();
    // Without its switch this one is on, unlike the other switches here, which count as off when
    // their control is missing.
    choices.splitCue = !m_outlets.splitCueSwitch || m_outlets.splitCueSwitch->isChecked();
    if (m_outlets.loudness)
        m_outlets.loudness->addTo(choices);
    // The stall time has no control here and comes straight from the settings.
    choices.stallSeconds = m_settings.stallSeconds();
    return choices;
}
