// The reading of a typed group number: the leading number, rounded half to even into 16 bits.
#include "cases/NumberReading.h"
#include "storage/AppError.h"

#include <QDate>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

// Checks two readings with different manners. readInt16 takes what number a text begins with and
// throws when that does not fit into 16 bits; fieldToInt16 wants the whole value to be a number
// and answers nothing for what it cannot take.
class TestNumberReading : public QObject
{
    Q_OBJECT

private slots:
    void readInt16_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("overflow");
        QTest::addColumn<int>("value");

        QTest::newRow("digits") << u"12"_s << false << 12;
        // Blanks, tabs and line feeds are skipped even between digits, so "1 2" reads as 12, not
        // as 1.
        QTest::newRow("blank inside") << u"1 2"_s << false << 12;
        QTest::newRow("tab and line feed") << u"\t1\n2 "_s << false << 12;
        QTest::newRow("letters follow") << u"12abc"_s << false << 12;
        // A text without a leading number is 0 and no error; a caller cannot tell it from a typed
        // "0" by the result.
        QTest::newRow("letters only") << u"abc"_s << false << 0;
        QTest::newRow("empty") << u""_s << false << 0;
        QTest::newRow("minus alone") << u"-"_s << false << 0;
        QTest::newRow("negative") << u"-3"_s << false << -3;
        QTest::newRow("blank after sign") << u"- 3"_s << false << -3;
        QTest::newRow("plus") << u"+4"_s << false << 4;
        // A half goes to the even neighbour: 4.5 to 4, 5.5 to 6, -2.5 to -2. Past the half the
        // nearer number wins, so 4.51 is 5.
        QTest::newRow("4.5 to even") << u"4.5"_s << false << 4;
        QTest::newRow("5.5 to even") << u"5.5"_s << false << 6;
        QTest::newRow("-2.5 to even") << u"-2.5"_s << false << -2;
        QTest::newRow("0.5 to even") << u"0.5"_s << false << 0;
        QTest::newRow("above half") << u"4.51"_s << false << 5;
        QTest::newRow("point first") << u".5"_s << false << 0;
        QTest::newRow("second point stops") << u"1.2.3"_s << false << 1;
        QTest::newRow("comma stops") << u"1,000"_s << false << 1;
        QTest::newRow("currency sign") << u"$5"_s << false << 0;
        // E and D both start an exponent. It is applied before the rounding: 25e-1 is 2.5 and so
        // becomes 2. An exponent letter without digits is left out, so "7E" is 7.
        QTest::newRow("exponent E") << u"1E2"_s << false << 100;
        QTest::newRow("exponent D") << u"1D2"_s << false << 100;
        QTest::newRow("negative exponent") << u"25e-1"_s << false << 2;
        QTest::newRow("exponent without digits") << u"7E"_s << false << 7;
        // Too small for a double means 0, whether through the exponent or through 400 zeros behind
        // the point. Too large, as in the row with 400 zeros before it, is an overflow.
        QTest::newRow("exponent below a double") << u"73D-7725"_s << false << 0;
        QTest::newRow("negative, exponent below a double") << u"-1E-400"_s << false << 0;
        QTest::newRow("zeros below a double") << u"."_s + QString(400, u'0') + u"1305"_s << false << 0;
        QTest::newRow("digits beyond a double") << u"1"_s + QString(400, u'0') << true << 0;
        QTest::newRow("hexadecimal") << u"&H1F"_s << false << 31;
        QTest::newRow("hexadecimal, small letters") << u"&h1f"_s << false << 31;
        QTest::newRow("octal") << u"&O17"_s << false << 15;
        // Up to 16 bits the digits are taken as a bit pattern: FFFF would be 65535 and reads as
        // -1, 8000 would be 32768 and reads as -32768.
        QTest::newRow("16-bit hexadecimal is signed") << u"&HFFFF"_s << false << -1;
        QTest::newRow("&H8000") << u"&H8000"_s << false << -32768;
        QTest::newRow("16-bit octal is signed") << u"&O177777"_s << false << -1;
        // Longer digits are a signed 32-bit pattern, which must then fit: FFFFFFFF is -1 and fits,
        // 10000 further down is 65536 and does not.
        QTest::newRow("32-bit hexadecimal, all ones") << u"&HFFFFFFFF"_s << false << -1;
        QTest::newRow("hexadecimal without digits") << u"&H"_s << false << 0;
        QTest::newRow("largest") << u"32767"_s << false << 32767;
        QTest::newRow("smallest") << u"-32768"_s << false << -32768;
        // The range is checked after the rounding. -32768.5 goes to the even -32768 and fits,
        // while 32767.5 goes to 32768 and overflows.
        QTest::newRow("half below smallest") << u"-32768.5"_s << false << -32768;
        QTest::newRow("one above") << u"32768"_s << true << 0;
        QTest::newRow("one below") << u"-32769"_s << true << 0;
        QTest::newRow("rounds past the top") << u"32767.5"_s << true << 0;
        QTest::newRow("large exponent") << u"1E10"_s << true << 0;
        QTest::newRow("beyond a double") << u"1E999"_s << true << 0;
        QTest::newRow("32-bit hexadecimal") << u"&H10000"_s << true << 0;
        // The closing & makes the number a long one, so FFFF stays 65535 instead of turning into
        // -1, and overflows.
        QTest::newRow("hexadecimal with long suffix") << u"&HFFFF&"_s << true << 0;
    }

    void readInt16()
    {
        QFETCH(QString, text);
        QFETCH(bool, overflow);
        QFETCH(int, value);
        try {
            const qint16 read = NumberReading::readInt16(text);
            // Reached when nothing was thrown; if the row expected an overflow, the number that
            // came back is printed.
            QVERIFY2(!overflow, qPrintable(QString::number(read)));
            QCOMPARE(int(read), value);
        } catch (const AppError& e) {
            QVERIFY2(overflow, qPrintable(e.description()));
            QCOMPARE(e.number(), int(ErrorNumber::Overflow));
            // The message must quote the text as typed, blanks and signs included.
            QVERIFY(e.description().contains(text));
        }
    }

    void fieldToInt16_data()
    {
        QTest::addColumn<QVariant>("value");
        // The marker lies outside the 16-bit range, so no real result can equal it.
        QTest::addColumn<int>("expected"); // -99999: no number
        const int none = -99999;
        QTest::newRow("Null") << QVariant() << none;
        QTest::newRow("null text") << QVariant(QString()) << none;
        QTest::newRow("integer") << QVariant(qlonglong(7)) << 7;
        // Numbers stored as reals round like typed ones, 4.5 to 4.
        QTest::newRow("real rounds to even") << QVariant(4.5) << 4;
        QTest::newRow("numeric text") << QVariant(u" 7 "_s) << 7;
        QTest::newRow("empty text") << QVariant(u""_s) << none;
        QTest::newRow("letters") << QVariant(u"abc"_s) << none;
        // Unlike readInt16, which makes 12 of "12abc", trailing letters here spoil the whole
        // value. Blanks around the number do not.
        QTest::newRow("number then letters") << QVariant(u"7abc"_s) << none;
        // A number that does not fit gives no value instead of an Overflow error, for integers and
        // texts alike.
        QTest::newRow("beyond 16 bits") << QVariant(qlonglong(40000)) << none;
        QTest::newRow("text beyond 16 bits") << QVariant(u"40000"_s) << none;
        QTest::newRow("a date") << QVariant(QDate(2026, 1, 5)) << none;
    }

    void fieldToInt16()
    {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        const std::optional<qint16> read = NumberReading::fieldToInt16(value);
        // Whether there is a value is compared first, so an unexpected one fails here before the
        // number is looked at.
        QCOMPARE(read.has_value(), expected != -99999);
        if (read)
            QCOMPARE(int(*read), expected);
    }
};

QTEST_GUILESS_MAIN(TestNumberReading)
#include "test_number_reading.moc"
