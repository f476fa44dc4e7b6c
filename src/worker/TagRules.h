// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <tpropertymap.h>

// The tags an input gave, in the form the output's container keeps them, whatever TagLib's
// version would make of them by itself.
namespace TagRules
{

// MP4's trkn and disk and ID3's TRCK and TPOS hold a number and its total as "3/12": a total
// kept apart (TRACKTOTAL, TOTALTRACKS, DISCTOTAL, TOTALDISCS) joins its number there. For
// portable players and car stereos (forDevices), each field holds one value: several are joined
// by "; ". type is the output's bare type word ("m4a").
TagLib::PropertyMap forOutput(TagLib::PropertyMap properties, const QString &type, bool forDevices);

} // namespace TagRules
