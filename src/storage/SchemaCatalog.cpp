#include "storage/SchemaCatalog.h"

#include "storage/postgres/PostgresCatalog.h"
#include "storage/sqlite/SqliteCatalog.h"

#include <QSqlDatabase>

using namespace Qt::Literals::StringLiterals;

std::unique_ptr<SchemaCatalog> SchemaCatalog::of(QSqlDatabase& connection, const QString& shownPath)
{
    // The one place where a connection's engine is told by its driver, as Database::open chooses
    // the engine.
    if (connection.driverName() == u"QPSQL"_s)
        return std::make_unique<PostgresCatalog>(connection, shownPath);
    return std::make_unique<SqliteCatalog>(connection, shownPath);
}
