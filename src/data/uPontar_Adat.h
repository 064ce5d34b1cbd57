#pragma once

// The data module: the one connection to the host database and the named
// query slots (a list's slot keeps the text of the list on screen); and the
// model a list view reads (TDataSource).

#include "data/HostBackend.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

class QThread;

class TUniConnection : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~TUniConnection() override;

    QString connectString;
    // For a one-shot computation that reads no visit dated before the one day
    // or after the other (null: no bound): an Access file Pontar reads itself
    // is copied for those days only (MdbHost). Set before open().
    QDate visitsFrom, visitsTo;

    // Opens the host database named by ConnectString (built with
    // hostConnectString); throws DatabaseError.
    void open();
    void close();
    bool isConnected() const { return m_backend != nullptr; }
    HostBackend *backend() const { return m_backend.get(); }
    // What the user should be told once about the last open (the Access driver
    // missing, the file read by Pontar itself); empty when nothing.
    QString takeNotice();

private:
    std::unique_ptr<HostBackend> m_backend;
    QString m_notice;
};

// One query slot: its SQL text is replaced and it is reopened for every query.
class TUniQuery : public QObject
{
    Q_OBJECT
public:
    TUniQuery(TUniConnection *connection, const QString &name, QObject *parent = nullptr);

    QString sql;

    void open();    // runs SQL; throws DatabaseError
    void execute(); // the same for a SELECT
    void close();
    // Opens the slot on rows another connection has read for sql (the
    // refresher's thread), as if it had run sql itself.
    void setResult(const QString &sql, const QueryResult &rows);
    bool isActive() const { return m_active; }

    void first() { m_row = 0; }
    void next() { ++m_row; }
    bool eof() const { return !m_active || m_row >= m_result.rows; }
    int recordCount() const { return m_active ? m_result.rows : 0; }
    int fieldCount() const { return m_active ? int(m_result.columns.size()) : 0; }
    QString fieldName(int i) const { return m_result.columns.value(i); }
    int fieldIndex(const QString &name) const; // -1 when there is none

    // Field of the current row. Throws DatabaseError past the end or for an
    // unknown field, as reading a closed or empty dataset does.
    QVariant value(int field) const;
    QString asString(int field) const { return valueText(value(field)); }
    int asInteger(int field) const;
    QString fieldByNameAsString(const QString &name) const;

    const QueryResult &result() const { return m_result; }
    TUniConnection *connection() const { return m_connection; }

    // The text form of a value as the program shows it: Null as "", whole
    // numbers without decimals, a date as "yyyy.mm.dd.".
    static QString valueText(const QVariant &v);

signals:
    void opened();
    void closed();

private:
    TUniConnection *m_connection;
    QueryResult m_result;
    bool m_active = false;
    int m_row = 0;
};

// Feeds a list of the details window: it holds the rows of a list built on
// the refresher's thread and hands them to the view in batches as it scrolls
// (canFetchMore and fetchMore); a sort reorders a row index, never the rows.
class TDataSource : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    ~TDataSource() override;

    static constexpr int FetchBatch = 256;

    // Holds these rows (shared with the caller's until either side changes);
    // no rows: an empty list.
    void setRows(const QueryResult &rows);

    // Columns shown: result column names in display order (empty = all).
    void setFieldNames(const QStringList &fields);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    // Hands the view every row at once: a "select all" covers the rows not
    // yet scrolled to.
    void fetchAll();
    void fetchMore(const QModelIndex &parent) override;
    // column -1 brings back the query's own order. A result of
    // BackgroundSortRows rows or more is sorted on a thread of its own and
    // keeps its order until the new one is there (then sorted() is emitted).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    static constexpr int BackgroundSortRows = 5000;
    // The order of rows a sort by a result column gives (empty for none).
    static QVector<int> sortedOrder(const QueryResult &result, int resultColumn, Qt::SortOrder order);
    // Shows the rows in an order sortedOrder made for the current result.
    void setOrder(const QVector<int> &order);

    void setHeaders(const QStringList &titles, const QVector<Qt::Alignment> &alignments,
                    const QVector<Qt::Alignment> &titleAlignments);

    // All rows of the result, fetched or not, in the order shown.
    int totalRows() const;
    // The result and the order it is shown in (result rows; empty: the
    // query's order): a copy that stays whole while the list changes.
    QueryResult shownResult() const { return live() ? rows() : QueryResult(); }
    QVector<int> shownOrder() const { return m_order; }
    // The raw value of a shown column for a row in the order shown.
    QVariant value(int row, int column) const;

    // Order of two list values: empty first, numbers (and texts that are whole
    // numbers) by value, dates by date, other texts in Hungarian alphabetical order.
    static int compareValues(const QVariant &a, const QVariant &b);

signals:
    void sorted(); // a sort run beside the window is shown

private:
    void refresh();
    bool live() const { return m_hasRows; }
    const QueryResult &rows() const { return m_rows; }
    int sourceRow(int row) const { return m_order.isEmpty() ? row : m_order[row]; }

    bool m_hasRows = false;
    QueryResult m_rows;
    QStringList m_fields;
    QVector<int> m_columnIndex;
    QVector<int> m_order; // shown row -> result row; empty: the query's order
    int m_fetched = 0;
    QStringList m_titles;
    QVector<Qt::Alignment> m_align, m_titleAlign;
    std::shared_ptr<std::atomic<int>> m_sortGeneration = std::make_shared<std::atomic<int>>(0);
    // Sorts still running; each is freed here, never by a deferred delete an
    // ending event loop would drop.
    std::vector<QThread *> m_sortThreads;
};

class TdmAdat : public QObject
{
    Q_OBJECT
public:
    explicit TdmAdat(QObject *parent = nullptr);

    void DataModuleCreate();

    TUniConnection *UniConnection;
    TUniQuery *UniQuery;
    TUniQuery *UniQueryList;
    TUniQuery *UniQuery_Indikator12_Osszesites;
    TUniQuery *UniQuery_Indikator12_Reszletes;
    TUniQuery *UniQuery_Fogko_Reszletes;
    TUniQuery *UniQuery_Barazda_Reszletes;
    TUniQuery *UniQuery_Szures_Reszletes;
    TUniQuery *UniQuery_Szures2_Reszletes;
};

extern TdmAdat *dmAdat;

// Told once when the default ODBC engine found no Access driver and the file is read directly.
extern const char AccessDriverMissingNotice[];
