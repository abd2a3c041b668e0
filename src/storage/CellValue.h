// One stored value as SQLite keeps it (null, integer, real, text or blob): the form in which a
// classroom goes from one engine to the other and is checked there cell by cell.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

struct CellValue
{
    enum class Kind { Null, Integer, Real, Text, Blob };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes; // a text's UTF-8, a blob's bytes

    static CellValue ofInteger(qint64 number);
    static CellValue ofReal(double number);
    static CellValue ofText(QByteArray utf8);
    static CellValue ofBlob(QByteArray data);

    // The same kind and the same value; reals by their bits, so that 0 and -0 differ.
    bool operator==(const CellValue& other) const;

    // For a message, in a few words: 空值（NULL）, 整數 12, 實數 0.1, 文字「…」 (a long one cut
    // short), 二進位資料（3 位元組）.
    QString described() const;
};
