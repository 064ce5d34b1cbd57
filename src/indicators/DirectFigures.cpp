#include "indicators/DirectFigures.h"

#include "access/AccessCollation.h"
#include "access/AccessFunctions.h"
#include "access/DatabaseError.h"
#include "data/host/MdbHost.h"
#include "data/host/SqliteHost.h"
#include "data/uPontar_Adat.h"

#include <QHash>
#include <QThreadStorage>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

std::atomic<bool> g_enabled{true};

class Statement
{
public:
    Statement(sqlite3 *db, const QByteArray &sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
            fail();
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int i, const QByteArray &text)
    {
        sqlite3_bind_text(m_stmt, i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    void bind(int i, sqlite3_int64 v) { sqlite3_bind_int64(m_stmt, i, v); }
    void reset() { sqlite3_reset(m_stmt); }

    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail();
        return false;
    }

    bool isNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }
    bool isInteger(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_INTEGER; }
    sqlite3_int64 integer(int col) const { return sqlite3_column_int64(m_stmt, col); }
    std::string_view text(int col) const
    {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
        return p ? std::string_view(p, size_t(sqlite3_column_bytes(m_stmt, col))) : std::string_view();
    }

private:
    [[noreturn]] void fail() const { throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(m_db))); }

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// One read transaction for all the statements of a computation: each
// statement on its own would take and drop the file's lock and read its
// header again, once per patient looked up.
class ReadTransaction
{
public:
    explicit ReadTransaction(sqlite3 *db) : m_db(db), m_own(sqlite3_get_autocommit(db) != 0)
    {
        if (m_own && sqlite3_exec(db, "begin", nullptr, nullptr, nullptr) != SQLITE_OK)
            m_own = false;
    }
    ~ReadTransaction()
    {
        if (m_own)
            sqlite3_exec(m_db, "commit", nullptr, nullptr, nullptr);
    }
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

private:
    sqlite3 *m_db;
    bool m_own;
};

// The declared types the host schema gives the columns read here: the
// computation relies on the integer keys and the text columns' affinity.
bool hasHostColumnTypes(sqlite3 *db)
{
    struct Column
    {
        const char *table;
        const char *column;
        const char *type;
        bool key;
    };
    static const Column columns[] = {
        {"betegtorzs", "azonosito", "integer", true}, {"betegtorzs", "tajtip", "text", false},
        {"eset", "esetid", "integer", true},          {"eset", "betegid", "integer", false},
        {"eset", "felvdatum", "text", false},         {"eset", "rendelokod", "text", false},
        {"vegzettbeav", "esetid", "integer", false},  {"vegzettbeav", "beavkod", "text", false},
        {"vegzettbeav", "fogszam", "text", false},
    };
    for (const Column &c : columns) {
        const char *type = nullptr;
        int notNull = 0, key = 0;
        if (sqlite3_table_column_metadata(db, "main", c.table, c.column, &type, nullptr, &notNull, &key,
                                          nullptr) != SQLITE_OK)
            return false;
        if (!type || qstricmp(type, c.type) != 0 || bool(key) != c.key)
            return false;
    }
    return true;
}

QByteArray unquotedMonth(const QString &quoted)
{
    return quoted.mid(1, quoted.size() - 2).toUtf8();
}

// The first n characters (code points), as Left counts them.
std::string_view leftChars(std::string_view s, int n)
{
    size_t i = 0;
    for (int chars = 0; i < s.size() && chars < n; ++chars) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
            ++i;
    }
    return s.substr(0, i);
}

// ASCII case-insensitive equality, as the code index's NOCASE compares.
bool sameCode(std::string_view stored, const char *code)
{
    const size_t n = std::strlen(code);
    if (stored.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = stored[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
        if (c != code[i])
            return false;
    }
    return true;
}

// Texts looked up by a view of the statement's row, without a copy.
struct TextHash
{
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
template <typename T> using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

enum class CodeClass { None, Filling, RootCanal, Extraction };

// Every code here is plain ASCII without k or s, the letters whose capitals
// fold from other characters too; for such codes the NOCASE test of the code
// index is the access collation's equality.
const char *const FillingCodeList[] = {"TA100", "TA101", "TA102", "TA103"};
const char *const ExtractionCodeList[] = {"TA130", "TB131"};

struct Visit
{
    sqlite3_int64 patient = 0;
    int dateRank = -1; // the date's index; -1: the visit does not count
};

// Visits by id: a vector over the ids' range when they are dense (Dentora
// numbers visits as it records them), a hash otherwise.
class VisitTable
{
public:
    void build(std::vector<std::pair<sqlite3_int64, Visit>> &&visits)
    {
        if (visits.empty())
            return;
        sqlite3_int64 lo = visits.front().first, hi = lo;
        for (const auto &v : visits) {
            lo = std::min(lo, v.first);
            hi = std::max(hi, v.first);
        }
        m_lo = lo;
        m_hi = hi;
        if (hi - lo < sqlite3_int64(visits.size()) * 4 + 4096) {
            m_dense.assign(size_t(hi - lo + 1), Visit{});
            for (const auto &v : visits)
                m_dense[size_t(v.first - lo)] = v.second;
        } else {
            m_sparse.reserve(visits.size());
            for (const auto &v : visits)
                m_sparse.emplace(v.first, v.second);
        }
    }
    bool empty() const { return m_dense.empty() && m_sparse.empty(); }
    sqlite3_int64 lo() const { return m_lo; }
    sqlite3_int64 hi() const { return m_hi; }
    const Visit *find(sqlite3_int64 id) const
    {
        if (!m_dense.empty()) {
            if (id < m_lo || id > m_hi)
                return nullptr;
            const Visit &v = m_dense[size_t(id - m_lo)];
            return v.dateRank >= 0 ? &v : nullptr;
        }
        const auto it = m_sparse.find(id);
        return it == m_sparse.end() ? nullptr : &it->second;
    }

private:
    sqlite3_int64 m_lo = 0, m_hi = -1;
    std::vector<Visit> m_dense;
    std::unordered_map<sqlite3_int64, Visit> m_sparse;
};

// The patients whose TAJ type is '1', by id.
class PatientSet
{
public:
    void read(sqlite3 *db)
    {
        Statement s(db, "select azonosito from betegtorzs where tajtip = '1'");
        std::vector<sqlite3_int64> ids;
        while (s.step())
            ids.push_back(s.integer(0));
        if (ids.empty())
            return;
        const auto [mn, mx] = std::minmax_element(ids.begin(), ids.end());
        if (*mn >= 0 && *mx < sqlite3_int64(ids.size()) * 8 + (1 << 20)) {
            m_bits.assign(size_t(*mx + 1), false);
            for (const sqlite3_int64 id : ids)
                m_bits[size_t(id)] = true;
        } else {
            m_sorted = std::move(ids);
            std::sort(m_sorted.begin(), m_sorted.end());
        }
    }
    bool contains(sqlite3_int64 id) const
    {
        if (!m_bits.empty())
            return id >= 0 && id < sqlite3_int64(m_bits.size()) && m_bits[size_t(id)];
        return std::binary_search(m_sorted.begin(), m_sorted.end(), id);
    }

private:
    std::vector<bool> m_bits;
    std::vector<sqlite3_int64> m_sorted;
};

// A filled tooth: patient and tooth as the text's grouping tells them apart
// (teeth by the access collation, a missing tooth a group of its own).
std::string toothKey(sqlite3_int64 patient, bool noTooth, std::string_view tooth);

// A number for each (patient, tooth): short letter-free teeth ('11', '',
// missing) packed into an integer, any other through its collation key.
class ToothIds
{
public:
    int idOf(sqlite3_int64 patient, bool noTooth, std::string_view tooth)
    {
        if (noTooth || (tooth.size() <= 6 && isLetterFree(tooth))) {
            uint64_t packed = noTooth ? 0xFF : tooth.size();
            for (size_t i = 0; i < tooth.size() && !noTooth; ++i)
                packed |= uint64_t(static_cast<unsigned char>(tooth[i])) << (8 * (i + 1));
            const auto [it, added] = m_packed.try_emplace(Packed{patient, packed}, m_count);
            m_count += added;
            return it->second;
        }
        const auto [it, added] = m_other.try_emplace(toothKey(patient, false, tooth), m_count);
        m_count += added;
        return it->second;
    }
    size_t size() const { return size_t(m_count); }

private:
    // Digits, blanks and punctuation: the collation's key of such a text is
    // the text itself.
    static bool isLetterFree(std::string_view s)
    {
        for (const char ch : s) {
            const auto c = static_cast<unsigned char>(ch);
            if (c == 0 || c >= 0x80 || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'))
                return false;
        }
        return true;
    }
    struct Packed
    {
        sqlite3_int64 patient;
        uint64_t tooth;
        bool operator==(const Packed &) const = default;
    };
    struct PackedHash
    {
        size_t operator()(const Packed &p) const
        {
            return std::hash<uint64_t>()(uint64_t(p.patient) * 0x9E3779B97F4A7C15ULL ^ p.tooth);
        }
    };
    std::unordered_map<Packed, int, PackedHash> m_packed;
    TextMap<int> m_other;
    int m_count = 0;
};

std::string toothKey(sqlite3_int64 patient, bool noTooth, std::string_view tooth)
{
    std::string key(sizeof patient + 1, '\0');
    std::memcpy(key.data(), &patient, sizeof patient);
    key[sizeof patient] = noTooth ? '\1' : '\0';
    if (!noTooth)
        key += accsql::equalityKey(tooth);
    return key;
}

} // namespace

void setDirectFiguresEnabled(bool enabled)
{
    g_enabled = enabled;
}

bool directFiguresEnabled()
{
    return g_enabled;
}

namespace {
// The connection as it stands, without looking at the file again.
sqlite3 *currentConnection(TUniQuery *slot)
{
    if (!g_enabled || !slot || !slot->connection())
        return nullptr;
    HostBackend *backend = slot->connection()->backend();
    if (auto *host = dynamic_cast<SqliteHost *>(backend))
        return host->handle();
    if (auto *mdb = dynamic_cast<MdbHost *>(backend))
        return mdb->handle();
    return nullptr;
}
} // namespace

sqlite3 *directConnection(TUniQuery *slot)
{
    if (!g_enabled || !slot || !slot->connection())
        return nullptr;
    if (auto *mdb = dynamic_cast<MdbHost *>(slot->connection()->backend()))
        mdb->refreshIfChanged();
    return currentConnection(slot);
}

std::optional<QStringList> quotedListValues(const QString &list)
{
    QStringList values;
    qsizetype i = 0;
    const qsizetype n = list.size();
    auto skipBlanks = [&] {
        while (i < n && list[i].isSpace())
            ++i;
    };
    skipBlanks();
    while (i < n) {
        if (list[i] != u'\'')
            return std::nullopt;
        ++i;
        QString value;
        for (;;) {
            if (i >= n)
                return std::nullopt;
            if (list[i] == u'\'') {
                if (i + 1 < n && list[i + 1] == u'\'') {
                    value += u'\'';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            value += list[i++];
        }
        values << value;
        skipBlanks();
        if (i < n) {
            if (list[i] != u',')
                return std::nullopt;
            ++i;
            skipBlanks();
            if (i >= n)
                return std::nullopt;
        }
    }
    if (values.isEmpty())
        return std::nullopt;
    return values;
}

std::optional<Indikator12Counts> directIndikator12(sqlite3 *db, const IndicatorContext &ctx,
                                                   const Period &period)
{
    const auto counts = directIndikator12Months(db, ctx, {period});
    if (!counts)
        return std::nullopt;
    return counts->front();
}

std::optional<std::vector<Indikator12Counts>>
directIndikator12Months(sqlite3 *db, const IndicatorContext &ctx, const std::vector<Period> &periods)
{
    const std::optional<QStringList> surgeries = quotedListValues(ctx.groupCodeList);
    const std::optional<QStringList> rootCanalValues = quotedListValues(RootCanalCodes(ctx.groupType));
    if (!db || periods.empty() || !surgeries || !rootCanalValues || !hasHostColumnTypes(db))
        return std::nullopt;
    std::vector<std::string> surgeryKeys;
    for (const QString &s : *surgeries)
        surgeryKeys.push_back(accsql::equalityKey(s.toUtf8().toStdString()));
    const ReadTransaction transaction(db);

    // Every period's months: its span and its filling window, unquoted.
    struct Months
    {
        QByteArray first, last, fillFrom, fillTo;
    };
    std::vector<Months> months;
    QByteArray first, last;
    for (const Period &p : periods) {
        const FillingWindow filling = fillingWindowOf(p);
        months.push_back({unquotedMonth(p.FirstMonth), unquotedMonth(p.LastMonth),
                          unquotedMonth(filling.from), unquotedMonth(filling.to)});
        if (first.isEmpty() || months.back().first < first)
            first = months.back().first;
        if (last.isEmpty() || months.back().last > last)
            last = months.back().last;
    }
    auto view = [](const QByteArray &b) { return std::string_view(b.constData(), size_t(b.size())); };
    // The month texts hold no letters; a date whose first eight characters lie
    // between two of them under the collation lies between them as bytes, the
    // range the translation adds too, so the date index serves the span.
    QByteArray afterLast = last;
    afterLast.back() = char(afterLast.back() + 1);

    // The periods' visits of the group's surgeries, each once, with its
    // patient and its date (each distinct date once).
    std::vector<std::pair<sqlite3_int64, Visit>> visits;
    std::vector<std::string> dates;
    TextMap<int> dateIndex;
    int lastDate = -1;
    TextMap<bool> surgeryTest;
    {
        Statement s(db, "select esetid, betegid, felvdatum, rendelokod from eset "
                        "where felvdatum >= ?1 and felvdatum < ?2");
        s.bind(1, first);
        s.bind(2, afterLast);
        while (s.step()) {
            if (!s.isInteger(0) || !s.isInteger(1) || s.isNull(3))
                continue;
            const std::string_view code = s.text(3);
            auto sit = surgeryTest.find(code);
            if (sit == surgeryTest.end()) {
                const std::string key = accsql::equalityKey(code);
                const bool in = std::find(surgeryKeys.begin(), surgeryKeys.end(), key) != surgeryKeys.end();
                sit = surgeryTest.emplace(std::string(code), in).first;
            }
            if (!sit->second)
                continue;
            // The rows come in date order: most have the date of the one before.
            const std::string_view date = s.text(2);
            if (lastDate < 0 || date != dates[size_t(lastDate)]) {
                auto dit = dateIndex.find(date);
                if (dit == dateIndex.end()) {
                    dit = dateIndex.emplace(std::string(date), int(dates.size())).first;
                    dates.emplace_back(date);
                }
                lastDate = dit->second;
            }
            visits.push_back({s.integer(0), Visit{s.integer(1), lastDate}});
        }
    }
    std::vector<Indikator12Counts> result(periods.size());
    if (visits.empty())
        return result;
    // Only now the patients, so that a month without visits reads none.
    PatientSet patients;
    patients.read(db);
    visits.erase(std::remove_if(visits.begin(), visits.end(),
                                [&patients](const auto &v) { return !patients.contains(v.second.patient); }),
                 visits.end());
    if (visits.empty())
        return result;

    // Date ranks: the position in the collation's order (equal dates share
    // one), and each date's month as Left reads it.
    std::vector<int> order(dates.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return accsql::compareText(dates[size_t(a)], dates[size_t(b)]) < 0; });
    std::vector<int> rank(dates.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const bool same =
            i > 0 && accsql::compareText(dates[size_t(order[i - 1])], dates[size_t(order[i])]) == 0;
        rank[size_t(order[i])] = same ? rank[size_t(order[i - 1])] : int(i);
    }

    VisitTable table;
    table.build(std::move(visits));

    // The codes' entries of the visits' id range, from the code index: each
    // filled, treated or extracted tooth once, as the texts group them.
    std::vector<QByteArray> rootCanalCodes;
    for (const QString &c : *rootCanalValues)
        rootCanalCodes.push_back(c.toUtf8());
    QByteArray list;
    auto addCode = [&list](const QByteArray &c) {
        if (!list.isEmpty())
            list += ", ";
        list += '\'' + c + '\'';
    };
    for (const char *c : FillingCodeList)
        addCode(c);
    for (const QByteArray &c : rootCanalCodes)
        addCode(c);
    for (const char *c : ExtractionCodeList)
        addCode(c);

    struct Entry
    {
        int tooth;
        int date; // index into dates
        CodeClass kind;
    };
    std::vector<Entry> entries;
    ToothIds teeth;
    {
        Statement s(db, "select esetid, beavkod, fogszam from vegzettbeav where beavkod collate nocase in (" +
                            list + ") and esetid >= ?1 and esetid <= ?2");
        s.bind(1, table.lo());
        s.bind(2, table.hi());
        while (s.step()) {
            if (!s.isInteger(0))
                continue;
            const Visit *v = table.find(s.integer(0));
            if (!v)
                continue;
            const std::string_view code = s.text(1);
            CodeClass kind = CodeClass::None;
            for (const char *c : FillingCodeList)
                if (sameCode(code, c))
                    kind = CodeClass::Filling;
            for (const QByteArray &c : rootCanalCodes)
                if (sameCode(code, c.constData()))
                    kind = CodeClass::RootCanal;
            for (const char *c : ExtractionCodeList)
                if (sameCode(code, c))
                    kind = CodeClass::Extraction;
            const bool noTooth = s.isNull(2);
            // A treatment or extraction without a tooth matches no filled tooth.
            if (kind == CodeClass::None || (noTooth && kind != CodeClass::Filling))
                continue;
            entries.push_back({teeth.idOf(v->patient, noTooth, s.text(2)), v->dateRank, kind});
        }
    }

    // Each period from the same entries: a filled tooth is one with a filling
    // in the filling window; a root-canal treatment counts after its last
    // filling (the same day does not), an extraction anywhere in the period.
    std::vector<int> lastFilling(teeth.size());
    std::vector<char> rootCanal(teeth.size()), extraction(teeth.size());
    std::vector<char> inPeriod(dates.size()), inFilling(dates.size());
    for (size_t p = 0; p < periods.size(); ++p) {
        const Months &m = months[p];
        for (size_t d = 0; d < dates.size(); ++d) {
            const std::string_view month = leftChars(dates[d], 8);
            inPeriod[d] = accsql::compareText(month, view(m.first)) >= 0 &&
                          accsql::compareText(month, view(m.last)) <= 0;
            inFilling[d] = inPeriod[d] && accsql::compareText(month, view(m.fillFrom)) >= 0 &&
                           accsql::compareText(month, view(m.fillTo)) <= 0;
        }
        std::fill(lastFilling.begin(), lastFilling.end(), -1);
        std::fill(rootCanal.begin(), rootCanal.end(), 0);
        std::fill(extraction.begin(), extraction.end(), 0);
        for (const Entry &e : entries)
            if (e.kind == CodeClass::Filling && inFilling[size_t(e.date)])
                lastFilling[size_t(e.tooth)] = std::max(lastFilling[size_t(e.tooth)], rank[size_t(e.date)]);
        Indikator12Counts &c = result[p];
        for (const Entry &e : entries) {
            const int filled = lastFilling[size_t(e.tooth)];
            if (filled < 0 || !inPeriod[size_t(e.date)])
                continue;
            if (e.kind == CodeClass::RootCanal && rank[size_t(e.date)] > filled)
                rootCanal[size_t(e.tooth)] = 1;
            else if (e.kind == CodeClass::Extraction)
                extraction[size_t(e.tooth)] = 1;
        }
        for (size_t t = 0; t < teeth.size(); ++t) {
            if (lastFilling[t] < 0)
                continue;
            ++c.N;
            c.R += rootCanal[t];
            c.E += extraction[t];
        }
    }
    return result;
}

namespace {

// Codes the NOCASE tests compare exactly as the access collation does: plain
// ASCII without k or s.
bool nocaseIsExact(const QStringList &codes)
{
    for (const QString &c : codes)
        for (const QChar ch : c)
            if (ch.unicode() >= 0x80 || ch.toLower() == u'k' || ch.toLower() == u's' || ch.unicode() == 0)
                return false;
    return true;
}

// A date as DateExpr gives it to dateadd: the first ten characters read as a
// date in mode 0, the whole text otherwise.
bool visitDay(std::string_view text, int dateFormatMode, double &serial)
{
    if (dateFormatMode == 0) {
        if (!accsql::dates::parseText(leftChars(text, 10), serial))
            return false;
        serial = std::floor(serial);
        return true;
    }
    return accsql::dates::parseText(text, serial);
}

struct MonthVisit
{
    std::string date;
    bool onSide = false; // on the members' age side (block xa)
    double day = 0;      // the visit's day as DateExpr reads it
    int dayState = 0;    // 0 not yet, 1 read, -1 not a date
};

// The I03 and I04 members of one age side share the month's visits and the
// patients' visits before them, so both are counted in one pass; the second
// is kept for the call that asks for it next on the same connection, as long
// as the database has not changed.
struct KeptCounts
{
    sqlite3 *db = nullptr;
    qint64 generation = -1;
    IndicatorContext ctx;
    QString lastMonth;
    CareKind kind = CareKind::Fogko;
    CareCounts counts;
};
// Per thread, in Qt's thread storage rather than thread_local: MinGW-w64's GCC
// frees a thread_local's storage at thread exit before its destructor runs,
// which then frees the strings inside a second time (a corrupt heap on Windows).
QThreadStorage<std::optional<KeptCounts>> keptCounts;

// Changes whenever what the connection reads may have: another connection's
// commit to the file, or a new snapshot of the Access file.
qint64 generationOf(TUniQuery *slot, sqlite3 *db)
{
    if (auto *mdb = dynamic_cast<MdbHost *>(slot->connection()->backend()))
        return mdb->readCount();
    Statement s(db, "pragma data_version");
    return s.step() ? s.integer(0) : -1;
}

CareKind siblingOf(CareKind kind)
{
    switch (kind) {
    case CareKind::Fogko:
        return CareKind::Szures;
    case CareKind::Szures:
        return CareKind::Fogko;
    case CareKind::Barazda:
        return CareKind::Szures2;
    case CareKind::Szures2:
        break;
    }
    return CareKind::Barazda;
}

} // namespace

std::optional<CareCounts> directCareCounts(TUniQuery *slot, CareKind kind, const IndicatorContext &ctx,
                                           const QString &lastMonth)
{
    sqlite3 *db = directConnection(slot);
    const std::optional<QStringList> surgeries = quotedListValues(ctx.groupCodeList);
    if (!db || !surgeries || !hasHostColumnTypes(db))
        return std::nullopt;
    const qint64 generation = generationOf(slot, db);
    std::optional<KeptCounts> &stored = keptCounts.localData();
    if (stored && stored->db == db && stored->generation == generation && stored->kind == kind &&
        stored->lastMonth == lastMonth && stored->ctx.groupCodeList == ctx.groupCodeList &&
        stored->ctx.groupType == ctx.groupType && stored->ctx.dateFormatMode == ctx.dateFormatMode) {
        const CareCounts kept = stored->counts;
        stored.reset();
        return kept;
    }
    stored.reset();

    const CareKind kinds[2] = {kind, siblingOf(kind)};
    std::vector<QByteArray> careCodes[2];
    double days[2];
    for (int k = 0; k < 2; ++k) {
        const CareInstance &care = careOf(kinds[k]);
        QString codeText = care.codeList.mid(1, care.codeList.size() - 2);
        if (codeText == QLatin1String("%s"))
            codeText = AdultScreeningCodes();
        const std::optional<QStringList> codes = quotedListValues(codeText);
        if (!codes || !nocaseIsExact(*codes))
            return std::nullopt;
        for (const QString &c : *codes)
            careCodes[k].push_back(c.toUpper().toUtf8());
        days[k] = care.days;
    }
    const AgeSide side = careOf(kind).side;
    std::vector<std::string> surgeryKeys;
    for (const QString &s : *surgeries)
        surgeryKeys.push_back(accsql::equalityKey(s.toUtf8().toStdString()));

    // The month's visits of the group, each marked whether it is on the age
    // side (block xa) and whether the target group's further conditions hold
    // for it too (block ja). Those on the other side are kept for the dates of
    // their patients' visits only: the text may read those before it tests
    // the age.
    SqlText visits(QStringLiteral("select a.esetid, a.betegid, a.taj, a.felvdatum, iif("));
    visits << AgeAtVisit(side, ctx.dateFormatMode)
           << QStringLiteral(
                  ", 1, 0) as korcsoport, iif(a.terites <> '7S' and not b.torolve, 1, 0) as celcsoport")
           << QStringLiteral("from eset a")
           << QStringLiteral("left join betegtorzs b on a.betegid = b.azonosito")
           << SqlText(QStringLiteral("where a.rendelokod in (%s) and left(a.felvdatum, 8) = %s"),
                      {ctx.groupCodeList, lastMonth});
    slot->close();
    slot->sql = visits.text();
    slot->open();
    const QueryResult &rows = slot->result();
    // The Access file may have been read again for that query: go on with
    // the snapshot it ran on.
    db = currentConnection(slot);
    if (!db)
        return std::nullopt;
    const ReadTransaction transaction(db);

    std::unordered_map<sqlite3_int64, std::vector<MonthVisit>> byPatient;
    struct Target
    {
        sqlite3_int64 patient;
        bool hasPatient;
        bool noTaj;
        std::string taj;
    };
    std::vector<Target> targets;
    for (int r = 0; r < rows.rows; ++r) {
        const QVariant &patient = rows.at(r, 1);
        const QVariant &taj = rows.at(r, 2);
        const bool onSide = rows.at(r, 4).toInt() == 1;
        const bool isTarget = onSide && rows.at(r, 5).toInt() == 1;
        const bool hasPatient = !patient.isNull();
        if (isTarget)
            targets.push_back({hasPatient ? patient.toLongLong() : 0, hasPatient, taj.isNull(),
                               taj.isNull() ? std::string() : taj.toString().toStdString()});
        if (hasPatient && !rows.at(r, 3).isNull())
            byPatient[patient.toLongLong()].push_back({rows.at(r, 3).toString().toStdString(), onSide});
    }

    // The cares: each patient's visits up to the month (a care dated on or
    // before a visit of the month is before the text just past the month, also
    // as bytes), those of the group's surgeries, inside a month visit's window,
    // with one of the codes.
    QByteArray past = lastMonth.mid(1, lastMonth.size() - 2).toUtf8();
    past.back() = char(past.back() + 1);
    Statement history(db,
                      "select esetid, felvdatum, rendelokod from eset where betegid = ?1 and felvdatum < ?2");
    // The visit's codes compared here: an IN list would build its table again
    // at every run of the statement.
    Statement visitCodes(db, "select beavkod from vegzettbeav where esetid = ?1");
    auto caresOf = [&](sqlite3_int64 visit, bool found[2]) {
        visitCodes.reset();
        visitCodes.bind(1, visit);
        while (visitCodes.step())
            for (int k = 0; k < 2; ++k)
                for (const QByteArray &c : careCodes[k])
                    if (sameCode(visitCodes.text(0), c.constData()))
                        found[k] = true;
    };
    TextMap<bool> surgeryTest;
    std::unordered_map<sqlite3_int64, std::array<bool, 2>> done;
    constexpr double NotADay = -1e300;
    TextMap<double> parsedDays;
    for (auto &[patient, monthVisits] : byPatient) {
        history.reset();
        history.bind(1, patient);
        history.bind(2, past);
        bool found[2] = {false, false};
        while (history.step()) {
            // The text reads the dates of a patient's visits before it knows
            // whether they hold a care, so a date that is none may fail it:
            // let the text decide then.
            const std::string_view date = history.text(1);
            auto pit = parsedDays.find(date);
            if (pit == parsedDays.end()) {
                double d = 0;
                pit = parsedDays.emplace(std::string(date), accsql::dates::parseText(date, d) ? d : NotADay)
                          .first;
            }
            const double day = pit->second;
            if (day == NotADay)
                return std::nullopt;
            if ((found[0] && found[1]) || history.isNull(2) || !history.isInteger(0))
                continue;
            const std::string_view code = history.text(2);
            auto sit = surgeryTest.find(code);
            if (sit == surgeryTest.end()) {
                const std::string key = accsql::equalityKey(code);
                sit = surgeryTest
                          .emplace(std::string(code), std::find(surgeryKeys.begin(), surgeryKeys.end(),
                                                                key) != surgeryKeys.end())
                          .first;
            }
            if (!sit->second)
                continue;
            bool inWindow[2] = {false, false};
            for (MonthVisit &m : monthVisits) {
                if (accsql::compareText(date, m.date) > 0)
                    continue;
                if (m.dayState == 0) {
                    const bool ok = visitDay(m.date, ctx.dateFormatMode, m.day) &&
                                    accsql::dates::inRange(m.day - days[0]) &&
                                    accsql::dates::inRange(m.day - days[1]);
                    m.dayState = ok ? 1 : -1;
                }
                if (m.dayState < 0)
                    return std::nullopt;
                if (!m.onSide)
                    continue;
                for (int k = 0; k < 2; ++k)
                    if (day > m.day - days[k])
                        inWindow[k] = true;
            }
            if ((!inWindow[0] || found[0]) && (!inWindow[1] || found[1]))
                continue;
            bool cares[2] = {false, false};
            caresOf(history.integer(0), cares);
            for (int k = 0; k < 2; ++k)
                found[k] = found[k] || (inWindow[k] && cares[k]);
        }
        done[patient] = {found[0], found[1]};
    }
    history.reset();
    visitCodes.reset();

    CareCounts counts[2];
    for (int k = 0; k < 2; ++k) {
        std::unordered_map<std::string, bool> tajDone; // distinct TAJ (access collation) -> with the care
        bool nullTaj = false, nullTajDone = false;
        for (const Target &t : targets) {
            const auto it = t.hasPatient ? done.find(t.patient) : done.end();
            const bool withCare = it != done.end() && it->second[size_t(k)];
            if (t.noTaj) {
                nullTaj = true;
                nullTajDone = nullTajDone || withCare;
                continue;
            }
            bool &d = tajDone[accsql::equalityKey(t.taj)];
            d = d || withCare;
        }
        counts[k].N = int(tajDone.size()) + (nullTaj ? 1 : 0);
        for (const auto &t : tajDone)
            counts[k].D += t.second;
        counts[k].D += nullTajDone ? 1 : 0;
    }
    stored = KeptCounts{db, generation, ctx, lastMonth, kinds[1], counts[1]};
    return counts[0];
}
