#pragma once

#include <QByteArray>
#include <map>
#include <tiostream.h>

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
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector &data) override;
    void insert(const TagLib::ByteVector &data, unsigned long start = 0,
                unsigned long replace = 0) override;
    void removeBlock(unsigned long start = 0, unsigned long length = 0) override;
    bool readOnly() const override;
    bool isOpen() const override;
    void seek(long offset, Position p = Beginning) override;
    long tell() const override;
    long length() override;
    void truncate(long length) override;

    // The errno of the first write that failed or was cut short (ENOSPC for a short one, as a
    // full disk gives); 0 while every write went through whole.
    int writeError() const { return m_writeError; }

    static constexpr long blockSize = 16 * 1024;
    // The most one read gives: nothing a tag holds is larger, and a length read from a broken
    // file may be anything.
    static constexpr long largestRead = 256L * 1024 * 1024;
    // A read this long (a cover picture) bypasses the cache.
    static constexpr long longRead = 4 * blockSize;
    static constexpr std::size_t mostBlocks = 64;

private:
    const TagLib::ByteVector &block(long index);
    long readAt(char *to, long size, long at) const;
    void writeAt(const char *from, long size, long at);
    // Moves everything from source to the end so that it starts at destination; moved back,
    // the file ends where it now ends.
    void moveTail(long source, long destination);

    QByteArray m_path;
    int m_fd = -1;
    bool m_readOnly = true;
    std::map<long, TagLib::ByteVector> m_blocks;
    long m_position = 0;
    long m_length = 0;
    int m_writeError = 0;
};
