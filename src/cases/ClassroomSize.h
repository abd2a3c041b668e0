// The room itself: how many seats (a computer host and a monitor each) and printers it holds.
// Every count, range check and message of the room's size is made from these.
#pragma once

#include "storage/Schema.h"

namespace ClassroomSize {

constexpr int seatCount = 51;
constexpr int printerCount = 5;

// How many devices of a kind the room has, numbered from 1: a host and a monitor at every seat.
constexpr int deviceCount(DeviceKind kind)
{
    return kind == DeviceKind::Printer ? printerCount : seatCount;
}

} // namespace ClassroomSize
