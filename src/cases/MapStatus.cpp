#include "cases/MapStatus.h"

#include "cases/Module1.h"
#include "cases/NumberReading.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"

#include <optional>

namespace MapStatus {

void rescan(Recordset& records, StatusArray& status)
{
    if (records.RecordCount() <= 0)
        return;
    // Looked up once: a field stands for its column whichever record is current.
    const Field group = records.Fields(Schema::GroupNumber);
    const Field note = records.Fields(Schema::MaintenanceNote);
    const Field cause = records.Fields(Schema::FaultCause);
    records.MoveFirst();
    while (!records.Eof()) {
        // A group number that is missing, not a number, beyond 16 bits or without an entry has
        // no place on the map; the record is passed over and the others still count.
        const std::optional<qint16> n = NumberReading::fieldToInt16(group.Value());
        if (n && status.hasEntry(*n)) {
            // Only whether the notes hold anything counts, so their texts are never read.
            if (!note.isEmpty())
                status(*n) = UnderMaintenance;
            else if (!cause.isEmpty())
                status(*n) = Faulty;
        }
        records.MoveNext();
    }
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
