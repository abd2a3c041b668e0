// A record set's blocks read through SQLite's own statements on the connection, straight into cells.
#pragma once

#include "storage/BlockReader.h"

#include <QString>
#include <memory>
#include <vector>

class SqliteEngine;
struct sqlite3_stmt;

class SqliteBlockReader final : public BlockReader
{
public:
    SqliteBlockReader(const SqliteEngine& engine, QString table, const std::vector<QString>& columns,
                      const std::vector<char>& keepBytes);
    ~SqliteBlockReader() override;

    void readBlock(qint64 rowid, RowBlock::Direction direction, int rows, std::vector<qint64>& rowids,
                   std::vector<RowBlock::Cell>& cells, std::vector<char>& bytes) override;
    RowRead readRow(qint64 rowid, std::vector<RowBlock::Cell>& cells, std::vector<char>& bytes) override;
    bool noRowBetween(qint64 low, qint64 high) override;

private:
    enum class Statement { Forward, Backward, OneRow, Between };
    sqlite3_stmt* statement(Statement kind);
    // Appends the cells of the statement's current row (its width columns after the rowid) to
    // cells, and the bytes of those whose slot keeps them to bytes.
    static void readCells(sqlite3_stmt* statement, std::size_t width, const char* keepBytes,
                          std::vector<RowBlock::Cell>& cells, std::vector<char>& bytes);

    struct Finalize
    {
        void operator()(sqlite3_stmt* statement) const;
    };
    using NativeStatement = std::unique_ptr<sqlite3_stmt, Finalize>;

    const SqliteEngine& m_engine;
    QString m_table;
    std::vector<QString> m_columns;
    const std::vector<char>& m_keepBytes;
    NativeStatement m_forwardStatement;
    NativeStatement m_backwardStatement;
    NativeStatement m_rowStatement;
    NativeStatement m_betweenStatement;
};
