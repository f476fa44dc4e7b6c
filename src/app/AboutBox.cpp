// SPDX-License-Identifier: GPL-3.0-or-later
#include "AboutBox.h"

#include <QRegularExpression>

// Shows the box with a placeholder text and replaces it once a child process has told the SoX
// version, so that opening it does not wait. With no program given, the text is final and no
// process starts. Otherwise one of two slots sets the text again, when the process ends or when it
// cannot start. Both are connected before the start, and both build the whole page anew through
// textFor.
AboutBox::AboutBox(const QString &soxProgram, QWidget *parent) : QMessageBox(parent)
{
    setWindowTitle(tr("About Batch Converter"));
    setIconPixmap(windowIcon().pixmap(64, 64));
    setTextFormat(Qt::RichText);
    setStandardButtons(QMessageBox::Close);
    if (soxProgram.isEmpty()) {
        setText(textFor(tr("not found")));
        return;
    }
    setText(textFor(tr("looking\u2026")));
    connect(&m_sox, &QProcess::finished, this, [this] {
        // "sox:      SoX v14.4.2" → "14.4.2", which follows "SoX: " in the text.
        static const QRegularExpression version(QStringLiteral("SoX v(\\S+)"));
        const QRegularExpressionMatch match =
            version.match(QString::fromLocal8Bit(m_sox.readAllStandardOutput()));
        setText(textFor(match.hasMatch() ? match.captured(1) : tr("unknown")));
    });
    // A program that cannot start sends no finished signal, so without this slot the placeholder
    // would stay. A crash is left to the slot above, as finished follows it.
    connect(&m_sox, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            setText(textFor(tr("not found")));
    });
    m_sox.start(soxProgram, {QStringLiteral("--version")});
}

QString AboutBox::textFor(const QString &soxVersion)
{
    // Both values go in with one arg call, so a percent sign in the version is not taken for a
    // placeholder.
    return tr("<h3>Batch Converter %1</h3>"
              "<p>SoX: %2</p>"
              "<p>Licence: GPL-3.0-or-later. Batch Converter is free software: you may share "
              "and change it under the terms of the <a "
              "href=\"https://www.gnu.org/licenses/gpl-3.0.html\">GNU General Public "
              "License</a>, version 3 or (at your choice) any later version. It comes with no "
              "warranty.</p>"
              "<p><b>How a batch works.</b> Each file is converted by a sox process of its own, "
              "as many at once as Parallel conversions says. Outputs go to the output folder "
              "(or beside each input, or into a copy of the folder tree), named after the input "
              "with the new type's extension. Nothing is ever written over: a taken name gets "
              "the next number, is skipped, or is replaced only once its new file is whole, as "
              "\u201cIf the file exists\u201d says. A file counts as converted only "
              "when sox succeeded and its output is as long as its input. With Keep tags, the "
              "input's tags and cover pictures are copied to the output.</p>")
        .arg(QStringLiteral(BATCH_CONVERTER_VERSION), soxVersion.toHtmlEscaped());
}
