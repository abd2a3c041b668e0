#include "room/RoomDrawing.h"

#include "cases/MapStatus.h"
#include "cases/StatusRegistry.h"

using namespace Qt::Literals::StringLiterals;

namespace RoomDrawing {

namespace {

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
