#include "data/host/PageWatch.h"

#include <cstring>

namespace jet {

RecordingPages::RecordingPages(PageSource &source)
    : m_source(source), m_hash(source.pageCount(), 0), m_seen(source.pageCount(), false)
{
}

namespace {
// Pages brought in one call: enough for a network's round trip to matter
// little, not so many that a read holds much memory.
constexpr std::uint32_t MaxRun = 64;
} // namespace

void RecordingPages::readAhead(const std::vector<std::uint32_t> &pages)
{
    std::vector<std::uint32_t> wanted;
    for (const std::uint32_t n : pages)
        if (n < m_seen.size() && !m_seen[n] && !m_ahead.count(n))
            wanted.push_back(n);
    std::vector<unsigned char> run;
    for (const auto &[first, count] : pageRuns(wanted, MaxRun)) {
        // A single page is read when it is wanted, as without a hint.
        if (count < 2)
            continue;
        run.resize(std::size_t(count) * PageSize);
        if (!m_source.readRun(first, count, run.data()))
            continue;
        for (std::uint32_t i = 0; i < count; ++i) {
            const unsigned char *p = run.data() + std::size_t(i) * PageSize;
            m_ahead[first + i].assign(p, p + PageSize);
        }
    }
}

bool RecordingPages::read(std::uint32_t page, unsigned char *buf)
{
    if (page >= m_seen.size())
        return false;
    if (const auto ahead = m_ahead.find(page); ahead != m_ahead.end()) {
        std::memcpy(buf, ahead->second.data(), PageSize);
        m_ahead.erase(ahead);
    } else if (!m_source.read(page, buf)) {
        return false;
    }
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
    std::vector<unsigned char> run;
    for (const auto &[first, count] : pageRuns(m_order, MaxRun)) {
        run.resize(std::size_t(count) * PageSize);
        if (!m_source.readRun(first, count, run.data())) {
            m_changed = true;
            return false;
        }
        for (std::uint32_t i = 0; i < count; ++i)
            if (pageHash(run.data() + std::size_t(i) * PageSize) != m_hash[first + i]) {
                m_changed = true;
                return false;
            }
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
