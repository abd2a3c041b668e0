#include "storage/SchemaCatalog.h"

#include "storage/sqlite/SqliteCatalog.h"

std::unique_ptr<SchemaCatalog> SchemaCatalog::of(QSqlDatabase& connection, const QString& shownPath)
{
    // SQLite is the only engine so far. A server engine's catalog is chosen here, by the driver of
    // the connection, as Database::open chooses the engine.
    return std::make_unique<SqliteCatalog>(connection, shownPath);
}
