// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCollator>
#include <QStringView>
#include <optional>
#include <vector>

// The order people read file names in: numbers by their value ("2" before "10"), letter case
// aside, as the user's language sorts them (English where the locale is C, whose collator would
// compare code points). Paths are ordered name by name, a folder's name with the "/" that follows
// it in the path, so that a folder's files stay together and the folder sits where "name/" sorts
// among its neighbours. Names that only the letter case or the like tells apart are ordered by
// their code points, so that the order never depends on the order a file system lists a folder
// in.
class NaturalOrder
{
public:
    NaturalOrder();

    // The positions of names (all different) in natural order; a folder's name with its "/".
    std::vector<size_t> sorted(const std::vector<QStringView> &names) const;
    // Whether path a comes before path b.
    bool less(QStringView a, QStringView b) const;

private:
    // The order of two names whose first difference is at position at, where it is in a number
    // of ASCII digits: the collator's, found without it; nothing where it takes the collator.
    static std::optional<bool> byNumber(QStringView a, QStringView b, qsizetype at);

    QCollator m_collator;
};
