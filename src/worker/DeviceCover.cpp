// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeviceCover.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <flacpicture.h>

namespace DeviceCover
{

namespace
{

// A JPEG whose frame is progressive (SOF2) rather than baseline; its markers up to the scan.
bool progressive(const QByteArray &jpeg)
{
    // The walk starts after the two-byte start-of-image marker, and each turn expects a segment of
    // 0xff, a marker byte and a big-endian length.
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && quint8(jpeg.at(at)) == 0xff) {
        const quint8 marker = quint8(jpeg.at(at + 1));
        if (marker == 0xc2)
            return true;
        if (marker == 0xda)
            break;
        // The length counts its own two bytes but not the marker's two: a segment at 2 with length
        // 16 leads to 20.
        at += 2 + ((quint8(jpeg.at(at + 2)) << 8) | quint8(jpeg.at(at + 3)));
    }
    return false;
}

} // namespace

// Both ways to return false come before the first setter, so a picture that fails here keeps its
// data and its fields.
bool fit(TagLib::FLAC::Picture &picture)
{
    const QByteArray data(picture.data().data(), qsizetype(picture.data().size()));
    QImage image;
    if (!image.loadFromData(data) || image.isNull())
        return false;
    const bool jpeg = data.startsWith("\xff\xd8\xff");
    if (jpeg && image.width() <= largestSide && image.height() <= largestSide &&
        !progressive(data)) {
        // The bytes stay, but the type and size are set from the decoded image, since the tag may
        // have stated others.
        picture.setMimeType("image/jpeg");
        picture.setWidth(image.width());
        picture.setHeight(image.height());
        return true;
    }
    // The longer side becomes 600 and the other follows: 1200 by 900 gives 600 by 450.
    if (image.width() > largestSide || image.height() > largestSide)
        image =
            image.scaled(largestSide, largestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // JPEG holds no transparency: what shows through is white.
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    // The painter is a temporary, so it has finished with the image before the image is saved.
    QPainter(&opaque).drawImage(0, 0, image);
    QByteArray written;
    QBuffer buffer(&written);
    if (!buffer.open(QIODevice::WriteOnly) || !opaque.save(&buffer, "JPEG", 90))
        return false;
    picture.setData(TagLib::ByteVector(written.constData(), unsigned(written.size())));
    picture.setMimeType("image/jpeg");
    picture.setWidth(opaque.width());
    picture.setHeight(opaque.height());
    picture.setColorDepth(24);
    picture.setNumColors(0);
    return true;
}

} // namespace DeviceCover
