/*
 * Turns finished games into CSV lines and back, and clock readings into seconds and back.
 * ParseRecordLine splits a line at its commas and hands each field to a strict helper; one bad
 * field refuses the whole line, so that a caller can keep its text instead. FormatRecordLine
 * writes the same form through FormatWhen. Days are counted by Julian day numbers, so once
 * LocalClockSeconds has taken the reading, no time zone takes part.
 */
#include "scores/game_record.h"

#include "settings/game_settings.h"

#include <QDate>
#include <QTime>

#include <array>
#include <cstdio>
#include <limits>

namespace {

constexpr std::int64_t SecondsPerDay = 86400;
const std::int64_t EpochDay = QDate(1970, 1, 1).toJulianDay();

// Exactly `digits` decimal digits at `at`, or -1.
int Digits(QByteArrayView text, qsizetype at, int digits)
{
    if (at + digits > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < digits; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "yyyy-MM-dd HH:mm:ss", parsed by hand: QDateTime's parser is too slow for
// a history of ten thousand lines.
std::optional<std::int64_t> ParseWhen(QByteArrayView text)
{
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':'
        || text[16] != ':')
        return std::nullopt;
    const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    const int hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    // Well-formed text can still name no real moment: 2025-02-30 or 24:00:00 is turned away here.
    if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second))
        return std::nullopt;
    // For 1970-01-02 00:00:01 days is 1, and the result is 86400 + 1 = 86401.
    const std::int64_t days = QDate(year, month, day).toJulianDay() - EpochDay;
    return days * SecondsPerDay + hour * 3600 + minute * 60 + second;
}

std::optional<int> ParseNumber(QByteArrayView text, int low, int high)
{
    // Ten digits give at most 9,999,999,999, which 64 bits hold, so the sum cannot overflow before
    // the range check. A sign is no digit, so a negative number fails.
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high)
        return std::nullopt;
    return int(value);
}

std::optional<bool> ParseYesNo(QByteArrayView text)
{
    if (text == "yes")
        return true;
    if (text == "no")
        return false;
    return std::nullopt;
}

} // namespace

bool IsRecordHeader(QByteArrayView line)
{
    return line == GameRecordHeader || line == GameRecordHeaderWithoutRestarts;
}

// Counts the date and time on the local clock as if every day had 86400 seconds, so that
// FormatWhen gives the same reading back in any zone. Parts of a second are dropped.
std::int64_t LocalClockSeconds(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    const std::int64_t days = local.date().toJulianDay() - EpochDay;
    return days * SecondsPerDay + local.time().msecsSinceStartOfDay() / 1000;
}

QDate LocalClockDate(std::int64_t seconds)
{
    // Rounds towards the earlier day, where plain division would put -1 on day 0: (-1 - 86400 + 1)
    // / 86400 is -1, which is 1969-12-31.
    const std::int64_t days = seconds >= 0 ? seconds / SecondsPerDay : (seconds - SecondsPerDay + 1) / SecondsPerDay;
    return QDate::fromJulianDay(EpochDay + days);
}

QString FormatWhen(std::int64_t seconds)
{
    const QDate date = LocalClockDate(seconds);
    // Not negative even before 1970, as the day was rounded down: -1 gives -1 + 86400 = 86399,
    // printed as 23:59:59.
    const std::int64_t inDay = seconds - (date.toJulianDay() - EpochDay) * SecondsPerDay;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(), date.day(),
                  int(inDay / 3600), int(inDay / 60 % 60), int(inDay % 60));
    return QString::fromLatin1(text);
}

QByteArray FormatRecordLine(const TGameRecord &record)
{
    return FormatWhen(record.When).toLatin1() + ',' + QByteArray::number(record.KeyCount) + ','
           + QByteArray::number(record.Speed) + ',' + (record.FixedStart ? "yes" : "no") + ','
           + (record.BlackKeys ? "yes" : "no") + ',' + QByteArray::number(record.Score)
           + (record.Restarts ? ',' + QByteArray::number(*record.Restarts) : QByteArray());
}

std::optional<TGameRecord> ParseRecordLine(QByteArrayView line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    // Six fields, or seven with the restarts.
    std::array<QByteArrayView, 7> fields;
    std::size_t count = 0;
    for (qsizetype start = 0;; ++count) {
        if (count == fields.size())
            return std::nullopt;
        const qsizetype comma = line.indexOf(',', start);
        fields[count] = line.sliced(start, (comma < 0 ? line.size() : comma) - start);
        if (comma < 0)
            break;
        start = comma + 1;
    }
    // The loop leaves count at the last field's index: five commas give 5, raised here to 6
    // fields.
    if (++count < 6)
        return std::nullopt;
    const auto when = ParseWhen(fields[0]);
    const auto keys = ParseNumber(fields[1], MinKeyCount, MaxKeyCount);
    const auto speed = ParseNumber(fields[2], MinSpeed, MaxSpeed);
    const auto fixed = ParseYesNo(fields[3]);
    const auto black = ParseYesNo(fields[4]);
    const auto score = ParseNumber(fields[5], 0, MaxRecordScore);
    if (!when || !keys || !speed || !fixed || !black || !score)
        return std::nullopt;
    std::optional<int> restarts;
    // An empty seventh field leaves the restarts unset, as a missing one does; other text that is
    // no number refuses the line.
    if (count == 7 && !fields[6].isEmpty()) {
        restarts = ParseNumber(fields[6], 0, std::numeric_limits<int>::max());
        if (!restarts)
            return std::nullopt;
    }
    return TGameRecord{*when, std::uint8_t(*keys), std::uint8_t(*speed), *fixed, *black, *score, restarts};
}
