#include "uPontar_Adat.h"

#include "ConnectionString.h"
#include "DatabaseError.h"
#include "OdbcHost.h"
#include "SqliteHost.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

TdmAdat *dmAdat = nullptr;

// ---------------------------------------------------------------- connection

TUniConnection::~TUniConnection() = default;

void TUniConnection::Open()
{
    Close();
    bool readWhole = false;
    const QString path = ConnectStringValue(ConnectString, QStringLiteral("Database"), &readWhole);
    if (!readWhole)
        throw DatabaseError(QStringLiteral("The connection string is not valid."));
    const QString password = ConnectStringValue(ConnectString, QStringLiteral("Password"));
    if (path.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".accdb"), Qt::CaseInsensitive))
        m_backend = std::make_unique<OdbcHost>(path, password);
    else
        m_backend = std::make_unique<SqliteHost>(path, password);
}

void TUniConnection::Close() { m_backend.reset(); }

// ---------------------------------------------------------------- query slot

TUniQuery::TUniQuery(TUniConnection *connection, const QString &name, QObject *parent)
    : QObject(parent), m_connection(connection)
{
    setObjectName(name);
}

void TUniQuery::Open()
{
    Close();
    if (!m_connection || !m_connection->Connected())
        throw DatabaseError(QStringLiteral("No connection to the database."));
    m_result = m_connection->backend()->select(SQL);
    m_active = true;
    m_row = 0;
    emit opened();
}

void TUniQuery::Execute() { Open(); }

void TUniQuery::Close()
{
    if (!m_active)
        return;
    m_active = false;
    m_result = QueryResult();
    m_row = 0;
    emit closed();
}

int TUniQuery::FieldIndex(const QString &name) const
{
    for (int i = 0; i < m_result.columns.size(); ++i)
        if (m_result.columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TUniQuery::Value(int field) const
{
    if (!m_active)
        throw DatabaseError(QStringLiteral("Dataset is closed."));
    if (field < 0 || field >= m_result.columns.size())
        throw DatabaseError(QStringLiteral("Field index out of range: %1").arg(field));
    if (m_row >= m_result.rows)
        return QVariant(); // no current row: every field reads as Null
    return m_result.at(m_row, field);
}

int TUniQuery::AsInteger(int field) const
{
    const QVariant v = Value(field);
    if (v.isNull())
        return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw DatabaseError(QStringLiteral("'%1' is not a valid integer value").arg(MessageExcerpt(v.toString())));
    return int(d);
}

QString TUniQuery::FieldByNameAsString(const QString &name) const
{
    const int i = FieldIndex(name);
    if (i < 0)
        throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return AsString(i);
}

QString TUniQuery::ValueText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy.MM.dd."));
    case QMetaType::QDateTime: return v.toDateTime().date().toString(QStringLiteral("yyyy.MM.dd."));
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (d == std::floor(d) && std::abs(d) < 1e15)
            return QString::number(qlonglong(d));
        return QString::number(d, 'g', 15);
    }
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    default: return v.toString();
    }
}

// ---------------------------------------------------------------- data source

void TDataSource::setDataSet(TUniQuery *query)
{
    if (m_query == query)
        return;
    beginResetModel();
    disconnect(m_openConn);
    disconnect(m_closeConn);
    m_query = query;
    if (m_query) {
        m_openConn = connect(m_query, &TUniQuery::opened, this, &TDataSource::refresh);
        m_closeConn = connect(m_query, &TUniQuery::closed, this, &TDataSource::refresh);
    }
    endResetModel();
    refresh();
}

void TDataSource::setEnabled(bool on)
{
    if (m_enabled == on)
        return;
    m_enabled = on;
    refresh();
}

void TDataSource::setFieldNames(const QStringList &fields)
{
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
    beginResetModel();
    m_columnIndex.clear();
    if (live()) {
        if (m_fields.isEmpty()) {
            for (int i = 0; i < m_query->FieldCount(); ++i)
                m_columnIndex << i;
        } else {
            for (const QString &f : m_fields)
                m_columnIndex << m_query->FieldIndex(f);
        }
    }
    endResetModel();
}

int TDataSource::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !live() ? 0 : m_query->RecordCount();
}

int TDataSource::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columnIndex.size());
}

QVariant TDataSource::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !live() || index.column() >= m_columnIndex.size())
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant(int(m_align.value(index.column(), Qt::AlignLeft) | Qt::AlignVCenter));
    if (role != Qt::DisplayRole)
        return {};
    const int c = m_columnIndex[index.column()];
    if (c < 0)
        return {};
    return TUniQuery::ValueText(m_query->result().at(index.row(), c));
}

QVariant TDataSource::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, o, role);
    if (role == Qt::DisplayRole) {
        if (section < m_titles.size())
            return m_titles[section];
        if (live() && section < m_columnIndex.size() && m_columnIndex[section] >= 0)
            return m_query->FieldName(m_columnIndex[section]);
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
    dsDataSource = new TDataSource(this);
    dsDataSource->setObjectName(QStringLiteral("dsDataSource"));
    DataModuleCreate();
}

void TdmAdat::DataModuleCreate()
{
    // Nothing set at design time (a path, a password) may take part at run time.
    UniConnection->Close();
    UniConnection->ConnectString.clear();
}
