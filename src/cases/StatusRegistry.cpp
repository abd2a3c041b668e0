/*
 * Starts every device as in order and hands out the array of a kind by reference, so a write
 * through it changes the registry itself.
 */
#include "cases/StatusRegistry.h"

#include "storage/AppError.h"

using namespace Qt::Literals::StringLiterals;

StatusArray::StatusArray(int upperBound) : m_entries(static_cast<std::size_t>(upperBound), InOrder) {}

void StatusArray::outOfRange(int index) const
{
    throw AppError(ErrorNumber::SubscriptOutOfRange,
                   u"註標超出範圍：%1 不在 1 到 %2 之間。"_s.arg(index).arg(upperBound()));
}

StatusArray& StatusRegistry::statusOf(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::Host:
        return hostStatus;
    case DeviceKind::Monitor:
        return monitorStatus;
    case DeviceKind::Printer:
        return printerStatus;
    }
    // Reached only when kind holds a value outside the three enumerators.
    throw AppError(ErrorNumber::SubscriptOutOfRange,
                   u"註標超出範圍：沒有第 %1 種設備。"_s.arg(static_cast<int>(kind)));
}
