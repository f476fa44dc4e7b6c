// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoudnessControls.h"

#include "core/Loudness.h"
#include "core/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>

// Builds the loudness widgets, loads them from the settings and copies their state into a batch's
// choices. The constructor sets up the item words and the range that restore() relies on, and
// follow() enables the album and target controls only while their switches are on. restore() sets
// the values before it connects the saving handlers, so that loading writes nothing back; each
// call adds another set of handlers, so a second call would save each change twice.
LoudnessControls::LoudnessControls(QWidget *parent)
    : QWidget(parent), m_replayGain(new QCheckBox(tr("&Write ReplayGain tags"), this)),
      m_albumsLabel(new QLabel(tr("Albums:"), this)), m_albums(new QComboBox(this)),
      m_normalize(new QCheckBox(tr("Normalise to"), this)), m_target(new QDoubleSpinBox(this))
{
    setObjectName(QStringLiteral("loudnessControls"));
    m_replayGain->setObjectName(QStringLiteral("replayGainSwitch"));
    m_replayGain->setAccessibleName(tr("Write ReplayGain tags"));
    m_replayGain->setToolTip(
        tr("Measure each output's loudness and write its track and album gain and peak as "
           "ReplayGain tags (R128 gains in Opus), so that players can play every file and album "
           "equally loud"));
    m_albums->setObjectName(QStringLiteral("albumGrouping"));
    m_albums->setAccessibleName(tr("Albums"));
    m_albums->setToolTip(tr("Which files make one album for the album gain"));
    // The second argument is the word that is stored, looked up by restore() and compared by
    // addTo(); the label is translated and can change freely.
    m_albums->addItem(tr("By folder"), QStringLiteral("folder"));
    m_albums->addItem(tr("By album tags"), QStringLiteral("tag"));
    m_albumsLabel->setObjectName(QStringLiteral("albumGroupingLabel"));
    m_albumsLabel->setBuddy(m_albums);
    m_normalize->setObjectName(QStringLiteral("normalizeSwitch"));
    m_normalize->setAccessibleName(tr("Normalise"));
    m_normalize->setToolTip(
        tr("Bring each output to the same integrated loudness, measured first, with its true peak "
           "at most %1 dBTP (a limiter where the gain would clip it)")
            .arg(Loudness::truePeakCeiling));
    m_target->setObjectName(QStringLiteral("normalizeTarget"));
    m_target->setAccessibleName(tr("Normalisation target"));
    // The spin box clamps later values to this range, so a stored target outside it lands on the
    // nearer bound.
    m_target->setRange(Loudness::lowestTarget, Loudness::highestTarget);
    m_target->setDecimals(1);
    m_target->setSingleStep(0.5);
    m_target->setSuffix(tr(" LUFS"));
    // Two rows, so that the output format keeps its width.
    auto *rows = new QGridLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(m_replayGain, 0, 0);
    rows->addWidget(m_albumsLabel, 0, 1);
    rows->addWidget(m_albums, 0, 2);
    rows->addWidget(m_normalize, 1, 0);
    rows->addWidget(m_target, 1, 1, 1, 2, Qt::AlignLeft);
    rows->setColumnStretch(3, 1);
    connect(m_replayGain, &QCheckBox::toggled, this, &LoudnessControls::follow);
    connect(m_normalize, &QCheckBox::toggled, this, &LoudnessControls::follow);
    // toggled fires only on a change, so the initial unchecked state has to be applied here.
    follow();
}

// A disabled control keeps its value, so switching back on brings the earlier choice back.
void LoudnessControls::follow()
{
    m_albums->setEnabled(m_replayGain->isChecked());
    m_albumsLabel->setEnabled(m_replayGain->isChecked());
    m_target->setEnabled(m_normalize->isChecked());
}

void LoudnessControls::restore(Settings &settings, const std::function<void(bool)> &saved)
{
    m_replayGain->setChecked(settings.isOn(Settings::replayGain));
    m_normalize->setChecked(settings.isOn(Settings::normalize));
    // findData() gives -1 for a word that no item carries, which becomes 0, the "By folder" item.
    m_albums->setCurrentIndex(std::max(0, m_albums->findData(settings.text(Settings::albumBy))));
    // Text that is not a number reads as 0, which is then clamped like any other value.
    m_target->setValue(settings.text(Settings::normalizeTarget).toDouble());
    // The handlers hold settings by reference, so it must outlive this widget; saved is copied.
    connect(m_replayGain, &QCheckBox::toggled, this,
            [&settings, saved](bool on) { saved(settings.setOn(Settings::replayGain, on)); });
    connect(m_normalize, &QCheckBox::toggled, this,
            [&settings, saved](bool on) { saved(settings.setOn(Settings::normalize, on)); });
    connect(m_albums, &QComboBox::currentIndexChanged, this, [this, &settings, saved] {
        saved(settings.setText(Settings::albumBy, m_albums->currentData().toString()));
    });
    connect(m_target, &QDoubleSpinBox::valueChanged, this, [&settings, saved](double target) {
        saved(settings.setText(Settings::normalizeTarget, QString::number(target)));
    });
}

void LoudnessControls::addTo(Batch::Choices &choices) const
{
    choices.replayGain = m_replayGain->isChecked();
    choices.albumsByTags = m_albums->currentData().toString() == QLatin1String("tag");
    // With the switch off, normalizeTo stays as the caller passed it in.
    if (m_normalize->isChecked())
        choices.normalizeTo = m_target->value();
}
