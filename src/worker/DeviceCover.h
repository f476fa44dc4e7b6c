// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace TagLib::FLAC
{
class Picture;
}

// A cover as portable players and car stereos show it: a baseline JPEG of at most 600 pixels a
// side. Many read no PNG, no progressive JPEG, and give up on a large picture.
namespace DeviceCover
{

constexpr int largestSide = 600;

// Makes the picture so, scaled by Qt where it is larger, keeping its kind and description; one
// that is so already is left as it is. False when Qt cannot read it.
bool fit(TagLib::FLAC::Picture &picture);

} // namespace DeviceCover
