#include "data/host/PageWatch.h"

namespace jet {

RecordingPages::RecordingPages(PageSource &source)
    : m_source(source), m_hash(source.pageCount(), 0), m_seen(source.pageCount(), false)
{
}

bool RecordingPages::read(std::uint32_t page, unsigned char *buf)
{
    if (page >= m_seen.size() || !m_source.read(page, buf))
        return false;
    const std::uint64_t h = pageHash(buf);
    if (!m_seen[page]) {
        m_seen[page] = true;
        m_hash[page] = h;
        m_order.push_back(page);
    } else if (m_hash[page] != h) {
        m_changed = true;
    }
    return true;
}

bool RecordingPages::unchanged()
{
    if (m_changed)
        return false;
    unsigned char buf[PageSize];
    for (const std::uint32_t page : m_order)
        if (!m_source.read(page, buf) || pageHash(buf) != m_hash[page]) {
            m_changed = true;
            return false;
        }
    return true;
}

std::uint64_t RecordingPages::hashOf(std::uint32_t page)
{
    if (page < m_seen.size() && m_seen[page])
        return m_hash[page];
    unsigned char buf[PageSize];
    return read(page, buf) ? m_hash[page] : 0;
}

namespace {
template <typename HashOf> std::uint64_t combined(const std::vector<std::uint32_t> &probe, HashOf hashOf)
{
    std::uint64_t h = 0;
    for (const std::uint32_t page : probe)
        h = h * 0x100000001b3ull ^ hashOf(page);
    return h;
}
} // namespace

std::uint64_t probeHash(PageSource &pages, const std::vector<std::uint32_t> &probe)
{
    unsigned char buf[PageSize];
    return combined(probe, [&](std::uint32_t page) {
        return page < pages.pageCount() && pages.read(page, buf) ? pageHash(buf) : 0;
    });
}

std::uint64_t probeHash(RecordingPages &pages, const std::vector<std::uint32_t> &probe)
{
    return combined(probe, [&](std::uint32_t page) { return pages.hashOf(page); });
}

std::uint64_t HostFile::probe(const std::vector<std::uint32_t> &pages)
{
    const std::unique_ptr<PageSource> source = open();
    return source ? probeHash(*source, pages) : 0;
}

} // namespace jet
