// The PostgreSQL engine's reader of a record set's blocks: statements prepared once through libpq.
#pragma once

#include "storage/BlockReader.h"

#include <QByteArray>
#include <QString>
#include <vector>

class PostgresEngine;
struct pg_result;

class PostgresBlockReader final : public BlockReader
{
public:
    PostgresBlockReader(PostgresEngine& engine, QString table, const std::vector<QString>& columns,
                        const std::vector<char>& keepBytes);
    ~PostgresBlockReader() override;

    void readBlock(qint64 rowid, RowBlock::Direction direction, int rows, std::vector<qint64>& rowids,
                   std::vector<RowBlock::Cell>& cells, std::vector<char>& bytes) override;
    RowRead readRow(qint64 rowid, std::vector<RowBlock::Cell>& cells, std::vector<char>& bytes) override;
    bool noRowBetween(qint64 low, qint64 high) override;

private:
    enum class Statement { Forward, Backward, OneRow, Between };
    const QByteArray& statement(Statement kind);
    void readCells(const pg_result* result, int row, std::vector<RowBlock::Cell>& cells,
                   std::vector<char>& bytes) const;

    PostgresEngine& m_engine;
    QString m_table;
    std::vector<QString> m_columns;
    const std::vector<char>& m_keepBytes;
    QByteArray m_statements[4];
    int m_generation = -1;             // of the connection the statements were prepared on
    std::vector<unsigned int> m_types; // of the result's columns after the rowid, once read
};
