#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The settings file is 8-bit Windows-1252 text. These two functions are the
// only place where its bytes become QString and back.

// Every byte maps to a character: the five bytes Windows-1252 leaves
// undefined (81, 8D, 8F, 90, 9D) map to the C1 controls of the same value,
// so any file decodes and re-encodes byte for byte.
QString Cp1252ToString(QByteArrayView bytes);
char16_t Cp1252ToChar(char byte);

// Characters outside Windows-1252 become '?'.
QByteArray StringToCp1252(QStringView text);
