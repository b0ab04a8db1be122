#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

// One finished game as both score files keep it: one CSV line each.
struct TGameRecord {
    // The local clock's reading when the game ended, in seconds since
    // 1970-01-01 00:00:00 on that clock: what the player saw, whatever the
    // zone, and cheap to read back by the ten thousand.
    std::int64_t When = 0;
    std::uint8_t KeyCount = 8;
    std::uint8_t Speed = 12;
    bool FixedStart = true;
    bool BlackKeys = true;
    int Score = 0;
    // Starts during the game that kept its points, each beginning the
    // melodies again from one note. Not known unless given: for a line
    // written before the files kept them, or a game whose maker did not say.
    std::optional<int> Restarts = std::nullopt;

    friend bool operator==(const TGameRecord &, const TGameRecord &) = default;
};

// The highest score a line may hold. Each point is a melody one note longer
// than the last, so ten thousand take tens of millions of notes: a larger
// score comes from an edited file, and is a line not understood.
inline constexpr int MaxRecordScore = 10000;

// The first line of both files; a spreadsheet takes it as the column names.
inline constexpr char GameRecordHeader[] = "date,keys,speed,fixed_start,black_keys,score,restarts";
// The first line of files written before the restarts were kept.
inline constexpr char GameRecordHeaderWithoutRestarts[] = "date,keys,speed,fixed_start,black_keys,score";

bool IsRecordHeader(QByteArrayView line);

std::int64_t LocalClockSeconds(const QDateTime &time);
// The reading's day. No time zone enters here or in FormatWhen: a reading
// that the zone skips (a daylight-saving gap, a file from another zone)
// stays the reading it is.
QDate LocalClockDate(std::int64_t seconds);

// "2025-03-01 14:03:22": the form spreadsheets read as a date and time.
QString FormatWhen(std::int64_t seconds);

// The record's line without its line end; without the restarts' field when
// they are not known, so that such a line is written back as it was read.
QByteArray FormatRecordLine(const TGameRecord &record);

// A line of the file, without its LF (a CR before it is allowed), or nothing
// when it is not a record: every field in range, nothing more or less. The
// restarts may be missing, or empty as a spreadsheet writes a missing field:
// then they are not known.
std::optional<TGameRecord> ParseRecordLine(QByteArrayView line);
