#include "CachedFileStream.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr long moveChunk = 256 * 1024;

// Repeats a read or a write until all of size is done, the file ends or it fails; how much was
// done.
template <typename Call> long whole(long size, Call call)
{
    long done = 0;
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
        m_readOnly = m_fd < 0;
    }
    if (m_fd < 0)
        m_fd = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (m_fd >= 0 && ::fstat(m_fd, &info) == 0)
        m_length = long(info.st_size);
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

TagLib::ByteVector CachedFileStream::readBlock(unsigned long length)
{
    // Never past the end nor past the largest read; the length asked for may be any size.
    const unsigned long bounded = std::min<unsigned long>(length, largestRead);
    const long end =
        std::min(m_position + long(std::min<unsigned long>(bounded, m_length)), m_length);
    if (!isOpen() || end <= m_position)
        return {};
    if (end - m_position >= longRead) {
        TagLib::ByteVector bytes(static_cast<unsigned int>(end - m_position), 0);
        const long got = readAt(bytes.data(), end - m_position, m_position);
        bytes.resize(static_cast<unsigned int>(got));
        m_position += got;
        return bytes;
    }
    TagLib::ByteVector bytes;
    while (m_position < end) {
        const long index = m_position / blockSize;
        const TagLib::ByteVector &kept = block(index);
        const long offset = m_position - index * blockSize;
        if (offset >= long(kept.size()))
            break;
        const long taken = std::min(long(kept.size()) - offset, end - m_position);
        bytes.append(kept.mid(static_cast<unsigned int>(offset), static_cast<unsigned int>(taken)));
        m_position += taken;
    }
    return bytes;
}

void CachedFileStream::writeBlock(const TagLib::ByteVector &data)
{
    if (!isOpen() || m_readOnly)
        return;
    writeAt(data.data(), long(data.size()), m_position);
    m_position += long(data.size());
}

void CachedFileStream::insert(const TagLib::ByteVector &data, unsigned long start,
                              unsigned long replace)
{
    if (!isOpen() || m_readOnly)
        return;
    const long at = long(start);
    const long size = long(data.size());
    moveTail(at + long(replace), at + size);
    writeAt(data.data(), size, at);
    // Where TagLib's own stream leaves it: after the data when it fits the space it replaces,
    // else at the end, where moving the rest ended.
    m_position = size == long(replace) ? at + size : m_length;
}

void CachedFileStream::removeBlock(unsigned long start, unsigned long length)
{
    if (!isOpen() || m_readOnly)
        return;
    moveTail(long(start + length), long(start));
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

void CachedFileStream::seek(long offset, Position p)
{
    const long base = p == Beginning ? 0 : p == Current ? m_position : m_length;
    // As a file would, a seek to before the start leaves the position where it was.
    if (base + offset >= 0)
        m_position = base + offset;
}

long CachedFileStream::tell() const
{
    return m_position;
}

long CachedFileStream::length()
{
    return m_length;
}

void CachedFileStream::truncate(long length)
{
    if (!isOpen() || m_readOnly || length < 0)
        return;
    m_blocks.clear();
    if (::ftruncate(m_fd, length) == 0)
        m_length = length;
    else if (m_writeError == 0)
        m_writeError = errno;
}

const TagLib::ByteVector &CachedFileStream::block(long index)
{
    if (const auto kept = m_blocks.find(index); kept != m_blocks.end())
        return kept->second;
    if (m_blocks.size() >= mostBlocks)
        m_blocks.clear();
    TagLib::ByteVector bytes(static_cast<unsigned int>(blockSize), 0);
    bytes.resize(static_cast<unsigned int>(readAt(bytes.data(), blockSize, index * blockSize)));
    return m_blocks.emplace(index, bytes).first->second;
}

long CachedFileStream::readAt(char *to, long size, long at) const
{
    return whole(size, [&](long done) {
        return ::pread(m_fd, to + done, size_t(size - done), off_t(at + done));
    });
}

void CachedFileStream::writeAt(const char *from, long size, long at)
{
    m_blocks.clear();
    errno = 0;
    const long done = whole(size, [&](long written) {
        return ::pwrite(m_fd, from + written, size_t(size - written), off_t(at + written));
    });
    if (done < size && m_writeError == 0)
        m_writeError = errno != 0 ? errno : ENOSPC;
    m_length = std::max(m_length, at + done);
}

void CachedFileStream::moveTail(long source, long destination)
{
    if (source == destination)
        return;
    const long tail = std::max(0L, m_length - source);
    QByteArray buffer(int(std::min(moveChunk, tail)), Qt::Uninitialized);
    if (destination > source) {
        // From the end backwards, so that nothing is written over before it has been read.
        for (long left = tail; left > 0;) {
            const long size = std::min(moveChunk, left);
            left -= size;
            writeAt(buffer.constData(), readAt(buffer.data(), size, source + left),
                    destination + left);
        }
        return;
    }
    for (long done = 0; done < tail;) {
        const long got = readAt(buffer.data(), std::min(moveChunk, tail - done), source + done);
        if (got <= 0)
            break;
        writeAt(buffer.constData(), got, destination + done);
        done += got;
    }
    truncate(destination + tail);
}
