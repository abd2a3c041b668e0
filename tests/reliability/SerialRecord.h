// A maintenance record whose seven fields all follow from one serial number, so that a record
// written only in part, or mixed from two, is seen at once.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace SerialRecord {

// The seven boxes as a person would type them, in the order of the table's fields.
QStringList typed(qint64 serial);

// The seven values as the file must hold them afterwards.
QVariantList stored(qint64 serial);

// The serial of a stored row (the seven fields in table order) when every field agrees with it;
// nullopt for a row that is not whole.
std::optional<qint64> check(const std::vector<QVariant>& row);

} // namespace SerialRecord
