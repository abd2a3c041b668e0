// The device status registry: one status code per host, monitor and printer, and the activation mode.
#pragma once

#include "cases/ClassroomSize.h"
#include "storage/Schema.h"

#include <QtGlobal>
#include <vector>

enum DeviceStatus : qint16 { InOrder = 0, Faulty = 1, UnderMaintenance = 2 };

// Entries indexed from 1. An index without an entry raises AppError (SubscriptOutOfRange), so a
// caller can never write past the array or read a device that does not exist.
class StatusArray
{
public:
    explicit StatusArray(int upperBound);

    qint16& operator()(int index)
    {
        check(index);
        return m_entries[static_cast<std::size_t>(index - 1)];
    }
    qint16 operator()(int index) const
    {
        check(index);
        return m_entries[static_cast<std::size_t>(index - 1)];
    }
    bool hasEntry(int index) const { return index >= 1 && index <= upperBound(); }
    int upperBound() const { return static_cast<int>(m_entries.size()); }

private:
    // Inline: the rescan writes an entry per record.
    void check(int index) const
    {
        if (!hasEntry(index))
            outOfRange(index);
    }
    [[noreturn]] void outOfRange(int index) const;
    std::vector<qint16> m_entries;
};

// The values of StatusRegistry::activationMode.
namespace Activation {
constexpr qint16 NotLoaded = 0;    // before the main window has loaded
constexpr qint16 Rescan = 1;       // the main window's next activation rescans the maintenance tables
constexpr qint16 FromRegistry = 2; // it paints from the registry alone
} // namespace Activation

class StatusRegistry
{
public:
    StatusArray hostStatus{ClassroomSize::deviceCount(DeviceKind::Host)};
    StatusArray monitorStatus{ClassroomSize::deviceCount(DeviceKind::Monitor)};
    StatusArray printerStatus{ClassroomSize::deviceCount(DeviceKind::Printer)};
    // One of the Activation values.
    qint16 activationMode = Activation::NotLoaded;

    StatusArray& statusOf(DeviceKind kind);
};
