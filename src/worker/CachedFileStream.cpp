// SPDX-License-Identifier: GPL-3.0-or-later
#include "CachedFileStream.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Serves TagLib's calls from one descriptor with pread and pwrite, so the position is kept in
// m_position and the kernel's own is not used. Short reads are put together from cached blocks,
// long ones go straight to the file. Changes pass through writeAt and truncate, which empty the
// cache and keep m_length in step with the file. The calls that write return nothing to TagLib, so
// the first error is kept for the owner to ask for afterwards.
constexpr StreamOffset moveChunk = 256 * 1024;

// Repeats a read or a write until all of size is done, the file ends or it fails; how much was
// done.
template <typename Call> StreamOffset whole(StreamOffset size, Call call)
{
    // call is given the bytes done so far and goes on from there. A result below size means the
    // end of the file or an error.
    StreamOffset done = 0;
    while (done < size) {
        const ssize_t moved = call(done);
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved <= 0)
            break;
        done += moved;
    }
    return done;
}

} // namespace

CachedFileStream::CachedFileStream(const QByteArray &path, bool readOnly) : m_path(path)
{
    if (!readOnly) {
        m_fd = ::open(m_path.constData(), O_RDWR | O_CLOEXEC);
        // A failed attempt to open for writing falls through to the read-only open below. When
        // readOnly was asked for, the member's default of true stands.
        m_readOnly = m_fd < 0;
    }
    if (m_fd < 0)
        m_fd = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    // Asked of the system only here; from then on writeAt and truncate keep it, so growth by
    // another program goes unseen.
    if (m_fd >= 0 && ::fstat(m_fd, &info) == 0)
        m_length = StreamOffset(info.st_size);
}

CachedFileStream::~CachedFileStream()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

TagLib::FileName CachedFileStream::name() const
{
    return m_path.constData();
}

TagLib::ByteVector CachedFileStream::readBlock(StreamSize length)
{
    // Never past the end nor past the largest read; the length asked for may be any size.
    const StreamOffset bounded =
        StreamOffset(std::min<StreamSize>(length, StreamSize(largestRead)));
    // In a file of 1000 bytes at position 900, a read of 500 ends at 1000 and gives 100 bytes. A
    // seek may have gone past the end; end then does not exceed the position and the read is
    // empty.
    const StreamOffset end = std::min(m_position + std::min(bounded, m_length), m_length);
    if (!isOpen() || end <= m_position)
        return {};
    if (end - m_position >= longRead) {
        TagLib::ByteVector bytes(static_cast<unsigned int>(end - m_position), 0);
        const StreamOffset got = readAt(bytes.data(), end - m_position, m_position);
        // The file may hold less than m_length says; the resize cuts off the zeros that were not
        // filled.
        bytes.resize(static_cast<unsigned int>(got));
        m_position += got;
        return bytes;
    }
    TagLib::ByteVector bytes;
    while (m_position < end) {
        const StreamOffset index = m_position / blockSize;
        // Position 20000 is byte 3616 of block 1. The reference is good only until the next call
        // of block(), which may empty the map.
        const TagLib::ByteVector &kept = block(index);
        const StreamOffset offset = m_position - index * blockSize;
        // A block cut short by the end of the file has nothing at this offset; without the break
        // the loop would not advance.
        if (offset >= StreamOffset(kept.size()))
            break;
        const StreamOffset taken = std::min(StreamOffset(kept.size()) - offset, end - m_position);
        bytes.append(kept.mid(static_cast<unsigned int>(offset), static_cast<unsigned int>(taken)));
        m_position += taken;
    }
    return bytes;
}

void CachedFileStream::writeBlock(const TagLib::ByteVector &data)
{
    if (!isOpen() || m_readOnly)
        return;
    writeAt(data.data(), StreamOffset(data.size()), m_position);
    m_position += StreamOffset(data.size());
}

void CachedFileStream::insert(const TagLib::ByteVector &data, StreamStart start, StreamSize replace)
{
    if (!isOpen() || m_readOnly)
        return;
    const StreamOffset at = StreamOffset(start);
    const StreamOffset size = StreamOffset(data.size());
    // The tail has to move before the data is written, or the data would overwrite bytes not yet
    // moved. Putting 10 bytes in place of 4 at 100 moves the tail from 104 to 110, then fills 100
    // to 109.
    moveTail(at + StreamOffset(replace), at + size);
    writeAt(data.data(), size, at);
    // Where TagLib's own stream leaves it: after the data when it fits the space it replaces,
    // else at the end, where moving the rest ended.
    m_position = size == StreamOffset(replace) ? at + size : m_length;
}

void CachedFileStream::removeBlock(StreamStart start, StreamSize length)
{
    if (!isOpen() || m_readOnly)
        return;
    moveTail(StreamOffset(start) + StreamOffset(length), StreamOffset(start));
    m_position = m_length;
}

bool CachedFileStream::readOnly() const
{
    return m_readOnly;
}

bool CachedFileStream::isOpen() const
{
    return m_fd >= 0;
}

void CachedFileStream::seek(StreamOffset offset, Position p)
{
    const StreamOffset base = p == Beginning ? 0 : p == Current ? m_position : m_length;
    // As a file would, a seek to before the start leaves the position where it was.
    if (base + offset >= 0)
        m_position = base + offset;
}

StreamOffset CachedFileStream::tell() const
{
    return m_position;
}

StreamOffset CachedFileStream::length()
{
    return m_length;
}

void CachedFileStream::truncate(StreamOffset length)
{
    if (!isOpen() || m_readOnly || length < 0)
        return;
    m_blocks.clear();
    if (::ftruncate(m_fd, length) == 0)
        m_length = length;
    else if (m_writeError == 0)
        m_writeError = errno;
}

const TagLib::ByteVector &CachedFileStream::block(StreamOffset index)
{
    if (const auto kept = m_blocks.find(index); kept != m_blocks.end())
        return kept->second;
    // A full cache, 64 blocks or 1 MB, is dropped whole; no order of use is kept.
    if (m_blocks.size() >= mostBlocks)
        m_blocks.clear();
    TagLib::ByteVector bytes(static_cast<unsigned int>(blockSize), 0);
    // The last block of a file is kept at its real, shorter size, which readBlock relies on to
    // find the end.
    bytes.resize(static_cast<unsigned int>(readAt(bytes.data(), blockSize, index * blockSize)));
    return m_blocks.emplace(index, bytes).first->second;
}

StreamOffset CachedFileStream::readAt(char *to, StreamOffset size, StreamOffset at) const
{
    return whole(size, [&](StreamOffset done) {
        return ::pread(m_fd, to + done, size_t(size - done), off_t(at + done));
    });
}

void CachedFileStream::writeAt(const char *from, StreamOffset size, StreamOffset at)
{
    m_blocks.clear();
    // A pwrite that returns 0 sets no errno, so an old value would be taken for the reason.
    errno = 0;
    const StreamOffset done = whole(size, [&](StreamOffset written) {
        return ::pwrite(m_fd, from + written, size_t(size - written), off_t(at + written));
    });
    if (done < size && m_writeError == 0)
        m_writeError = errno != 0 ? errno : ENOSPC;
    // Counts only what was really written; a write inside the file leaves the length alone.
    m_length = std::max(m_length, at + done);
}

void CachedFileStream::moveTail(StreamOffset source, StreamOffset destination)
{
    if (source == destination)
        return;
    const StreamOffset tail = std::max<StreamOffset>(0, m_length - source);
    QByteArray buffer(int(std::min(moveChunk, tail)), Qt::Uninitialized);
    if (destination > source) {
        // From the end backwards, so that nothing is written over before it has been read.
        for (StreamOffset left = tail; left > 0;) {
            // With 300 KB to move, the last 256 KB go first, then the 44 KB before them.
            const StreamOffset size = std::min(moveChunk, left);
            left -= size;
            writeAt(buffer.constData(), readAt(buffer.data(), size, source + left),
                    destination + left);
        }
        return;
    }
    // Towards the start the order is reversed: going forwards, each write lands on bytes already
    // read.
    for (StreamOffset done = 0; done < tail;) {
        const StreamOffset got =
            readAt(buffer.data(), std::min(moveChunk, tail - done), source + done);
        if (got <= 0)
            break;
        writeAt(buffer.constData(), got, destination + done);
        done += got;
    }
    // Drops the leftover end: removing 200 bytes at 100 from a file of 1000 moves 700 bytes from
    // 300 and cuts at 800.
    truncate(destination + tail);
}
