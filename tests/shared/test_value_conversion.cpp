// Field values shown as text and typed text read back: dates across locales, whole numbers.
#include "storage/ValueConversion.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;

// Qt Test runs a slot once per row of the slot with the same name plus _data. QFETCH finds a
// column by name and needs the exact type given to addColumn, so the two must change together. No
// state is kept between rows.
class TestValueConversion : public QObject
{
    Q_OBJECT

private slots:
    // The patterns rest on Qt's locale data, so a Qt with other data can change a row although
    // ValueConversion stays the same. Order, separators and padding differ by locale, while the
    // year is yyyy in each row.
    void shortDateFormatHasAFourDigitYear_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("format");
        QTest::newRow("zh_TW") << u"zh_TW"_s << u"yyyy/M/d"_s;
        QTest::newRow("en_US") << u"en_US"_s << u"M/d/yyyy"_s;
        QTest::newRow("de_DE") << u"de_DE"_s << u"dd.MM.yyyy"_s;
        QTest::newRow("C") << u"C"_s << u"d MMM yyyy"_s;
        QTest::newRow("ko_KR") << u"ko_KR"_s << u"yyyy. M. d."_s;
        // A quoted literal stays as it is.
        QTest::newRow("bg_BG") << u"bg_BG"_s << u"d.MM.yyyy 'г'."_s;
    }

    void shortDateFormatHasAFourDigitYear()
    {
        QFETCH(QString, locale);
        QFETCH(QString, format);
        QCOMPARE(ValueConversion::shortDateFormat(QLocale(locale)), format);
    }

    // An empty "shown" means that the exact text is left open and the row checks just the way
    // there and back.
    void shownDateReadsBack_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("shown");

        // The values are in UTC because QDateTime compares moments: a result in local time would
        // match on a machine set to UTC and fail elsewhere.
        const QDateTime date(QDate(2026, 12, 18), QTime(0, 0), Qt::UTC);
        // One-digit day and month show whether the locale pads: zh_TW gives 2026/1/5, de_DE gives
        // 05.01.2026.
        const QDateTime early(QDate(2026, 1, 5), QTime(0, 0), Qt::UTC);
        const QDateTime timed(QDate(2026, 12, 18), QTime(14, 5, 9), Qt::UTC);
        QTest::newRow("zh_TW") << u"zh_TW"_s << date << u"2026/12/18"_s;
        QTest::newRow("zh_TW, January") << u"zh_TW"_s << early << u"2026/1/5"_s;
        QTest::newRow("zh_TW, with time") << u"zh_TW"_s << timed << u"2026/12/18 14:05:09"_s;
        QTest::newRow("en_US") << u"en_US"_s << date << u"12/18/2026"_s;
        QTest::newRow("en_US, with time") << u"en_US"_s << timed << u"12/18/2026 14:05:09"_s;
        QTest::newRow("de_DE") << u"de_DE"_s << early << u"05.01.2026"_s;
        QTest::newRow("de_DE, with time") << u"de_DE"_s << timed << u"18.12.2026 14:05:09"_s;
        QTest::newRow("C") << u"C"_s << date << u"18 Dec 2026"_s;
        QTest::newRow("C, with time") << u"C"_s << timed << u"18 Dec 2026 14:05:09"_s;
        // Day and month are both at most 12, so reading them in the wrong order would give a valid
        // date, 1 May, which the comparison with 5 January catches.
        QTest::newRow("en_GB") << u"en_GB"_s << early << u"05/01/2026"_s;
        // The date holds blanks itself. Of the three blanks in this text the last one parts date
        // from time, so cutting at the first would fail.
        QTest::newRow("ko_KR, blanks in the date") << u"ko_KR"_s << timed << u"2026. 12. 18. 14:05:09"_s;
        QTest::newRow("bg_BG, literal") << u"bg_BG"_s << date << u"18.12.2026 г."_s;
        QTest::newRow("ar_EG, other digits") << u"ar_EG"_s << date << QString();
        // Year 262 must be shown as 0262, with four digits, to be read back as the same year.
        QTest::newRow("C, a year before 1000")
            << u"C"_s << QDateTime(QDate(262, 3, 18), QTime(0, 0), Qt::UTC) << u"18 Mar 0262"_s;
        QTest::newRow("leap day") << u"en_US"_s << QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC)
                                  << u"2/29/2024"_s;
    }

    void shownDateReadsBack()
    {
        QFETCH(QString, locale);
        QFETCH(QDateTime, value);
        QFETCH(QString, shown);
        const QLocale l(locale);
        // A value at midnight goes in as a QDate, others as a QDateTime, so displayText is tried
        // with both types. What comes back is a QDateTime either way, with midnight for the date
        // alone.
        const QVariant asValue = value.time() == QTime(0, 0) ? QVariant(value.date()) : QVariant(value);
        const QString text = ValueConversion::displayText(asValue, l);
        if (!shown.isEmpty())
            QCOMPARE(text, shown);
        const std::optional<QDateTime> back = ValueConversion::readDate(text, l);
        // Ends the row when nothing was read, because the next line dereferences the optional.
        QVERIFY2(back, qPrintable(text));
        QCOMPARE(*back, value);
    }

    void readDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: refused

        // A default QDateTime is invalid, and readDate() takes that as the mark for a text that
        // must be refused.
        const QDateTime refused;
        const QDateTime date(QDate(2026, 12, 18), QTime(0, 0), Qt::UTC);
        QTest::newRow("ISO") << u"2026-12-18"_s << date;
        QTest::newRow("slashes") << u"2026/12/18"_s << date;
        QTest::newRow("short slashes") << u"2026/1/5"_s << QDateTime(QDate(2026, 1, 5), QTime(0, 0), Qt::UTC);
        QTest::newRow("surrounding blanks") << u"  2026/12/18 "_s << date;
        // Month first is accepted here because the test reads under en_US; the year-first rows
        // show that those forms are taken beside the locale's own.
        QTest::newRow("shown form (en_US)") << u"12/18/2026"_s << date;
        QTest::newRow("hours and minutes")
            << u"2026-12-18 14:05"_s << QDateTime(QDate(2026, 12, 18), QTime(14, 5), Qt::UTC);
        QTest::newRow("with seconds")
            << u"2026/12/18 14:05:09"_s << QDateTime(QDate(2026, 12, 18), QTime(14, 5, 9), Qt::UTC);
        QTest::newRow("letters") << u"abc"_s << refused;
        QTest::newRow("empty") << u""_s << refused;
        QTest::newRow("blanks") << u"   "_s << refused;
        QTest::newRow("30 February") << u"2026-02-30"_s << refused;
        QTest::newRow("month 13") << u"2026/13/1"_s << refused;
        QTest::newRow("mixed separators") << u"2026-12/18"_s << refused;
        QTest::newRow("two-digit year") << u"12/18/26"_s << refused;
        QTest::newRow("trailing letters") << u"2026-12-18x"_s << refused;
        // A bad time refuses the whole text; the valid date in front of it is not kept.
        QTest::newRow("impossible hour") << u"2026-12-18 25:00"_s << refused;
        QTest::newRow("time alone") << u"14:05"_s << refused;
        QTest::newRow("a number") << u"46009"_s << refused;
    }

    void yearBeforeOneIsRefused()
    {
        // Qt reads a sign into a year-first locale form; such a date has no stored form.
        QVERIFY(!ValueConversion::readDate(u"-2026/1/5"_s, QLocale(u"zh_TW"_s)));
        // A second year-first locale, with dots and blanks, so the refusal is not tied to slashes.
        QVERIFY(!ValueConversion::readDate(u"-2026. 01. 05."_s, QLocale(u"hu_HU"_s)));
    }

    void readDate()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> read = ValueConversion::readDate(text, QLocale(u"en_US"_s));
        // Refused rows are settled here; the value is compared just for a text that was read.
        QCOMPARE(read.has_value(), expected.isValid());
        if (read)
            QCOMPARE(*read, expected);
    }

    void storedDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: not a stored date
        QTest::newRow("date") << u"2026-12-18"_s << QDateTime(QDate(2026, 12, 18), QTime(0, 0), Qt::UTC);
        QTest::newRow("date and time")
            << u"2026-12-18 14:05:09"_s << QDateTime(QDate(2026, 12, 18), QTime(14, 5, 9), Qt::UTC);
        QTest::newRow("ISO T") << u"2026-12-18T14:05:09"_s
                               << QDateTime(QDate(2026, 12, 18), QTime(14, 5, 9), Qt::UTC);
        // readDate takes this same text as typed input. The stored form is stricter: padded, with
        // hyphens, and a blank or T before the time.
        QTest::newRow("slashes are no stored date") << u"2026/12/18"_s << QDateTime();
        QTest::newRow("unpadded") << u"2026-1-5"_s << QDateTime();
        QTest::newRow("impossible day") << u"2026-02-30"_s << QDateTime();
    }

    void storedDate()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> parsed = ValueConversion::parseStoredDate(text);
        QCOMPARE(parsed.has_value(), expected.isValid());
        if (parsed) {
            QCOMPARE(*parsed, expected);
            // Writes the date out and parses it again. Values are compared, not texts, since the T
            // form is accepted but a time is written after a blank.
            QCOMPARE(ValueConversion::parseStoredDate(ValueConversion::storedDateText(*parsed)), parsed);
        }
    }

    // A date at midnight and a date without a time have the same stored text, so the two cannot be
    // told apart after storing.
    void storedDateTextAddsTimeOnlyWhenNotMidnight()
    {
        QCOMPARE(ValueConversion::storedDateText(QDateTime(QDate(2026, 1, 5), QTime(0, 0), Qt::UTC)),
                 u"2026-01-05"_s);
        QCOMPARE(ValueConversion::storedDateText(QDateTime(QDate(2026, 1, 5), QTime(7, 0, 1), Qt::UTC)),
                 u"2026-01-05 07:00:01"_s);
    }

    void displayText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Null") << QVariant() << QString();
        // Unlike QVariant(), this variant is valid and holds a null string; both must show as
        // empty text.
        QTest::newRow("null text") << QVariant(QString()) << QString();
        QTest::newRow("integer") << QVariant(qlonglong(21800)) << u"21800"_s;
        QTest::newRow("negative") << QVariant(qlonglong(-3)) << u"-3"_s;
        // German number formatting would give 8.900,5 here.
        QTest::newRow("real") << QVariant(8900.5) << u"8900.5"_s;
        QTest::newRow("whole real") << QVariant(12800.0) << u"12800"_s;
        // 1e20 lies beyond the 64-bit integers, which end near 9.2e18, so a whole real cannot
        // simply be shown by way of qlonglong.
        QTest::newRow("large real, no exponent") << QVariant(1e20) << u"100000000000000000000"_s;
        QTest::newRow("small real, no exponent") << QVariant(0.00015) << u"0.00015"_s;
        QTest::newRow("text unchanged") << QVariant(u" 兩行\n文字 "_s) << u" 兩行\n文字 "_s;
        QTest::newRow("date at midnight")
            << QVariant(QDateTime(QDate(2026, 12, 18), QTime(0, 0), Qt::UTC)) << u"18.12.2026"_s;
    }

    void displayText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        // A locale with a decimal comma and a thousands dot: numbers must show neither.
        QCOMPARE(ValueConversion::displayText(value, QLocale(u"de_DE"_s)), shown);
    }

    void zeroDate_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("zero");
        QTest::newRow("date") << QVariant(QDate(1899, 12, 30)) << true;
        // Built in local time, unlike the UTC values in the other tables, so the answer must come
        // from the date and time fields and not from the moment they stand for.
        QTest::newRow("date and midnight") << QVariant(QDateTime(QDate(1899, 12, 30), QTime(0, 0))) << true;
        QTest::newRow("stored text") << QVariant(u"1899-12-30"_s) << true;
        QTest::newRow("with a time") << QVariant(QDateTime(QDate(1899, 12, 30), QTime(6, 0))) << false;
        QTest::newRow("the day after") << QVariant(QDate(1899, 12, 31)) << false;
        QTest::newRow("Null") << QVariant() << false;
        QTest::newRow("other text") << QVariant(u"zero"_s) << false;
    }

    void zeroDate()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, zero);
        QCOMPARE(ValueConversion::isZeroDate(value), zero);
    }

    // A whole number beyond the range is told apart from a text that is none.
    void wholeNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<ValueConversion::WholeNumber::Fault>("fault");
        QTest::addColumn<int>("value");
        using F = ValueConversion::WholeNumber::Fault;
        QTest::newRow("plain") << u"12"_s << F::None << 12;
        QTest::newRow("blanks around") << u" \t12 "_s << F::None << 12;
        QTest::newRow("plus") << u"+7"_s << F::None << 7;
        QTest::newRow("minus") << u"-3"_s << F::None << -3;
        QTest::newRow("largest") << u"2147483647"_s << F::None << 2147483647;
        // Written as a subtraction because 2147483648 does not fit an int, so the literal with a
        // minus sign would have a wider type.
        QTest::newRow("smallest") << u"-2147483648"_s << F::None << int(-2147483647 - 1);
        QTest::newRow("too large") << u"2147483648"_s << F::OutOfRange << 0;
        QTest::newRow("too small") << u"-2147483649"_s << F::OutOfRange << 0;
        // Too long even for a 64-bit parse, yet still a whole number, so it must be reported as
        // OutOfRange and not as NotANumber.
        QTest::newRow("beyond 64 bits") << u" 99999999999999999999 "_s << F::OutOfRange << 0;
        QTest::newRow("fraction") << u"1.5"_s << F::NotANumber << 0;
        QTest::newRow("trailing letters") << u"12abc"_s << F::NotANumber << 0;
        QTest::newRow("blank inside") << u"1 2"_s << F::NotANumber << 0;
        QTest::newRow("sign alone") << u"-"_s << F::NotANumber << 0;
        QTest::newRow("empty") << u""_s << F::NotANumber << 0;
        QTest::newRow("hexadecimal") << u"&H1F"_s << F::NotANumber << 0;
    }

    // The value column counts only for rows without a fault; the 0 in the other rows is a filler
    // that is not compared.
    void wholeNumber()
    {
        QFETCH(QString, text);
        QFETCH(ValueConversion::WholeNumber::Fault, fault);
        QFETCH(int, value);
        const ValueConversion::WholeNumber read = ValueConversion::readWholeNumber(text);
        QCOMPARE(read.fault, fault);
        QCOMPARE(read.ok(), fault == ValueConversion::WholeNumber::Fault::None);
        if (read.ok())
            QCOMPARE(read.value, value);
    }
};

QTEST_GUILESS_MAIN(TestValueConversion)
#include "test_value_conversion.moc"
