#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SqliteStatement;
struct sqlite3;

// Rows read from the Access file, held decoded until they go into the
// snapshot by one statement. Inserting row by row costs SQLite a statement
// start, a cursor opened and a seek to the table's end per row; one
// insert-select over these rows keeps the cursor open and costs a fifth.
class SnapshotRows
{
public:
    struct Value
    {
        enum Kind : std::uint8_t { Null, Integer, Real, Text };
        Kind kind = Null;
        std::uint32_t size = 0; // of text
        union {
            std::int64_t integer;
            double real;
            std::size_t offset; // of text, in the row's batch
        };
        Value() : integer(0) {}
    };

    // A column to order rows by; text without regard to ASCII case when nocase.
    struct OrderColumn
    {
        int column = 0;
        bool nocase = false;
    };

    explicit SnapshotRows(int columns);

    int columns() const { return m_columns; }
    std::size_t size() const { return m_rowids.size(); }
    std::size_t valueCount() const { return m_values.size(); }

    // Room for rows: grown a row at a time, the values' memory would be moved
    // and touched afresh at each doubling.
    void reserve(std::size_t rows);
    // Starts a row: every value Null, no rowid yet.
    void addRow();
    // Takes back the row just started, its texts with it.
    void dropLastRow();
    void setInteger(int column, std::int64_t v) { set(column, Value::Integer).integer = v; }
    void setReal(int column, double v) { set(column, Value::Real).real = v; }
    // Room for at most capacity bytes of text for column; commitText says how
    // many were written. The pointer holds until the next call.
    char *textBuffer(std::size_t capacity);
    void commitText(int column, std::size_t written);

    Value &value(std::size_t row, int column) { return m_values[row * std::size_t(m_columns) + column]; }
    const Value &value(std::size_t row, int column) const
    {
        return m_values[row * std::size_t(m_columns) + column];
    }
    const char *text(const Value &v) const { return m_text.get() + v.offset; }

    std::int64_t rowid(std::size_t row) const { return m_rowids[row]; }
    void setRowid(std::size_t row, std::int64_t rowid) { m_rowids[row] = rowid; }

    // The rows, in the order they go in: as added, or sorted by orderBy.
    const std::vector<std::uint32_t> &order() const { return m_order; }
    void sortBy(const std::vector<OrderColumn> &orderBy);

    void clear();

private:
    Value &set(int column, Value::Kind kind);
    std::vector<std::uint32_t> ranks(const OrderColumn &o) const;
    bool shortTexts(const OrderColumn &o, std::vector<std::uint32_t> &of, std::uint32_t &distinct) const;
    void rankDistinct(const OrderColumn &o, const std::vector<std::uint32_t> &first,
                      std::vector<std::uint32_t> &of) const;
    int compare(const Value &a, const Value &b, bool nocase) const;

    int m_columns;
    std::vector<Value> m_values;
    std::vector<std::int64_t> m_rowids;
    std::vector<std::uint32_t> m_order;
    // The texts, end to end; grown by hand, as a string would clear each
    // room it gives out.
    std::unique_ptr<char[]> m_text;
    std::size_t m_textSize = 0, m_textCapacity = 0;
    std::size_t m_pending = 0; // where textBuffer's room begins
    std::size_t m_rowText = 0; // where the last row's texts begin
};

// Inserts batches of rows into one table of the snapshot, each at the rowid
// the batch gives it: with an integer key column, the key; without, one past
// the largest rowid the table has.
class SnapshotInsert
{
public:
    // keyColumn: the column that is the rowid, or -1.
    SnapshotInsert(sqlite3 *db, const QString &table, const QStringList &columns, int keyColumn);
    ~SnapshotInsert();
    SnapshotInsert(const SnapshotInsert &) = delete;
    SnapshotInsert &operator=(const SnapshotInsert &) = delete;

    // SQLite's result code of the insert: SQLITE_DONE when every row went in.
    int insert(const SnapshotRows &rows);

    static constexpr int MaxColumns = 48;

    struct Source;

private:
    sqlite3 *m_db;
    std::unique_ptr<SqliteStatement> m_stmt; // finalized before its module goes
    std::string m_module;
    Source *m_source;
};
