/*
 * Ties the map's tables to the size of the room at compile time and works out what the tables
 * leave implicit: the stub of each seat and the picture file for a status. The painter indexes and
 * loops over these results without checks of its own, so a table edit that breaks the numbering or
 * the stub count stops the build here.
 */
#include "room/RoomDrawing.h"

#include "cases/ClassroomSize.h"
#include "cases/MapStatus.h"
#include "cases/StatusRegistry.h"

#include <iterator>

using namespace Qt::Literals::StringLiterals;

namespace RoomDrawing {

namespace {

// One place for every seat and every printer the room has, each at its number's position: a
// place is looked up by its number (seatPlaces[group - 1]).
static_assert(std::size(seatPlaces) == ClassroomSize::seatCount);
static_assert(std::size(printerPlaces) == ClassroomSize::printerCount);

// The member pointer lets one loop check both tables. Numbers 1, 2, 3 pass; 1, 3, 2 fail at index
// 1, where 2 is expected.
template <typename Place, std::size_t count>
constexpr bool numberedInOrder(const Place (&places)[count], int Place::*number)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (places[i].*number != static_cast<int>(i) + 1)
            return false;
    }
    return true;
}
static_assert(numberedInOrder(seatPlaces, &SeatPlace::group));
static_assert(numberedInOrder(printerPlaces, &PrinterPlace::printer));

// Both ends of a run count, hence the + 1: 7 + 1 + 8 + 8 + 8 + 8 + 10 = 50. stubPlaces() fills an
// array of stubCount entries unchecked, so the two must agree.
constexpr int stubsInRuns()
{
    int count = 0;
    for (const StubRun& run : stubRuns)
        count += run.lastGroup - run.firstGroup + 1;
    return count;
}
static_assert(stubsInRuns() == stubCount);

} // namespace

std::array<StubPlace, stubCount> stubPlaces()
{
    std::array<StubPlace, stubCount> stubs{};
    std::size_t index = 0;
    for (const StubRun& run : stubRuns) {
        for (int group = run.firstGroup; group <= run.lastGroup; ++group) {
            // For seat 1 this is 4590 + 390 / 2 = 4785 twips.
            const int y = seatPlaces[group - 1].pictureTop + seatHeight / 2;
            stubs[index++] = StubPlace{group, run.x1, run.x2, y};
        }
    }
    return stubs;
}

QString titleCaption()
{
    return u"Computer Class Asset Management System"_s;
}

QString inOrderPicture()
{
    return u"pc04.ico"_s;
}

QString faultyPicture()
{
    return u"broken01.ico"_s;
}

QString maintenancePicture()
{
    return u"maintain01.ico"_s;
}

QString printerInOrderPicture()
{
    return u"print.bmp"_s;
}

QString pictureOfSeat(qint16 hostStatus, qint16 monitorStatus)
{
    const qint16 shown = MapStatus::seatStatus(hostStatus, monitorStatus);
    if (shown == UnderMaintenance)
        return maintenancePicture();
    if (shown == Faulty)
        return faultyPicture();
    // Any status other than the two tested above ends here.
    return inOrderPicture();
}

QString pictureOfPrinter(qint16 status)
{
    if (status == UnderMaintenance)
        return maintenancePicture();
    if (status == Faulty)
        return faultyPicture();
    return printerInOrderPicture();
}

} // namespace RoomDrawing
