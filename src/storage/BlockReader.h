// What an engine reads a record set's blocks with: rows of one table in stored order, as cells.
#pragma once

#include "storage/RowBlock.h"

#include <QtGlobal>
#include <vector>

// Made by StorageEngine::blockReader for one table and one list of columns; its statements are
// prepared on first use and stay prepared until it goes. Each call is one read of the engine: a
// block fill costs one call, never one per row or per cell.
class BlockReader
{
public:
    virtual ~BlockReader() = default;

    // Appends up to rows rows (in stored order from rowid on, Forward; down from it, Backward)
    // to rowids, with their cells, width per row in the reader's column order, to cells, and the
    // bytes of the texts and blobs of the slots that keep them to bytes. Throws AppError
    // ("無法讀取資料表…") when the engine fails; what was appended is then of no use.
    virtual void readBlock(qint64 rowid, RowBlock::Direction direction, int rows, std::vector<qint64>& rowids,
                           std::vector<RowBlock::Cell>& cells, std::vector<char>& bytes) = 0;

    enum class RowRead { Found, Missing, Failed };
    // The one row rowid, its cells appended as readBlock appends them. Failed when the engine
    // failed to read it (the bytes appended are then of no use); throws AppError when the
    // statement cannot be prepared.
    virtual RowRead readRow(qint64 rowid, std::vector<RowBlock::Cell>& cells, std::vector<char>& bytes) = 0;

    // True when the table holds no row with a rowid strictly between low and high; false when it
    // holds one or the engine failed to say. Throws AppError when the statement cannot be prepared.
    virtual bool noRowBetween(qint64 low, qint64 high) = 0;

protected:
    BlockReader() = default;
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;
};
