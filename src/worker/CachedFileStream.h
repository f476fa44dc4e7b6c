// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <cstddef>
#include <map>
#include <taglib.h>
#include <tiostream.h>

// TagLib 2 gives a stream's offsets as offset_t and its lengths as size_t; 1.x gave offsets as
// long, the start of an insert or a removal as unsigned long, and lengths as unsigned long.
#if TAGLIB_MAJOR_VERSION >= 2
using StreamOffset = TagLib::offset_t;
using StreamStart = TagLib::offset_t;
using StreamSize = std::size_t;
#else
using StreamOffset = long;
using StreamStart = unsigned long;
using StreamSize = unsigned long;
#endif

// A file for TagLib, read through a cache of blocks. TagLib finds its way through a header by
// many small seeks and reads over the same few blocks, and its own file stream asks the system
// for each of them (and for the file's length at every longer read): a hundred calls for one
// copy of a few tags. Here each block is read once. Whatever changes the file goes to it at once
// and drops what was kept, so that a read after it sees the file as it is.
class CachedFileStream : public TagLib::IOStream
{
public:
    // As TagLib's own stream does, a file that cannot be written is opened to be read.
    CachedFileStream(const QByteArray &path, bool readOnly);
    ~CachedFileStream() override;
    CachedFileStream(const CachedFileStream &) = delete;
    CachedFileStream &operator=(const CachedFileStream &) = delete;

    TagLib::FileName name() const override;
    TagLib::ByteVector readBlock(StreamSize length) override;
    void writeBlock(const TagLib::ByteVector &data) override;
    void insert(const TagLib::ByteVector &data, StreamStart start = 0,
                StreamSize replace = 0) override;
    void removeBlock(StreamStart start = 0, StreamSize length = 0) override;
    bool readOnly() const override;
    bool isOpen() const override;
    void seek(StreamOffset offset, Position p = Beginning) override;
    StreamOffset tell() const override;
    StreamOffset length() override;
    void truncate(StreamOffset length) override;

    // The errno of the first write that failed or was cut short (ENOSPC for a short one, as a
    // full disk gives); 0 while every write went through whole.
    int writeError() const { return m_writeError; }

    static constexpr StreamOffset blockSize = 16 * 1024;
    // The most one read gives: nothing a tag holds is larger, and a length read from a broken
    // file may be anything.
    static constexpr StreamOffset largestRead = 256L * 1024 * 1024;
    // A read this long (a cover picture) bypasses the cache.
    static constexpr StreamOffset longRead = 4 * blockSize;
    static constexpr std::size_t mostBlocks = 64;

private:
    const TagLib::ByteVector &block(StreamOffset index);
    StreamOffset readAt(char *to, StreamOffset size, StreamOffset at) const;
    void writeAt(const char *from, StreamOffset size, StreamOffset at);
    // Moves everything from source to the end so that it starts at destination; moved back,
    // the file ends where it now ends.
    void moveTail(StreamOffset source, StreamOffset destination);

    QByteArray m_path;
    int m_fd = -1;
    bool m_readOnly = true;
    std::map<StreamOffset, TagLib::ByteVector> m_blocks;
    StreamOffset m_position = 0;
    StreamOffset m_length = 0;
    int m_writeError = 0;
};
