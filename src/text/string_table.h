#pragma once

#include <QString>
#include <cstdint>

// The interface language: 0 English, 1 Dutch.
extern std::uint8_t Language;

constexpr int TextCount = 43;

// The text of row `id` (0 ... 42) in the current language. Any language
// other than 1 reads as English, so a stray value can never index past the table.
QString GetText(std::uint8_t id);

// The text of row `id` in the given language, for callers that must not
// depend on the global (tests, the relabelling of a dialog).
QString GetText(std::uint8_t id, std::uint8_t language);
