// pontar-mdb: an Access file's tables as the program's own reader sees them,
// for support and for checking the reader against other readers. Needs none
// of Dentora's tables.
//
//   pontar-mdb FILE [--password PW] --tables       name, live rows, columns per user table
//   pontar-mdb FILE [--password PW] --dump TABLE   the table as tab-separated text
//
// Without --password, the database password of pontar-admin.ini, as the other
// tools take it (a file without a password opens with any).

#include "access/DatabaseError.h"
#include "data/host/AccessHeader.h"
#include "data/host/JetPages.h"
#include "data/host/JetValues.h"
#include "data/platform/NumericLocale.h"
#include "data/platform/StandardOutput.h"
#include "data/settings/AdminSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <string>

namespace {

const char *const Usage = "usage: pontar-mdb FILE [--password PW] --tables | --dump TABLE";

int fail(const QString &message)
{
    std::fprintf(stderr, "pontar-mdb: %s\n", message.toLocal8Bit().constData());
    return 1;
}

// The whole output, written once the file has been read to the end: a file
// found damaged half way prints only the message.
class Out
{
public:
    void add(const std::string &s) { m_buf += s; }
    void add(char c) { m_buf += c; }
    bool finish()
    {
        return StandardOutput::write(QByteArrayView(m_buf.data(), qsizetype(m_buf.size()))) &&
               StandardOutput::finish();
    }

private:
    std::string m_buf;
};

int run(const QString &path, const QString &password, const QString *dump)
{
    const QString native = QDir::toNativeSeparators(path);
    const AccessHeader::Info info = AccessHeader::check(path, password);
    if (info.format == AccessHeader::Format::Jet3)
        return fail(QStringLiteral("'%1' is an Access 97 file; the reader reads Access 2000 and later files.")
                        .arg(native));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("'%1' could not be opened: %2").arg(native, file.errorString()));
    QByteArray held;
    const uchar *bytes = file.map(0, file.size());
    if (!bytes) {
        held = file.readAll();
        bytes = reinterpret_cast<const uchar *>(held.constData());
    }
    jet::MemoryPages pages(bytes, std::size_t(file.size()));
    Out out;
    QString table = QStringLiteral("the list of tables");
    try {
        const std::vector<jet::CatalogTable> catalog = jet::readCatalogTables(pages, dump != nullptr);
        std::vector<unsigned char> page(jet::PageSize);
        std::vector<jet::Field> fields;
        auto walk = [&](jet::TableDef &def, const jet::RowSink &sink) {
            for (const std::uint32_t n : jet::dataPages(pages, def)) {
                if (!pages.read(n, page.data()))
                    throw jet::Damaged{QStringLiteral("page %1 could not be read").arg(n)};
                jet::walkPage(pages, def, n, page.data(), fields, sink);
            }
        };
        if (!dump) {
            for (const jet::CatalogTable &t : catalog) {
                if (t.system)
                    continue;
                table = t.name;
                jet::TableDef def = jet::readTableDef(pages, t.page);
                def.name = t.name;
                std::uint64_t rows = 0;
                walk(def, [&rows](const jet::RowPlace &, const std::vector<jet::Field> &) { ++rows; });
                out.add(jet::escapedText(t.name) + '\t' + std::to_string(rows) + '\t' +
                        std::to_string(def.columns.size()) + '\n');
            }
            return out.finish() ? 0 : fail(QStringLiteral("standard output could not be written"));
        }
        const jet::CatalogTable *found = nullptr;
        for (const jet::CatalogTable &t : catalog)
            if (t.name.compare(*dump, Qt::CaseInsensitive) == 0)
                found = &t;
        if (!found)
            return fail(QStringLiteral("table %1 is not in '%2'.").arg(*dump, native));
        table = found->name;
        jet::TableDef def = jet::readTableDef(pages, found->page);
        def.name = found->name;
        jet::applyResultTypes(def, found->properties);
        for (std::size_t c = 0; c < def.columns.size(); ++c) {
            if (c)
                out.add('\t');
            out.add(jet::escapedText(def.columns[c].name));
        }
        out.add('\n');
        walk(def, [&](const jet::RowPlace &, const std::vector<jet::Field> &row) {
            for (std::size_t c = 0; c < def.columns.size(); ++c) {
                if (c)
                    out.add('\t');
                out.add(jet::valueText(pages, def, def.columns[c], row[c]));
            }
            out.add('\n');
        });
        return out.finish() ? 0 : fail(QStringLiteral("standard output could not be written"));
    } catch (const jet::Damaged &e) {
        return fail(
            QStringLiteral("The database '%1' could not be read: table %2: %3.").arg(native, table, e.why));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    NumericLocale::useC();
    QString path, password, table;
    bool tables = false, dump = false, havePassword = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--tables"))
            tables = true;
        else if (a == QLatin1String("--dump") && i + 1 < args.size())
            dump = true, table = args[++i];
        else if (a == QLatin1String("--password") && i + 1 < args.size())
            password = args[++i], havePassword = true;
        else if (!a.startsWith(QLatin1String("--")) && path.isEmpty())
            path = a;
        else
            return fail(QLatin1String(Usage));
    }
    if (path.isEmpty() || tables == dump)
        return fail(QLatin1String(Usage));
    if (!havePassword)
        password = AdminSettings::databasePassword();
    try {
        return run(path, password, dump ? &table : nullptr);
    } catch (const DatabaseError &e) {
        return fail(e.message());
    }
}
