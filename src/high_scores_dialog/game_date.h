#pragma once

#include <QString>

#include <cstdint>

// When a game ended, as the user's locale writes it: the table and the chart
// show the same date, the table with the time of day beside it. The files
// keep their own fixed form for spreadsheets (FormatWhen).
QString GameDateText(std::int64_t when);
QString GameDateTimeText(std::int64_t when);
