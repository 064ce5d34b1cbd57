// An aged Access file with damaged bytes: the input is a list of edits (page,
// offset in the page, new byte), so every run is a whole file that is wrong
// only where the fuzzer chose. The catalog, every table's definition, page map
// and rows are read, and every value decoded (long values followed); a
// damaged file may only end in jet::Damaged.

#include "data/host/JetPages.h"
#include "data/host/JetValues.h"

#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Original
{
    std::vector<unsigned char> bytes;
    std::vector<size_t> pages; // the pages a reader follows: definitions, maps, data
};

const Original &original()
{
    static const Original file = [] {
        QFile f(QStringLiteral(HOST_FIXTURES "/aged-edge-pw.mdb"));
        if (!f.open(QIODevice::ReadOnly))
            std::abort();
        const QByteArray all = f.readAll();
        Original o{std::vector<unsigned char>(all.begin(), all.end()), {}};
        for (size_t p = 0; p < o.bytes.size() / jet::PageSize; ++p) {
            const unsigned char type = o.bytes[p * jet::PageSize];
            if (p == 0 || type == 0x01 || type == 0x02 || type == 0x05)
                o.pages.push_back(p);
        }
        return o;
    }();
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Original &o = original();
    std::vector<unsigned char> file = o.bytes;
    for (size_t i = 0; i + 5 <= size; i += 5) {
        const size_t page = o.pages[(data[i] | size_t(data[i + 1]) << 8) % o.pages.size()];
        const size_t offset = (data[i + 2] | size_t(data[i + 3]) << 8) % jet::PageSize;
        file[page * jet::PageSize + offset] = data[i + 4];
    }
    jet::MemoryPages source(file.data(), file.size());
    try {
        std::vector<jet::Field> fields;
        std::vector<unsigned char> page(jet::PageSize);
        for (const jet::CatalogTable &t : jet::readCatalogTables(source, true)) {
            try {
                jet::TableDef table = jet::readTableDef(source, t.page);
                table.name = t.name;
                jet::applyResultTypes(table, t.properties);
                for (const std::uint32_t n : jet::dataPages(source, table)) {
                    if (!source.read(n, page.data()))
                        continue;
                    jet::walkPage(
                        source, table, n, page.data(), fields,
                        [&](const jet::RowPlace &, const std::vector<jet::Field> &row) {
                            // Touch every value, so a field outside its page shows.
                            volatile unsigned sum = 0;
                            for (const jet::Field &f : row)
                                for (int b = 0; b < f.size; ++b)
                                    sum = sum + f.data[b];
                            for (std::size_t c = 0; c < row.size(); ++c)
                                try {
                                    sum = sum +
                                          unsigned(
                                              jet::valueText(source, table, table.columns[c], row[c]).size());
                                } catch (const jet::Damaged &) {
                                }
                        });
                }
            } catch (const jet::Damaged &) {
            }
        }
    } catch (const jet::Damaged &) {
    }
    return 0;
}
