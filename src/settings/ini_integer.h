#pragma once

#include <QStringView>

#include <cstdint>

// Reads an integer entry's text as the settings file has always stored it:
// signed decimal, or "$"/"0x" hexadecimal taken as a 32-bit pattern. Leading
// blanks are skipped; anything else that is not a number in range gives
// `defaultValue`.
std::int32_t ParseIniInteger(QStringView text, std::int32_t defaultValue);
