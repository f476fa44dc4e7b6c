// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Batch.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class Settings;

// The window's loudness choices in one row: "Write ReplayGain tags", what makes an album, and
// "Normalise to … LUFS"; each remembered, and put into a batch's choices.
class LoudnessControls : public QWidget
{
    Q_OBJECT

public:
    explicit LoudnessControls(QWidget *parent = nullptr);

    // Puts back what was stored and remembers every later change; saved is told whether each
    // write to the store took.
    void restore(Settings &settings, const std::function<void(bool)> &saved);
    void addTo(Batch::Choices &choices) const;

private:
    void follow();

    QCheckBox *m_replayGain;
    QLabel *m_albumsLabel;
    QComboBox *m_albums;
    QCheckBox *m_normalize;
    QDoubleSpinBox *m_target;
};
