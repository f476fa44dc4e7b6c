// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// One JSON object on one line, written by hand because a path's bytes that are not UTF-8 must
// come out as "\udcXX" escapes (what Python's os.fsdecode reads back to the same bytes), which
// QJsonDocument does not write.
class JsonLine
{
public:
    JsonLine &add(const QString &key, const QString &value);
    JsonLine &add(const QString &key, const QStringList &values);
    JsonLine &add(const QString &key, double value);
    JsonLine &add(const QString &key, int value);
    JsonLine &add(const QString &key, bool value);
    // A whole object as the value.
    JsonLine &add(const QString &key, const JsonLine &object);
    QString text() const { return QLatin1Char('{') + m_members + QLatin1Char('}'); }

    // The string as a JSON string, quotes included.
    static QString quoted(const QString &value);

private:
    JsonLine &member(const QString &key, const QString &json);
    QString m_members;
};
