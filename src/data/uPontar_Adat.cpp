#include "data/uPontar_Adat.h"

#include "access/AccessCollation.h"
#include "access/DatabaseError.h"
#include "data/HostFileGuard.h"
#include "data/host/ConnectionString.h"
#include "data/host/MdbHost.h"
#include "data/host/OdbcHost.h"
#include "data/host/SqliteHost.h"
#include "data/settings/AdminSettings.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <utility>

// ExecScalar and FillFromQuery go straight through this pointer, so it has to be set before either
// is called; the TdmAdat constructor does not set it.
TdmAdat *dmAdat = nullptr;

const char AccessDriverMissingNotice[] =
    "Ezen a gépen nincs a Pontarral azonos (64 bites) Microsoft Access adatbázis-illesztő (ODBC), "
    "ezért a Pontar maga olvassa a Dentora adatbázisát, csak olvasásra.\r\n\r\n"
    "Az Access-illesztő használatához telepítse a 64 bites Microsoft Access Database Engine-t; "
    "a beolvasás módját a pontar-admin.ini [Connection] engine= sora rögzíti (odbc vagy mdb).";

// ---------------------------------------------------------------- connection

TUniConnection::~TUniConnection() = default;

void TUniConnection::open()
{
    close();
    bool readWhole = false;
    const QString path = connectStringValue(connectString, QStringLiteral("Database"), &readWhole);
    if (!readWhole)
        throw DatabaseError(QStringLiteral("The connection string is not valid."));
    const QString password = connectStringValue(connectString, QStringLiteral("Password"));
    // From now on no export may be saved over it.
    HostFileGuard::protect(path);
    if (path.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive) ||
        path.endsWith(QLatin1String(".accdb"), Qt::CaseInsensitive)) {
        const QString engine = AdminSettings::connectionEngine();
        if (engine == QLatin1String("odbc") && !AdminSettings::connectionEngineChosen()) {
            // The default on Windows; a PC without Access's driver (or with the
            // 32-bit one of a 32-bit Office) still gets its figures.
            try {
                m_backend = std::make_unique<OdbcHost>(path, password);
            } catch (const AccessDriverMissing &) {
                m_backend = std::make_unique<MdbHost>(path, password, nullptr, visitsFrom, visitsTo);
                static bool told = false;
                if (!told)
                    m_notice = QString::fromUtf8(AccessDriverMissingNotice);
                told = true;
            }
        } else if (engine == QLatin1String("odbc"))
            m_backend = std::make_unique<OdbcHost>(path, password);
        else if (engine == QLatin1String("mdb"))
            m_backend = std::make_unique<MdbHost>(path, password, nullptr, visitsFrom, visitsTo);
        else
            throw DatabaseError(
                QStringLiteral("pontar-admin.ini: [Connection] engine=%1 is neither odbc nor mdb.")
                    .arg(engine));
    } else
        m_backend = std::make_unique<SqliteHost>(path, password);
}

QString TUniConnection::takeNotice()
{
    return std::exchange(m_notice, QString());
}

void TUniConnection::close()
{
    m_backend.reset();
}

// ---------------------------------------------------------------- query slot

TUniQuery::TUniQuery(TUniConnection *connection, const QString &name, QObject *parent)
    : QObject(parent), m_connection(connection)
{
    setObjectName(name);
}

void TUniQuery::open()
{
    // An active slot emits closed here, so bound lists let go of the old rows before the result is
    // replaced. If select throws, the slot stays closed and empty.
    close();
    if (!m_connection || !m_connection->isConnected())
        throw DatabaseError(QStringLiteral("No connection to the database."));
    m_result = m_connection->backend()->select(sql);
    // The active flag, the result and the cursor must be in place before opened is emitted,
    // because a bound TDataSource reads them from inside that signal.
    m_active = true;
    m_row = 0;
    emit opened();
}

void TUniQuery::setResult(const QString &text, const QueryResult &rows)
{
    // This empties the slot's own result before rows is copied, so rows must not be a reference to
    // what result() of this same slot returns.
    close();
    sql = text;
    m_result = rows;
    m_active = true;
    m_row = 0;
    emit opened();
}

void TUniQuery::execute()
{
    open();
}

void TUniQuery::close()
{
    if (!m_active)
        return;
    // The flag drops before closed is emitted, so listeners already see the slot as having no
    // rows. Closing a closed slot emits nothing.
    m_active = false;
    m_result = QueryResult();
    m_row = 0;
    emit closed();
}

int TUniQuery::fieldIndex(const QString &name) const
{
    // The first column that matches wins. A closed slot has no columns, so fieldByNameAsString
    // reports a missing field there, not a closed dataset.
    for (int i = 0; i < m_result.columns.size(); ++i)
        if (m_result.columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TUniQuery::value(int field) const
{
    if (!m_active)
        throw DatabaseError(QStringLiteral("Dataset is closed."));
    if (field < 0 || field >= m_result.columns.size())
        throw DatabaseError(QStringLiteral("Field index out of range: %1").arg(field));
    if (m_row >= m_result.rows)
        return QVariant(); // no current row: every field reads as Null
    return m_result.at(m_row, field);
}

int TUniQuery::asInteger(int field) const
{
    const QVariant v = value(field);
    if (v.isNull())
        return 0;
    bool ok = false;
    // Going through double lets numeric text and fractions pass; the conversion to int then drops
    // the fraction, so 3.7 gives 3 and -3.7 gives -3. Null, and a cursor past the last row, give
    // 0.
    const double d = v.toDouble(&ok);
    if (!ok)
        throw DatabaseError(
            QStringLiteral("'%1' is not a valid integer value").arg(messageExcerpt(v.toString())));
    return int(d);
}

QString TUniQuery::fieldByNameAsString(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return asString(i);
}

QString TUniQuery::valueText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy.MM.dd."));
    case QMetaType::QDateTime:
        // The time of day is dropped, so two moments of one day have the same text, and
        // compareValues treats them as equal too.
        return v.toDateTime().date().toString(QStringLiteral("yyyy.MM.dd."));
    case QMetaType::Double: {
        const double d = v.toDouble();
        // Below 1e15 a whole double converts to an integer exactly, so 3.0 reads "3" and 2.5 falls
        // through to "2.5". Larger values, infinities and NaN also take the general format with 15
        // significant digits.
        if (d == std::floor(d) && std::abs(d) < 1e15)
            return QString::number(qlonglong(d));
        return QString::number(d, 'g', 15);
    }
    case QMetaType::Bool:
        // Access stores True as -1, and the text follows that.
        return v.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    default:
        return v.toString();
    }
}

// ---------------------------------------------------------------- data source

void TDataSource::setRows(const QueryResult &rows)
{
    m_hasRows = true;
    m_rows = rows;
    refresh();
}

void TDataSource::setFieldNames(const QStringList &fields)
{
    // The names are kept and looked up again at every refresh, so they may be set before the slot
    // is opened.
    m_fields = fields;
    refresh();
}

void TDataSource::setHeaders(const QStringList &titles, const QVector<Qt::Alignment> &alignments,
                             const QVector<Qt::Alignment> &titleAlignments)
{
    m_titles = titles;
    m_align = alignments;
    m_titleAlign = titleAlignments;
    refresh();
}

void TDataSource::refresh()
{
    ++*m_sortGeneration; // new rows: a sort of the old ones is not wanted
    beginResetModel();
    // The column map and the row order hold positions in the old result and would point at wrong
    // cells in a new one.
    m_columnIndex.clear();
    m_order.clear();
    m_fetched = 0;
    if (live()) {
        const QueryResult &r = rows();
        if (m_fields.isEmpty()) {
            for (int i = 0; i < r.columns.size(); ++i)
                m_columnIndex << i;
        } else {
            // A name the result lacks becomes -1 and stays as a blank column, so later columns
            // keep their titles: fields taj1, x, nev1 on a result of taj1, nev1 give 0, -1, 1. The
            // match is case-sensitive, unlike fieldIndex.
            for (const QString &f : m_fields)
                m_columnIndex << int(r.columns.indexOf(f));
        }
        m_fetched = std::min(r.rows, FetchBatch);
    }
    endResetModel();
}

int TDataSource::totalRows() const
{
    return live() ? rows().rows : 0;
}

int TDataSource::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !live() ? 0 : std::min(m_fetched, rows().rows);
}

int TDataSource::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columnIndex.size());
}

bool TDataSource::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && live() && m_fetched < rows().rows;
}

void TDataSource::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // With 600 rows the count goes 256, 512, 600. The last index given to beginInsertRows is
    // inclusive, hence more - 1, and canFetchMore has made sure the range is not empty.
    const int more = std::min(rows().rows, m_fetched + FetchBatch);
    beginInsertRows(QModelIndex(), m_fetched, more - 1);
    m_fetched = more;
    endInsertRows();
}

void TDataSource::fetchAll()
{
    if (!canFetchMore({}))
        return;
    beginInsertRows(QModelIndex(), m_fetched, rows().rows - 1);
    m_fetched = rows().rows;
    endInsertRows();
}

QVariant TDataSource::value(int row, int column) const
{
    // The row is checked against the whole result, not the fetched part, so callers can read rows
    // the view has not scrolled to yet.
    if (!live() || column < 0 || column >= m_columnIndex.size() || row < 0 || row >= rows().rows)
        return {};
    const int c = m_columnIndex[column];
    return c < 0 ? QVariant() : rows().at(sourceRow(row), c);
}

QVariant TDataSource::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !live() || index.column() >= m_columnIndex.size())
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant(int(m_align.value(index.column(), Qt::AlignLeft) | Qt::AlignVCenter));
    if (role != Qt::DisplayRole)
        return {};
    return TUniQuery::valueText(value(index.row(), index.column()));
}

namespace {
bool wholeNumberText(const QVariant &v, qlonglong *n)
{
    if (v.typeId() != QMetaType::QString)
        return false;
    const QString s = v.toString();
    // Eighteen digits always fit a qlonglong, whose limit has nineteen, so the conversion cannot
    // overflow. Longer digit strings and signed ones are compared as text.
    if (s.isEmpty() || s.size() > 18)
        return false;
    for (const QChar c : s)
        if (!c.isDigit())
            return false;
    *n = s.toLongLong();
    return true;
}

bool isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}
} // namespace

int TDataSource::compareValues(const QVariant &a, const QVariant &b)
{
    const bool emptyA =
        !a.isValid() || a.isNull() || (a.typeId() == QMetaType::QString && a.toString().isEmpty());
    const bool emptyB =
        !b.isValid() || b.isNull() || (b.typeId() == QMetaType::QString && b.toString().isEmpty());
    // An empty a against a filled b gives 0 - 1 = -1 and comes first; two empty values give 0.
    if (emptyA || emptyB)
        return int(emptyB) - int(emptyA);
    if (isNumeric(a) && isNumeric(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate)
        return a.toDate() < b.toDate() ? -1 : a.toDate() > b.toDate() ? 1 : 0;
    qlonglong x = 0, y = 0;
    // Both sides must be digit texts: "5" sorts before "12" here, but a numeric 5 against the text
    // "12" falls through to the text comparison.
    if (wholeNumberText(a, &x) && wholeNumberText(b, &y))
        return x < y ? -1 : x > y ? 1 : 0;
    // Date texts "yyyy.mm.dd." fall here too: digits compare in order.
    const QByteArray ua = TUniQuery::valueText(a).toUtf8(), ub = TUniQuery::valueText(b).toUtf8();
    return accsql::compareText(std::string_view(ua.constData(), size_t(ua.size())),
                               std::string_view(ub.constData(), size_t(ub.size())));
}

QVector<int> TDataSource::sortedOrder(const QueryResult &r, int resultColumn, Qt::SortOrder order)
{
    // Ascending values 30, 10, 20 give 1, 2, 0. No member is touched, which lets sort run this on
    // another thread. An unknown column gives an empty order, which setOrder takes as the query's
    // own.
    QVector<int> rows;
    if (resultColumn < 0 || resultColumn >= r.columns.size())
        return rows;
    rows.resize(r.rows);
    for (int i = 0; i < r.rows; ++i)
        rows[i] = i;
    // Stable, so equal values keep the query's order (and a second click reverses only the column).
    std::stable_sort(rows.begin(), rows.end(), [&](int x, int y) {
        const int cmp = compareValues(r.at(x, resultColumn), r.at(y, resultColumn));
        return order == Qt::AscendingOrder ? cmp < 0 : cmp > 0;
    });
    return rows;
}

void TDataSource::setOrder(const QVector<int> &order)
{
    ++*m_sortGeneration; // a sort still under way is not wanted any more
    beginResetModel();
    // An order of another length belongs to some other result and would index outside this one, so
    // the query's order is used instead.
    m_order = live() && order.size() == rows().rows ? order : QVector<int>();
    m_fetched = live() ? std::min(rows().rows, FetchBatch) : 0;
    endResetModel();
}

void TDataSource::sort(int column, Qt::SortOrder order)
{
    if (!live())
        return;
    const int c = column >= 0 && column < m_columnIndex.size() ? m_columnIndex[column] : -1;
    const QueryResult r = rows();
    if (c < 0 || r.rows < BackgroundSortRows) {
        setOrder(sortedOrder(r, c, order));
        return;
    }
    // A long list is sorted beside the window; it shows its old order meanwhile.
    const int generation = ++*m_sortGeneration;
    const auto wanted = m_sortGeneration;
    QPointer<TDataSource> self(this);
    QThread *thread = QThread::create([self, wanted, generation, r, c, order] {
        QVector<int> sorted = sortedOrder(r, c, order);
        if (*wanted != generation)
            return;
        QMetaObject::invokeMethod(
            qApp,
            [self, wanted, generation, sorted] {
                if (self && *wanted == generation) {
                    self->setOrder(sorted);
                    emit self->sorted();
                }
            },
            Qt::QueuedConnection);
    });
    m_sortThreads.push_back(thread);
    connect(thread, &QThread::finished, this, [this, thread] {
        std::erase(m_sortThreads, thread);
        thread->wait();
        delete thread;
    });
    thread->start();
}

TDataSource::~TDataSource()
{
    ++*m_sortGeneration;
    for (QThread *thread : m_sortThreads) {
        thread->wait();
        delete thread;
    }
}

QVariant TDataSource::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, o, role);
    if (role == Qt::DisplayRole) {
        // Titles go by shown position, so they have to be in the same order as the field names.
        // Columns beyond the titles show the result's column name.
        if (section < m_titles.size())
            return m_titles[section];
        if (live() && section < m_columnIndex.size() && m_columnIndex[section] >= 0)
            return rows().columns.value(m_columnIndex[section]);
        return {};
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant(int(m_titleAlign.value(section, Qt::AlignLeft) | Qt::AlignVCenter));
    return {};
}

// ---------------------------------------------------------------- data module

TdmAdat::TdmAdat(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dmAdat"));
    UniConnection = new TUniConnection(this);
    UniConnection->setObjectName(QStringLiteral("UniConnection"));
    auto slot = [this](const char *name) { return new TUniQuery(UniConnection, QLatin1String(name), this); };
    UniQuery = slot("UniQuery");
    UniQueryList = slot("UniQueryList");
    UniQuery_Indikator12_Osszesites = slot("UniQuery_Indikator12_Osszesites");
    UniQuery_Indikator12_Reszletes = slot("UniQuery_Indikator12_Reszletes");
    UniQuery_Fogko_Reszletes = slot("UniQuery_Fogko_Reszletes");
    UniQuery_Barazda_Reszletes = slot("UniQuery_Barazda_Reszletes");
    UniQuery_Szures_Reszletes = slot("UniQuery_Szures_Reszletes");
    UniQuery_Szures2_Reszletes = slot("UniQuery_Szures2_Reszletes");
    DataModuleCreate();
}

void TdmAdat::DataModuleCreate()
{
    // Nothing set at design time (a path, a password) may take part at run time.
    UniConnection->close();
    UniConnection->connectString.clear();
}
