#include "high_scores_dialog/game_date.h"

#include "scores/game_record.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace {

constexpr std::int64_t SecondsPerDay = 86400;

// A clock reading's time of day; a reading has no zone, so every day has
// exactly as many seconds.
QTime LocalClockTime(std::int64_t when)
{
    const std::int64_t inDay = (when % SecondsPerDay + SecondsPerDay) % SecondsPerDay;
    return QTime::fromMSecsSinceStartOfDay(int(inDay * 1000));
}

} // namespace

// The system's locale rather than the game's language: the date is the
// user's as the desktop writes it everywhere else, whichever language the
// game speaks.
QString GameDateText(std::int64_t when)
{
    return QLocale().toString(LocalClockDate(when), QLocale::ShortFormat);
}

// Several games an evening are told apart by their time; the short form
// leaves out the seconds, as the desktop's clock does.
QString GameDateTimeText(std::int64_t when)
{
    const QLocale locale;
    return GameDateText(when) + QLatin1Char(' ') + locale.toString(LocalClockTime(when), QLocale::ShortFormat);
}
