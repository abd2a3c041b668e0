// A box's text written into a field of a new maintenance record, as the save does: the write
// takes it or refuses it with an AppError; a value taken is shown, and that shown text written
// again gives the same value; stored and read back through the file it is still the same.
#include "FuzzCheck.h"
#include "storage/AppError.h"
#include "storage/Database.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"
#include "storage/ValueConversion.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdint>

namespace {

struct Target
{
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<Database> db;
    std::unique_ptr<Recordset> rs;
};

Target& target()
{
    static Target t = [] {
        static int argc = 1;
        static char name[] = "fuzz_field_conversion";
        static char* argv[] = {name, nullptr};
        Target made;
        made.app = std::make_unique<QCoreApplication>(argc, argv);
        // A RAM disk where there is one: every input stores a record and takes it back.
        const QString base =
            QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        made.dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/fuzz-field-XXXXXX"));
        const QString path = made.dir->filePath(QStringLiteral("lsm.mdb"));
        Database::create(path);
        made.db = Database::open(path);
        QSqlQuery fast(made.db->connection());
        fast.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        made.rs = made.db->OpenRecordset(Schema::maintenanceTable(DeviceKind::Monitor));
        return made;
    }();
    return t;
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    return a.isValid() == b.isValid() && a.typeId() == b.typeId() && a == b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Target& t = target();
    const QString field = Schema::maintenanceFields().at(data[0] % 7);
    const bool throughTheFile = (data[0] / 7) % 4 == 0;
    const QString text = boxText(data + 1, size - 1);
    Recordset& rs = *t.rs;

    rs.AddNew();
    try {
        rs.Fields(field).setValue(text);
    } catch (const AppError& e) {
        // Refused as a value, with the failure a person reads; the field stays Null.
        FUZZ_CHECK(e.number() == ErrorNumber::TypeMismatch, text);
        FUZZ_CHECK(!rs.Fields(field).Value().isValid(), text);
        rs.CancelUpdate();
        return 0;
    }
    const QVariant value = rs.Fields(field).Value();
    // The empty box is Null, never the zero-length text; any other text is kept as a value.
    FUZZ_CHECK(text.isEmpty() == !value.isValid(), text);
    if (Schema::maintenanceFieldType(field) == Schema::FieldType::Note)
        FUZZ_CHECK(!value.isValid() || value == QVariant(text), text);

    // What the box then shows reads back as the same value (a zero date is shown empty).
    const QString shown = ValueConversion::displayText(value);
    if (!ValueConversion::isZeroDate(value)) {
        rs.Fields(field).setValue(shown);
        FUZZ_CHECK(sameValue(rs.Fields(field).Value(), value), text + QStringLiteral(" shown as ") + shown);
    }

    if (throughTheFile) {
        t.db->BeginTrans();
        rs.Update();
        rs.MoveLast();
        FUZZ_CHECK(sameValue(rs.Fields(field).Value(), value), text);
        t.db->Rollback();
    } else {
        rs.CancelUpdate();
    }
    return 0;
}
