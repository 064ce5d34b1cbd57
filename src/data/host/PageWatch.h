#pragma once

#include "data/host/JetPages.h"

#include <QtGlobal>
#include <cstdint>
#include <memory>
#include <vector>

// How a read of the Access file is kept whole while Dentora writes it, page
// by page and with no lock a reader could take: the reader sees the file
// through a HostFile, and every page it takes through RecordingPages, which
// can tell afterwards whether any page it gave has changed since.
namespace jet {

// What the file system says of the file, and a hash of a few pages that most
// writes touch (the tables' definitions and page maps): the time alone misses
// writes that fall in one tick of a coarse clock, or a time that a writer's
// open handle updates late.
struct FileStamp
{
    qint64 size = -1;
    qint64 modified = 0; // nanoseconds, as the file system gives them
    std::uint64_t probe = 0;
    bool operator==(const FileStamp &o) const = default;
};

// The file behind the reader. The real one is a thin adapter over the file
// on disk; a test puts one between that changes pages at any point of a read.
class HostFile
{
public:
    virtual ~HostFile() = default;
    // Size and modification time now (size -1 when the file cannot be looked at).
    virtual FileStamp stamp() = 0;
    // The file opened for one read, its page count fixed while it is open;
    // null when it cannot be opened.
    virtual std::unique_ptr<PageSource> open() = 0;
    // The probe of FileStamp over these pages as they stand.
    virtual std::uint64_t probe(const std::vector<std::uint32_t> &pages);
};

// Every page read from source, each remembered by the hash of the bytes it
// first gave. A page that gives other bytes later in the same read, or when
// checked afterwards, was written meanwhile.
class RecordingPages : public PageSource
{
public:
    explicit RecordingPages(PageSource &source);
    std::uint32_t pageCount() const override { return m_source.pageCount(); }
    bool read(std::uint32_t page, unsigned char *buf) override;

    // Reads every page given so far again, straight from the source: true
    // when each still holds the bytes it gave.
    bool unchanged();
    std::size_t pagesRead() const { return m_order.size(); }
    // The hash of the bytes the page gave (reading it now if it gave none yet).
    std::uint64_t hashOf(std::uint32_t page);

private:
    PageSource &m_source;
    std::vector<std::uint64_t> m_hash; // per page, valid where m_seen
    std::vector<bool> m_seen;
    std::vector<std::uint32_t> m_order;
    bool m_changed = false;
};

// A hash of the given pages (0 for a page that cannot be read): as they stand
// in pages, or as a recorded read found them.
std::uint64_t probeHash(PageSource &pages, const std::vector<std::uint32_t> &probe);
std::uint64_t probeHash(RecordingPages &pages, const std::vector<std::uint32_t> &probe);

} // namespace jet
