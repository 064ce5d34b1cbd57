#include "indicators/DirectFigures.h"

#include "access/AccessCollation.h"
#include "access/AccessFunctions.h"
#include "access/DatabaseError.h"
#include "access/SqliteStatement.h"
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

// ASCII case-insensitive equality with an upper-case code, as the code
// index's NOCASE compares.
bool sameCode(std::string_view stored, std::string_view code)
{
    if (stored.size() != code.size())
        return false;
    for (size_t i = 0; i < code.size(); ++i) {
        char c = stored[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
        if (c != code[i])
            return false;
    }
    return true;
}

// Codes the NOCASE tests compare exactly as the access collation does: plain
// ASCII without k or s, the letters whose capitals fold from other characters
// too.
bool nocaseIsExact(const QStringList &codes)
{
    for (const QString &c : codes)
        for (const QChar ch : c)
            if (ch.unicode() >= 0x80 || ch.toLower() == u'k' || ch.toLower() == u's' || ch.unicode() == 0)
                return false;
    return true;
}

// A rule's code set as the NOCASE tests compare it.
class CodeSet
{
public:
    explicit CodeSet(const QStringList &codes)
    {
        for (const QString &c : codes)
            m_codes.push_back(c.toUpper().toStdString());
    }
    bool contains(std::string_view stored) const
    {
        for (const std::string &c : m_codes)
            if (sameCode(stored, c))
                return true;
        return false;
    }
    const std::vector<std::string> &codes() const { return m_codes; }

private:
    std::vector<std::string> m_codes;
};

// Texts looked up by a view of the statement's row, without a copy.
struct TextHash
{
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
template <typename T> using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

enum class CodeClass { None, Filling, RootCanal, Extraction };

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
        SqliteStatement s(db, QStringLiteral("select azonosito from betegtorzs where tajtip = '1'"));
        std::vector<sqlite3_int64> ids;
        while (s.next())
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
HostBackend *backendOf(TUniQuery *slot)
{
    if (!g_enabled || !slot || !slot->connection())
        return nullptr;
    return slot->connection()->backend();
}

// The connection as it stands, without looking at the file again.
sqlite3 *currentConnection(TUniQuery *slot)
{
    HostBackend *backend = backendOf(slot);
    return backend ? backend->snapshot() : nullptr;
}
} // namespace

sqlite3 *directConnection(TUniQuery *slot)
{
    HostBackend *backend = backendOf(slot);
    if (!backend)
        return nullptr;
    backend->bringUpToDate();
    return backend->snapshot();
}

namespace {

// Whether a stored surgery code is one of the group's, as the in-list compares
// it (the access collation), remembered per text.
class SurgeryTest
{
public:
    explicit SurgeryTest(const IndicatorContext &ctx)
    {
        for (const QString &s : ctx.surgeryCodes())
            m_keys.push_back(accsql::equalityKey(s.toUtf8().toStdString()));
    }
    bool operator()(std::string_view code)
    {
        auto it = m_known.find(code);
        if (it == m_known.end()) {
            const std::string key = accsql::equalityKey(code);
            it = m_known
                     .emplace(std::string(code), std::find(m_keys.begin(), m_keys.end(), key) != m_keys.end())
                     .first;
        }
        return it->second;
    }

private:
    std::vector<std::string> m_keys;
    TextMap<bool> m_known;
};

// ---------------------------------------------------------------- I01–I02

// A period's months, unquoted: its span and its filling window.
struct Months
{
    QByteArray first, last, fillFrom, fillTo;
};

std::string_view viewOf(const QByteArray &b)
{
    return std::string_view(b.constData(), size_t(b.size()));
}

// The cohort's visits of the group's surgeries, each once, with its patient
// and its date (each distinct date once, with its rank in the collation's
// order; equal dates share one).
struct CohortVisits
{
    VisitTable table;
    std::vector<std::string> dates;
    std::vector<int> rank;
};

std::vector<int> dateRanks(const std::vector<std::string> &dates)
{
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
    return rank;
}

// False when the span holds no visit of the cohort.
bool readCohortVisits(sqlite3 *db, const IndicatorContext &ctx, const QByteArray &first,
                      const QByteArray &afterLast, CohortVisits &out)
{
    std::vector<std::pair<sqlite3_int64, Visit>> visits;
    TextMap<int> dateIndex;
    int lastDate = -1;
    SurgeryTest inGroup(ctx);
    {
        SqliteStatement s(db, QStringLiteral("select esetid, betegid, felvdatum, rendelokod from eset "
                                             "where felvdatum >= ?1 and felvdatum < ?2"));
        s.bindText(1, first);
        s.bindText(2, afterLast);
        while (s.next()) {
            if (!s.isInteger(0) || !s.isInteger(1) || s.isNull(3) || !inGroup(s.text(3)))
                continue;
            // The rows come in date order: most have the date of the one before.
            const std::string_view date = s.text(2);
            if (lastDate < 0 || date != out.dates[size_t(lastDate)]) {
                auto dit = dateIndex.find(date);
                if (dit == dateIndex.end()) {
                    dit = dateIndex.emplace(std::string(date), int(out.dates.size())).first;
                    out.dates.emplace_back(date);
                }
                lastDate = dit->second;
            }
            visits.push_back({s.integer(0), Visit{s.integer(1), lastDate}});
        }
    }
    if (visits.empty())
        return false;
    // Only now the patients, so that a month without visits reads none.
    PatientSet patients;
    patients.read(db);
    visits.erase(std::remove_if(visits.begin(), visits.end(),
                                [&patients](const auto &v) { return !patients.contains(v.second.patient); }),
                 visits.end());
    if (visits.empty())
        return false;
    out.rank = dateRanks(out.dates);
    out.table.build(std::move(visits));
    return true;
}

// The tooth rule's codes of one group type.
struct ToothCodes
{
    CodeSet filling{fillingCodeSet()};
    CodeSet rootCanal;
    CodeSet extraction{extractionCodeSet()};
    explicit ToothCodes(int groupType) : rootCanal(rootCanalCodeSet(groupType)) {}

    CodeClass classOf(std::string_view code) const
    {
        if (extraction.contains(code))
            return CodeClass::Extraction;
        if (rootCanal.contains(code))
            return CodeClass::RootCanal;
        if (filling.contains(code))
            return CodeClass::Filling;
        return CodeClass::None;
    }
    // The in-list of the code index's statement.
    QByteArray inList() const
    {
        QByteArray list;
        for (const CodeSet *set : {&filling, &rootCanal, &extraction})
            for (const std::string &c : set->codes()) {
                if (!list.isEmpty())
                    list += ", ";
                list += '\'' + QByteArray::fromStdString(c) + '\'';
            }
        return list;
    }
};

struct ToothEntry
{
    int tooth;
    int date; // index into dates
    CodeClass kind;
};

// The codes' entries of the visits' id range, from the code index: each
// filled, treated or extracted tooth once, as the texts group them.
std::vector<ToothEntry> readToothEntries(sqlite3 *db, const CohortVisits &visits, const ToothCodes &codes,
                                         ToothIds &teeth)
{
    std::vector<ToothEntry> entries;
    SqliteStatement s(
        db, QString::fromUtf8(
                "select esetid, beavkod, fogszam from vegzettbeav where beavkod collate nocase in (" +
                codes.inList() + ") and esetid >= ?1 and esetid <= ?2"));
    s.bindInteger(1, visits.table.lo());
    s.bindInteger(2, visits.table.hi());
    while (s.next()) {
        if (!s.isInteger(0))
            continue;
        const Visit *v = visits.table.find(s.integer(0));
        if (!v)
            continue;
        const CodeClass kind = codes.classOf(s.text(1));
        const bool noTooth = s.isNull(2);
        // A treatment or extraction without a tooth matches no filled tooth.
        if (kind == CodeClass::None || (noTooth && kind != CodeClass::Filling))
            continue;
        entries.push_back({teeth.idOf(v->patient, noTooth, s.text(2)), v->dateRank, kind});
    }
    return entries;
}

// One period from the entries: a filled tooth is one with a filling in the
// filling window; a root-canal treatment counts after its last filling (the
// same day does not), an extraction anywhere in the period.
Indikator12Counts countPeriod(const std::vector<ToothEntry> &entries, size_t teeth,
                              const CohortVisits &visits, const Months &m)
{
    const std::vector<std::string> &dates = visits.dates;
    const std::vector<int> &rank = visits.rank;
    std::vector<char> inPeriod(dates.size()), inFilling(dates.size());
    for (size_t d = 0; d < dates.size(); ++d) {
        const std::string_view month = leftChars(dates[d], 8);
        inPeriod[d] = accsql::compareText(month, viewOf(m.first)) >= 0 &&
                      accsql::compareText(month, viewOf(m.last)) <= 0;
        inFilling[d] = inPeriod[d] && accsql::compareText(month, viewOf(m.fillFrom)) >= 0 &&
                       accsql::compareText(month, viewOf(m.fillTo)) <= 0;
    }
    std::vector<int> lastFilling(teeth, -1);
    std::vector<char> rootCanal(teeth), extraction(teeth);
    for (const ToothEntry &e : entries)
        if (e.kind == CodeClass::Filling && inFilling[size_t(e.date)])
            lastFilling[size_t(e.tooth)] = std::max(lastFilling[size_t(e.tooth)], rank[size_t(e.date)]);
    for (const ToothEntry &e : entries) {
        const int filled = lastFilling[size_t(e.tooth)];
        if (filled < 0 || !inPeriod[size_t(e.date)])
            continue;
        if (e.kind == CodeClass::RootCanal && rank[size_t(e.date)] > filled)
            rootCanal[size_t(e.tooth)] = 1;
        else if (e.kind == CodeClass::Extraction)
            extraction[size_t(e.tooth)] = 1;
    }
    Indikator12Counts c;
    for (size_t t = 0; t < teeth; ++t) {
        if (lastFilling[t] < 0)
            continue;
        ++c.N;
        c.R += rootCanal[t];
        c.E += extraction[t];
    }
    return c;
}

} // namespace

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
    if (!db || periods.empty() || !hasHostColumnTypes(db))
        return std::nullopt;
    const ToothCodes codes(ctx.groupType);
    if (!nocaseIsExact(fillingCodeSet() + rootCanalCodeSet(ctx.groupType) + extractionCodeSet()))
        return std::nullopt;
    const ReadTransaction transaction(db);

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
    // The month texts hold no letters; a date whose first eight characters lie
    // between two of them under the collation lies between them as bytes, the
    // range the translation adds too, so the date index serves the span.
    QByteArray afterLast = last;
    afterLast.back() = char(afterLast.back() + 1);

    std::vector<Indikator12Counts> result(periods.size());
    CohortVisits visits;
    if (!readCohortVisits(db, ctx, first, afterLast, visits))
        return result;
    ToothIds teeth;
    const std::vector<ToothEntry> entries = readToothEntries(db, visits, codes, teeth);
    for (size_t p = 0; p < periods.size(); ++p)
        result[p] = countPeriod(entries, teeth.size(), visits, months[p]);
    return result;
}

// ---------------------------------------------------------------- I03 and I04

namespace {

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

struct Target
{
    sqlite3_int64 patient;
    bool hasPatient;
    bool noTaj;
    std::string taj;
};

// The month's visits of the group, each marked whether it is on the age side
// (block xa) and whether the target group's further conditions hold for it
// too (block ja). Those on the other side are kept for the dates of their
// patients' visits only: the text may read those before it tests the age.
struct MonthRows
{
    std::unordered_map<sqlite3_int64, std::vector<MonthVisit>> byPatient;
    std::vector<Target> targets;
};

MonthRows monthRowsOf(const QueryResult &rows)
{
    MonthRows out;
    for (int r = 0; r < rows.rows; ++r) {
        const QVariant &patient = rows.at(r, 1);
        const QVariant &taj = rows.at(r, 2);
        const bool onSide = rows.at(r, 4).toInt() == 1;
        const bool isTarget = onSide && rows.at(r, 5).toInt() == 1;
        const bool hasPatient = !patient.isNull();
        if (isTarget)
            out.targets.push_back({hasPatient ? patient.toLongLong() : 0, hasPatient, taj.isNull(),
                                   taj.isNull() ? std::string() : taj.toString().toStdString()});
        if (hasPatient && !rows.at(r, 3).isNull())
            out.byPatient[patient.toLongLong()].push_back({rows.at(r, 3).toString().toStdString(), onSide});
    }
    return out;
}

// The two members counted together: their codes and windows.
struct CarePair
{
    CareKind kinds[2];
    CodeSet codes[2];
    double days[2];
};

using DoneByPatient = std::unordered_map<sqlite3_int64, std::array<bool, 2>>;

// A visit's date as the text reads it before it knows whether the visit
// holds a care, remembered per text; nothing when it is none.
class VisitDays
{
public:
    std::optional<double> operator()(std::string_view date)
    {
        auto it = m_days.find(date);
        if (it == m_days.end()) {
            double d = 0;
            it = m_days.emplace(std::string(date), accsql::dates::parseText(date, d) ? d : NotADay).first;
        }
        return it->second == NotADay ? std::nullopt : std::optional<double>(it->second);
    }

private:
    static constexpr double NotADay = -1e300;
    TextMap<double> m_days;
};

// Whether a care on day (date as stored) falls inside the window of one of
// the patient's month visits on the age side, for each member: on or before
// the visit, later than its day minus the member's days. False when a month
// visit's day, which the text reads, is none.
bool careWindows(std::string_view date, double day, std::vector<MonthVisit> &monthVisits,
                 const CarePair &pair, int dateFormatMode, bool inWindow[2])
{
    for (MonthVisit &m : monthVisits) {
        if (accsql::compareText(date, m.date) > 0)
            continue;
        if (m.dayState == 0) {
            const bool ok = visitDay(m.date, dateFormatMode, m.day) &&
                            accsql::dates::inRange(m.day - pair.days[0]) &&
                            accsql::dates::inRange(m.day - pair.days[1]);
            m.dayState = ok ? 1 : -1;
        }
        if (m.dayState < 0)
            return false;
        if (!m.onSide)
            continue;
        for (int k = 0; k < 2; ++k)
            if (day > m.day - pair.days[k])
                inWindow[k] = true;
    }
    return true;
}

// Which of the two cares each patient of the month had: each patient's visits
// up to the month (a care dated on or before a visit of the month is before
// the text just past the month, also as bytes), those of the group's
// surgeries, inside a month visit's window, with one of the codes. Nothing
// where a date the text would read is none: the text decides then.
std::optional<DoneByPatient> findCares(sqlite3 *db, MonthRows &rows, const CarePair &pair,
                                       const IndicatorContext &ctx, const QString &lastMonth)
{
    QByteArray past = unquotedMonth(lastMonth);
    past.back() = char(past.back() + 1);
    SqliteStatement history(
        db, QStringLiteral(
                "select esetid, felvdatum, rendelokod from eset where betegid = ?1 and felvdatum < ?2"));
    // The visit's codes compared here: an IN list would build its table again
    // at every run of the statement.
    SqliteStatement visitCodes(db, QStringLiteral("select beavkod from vegzettbeav where esetid = ?1"));
    auto caresOf = [&](sqlite3_int64 visit, bool found[2]) {
        visitCodes.reset();
        visitCodes.bindInteger(1, visit);
        while (visitCodes.next())
            for (int k = 0; k < 2; ++k)
                if (pair.codes[k].contains(visitCodes.text(0)))
                    found[k] = true;
    };
    SurgeryTest inGroup(ctx);
    VisitDays dayOf;
    DoneByPatient done;
    for (auto &[patient, monthVisits] : rows.byPatient) {
        history.reset();
        history.bindInteger(1, patient);
        history.bindText(2, past);
        bool found[2] = {false, false};
        while (history.next()) {
            const std::string_view date = history.text(1);
            const std::optional<double> day = dayOf(date);
            if (!day)
                return std::nullopt;
            if ((found[0] && found[1]) || history.isNull(2) || !history.isInteger(0) ||
                !inGroup(history.text(2)))
                continue;
            bool inWindow[2] = {false, false};
            if (!careWindows(date, *day, monthVisits, pair, ctx.dateFormatMode, inWindow))
                return std::nullopt;
            if ((!inWindow[0] || found[0]) && (!inWindow[1] || found[1]))
                continue;
            bool cares[2] = {false, false};
            caresOf(history.integer(0), cares);
            for (int k = 0; k < 2; ++k)
                found[k] = found[k] || (inWindow[k] && cares[k]);
        }
        done[patient] = {found[0], found[1]};
    }
    return done;
}

// N and D of member k: distinct TAJ numbers (access collation, a missing TAJ
// one of its own), done when one of its visits is.
CareCounts countTargets(const std::vector<Target> &targets, const DoneByPatient &done, int k)
{
    std::unordered_map<std::string, bool> tajDone;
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
    CareCounts counts;
    counts.N = int(tajDone.size()) + (nullTaj ? 1 : 0);
    for (const auto &t : tajDone)
        counts.D += t.second;
    counts.D += nullTajDone ? 1 : 0;
    return counts;
}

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

    bool answers(sqlite3 *d, qint64 g, CareKind k, const IndicatorContext &c, const QString &month) const
    {
        return db == d && generation == g && kind == k && lastMonth == month &&
               ctx.groupCodes == c.groupCodes && ctx.groupType == c.groupType &&
               ctx.dateFormatMode == c.dateFormatMode;
    }
};
// Per thread, in Qt's thread storage rather than thread_local: MinGW-w64's GCC
// frees a thread_local's storage at thread exit before its destructor runs,
// which then frees the strings inside a second time (a corrupt heap on Windows).
QThreadStorage<std::optional<KeptCounts>> keptCounts;

// Changes whenever what the connection reads may have: another connection's
// commit to the file, or a new snapshot of the Access file.
qint64 generationOf(TUniQuery *slot, sqlite3 *db)
{
    if (const qint64 reads = slot->connection()->backend()->readGeneration(); reads >= 0)
        return reads;
    SqliteStatement s(db, QStringLiteral("pragma data_version"));
    return s.next() ? s.integer(0) : -1;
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
    if (!db || !hasHostColumnTypes(db))
        return std::nullopt;
    const qint64 generation = generationOf(slot, db);
    std::optional<KeptCounts> &stored = keptCounts.localData();
    if (stored && stored->answers(db, generation, kind, ctx, lastMonth)) {
        const CareCounts kept = stored->counts;
        stored.reset();
        return kept;
    }
    stored.reset();

    const CareInstance &care = careOf(kind), &sibling = careOf(siblingOf(kind));
    if (!nocaseIsExact(care.codes) || !nocaseIsExact(sibling.codes))
        return std::nullopt;
    const CarePair pair{{kind, sibling.kind},
                        {CodeSet(care.codes), CodeSet(sibling.codes)},
                        {double(care.days), double(sibling.days)}};

    slot->close();
    slot->sql = monthVisitsQuery(care.side, ctx, lastMonth).text();
    slot->open();
    // The Access file may have been read again for that query: go on with
    // the snapshot it ran on.
    db = currentConnection(slot);
    if (!db)
        return std::nullopt;
    const ReadTransaction transaction(db);
    MonthRows rows = monthRowsOf(slot->result());
    const std::optional<DoneByPatient> done = findCares(db, rows, pair, ctx, lastMonth);
    if (!done)
        return std::nullopt;
    stored = KeptCounts{db, generation, ctx, lastMonth, pair.kinds[1], countTargets(rows.targets, *done, 1)};
    return countTargets(rows.targets, *done, 0);
}
