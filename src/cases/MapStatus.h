// The map's reading of a maintenance table: which devices are faulty or under maintenance.
#pragma once

#include <QtGlobal>

class Recordset;
class StatusArray;

namespace MapStatus {

// Walks the maintenance record set from its first record to its end into the status array. A
// record with a maintenance note marks its device under maintenance, else one with a fault cause
// marks it faulty; a later record overwrites an earlier one. Nothing is cleared first: an entry
// keeps what earlier rescans, saves and deletes left unless a record of the table overwrites it.
// The record set is left on its end.
void rescan(Recordset& records, StatusArray& status);

// What a seat shows of its host and its monitor: the more serious of the two, maintenance before
// fault before in order.
qint16 seatStatus(qint16 host, qint16 monitor);

} // namespace MapStatus
