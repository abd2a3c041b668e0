// A date typed into a box, in one of several locales: a date that is read is shown in the short
// date form, and that text reads back as the same date; its stored form does too.
#include "FuzzCheck.h"
#include "storage/ValueConversion.h"

#include <QLocale>
#include <array>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the user's locale; the rest is the box's text.
    static const std::array<QLocale, 6> locales{
        QLocale::c(),
        QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan),
        QLocale(QLocale::English, QLocale::UnitedStates),
        QLocale(QLocale::German, QLocale::Germany),
        QLocale(QLocale::Japanese, QLocale::Japan),
        QLocale(QLocale::Hungarian, QLocale::Hungary), // "2026. 01. 05." with blanks inside
    };
    const QLocale& locale = locales[data[0] % locales.size()];
    const QString text = boxText(data + 1, size - 1);

    if (const std::optional<QDateTime> read = ValueConversion::readDate(text, locale)) {
        FUZZ_CHECK(read->isValid(), text);
        // Shown as the record set gives it back: a QDate at midnight, a QDateTime otherwise.
        const QVariant value = read->time() == QTime(0, 0) ? QVariant(read->date()) : QVariant(*read);
        const QString shown = ValueConversion::displayText(value, locale);
        const std::optional<QDateTime> again = ValueConversion::readDate(shown, locale);
        FUZZ_CHECK(again.has_value(), text + QStringLiteral(" shown as ") + shown);
        FUZZ_CHECK(*again == *read, text + QStringLiteral(" shown as ") + shown);

        const QString stored = ValueConversion::storedDateText(*read);
        const std::optional<QDateTime> fromFile = ValueConversion::parseStoredDate(stored);
        FUZZ_CHECK(fromFile.has_value() && *fromFile == *read, text + QStringLiteral(" stored as ") + stored);
    }

    // A stored text that is taken for a date is stored again as the same date.
    if (const std::optional<QDateTime> parsed = ValueConversion::parseStoredDate(text)) {
        const std::optional<QDateTime> again =
            ValueConversion::parseStoredDate(ValueConversion::storedDateText(*parsed));
        FUZZ_CHECK(again.has_value() && *again == *parsed, text);
    }
    ValueConversion::isZeroDate(QVariant(text));
    return 0;
}
