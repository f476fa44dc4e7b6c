// SPDX-License-Identifier: GPL-3.0-or-later
#include "TagRules.h"

#include <QStringList>
#include <tstringlist.h>

namespace TagRules
{

namespace
{

bool keepsTotalWithNumber(const QString &type)
{
    static const QStringList types{QStringLiteral("m4a"), QStringLiteral("mp4"),
                                   QStringLiteral("m4b"), QStringLiteral("mp3")};
    return types.contains(type);
}

// Puts the first total found among totalKeys after the number under numberKey, unless the
// number carries one already, and drops the totals; without a number the totals stay as they are.
void joinTotal(TagLib::PropertyMap &properties, const char *numberKey,
               std::initializer_list<const char *> totalKeys)
{
    const auto number = properties.find(numberKey);
    if (number == properties.end() || number->second.isEmpty())
        return;
    TagLib::String total;
    for (const char *key : totalKeys) {
        const auto found = properties.find(key);
        if (found != properties.end() && !found->second.isEmpty()) {
            total = found->second.front().stripWhiteSpace();
            break;
        }
    }
    if (total.isEmpty())
        return;
    const TagLib::String first = number->second.front().stripWhiteSpace();
    if (first.find("/") < 0)
        number->second = TagLib::StringList(first + "/" + total);
    for (const char *key : totalKeys)
        properties.erase(key);
}

} // namespace

TagLib::PropertyMap forOutput(TagLib::PropertyMap properties, const QString &type, bool forDevices)
{
    if (keepsTotalWithNumber(type)) {
        joinTotal(properties, "TRACKNUMBER", {"TRACKTOTAL", "TOTALTRACKS"});
        joinTotal(properties, "DISCNUMBER", {"DISCTOTAL", "TOTALDISCS"});
    }
    if (forDevices)
        for (auto &[key, values] : properties)
            if (values.size() > 1)
                values = TagLib::StringList(values.toString("; "));
    return properties;
}

} // namespace TagRules
