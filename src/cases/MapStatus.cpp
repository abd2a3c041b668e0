#include "cases/MapStatus.h"

#include "cases/NumberReading.h"
#include "cases/StatusRegistry.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"

#include <optional>

namespace MapStatus {

void rescan(Recordset& records, StatusArray& status)
{
    if (records.RecordCount() <= 0)
        return;
    // Only whether the notes hold anything counts, so their texts are never read.
    using Use = RowBlock::ColumnUse;
    const std::vector<Recordset::ScanField> fields{{records.Fields(Schema::GroupNumber), Use::Value},
                                                   {records.Fields(Schema::MaintenanceNote), Use::Emptiness},
                                                   {records.Fields(Schema::FaultCause), Use::Emptiness}};
    constexpr std::size_t group = 0, note = 1, cause = 2;
    records.scan(fields, [&status](const Recordset::ScannedRecord& record) {
        // A group number that is missing, not a number, beyond 16 bits or without an entry has
        // no place on the map; the record is passed over and the others still count.
        const std::optional<qint64> whole = record.wholeNumber(group);
        const std::optional<qint16> n =
            whole ? NumberReading::toInt16(*whole) : NumberReading::fieldToInt16(record.value(group));
        if (n && status.hasEntry(*n)) {
            if (!record.isEmpty(note))
                status(*n) = UnderMaintenance;
            else if (!record.isEmpty(cause))
                status(*n) = Faulty;
        }
    });
}

qint16 seatStatus(qint16 host, qint16 monitor)
{
    if (host == UnderMaintenance || monitor == UnderMaintenance)
        return UnderMaintenance;
    if (host == Faulty || monitor == Faulty)
        return Faulty;
    return InOrder;
}

} // namespace MapStatus
