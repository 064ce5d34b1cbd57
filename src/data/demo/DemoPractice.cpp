#include "data/demo/DemoPractice.h"

#include "access/DatabaseError.h"
#include "access/SqliteStatement.h"
#include "data/host/HostSchema.h"
#include "data/platform/SafeWrite.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <random>
#include <sqlite3.h>
#include <unordered_set>
#include <vector>

namespace DemoPractice {

namespace {

// Every draw goes through here, so the rows depend on the seed alone and not
// on the standard library's distributions, which differ between vendors.
class Rng
{
public:
    // The C++ standard fixes this engine's output, so a seed gives the same numbers with each
    // library.
    explicit Rng(quint64 seed) : m_gen(seed) {}
    // Scales the upper 32 bits of a draw to 0..n-1 without a division: an upper half of 0x80000000
    // with n = 10 gives 5. n must be positive.
    int below(int n) { return int(((m_gen() >> 32) * quint64(n)) >> 32); }
    // Both ends are included: between(2, 17) adds below(16), which is 0 to 15, to 2. lo must not
    // exceed hi.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // Keeps 53 bits, as many as a double holds exactly, so the result lies in [0, 1) and never
    // reaches 1.
    double unit() { return double(m_gen() >> 11) * 0x1.0p-53; }
    // Takes one draw even when p is 0, so a changed probability does not by itself shift the draws
    // that follow.
    bool chance(double p) { return unit() < p; }
    template <typename T, size_t N> const T &pick(const T (&items)[N]) { return items[below(int(N))]; }

private:
    std::mt19937_64 m_gen;
};

// ------------------------------------------------------------------ fixed data

struct Surgery
{
    // Two characters; write() binds the codes of visits with that fixed length.
    const char *code;
    bool deleted;
    const char *name; // Dentora's name of the surgery, where it keeps one
};
// 01-03 adult surgeries, 04 closed (adult, deleted), 05 and 11 children's.
const char AdultPractice[] = "Demó Fogászat";
const char ChildPractice[] = "Demó Fogászat – Gyermekfogászat";
const Surgery Surgeries[] = {{"01", false, AdultPractice}, {"02", false, AdultPractice},
                             {"03", false, AdultPractice}, {"04", true, AdultPractice},
                             {"05", false, ChildPractice}, {"11", false, ChildPractice}};
// Positions in Surgeries, so both must keep the same order. S01 to S04 must stay 0 to 3 because
// visit() draws an adult surgery with below(4).
enum SurgeryIndex : quint8 { S01, S02, S03, S04, S05, S11 };

struct User
{
    const char *name;
    const char *pass;
    bool deleted;
};
const User Users[] = {{"admin", "admin", false},
                      {"dr.kovacs", "Fog2023!", false},
                      {"asszisztens", "Pontar1", false},
                      {"dr.szabo", "Rendelo19", true}};

// pick() takes one draw whatever the table's length, so editing these name tables changes names
// but no other data of a seed. The bytes go to SQLite unconverted and must therefore be UTF-8.
const char *const FamilyNames[] = {
    "Nagy",    "Kovács",  "Tóth",     "Szabó",     "Horváth", "Varga",   "Kiss",     "Molnár",  "Németh",
    "Farkas",  "Balogh",  "Papp",     "Takács",    "Juhász",  "Lakatos", "Mészáros", "Oláh",    "Simon",
    "Rácz",    "Fekete",  "Szilágyi", "Török",     "Fehér",   "Balázs",  "Gál",      "Kis",     "Szűcs",
    "Kocsis",  "Pintér",  "Fodor",    "Szalai",    "Sipos",   "Magyar",  "Lukács",   "Gulyás",  "Bíró",
    "Király",  "Katona",  "László",   "Jakab",     "Sándor",  "Boros",   "Fazekas",  "Kelemen", "Antal",
    "Orosz",   "Somogyi", "Fülöp",    "Veres",     "Vincze",  "Hegedűs", "Deák",     "Bálint",  "Illés",
    "Pál",     "Vass",    "Szőke",    "Fábián",    "Vörös",   "Lengyel", "Bognár",   "Jónás",   "Hajdu",
    "Halász",  "Máté",    "Székely",  "Gáspár",    "Kozma",   "Pásztor", "Bakos",    "Dudás",   "Virág",
    "Orbán",   "Barna",   "Novák",    "Soós",      "Tamás",   "Nemes",   "Pataki",   "Faragó",  "Kerekes",
    "Borbély", "Barta",   "Péter",    "Szekeres",  "Csonka",  "Mezei",   "Márton",   "Szénási", "Erdős",
    "Győri",   "Ürögi",   "Ötvös",    "Csizmadia", "Hegyi",   "Kántor"};
const char *const WomenOlder[] = {"Mária",     "Erzsébet", "Katalin", "Éva",       "Ilona",   "Anna",
                                  "Zsuzsanna", "Margit",   "Judit",   "Ágnes",     "Andrea",  "Erika",
                                  "Krisztina", "Edit",     "Mónika",  "Gabriella", "Ildikó",  "Irén",
                                  "Piroska",   "Magdolna", "Etelka",  "Gizella",   "Rozália", "Terézia"};
const char *const WomenYounger[] = {"Anna",     "Hanna",  "Zsófia", "Lili",   "Luca",     "Boglárka",
                                    "Emma",     "Zoé",    "Léna",   "Noémi",  "Nóra",     "Réka",
                                    "Petra",    "Dóra",   "Fanni",  "Eszter", "Viktória", "Laura",
                                    "Nikolett", "Bianka", "Kitti",  "Dorina", "Jázmin",   "Írisz"};
const char *const MenOlder[] = {"László", "István", "József", "János",  "Zoltán", "Sándor", "Gábor", "Ferenc",
                                "Attila", "Péter",  "Tamás",  "Zsolt",  "Tibor",  "András", "Csaba", "Imre",
                                "Lajos",  "György", "Mihály", "Károly", "Béla",   "Géza",   "Ottó",  "Árpád"};
const char *const MenYounger[] = {"Bence",   "Máté",     "Levente", "Dávid",  "Dániel",  "Ádám",
                                  "Milán",   "Marcell",  "Olivér",  "Botond", "Dominik", "Bálint",
                                  "Áron",    "Zalán",    "Gergő",   "Balázs", "Kristóf", "Noel",
                                  "Benedek", "Barnabás", "Hunor",   "Márk",   "Patrik",  "Zsombor"};

// Teeth: 0..31 are the permanent teeth in the order of the tooth-status columns
// fog1..fog32 (upper row first, "Q1, Q2"), 32..51 the deciduous teeth.
const char *const ToothText[] = {"18", "17", "16", "15", "14", "13", "12", "11", "21", "22", "23",
                                 "24", "25", "26", "27", "28", "48", "47", "46", "45", "44", "43",
                                 "42", "41", "31", "32", "33", "34", "35", "36", "37", "38", "51",
                                 "52", "53", "54", "55", "61", "62", "63", "64", "65", "71", "72",
                                 "73", "74", "75", "81", "82", "83", "84", "85"};
// Also the number of fog columns that write() fills.
constexpr int PermanentTeeth = 32;
// Must match the length of ToothText and stay within 64, since a patient's teeth are kept as bits
// of a quint64.
constexpr int AllTeeth = 52;
// Both markers lie above every tooth index. They must be tested for before ToothText is indexed or
// a bit is shifted by the value.
constexpr quint8 NoTooth = 255;    // fogszam null
constexpr quint8 EmptyTooth = 254; // fogszam ''

// Finds the index of a tooth number, for example 16 gives 2, or -1 if it is not in the table. The
// callers use the result unchecked as an index and shift count, so they must pass numbers that the
// table holds.
int toothIndex(int fdi)
{
    for (int i = 0; i < AllTeeth; ++i)
        if (QByteArray(ToothText[i]).toInt() == fdi)
            return i;
    return -1;
}

// Indexes 0, 15, 16 and 31 are the teeth 18, 28, 48 and 38.
bool isWisdomTooth(int t)
{
    return t == 0 || t == 15 || t == 16 || t == 31;
}

const char *const Codes[] = {"TA100", "TA101", "TA102", "TA103", "FA098", "TA107", "TA110", "TA130", "TB131",
                             "TA111", "TA112", "TA190", "TA186", "TA185", "TA184", "TA120", "TA150", "TA160"};
// Positions in Codes, so a new code has to go to the same place in both. write() binds the texts
// with a fixed length of five.
enum Code : quint8 {
    TA100,
    TA101,
    TA102,
    TA103,
    FA098,
    TA107,
    TA110,
    TA130,
    TB131,
    TA111,
    TA112,
    TA190,
    TA186,
    TA185,
    TA184,
    TA120,
    TA150,
    TA160
};

// --------------------------------------------------------------- generation

struct Patient
{
    // Eight drawn digits and a check digit, unique within the practice.
    QByteArray taj;
    QByteArray name;
    QByteArray birth;
    const char *tajtip = "1";
    bool deleted = false;
    // Starts with the teeth lost before the period and gains a bit with each extraction, so it
    // ends as the state after the last visit. Deciduous teeth use bits 32 to 51, which is why the
    // shifts need a 64-bit one.
    quint64 missing = 0; // bit per tooth index
};

// Small and free of owned data, so sorting is cheap. patient is an index into Practice::patients;
// firstCare and careCount mark a run in Practice::cares.
struct Visit
{
    qint32 day; // Julian day
    qint32 patient;
    quint32 firstCare;
    quint16 careCount;
    quint8 surgery;
    bool paymentFree; // terites '7S'
};

// code is a Code; tooth is an index into ToothText, NoTooth or EmptyTooth.
struct Care
{
    quint8 code;
    quint8 tooth;
};

// Regular visits are drawn month by month in makePatient(); the other kinds come through
// schedule(). The last three concern one given tooth and lapse if it is gone by then.
enum class EventKind : quint8 { Regular, Pregnancy, RootCanal, Extraction, Refill };

struct Event
{
    qint32 day;
    EventKind kind;
    quint8 tooth;
    // Used through std::greater, which turns the standard heap functions, normally largest first,
    // into a queue with the earliest day in front.
    bool operator>(const Event &o) const { return day > o.day; }
};

// Writes the digits by hand, for example "2024.03.05" or, with trailing, "2024.03.05.". The year
// must have at most four digits. The buffer needs no terminator because the length is passed on.
QByteArray dateText(const QDate &d, char sep, bool trailing)
{
    char buf[12];
    const int y = d.year(), m = d.month(), dd = d.day();
    buf[0] = char('0' + y / 1000);
    buf[1] = char('0' + y / 100 % 10);
    buf[2] = char('0' + y / 10 % 10);
    buf[3] = char('0' + y % 10);
    buf[4] = sep;
    buf[5] = char('0' + m / 10);
    buf[6] = char('0' + m % 10);
    buf[7] = sep;
    buf[8] = char('0' + dd / 10);
    buf[9] = char('0' + dd % 10);
    buf[10] = '.';
    return QByteArray(buf, trailing ? 11 : 10);
}

// The rows to write, in the order they are numbered.
struct Practice
{
    std::vector<Patient> patients;
    std::vector<Visit> visits;
    std::vector<Care> cares;
    int firstDay = 0;                // Julian day of the first possible visit
    std::vector<QByteArray> dayText; // visit date texts from firstDay on
};

// Lays out one practice in memory. makePatient() sets up a person and the visit days, visit()
// plays one day, and the care methods under it append treatments and update the patient's teeth
// and history for the visits to come.
class Generator
{
public:
    explicit Generator(const Options &o) : m_opt(o), m_rng(o.seed)
    {
        const QDate start = o.today.addYears(-o.years);
        m_today = int(o.today.toJulianDay());
        m_start = int(start.toJulianDay());
        // Surgery 04 closed a little before the middle of the period.
        m_closed04 = m_start + (m_today - m_start) * 2 / 5;
        // One text per day including today, so write() finds a visit's date by day - firstDay
        // instead of formatting it for each row.
        m_out.firstDay = m_start;
        for (int d = m_start; d <= m_today; ++d)
            m_out.dayText.push_back(dateText(QDate::fromJulianDay(d), '.', o.dateForm == 11));
        // The first entry may lie before m_start; makePatient() cuts the month to the period. The
        // last is the first of the month after today's and serves only as an end.
        for (QDate m(start.year(), start.month(), 1); m <= o.today.addMonths(1); m = m.addMonths(1))
            m_monthStart.push_back(int(m.toJulianDay()));
        // An estimate of about one visit per patient and year with three treatments each; the
        // vectors still grow if it falls short.
        m_out.visits.reserve(size_t(o.patients) * size_t(o.years) + 1024);
        m_out.cares.reserve(m_out.visits.capacity() * 3);
    }

    Practice run()
    {
        m_out.patients.reserve(size_t(m_opt.patients));
        for (int i = 0; i < m_opt.patients; ++i)
            makePatient(i);
        // Visit numbers grow with the date, as the host numbers them.
        std::stable_sort(m_out.visits.begin(), m_out.visits.end(), [](const Visit &a, const Visit &b) {
            // The patient decides between visits of one day. Two visits of one patient on one day
            // keep the order they were made in, because the sort is stable.
            return a.day != b.day ? a.day < b.day : a.patient < b.patient;
        });
        // A member is not moved on return by itself, so without std::move the whole practice would
        // be copied. It leaves m_out emptied, so run() serves once per Generator.
        return std::move(m_out);
    }

private:
    // Per-patient history while the visits are laid down.
    struct History
    {
        // Julian day, as are the other days kept here.
        int birth = 0;
        int adultFrom = 0; // 18th birthday
        bool female = false;
        quint8 adultSurgery = S01;
        quint8 childSurgery = S05;
        // Day of the last filling by tooth index; 0 means none, which childCare() relies on when
        // it looks for molars to seal.
        int lastFill[AllTeeth] = {};
        quint64 sealed = 0;
        // So far back that the first visit counts as overdue; the same holds for the screening.
        int lastTartar = -100000;
        int lastScreening = -100000;
        // Must be changed only through push_heap and pop_heap with std::greater, or the front is
        // no longer the earliest event.
        std::vector<Event> pending; // min-heap by day
    };

    // Draws eight-digit bodies until one is new. The check digit follows from the body, so unique
    // bodies give unique numbers.
    QByteArray newTaj()
    {
        for (;;) {
            const int body = m_rng.below(100000000);
            // insert() reports false for a body already used; another one is drawn then.
            if (!m_usedTaj.insert(body).second)
                continue;
            // Small bodies need their leading zeros: 1234 becomes "00001234".
            const QByteArray eight = QByteArray::number(body).rightJustified(8, '0');
            return eight + char('0' + tajCheckDigit(QString::fromLatin1(eight)));
        }
    }

    // Puts the family name first, as in Hungarian, then one given name or two.
    QByteArray newName(bool female, int birthYear)
    {
        // Those born from 1990 on get a name of the younger list in 80 percent of cases, older
        // people in 10. The choice holds for both given names.
        const bool young = birthYear >= 1990 ? m_rng.chance(0.8) : m_rng.chance(0.1);
        auto given = [&]() -> const char * {
            if (female)
                return young ? m_rng.pick(WomenYounger) : m_rng.pick(WomenOlder);
            return young ? m_rng.pick(MenYounger) : m_rng.pick(MenOlder);
        };
        QByteArray name;
        // Married women often carry the husband's name: "Kovácsné Nagy Éva".
        if (female && birthYear < 1995 && m_rng.chance(0.2))
            name = QByteArray(m_rng.pick(FamilyNames)) + "né ";
        name += m_rng.pick(FamilyNames);
        name += ' ';
        const char *first = given();
        name += first;
        if (m_rng.chance(0.15)) {
            const char *second = given();
            // Compares the texts and drops a second name equal to the first, so nobody is called
            // "Anna Anna".
            if (qstrcmp(first, second) != 0)
                name += QByteArray(" ") + second;
        }
        return name;
    }

    // Moves a Saturday to the Friday before and a Sunday to the Monday after, or back to Friday if
    // Monday lies past hi.
    int workday(int day, int lo, int hi) const
    {
        const int dow = QDate::fromJulianDay(day).dayOfWeek();
        int d = day;
        if (dow == 6)
            d = day - 1;
        else if (dow == 7)
            d = day + 1 <= hi ? day + 1 : day - 2;
        // A shift that leaves lo..hi is undone, so a month that begins on a Saturday can keep a
        // visit on that day. A day well past hi comes back unchanged, and schedule() then drops
        // it.
        return d >= lo && d <= hi ? d : day;
    }

    // Queues a follow-up visit for the patient being made. Events after today are dropped, so no
    // history runs into the future. Callers must give a day after the visit being played, or the
    // visits would no longer be played in date order.
    void schedule(History &h, int day, EventKind kind, quint8 tooth)
    {
        if (day > m_today)
            return;
        h.pending.push_back({qint32(day), kind, tooth});
        std::push_heap(h.pending.begin(), h.pending.end(), std::greater<Event>());
    }

    // Draws the person first, then the regular visit days of the whole period, then plays these
    // together with the follow-ups that arise on the way. index must be the position the patient
    // will take in m_out.patients.
    void makePatient(int index)
    {
        Patient p;
        History h;
        const QDate today = m_opt.today;

        h.female = m_rng.chance(0.52);
        int age;
        // Gives 25 percent aged 2 to 17, 37 percent 18 to 49, 27 percent 50 to 74 and 11 percent
        // 75 to 90.
        const double band = m_rng.unit();
        if (band < 0.25)
            age = m_rng.between(2, 17);
        else if (band < 0.62)
            age = m_rng.between(18, 49);
        else if (band < 0.89)
            age = m_rng.between(50, 74);
        else
            age = m_rng.between(75, 90);
        // At most 364 days are taken off, so the person is exactly age years old today.
        const QDate birth = today.addYears(-age).addDays(-m_rng.below(365));
        h.birth = int(birth.toJulianDay());
        h.adultFrom = int(birth.addYears(18).toJulianDay());

        p.taj = newTaj();
        p.name = newName(h.female, birth.year());
        // Three percent get a birth date such as "1980-05-17", whatever form the options ask for.
        if (m_rng.chance(0.03))
            p.birth = dateText(birth, '-', false);
        else
            p.birth = dateText(birth, '.', m_opt.dateForm == 11);
        if (m_rng.chance(0.012))
            p.tajtip = "2";
        p.deleted = m_rng.chance(0.015);

        const double s = m_rng.unit();
        // Shares of 40, 30, 20 and 10 percent. Patients of S04 are sent elsewhere by visit() once
        // it has closed.
        h.adultSurgery = s < 0.4 ? S01 : s < 0.7 ? S02 : s < 0.9 ? S03 : S04;
        h.childSurgery = m_rng.chance(0.6) ? S05 : S11;

        // Teeth lost before the period, more with age; wisdom teeth most often.
        if (age >= 18) {
            // Nothing up to 30, then 0.7 percentage points a year: at 60 each tooth is missing
            // with 0.21, a wisdom tooth with 0.35 + 0.105 = 0.455.
            const double lossRate = std::clamp((age - 30) * 0.007, 0.0, 0.55);
            for (int t = 0; t < PermanentTeeth; ++t)
                if (m_rng.chance(isWisdomTooth(t) ? 0.35 + lossRate / 2 : lossRate))
                    p.missing |= quint64(1) << t;
        }

        // Visits per year: a few rare guests, most regular, some frequent.
        const double a = m_rng.unit();
        // 15, 45, 30 and 10 percent of the patients, which averages 0.9 regular visits a year.
        const double perYear = a < 0.15 ? 0.16 : a < 0.6 ? 0.7 : a < 0.9 ? 1.22 : 1.95;
        // Nobody comes before the second birthday.
        const int from = std::max(m_start, int(birth.addYears(2).toJulianDay()));
        std::vector<int> regular;
        // Stops one short of the end because each month needs the next entry as its limit.
        for (size_t m = 0; m + 1 < m_monthStart.size(); ++m) {
            if (m_monthStart[m + 1] <= from)
                continue;
            const int lo = std::max(from, m_monthStart[m]);
            const int hi = std::min(m_today, m_monthStart[m + 1] - 1);
            // One draw per month, so a month holds at most one regular visit; 1.22 a year makes a
            // chance of about 0.10. As workday() keeps the day between lo and hi, the list comes
            // out in date order without sorting.
            if (m_rng.chance(perYear / 12.0))
                regular.push_back(workday(m_rng.between(lo, hi), lo, hi));
        }

        // Pregnancy care for some women between 20 and 42.
        if (h.female) {
            const int lo = std::max(m_start, int(birth.addYears(20).toJulianDay()));
            const int hi = std::min(m_today, int(birth.addYears(42).toJulianDay()));
            // lo lies after hi if the years from 20 to 42 miss the period entirely; no draw is
            // made then.
            if (lo <= hi && m_rng.chance(0.09)) {
                const int d = workday(m_rng.between(lo, hi), lo, hi);
                schedule(h, d, EventKind::Pregnancy, NoTooth);
                if (m_rng.chance(0.55))
                    schedule(h, workday(d + m_rng.between(60, 240), d, m_today), EventKind::Pregnancy,
                             NoTooth);
                if (m_rng.chance(0.1))
                    schedule(h, workday(d + m_rng.between(250, 270), d, m_today), EventKind::Pregnancy,
                             NoTooth);
            }
        }

        size_t next = 0;
        for (;;) {
            Event e;
            // Merges the sorted list with the heap, the regular visit going first on equal days.
            // The front must be looked at anew each round, since visit() may have queued further
            // events.
            if (!h.pending.empty() && (next == regular.size() || h.pending.front().day < regular[next])) {
                std::pop_heap(h.pending.begin(), h.pending.end(), std::greater<Event>());
                // pop_heap only moves the earliest event to the back; it still has to be read and
                // removed there.
                e = h.pending.back();
                h.pending.pop_back();
            } else if (next < regular.size()) {
                e = {qint32(regular[next++]), EventKind::Regular, NoTooth};
            } else {
                break;
            }
            visit(index, p, h, e);
        }
        // Added after the visits, so that missing includes the teeth extracted in them.
        m_out.patients.push_back(std::move(p));
    }

    // tooth must be a real index; the markers 254 and 255 are no valid shift counts.
    bool present(const Patient &p, int tooth) const { return !(p.missing >> tooth & 1); }

    // Shares of 20, 40, 30 and 10 percent.
    quint8 fillingCode()
    {
        const double u = m_rng.unit();
        return u < 0.2 ? TA100 : u < 0.6 ? TA101 : u < 0.9 ? TA102 : TA103;
    }

    // Records a filling and lets one draw decide its fate: 5.5 percent return for a root canal, a
    // further 2.5 percent for an extraction, the rest not at all.
    void fill(History &h, int day, int tooth)
    {
        add(fillingCode(), quint8(tooth));
        h.lastFill[tooth] = day;
        // A few filled teeth come back for a root-canal treatment or an
        // extraction; those are what I01 and I02 count.
        const double u = m_rng.unit();
        if (u < 0.055)
            schedule(h, workday(day + m_rng.between(30, 420), day + 1, m_today), EventKind::RootCanal,
                     quint8(tooth));
        else if (u < 0.08)
            schedule(h, workday(day + m_rng.between(30, 540), day + 1, m_today), EventKind::Extraction,
                     quint8(tooth));
    }

    // The missing bit keeps the tooth out of later choices and makes visit() skip follow-ups still
    // queued for it.
    void extract(Patient &p, int tooth)
    {
        add(m_rng.chance(0.85) ? TA130 : TB131, quint8(tooth));
        p.missing |= quint64(1) << tooth;
    }

    void rootCanal(int tooth)
    {
        const double u = m_rng.unit();
        add(u < 0.2 ? FA098 : u < 0.5 ? TA107 : TA110, quint8(tooth));
    }

    // Appends to the vector shared by all visits. May be called only while visit() is building a
    // visit, between setting firstCare and careCount, or the row would belong to no visit.
    void add(quint8 code, quint8 tooth) { m_out.cares.push_back({code, tooth}); }

    // Adds a treatment without a tooth number, recorded in 30 percent of cases as an empty text
    // and otherwise as null, so both forms occur in the data.
    void noise()
    {
        const double u = m_rng.unit();
        const quint8 code = u < 0.6 ? TA120 : u < 0.85 ? TA150 : TA160;
        add(code, m_rng.chance(0.3) ? EmptyTooth : NoTooth);
    }

    // A present tooth out of a list, or -1.
    int presentTooth(const Patient &p, const std::vector<int> &teeth)
    {
        // Filters before drawing, so each present tooth is equally likely and one draw is enough.
        // With none left no draw is made.
        std::vector<int> ok;
        for (int t : teeth)
            if (present(p, t))
                ok.push_back(t);
        return ok.empty() ? -1 : ok[size_t(m_rng.below(int(ok.size())))];
    }

    // Under 12 the permanent choice is limited to first molars and incisors, from 12 to 24 it
    // leaves out the wisdom teeth, and from 25 it is all 32. For deciduous teeth the age is
    // ignored. The lists are built once, on first use, and returned by reference.
    const std::vector<int> &teethForAge(int ageYears, bool deciduous)
    {
        static const std::vector<int> permanent = [] {
            std::vector<int> v;
            for (int t = 0; t < PermanentTeeth; ++t)
                if (!isWisdomTooth(t))
                    v.push_back(t);
            return v;
        }();
        static const std::vector<int> milk = [] {
            std::vector<int> v;
            for (int t = PermanentTeeth; t < AllTeeth; ++t)
                v.push_back(t);
            return v;
        }();
        static const std::vector<int> mixed = [] {
            std::vector<int> v;
            for (int fdi : {16, 26, 36, 46, 11, 12, 21, 22, 31, 32, 41, 42})
                v.push_back(toothIndex(fdi));
            return v;
        }();
        static const std::vector<int> all = [] {
            std::vector<int> v;
            for (int t = 0; t < PermanentTeeth; ++t)
                v.push_back(t);
            return v;
        }();
        if (deciduous)
            return milk;
        if (ageYears < 12)
            return mixed;
        return ageYears < 25 ? permanent : all;
    }

    // Turns one event into a visit: picks the surgery, adds the treatments of the event, then one
    // or two without a tooth. p and h are changed for the visits that follow, so events must come
    // in date order.
    void visit(int index, Patient &p, History &h, const Event &e)
    {
        const int day = e.day;
        const bool child = day < h.adultFrom;
        // Four years have 1461 days, so 4383 days give 17532 / 1461 = 12. Close enough for
        // treatment choices; whether the patient is a child is decided by the exact birthday.
        const int ageYears = int(qint64(day - h.birth) * 4 / 1461);

        // An event whose tooth has been lost since leaves no visit at all. The kind is tested
        // first because the other events carry NoTooth, which present() cannot take.
        if ((e.kind == EventKind::RootCanal || e.kind == EventKind::Extraction ||
             e.kind == EventKind::Refill) &&
            !present(p, e.tooth))
            return;

        Visit v;
        v.day = day;
        v.patient = index;
        // Must be read before the first add() of this visit.
        v.firstCare = quint32(m_out.cares.size());
        v.paymentFree = m_rng.chance(0.06);
        if (child) {
            v.surgery = m_rng.chance(0.9) ? h.childSurgery : h.adultSurgery;
        } else {
            // The remaining 7 percent go to any of the first four surgeries, the usual one
            // included.
            v.surgery = m_rng.chance(0.93) ? h.adultSurgery : quint8(m_rng.below(4));
            if (v.surgery == S04 && m_rng.chance(0.5))
                v.surgery = S01;
            if (m_rng.chance(0.01))
                v.surgery = h.childSurgery; // a parent seen with the child
        }
        // Comes after both branches, because a child too can get S04 through adultSurgery.
        if (v.surgery == S04 && day >= m_closed04)
            v.surgery = S03;

        switch (e.kind) {
        case EventKind::RootCanal:
            rootCanal(e.tooth);
            // A quarter get a new filling; 8 percent of the others, 6 percent of all, lose the
            // tooth later.
            if (m_rng.chance(0.25))
                schedule(h, workday(day + m_rng.between(14, 60), day + 1, m_today), EventKind::Refill,
                         e.tooth);
            else if (m_rng.chance(0.08))
                schedule(h, workday(day + m_rng.between(60, 400), day + 1, m_today), EventKind::Extraction,
                         e.tooth);
            break;
        case EventKind::Extraction:
            extract(p, e.tooth);
            break;
        case EventKind::Refill:
            // Uses add() and not fill(), so a refill queues no further treatment of the tooth.
            add(fillingCode(), e.tooth);
            h.lastFill[e.tooth] = day;
            break;
        case EventKind::Pregnancy:
            add(TA184, NoTooth);
            // Counts as a screening, so adultCare() seldom records another within the next year.
            h.lastScreening = day;
            if (day - h.lastTartar > 182 && m_rng.chance(0.4)) {
                add(m_rng.chance(0.7) ? TA111 : TA112, NoTooth);
                h.lastTartar = day;
            }
            break;
        case EventKind::Regular:
            if (child)
                childCare(p, h, day, ageYears);
            else
                adultCare(p, h, day, ageYears);
            break;
        }

        // Called at least once, so no visit is without a treatment.
        noise();
        if (m_rng.chance(0.6))
            noise();

        // Has to follow the last add(), since the count is the growth of the shared vector.
        v.careCount = quint16(m_out.cares.size() - v.firstCare);
        m_out.visits.push_back(v);
    }

    // Screening and tartar removal are likely when overdue, after 365 and 182 days, and rare
    // otherwise. Fillings, extractions and root canals follow as independent draws, so one visit
    // can have several of them or none.
    void adultCare(Patient &p, History &h, int day, int ageYears)
    {
        if (m_rng.chance(day - h.lastScreening > 365 ? 0.5 : 0.03)) {
            // Now and then the children's screening code is recorded for an adult.
            add(m_rng.chance(0.03) ? TA185 : TA186, NoTooth);
            h.lastScreening = day;
        }
        if (m_rng.chance(day - h.lastTartar > 182 ? 0.45 : 0.07)) {
            add(m_rng.chance(0.7) ? TA111 : TA112, NoTooth);
            h.lastTartar = day;
        }
        if (m_rng.chance(0.4)) {
            const double u = m_rng.unit();
            // One filling in 60 percent of cases, two in 28, three in 12. A tooth may be drawn
            // twice, since a filling does not take it out of the choice.
            const int count = u < 0.6 ? 1 : u < 0.88 ? 2 : 3;
            for (int i = 0; i < count; ++i) {
                const int t = presentTooth(p, teethForAge(ageYears, false));
                if (t >= 0)
                    fill(h, day, t);
            }
        }
        if (m_rng.chance(0.03)) {
            const int t = presentTooth(p, teethForAge(ageYears, false));
            if (t >= 0)
                extract(p, t);
        }
        if (m_rng.chance(0.01)) {
            // Chosen anew from the present teeth, so a tooth extracted just above cannot get a
            // root canal.
            const int t = presentTooth(p, teethForAge(ageYears, false));
            if (t >= 0)
                rootCanal(t);
        }
    }

    // Works like adultCare() with screening due twice a year, and adds the sealing of molars and
    // the extraction of milk teeth.
    void childCare(Patient &p, History &h, int day, int ageYears)
    {
        if (m_rng.chance(day - h.lastScreening > 182 ? 0.55 : 0.03)) {
            add(TA185, NoTooth);
            h.lastScreening = day;
        }
        // Fissure sealing of the permanent molars once they are through.
        if (ageYears >= 6) {
            std::vector<int> molars;
            for (int fdi : {16, 26, 36, 46, 17, 27, 37, 47}) {
                const int t = toothIndex(fdi);
                // First molars qualify from 6, second molars from 12. A tooth that is lost,
                // already sealed or ever filled does not.
                if ((fdi % 10 == 6 || ageYears >= 12) && present(p, t) && !(h.sealed >> t & 1) &&
                    h.lastFill[t] == 0)
                    molars.push_back(t);
            }
            if (!molars.empty() && m_rng.chance(0.4)) {
                const int count = m_rng.between(1, int(std::min<size_t>(4, molars.size())));
                for (int i = 0; i < count; ++i) {
                    const int k = m_rng.below(int(molars.size()));
                    add(TA190, quint8(molars[size_t(k)]));
                    h.sealed |= quint64(1) << molars[size_t(k)];
                    // Taken out of the list so that the next round cannot seal the same tooth
                    // again.
                    molars.erase(molars.begin() + k);
                }
            } else if (molars.empty() && h.sealed && m_rng.chance(0.08)) {
                const int t =
                    presentTooth(p, {toothIndex(16), toothIndex(26), toothIndex(36), toothIndex(46)});
                if (t >= 0)
                    add(TA190, quint8(t)); // resealing
            }
        }
        if (m_rng.chance(0.3)) {
            const int count = m_rng.chance(0.7) ? 1 : 2;
            for (int i = 0; i < count; ++i) {
                // Always a milk tooth under 6, in 60 percent of cases from 6 to 11, and a
                // permanent one from 12.
                const bool deciduous = ageYears < 6 || (ageYears < 12 && m_rng.chance(0.6));
                const int t = presentTooth(p, teethForAge(ageYears, deciduous));
                if (t >= 0)
                    fill(h, day, t);
            }
        }
        if (ageYears >= 5 && ageYears <= 12 && m_rng.chance(0.07)) {
            const int t = presentTooth(p, teethForAge(ageYears, true));
            if (t >= 0)
                extract(p, t);
        }
        if (ageYears >= 14 && m_rng.chance(0.06)) {
            add(TA111, NoTooth);
            // Carries over into adulthood, where adultCare() measures the half year from it.
            h.lastTartar = day;
        }
    }

    // Held by reference, so the options must outlive the Generator.
    const Options &m_opt;
    Rng m_rng;
    int m_today = 0;
    int m_start = 0;
    int m_closed04 = 0;
    std::vector<int> m_monthStart; // first days, up to the month after today's
    // Shared by all patients, which makes the numbers unique in the practice.
    std::unordered_set<int> m_usedTaj;
    Practice m_out;
};

// ------------------------------------------------------------------ writing

void write(sqlite3 *db, const Practice &practice, Summary &summary)
{
    HostSchema::exec(db, QStringLiteral("begin"));

    // Dentora keeps a name per surgery in newer databases; the program reads it
    // where it is there, so the demo has it.
    HostSchema::exec(db, QStringLiteral("alter table rendelo add column nev text"));
    SqliteStatement surgery(db, QStringLiteral("insert into rendelo (kod, torolve, nev) values (?, ?, ?)"));
    for (const Surgery &s : Surgeries) {
        surgery.bindText(1, s.code);
        surgery.bindInteger(2, s.deleted ? -1 : 0);
        surgery.bindText(3, s.name);
        surgery.run();
        ++summary.surgeries;
    }

    SqliteStatement user(db, QStringLiteral("insert into user (user, pass, torolve) values (?, ?, ?)"));
    for (const User &u : Users) {
        user.bindText(1, u.name);
        user.bindText(2, u.pass);
        user.bindInteger(3, u.deleted ? -1 : 0);
        user.run();
        ++summary.users;
    }

    QByteArray sql = "insert into betegtorzs (azonosito, taj, tajtip, nev, szuldatum, torolve";
    for (int i = 1; i <= PermanentTeeth; ++i)
        sql += ", fog" + QByteArray::number(i);
    sql += ") values (?, ?, ?, ?, ?, ?";
    for (int i = 1; i <= PermanentTeeth; ++i)
        sql += ", ?";
    sql += ")";
    SqliteStatement patient(db, QString::fromLatin1(sql));
    for (size_t i = 0; i < practice.patients.size(); ++i) {
        const Patient &p = practice.patients[i];
        patient.bindInteger(1, qint64(i) + 1);
        patient.bindText(2, p.taj);
        patient.bindText(3, p.tajtip);
        patient.bindText(4, p.name);
        patient.bindText(5, p.birth);
        patient.bindInteger(6, p.deleted ? -1 : 0);
        for (int t = 0; t < PermanentTeeth; ++t)
            patient.bindText(7 + t, (p.missing >> t & 1) ? "1" : "0", 1);
        patient.run();
        ++summary.patients;
    }

    SqliteStatement visit(
        db, QStringLiteral("insert into eset (esetid, betegid, taj, felvdatum, rendelokod, terites) "
                           "values (?, ?, ?, ?, ?, ?)"));
    SqliteStatement care(
        db, QStringLiteral("insert into vegzettbeav (esetid, beavkod, fogszam) values (?, ?, ?)"));
    qint64 id = 0;
    for (const Visit &v : practice.visits) {
        ++id;
        visit.bindInteger(1, id);
        visit.bindInteger(2, qint64(v.patient) + 1);
        visit.bindText(3, practice.patients[size_t(v.patient)].taj);
        visit.bindText(4, practice.dayText[size_t(v.day - practice.firstDay)]);
        visit.bindText(5, Surgeries[v.surgery].code, 2);
        visit.bindText(6, v.paymentFree ? "7S" : "01", 2);
        visit.run();
        for (quint32 c = v.firstCare; c < v.firstCare + v.careCount; ++c) {
            const Care &k = practice.cares[c];
            care.bindInteger(1, id);
            care.bindText(2, Codes[k.code], 5);
            if (k.tooth == NoTooth)
                care.bindNull(3);
            else if (k.tooth == EmptyTooth)
                care.bindText(3, "", 0);
            else
                care.bindText(3, ToothText[k.tooth], 2);
            care.run();
            ++summary.interventions;
        }
    }
    summary.visits = id;

    HostSchema::exec(db, QStringLiteral("commit"));
}

// The empty suffix stands for the database itself. Files that do not exist are passed over, as the
// result of remove() is ignored.
void removeWithJournals(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

} // namespace

// Returns the first problem as a message, or an empty string if the options can be used.
QString checkOptions(const Options &o)
{
    if (o.patients < 1 || o.patients > MaxPatients)
        return QStringLiteral("the number of patients must be between 1 and %1").arg(MaxPatients);
    if (o.years < 1 || o.years > MaxYears)
        return QStringLiteral("the number of years must be between 1 and %1").arg(MaxYears);
    // The form is the length of the date text: 10 for "2024.03.05", 11 with the closing point.
    if (o.dateForm != 10 && o.dateForm != 11)
        return QStringLiteral("the date form must be 10 or 11");
    // dateText() writes exactly four digits for the year.
    if (!o.today.isValid() || o.today.year() < 1900 || o.today.year() > 9999)
        return QStringLiteral("today's date is not valid");
    return QString();
}

bool replaceFile(const QString &from, const QString &to)
{
    if (!QFileInfo(from).isFile())
        return false;
    // The old file's journals would be read as belonging to the new one.
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(to + QLatin1String(suffix));
    return SafeWrite::replace(from, to).isEmpty();
}

// Weighs the digits 3, 7, 3, 7 and so on from the first and takes the sum modulo 10. For
// "00001234" that is 3 + 14 + 9 + 28 = 54, so the digit is 4. The text should hold digits only.
int tajCheckDigit(const QString &firstEight)
{
    int sum = 0;
    for (int i = 0; i < 8 && i < firstEight.size(); ++i)
        sum += (firstEight.at(i).digitValue()) * (i % 2 == 0 ? 3 : 7);
    return sum % 10;
}

Summary generate(const QString &path, const Options &options)
{
    const QString problem = checkOptions(options);
    if (!problem.isEmpty())
        throw DatabaseError(problem);

    const Practice practice = Generator(options).run();

    // Built beside the target and moved over it at the end, so a failed run
    // leaves the previous file as it was.
    SafeWrite::Replacement file(QFileInfo(path).absoluteFilePath(), SafeWrite::Mode::New);
    const QString target = file.target();
    const QString made = file.open();
    const QString part = file.tempPath();

    sqlite3 *db = nullptr;
    Summary summary;
    try {
        if (!made.isEmpty())
            throw DatabaseError(QStringLiteral("Cannot create %1: %2").arg(target, made));
        if (sqlite3_open_v2(part.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw DatabaseError(QStringLiteral("Cannot create %1: %2")
                                    .arg(part, QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory")));
        // Not durable while it is being built: the file is thrown away on failure,
        // and flushed once whole before it replaces the old one.
        HostSchema::exec(db, QStringLiteral("pragma synchronous = off; pragma journal_mode = memory; "
                                            "pragma temp_store = memory; pragma cache_size = -262144;"));
        HostSchema::create(db);
        write(db, practice, summary);
        HostSchema::createIndexes(db);
        HostSchema::setPassword(db, options.password);
    } catch (...) {
        sqlite3_close(db);
        removeWithJournals(part);
        throw;
    }
    if (sqlite3_close(db) != SQLITE_OK) {
        removeWithJournals(part);
        throw DatabaseError(QStringLiteral("Cannot close %1").arg(part));
    }

    // The old file's journals would be read as belonging to the new one.
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(target + QLatin1String(suffix));
    if (!file.commit().isEmpty()) {
        removeWithJournals(part);
        throw DatabaseError(QStringLiteral("Cannot replace %1").arg(target));
    }
    return summary;
}

} // namespace DemoPractice
