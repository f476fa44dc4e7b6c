// SPDX-License-Identifier: GPL-3.0-or-later
#include "NaturalOrder.h"

#include <QLocale>
#include <algorithm>
#include <cstring>
#include <numeric>

namespace
{

QLocale collationLocale()
{
    return QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The name of path at the component that holds position at, with its "/" where one follows.
QStringView nameAt(QStringView path, qsizetype at)
{
    const char16_t *text = path.utf16();
    qsizetype start = at;
    while (start > 0 && text[start - 1] != u'/')
        --start;
    qsizetype end = at;
    while (end < path.size() && text[end] != u'/')
        ++end;
    return path.sliced(start, std::min(end + 1, path.size()) - start);
}

qsizetype firstDifference(QStringView a, QStringView b)
{
    const qsizetype shorter = std::min(a.size(), b.size());
    const char16_t *textA = a.utf16();
    const char16_t *textB = b.utf16();
    qsizetype at = 0;
    // Paths share long beginnings: eight characters at a time.
    while (at + 8 <= shorter && std::memcmp(textA + at, textB + at, 8 * sizeof(char16_t)) == 0)
        at += 8;
    while (at < shorter && textA[at] == textB[at])
        ++at;
    return at;
}

// The digits of the number that starts at start in text, without its leading zeros; nothing
// where no number of ASCII digits ends there before the end or a plain character.
std::optional<QStringView> numberAt(QStringView text, qsizetype start)
{
    const char16_t *chars = text.utf16();
    qsizetype end = start;
    while (end < text.size() && isDigit(chars[end]))
        ++end;
    // The collator ranks numbers of up to 254 digits by value.
    if (end == start || end - start > 200 || (end < text.size() && chars[end] >= 0x80))
        return std::nullopt;
    qsizetype first = start;
    while (first < end && chars[first] == u'0')
        ++first;
    return text.sliced(first, end - first);
}

} // namespace

NaturalOrder::NaturalOrder() : m_collator(collationLocale())
{
    m_collator.setNumericMode(true);
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

std::optional<bool> NaturalOrder::byNumber(QStringView a, QStringView b, qsizetype at)
{
    const char16_t *textA = a.utf16();
    qsizetype start = at;
    while (start > 0 && isDigit(textA[start - 1]))
        --start;
    // The collator reads the digits of every script as one number and passes over what both
    // names begin with; so the number must stand after a plain character (or first), where
    // nothing before it can change how it is read.
    if (start > 0 && textA[start - 1] >= 0x80)
        return std::nullopt;
    const std::optional<QStringView> numberA = numberAt(a, start);
    const std::optional<QStringView> numberB = numberAt(b, start);
    if (!numberA || !numberB)
        return std::nullopt;
    if (numberA->size() != numberB->size())
        return numberA->size() < numberB->size();
    const qsizetype digit = firstDifference(*numberA, *numberB);
    // Equal values ("01" and "1"): what follows tells them apart.
    if (digit == numberA->size())
        return std::nullopt;
    return numberA->at(digit) < numberB->at(digit);
}

namespace
{

// A name's first number where it can be compared as an integer: the text before it has no
// digit and ends in a plain character, and the number ends before a plain one or the end.
struct FirstNumber {
    qsizetype start = -1;
    quint64 value = 0;
};

FirstNumber firstNumber(QStringView name)
{
    const char16_t *text = name.utf16();
    qsizetype start = 0;
    while (start < name.size() && !isDigit(text[start]))
        ++start;
    if (start == name.size() || (start > 0 && text[start - 1] >= 0x80))
        return {};
    const std::optional<QStringView> digits = numberAt(name, start);
    // 19 digits and more may not fit.
    if (!digits || digits->size() > 18)
        return {};
    quint64 value = 0;
    for (const QChar digit : *digits)
        value = value * 10 + (digit.unicode() - u'0');
    return {start, value};
}

} // namespace

std::vector<size_t> NaturalOrder::sorted(const std::vector<QStringView> &names) const
{
    std::vector<size_t> order(names.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::vector<FirstNumber> numbers;
    numbers.reserve(names.size());
    for (const QStringView name : names)
        numbers.push_back(firstNumber(name));
    // A name's key is made the first time the collator is needed for it, and only then.
    std::vector<std::optional<QCollatorSortKey>> keys(names.size());
    const auto key = [&](size_t at) -> const QCollatorSortKey & {
        if (!keys[at])
            keys[at] =
                m_collator.sortKey(QString::fromRawData(names.at(at).data(), names.at(at).size()));
        return *keys[at];
    };
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const QStringView nameA = names[a];
        const QStringView nameB = names[b];
        // Most names of a folder differ first in a number ("track 2", "track 10").
        const FirstNumber &numberA = numbers[a];
        const FirstNumber &numberB = numbers[b];
        if (numberA.start >= 0 && numberA.start == numberB.start &&
            numberA.value != numberB.value &&
            std::memcmp(nameA.data(), nameB.data(), size_t(numberA.start) * sizeof(QChar)) == 0)
            return numberA.value < numberB.value;
        if (const std::optional<bool> first = byNumber(nameA, nameB, firstDifference(nameA, nameB)))
            return *first;
        const int collated = key(a).compare(key(b));
        return collated != 0 ? collated < 0 : nameA < nameB;
    });
    return order;
}

bool NaturalOrder::less(QStringView a, QStringView b) const
{
    const qsizetype at = firstDifference(a, b);
    if (at == a.size() && at == b.size())
        return false;
    // Only the first name that differs counts; the names before it are the same folders.
    const QStringView nameA = nameAt(a, at);
    const QStringView nameB = nameAt(b, at);
    if (const std::optional<bool> first = byNumber(nameA, nameB, at - (nameA.data() - a.data())))
        return *first;
    const int collated = m_collator.compare(nameA, nameB);
    return collated != 0 ? collated < 0 : nameA < nameB;
}
