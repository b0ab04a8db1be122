#pragma once

#include "text/string_table.h"

#include <QMetaType>

// The interface language while it lives, and English again after, however
// the test ends: a check that fails returns early, and the next test must
// not find the program still in Dutch.
class TLanguageGuard {
public:
    explicit TLanguageGuard(TLanguage language = TLanguage::English) { SetCurrentLanguage(language); }
    ~TLanguageGuard() { SetCurrentLanguage(TLanguage::English); }
    TLanguageGuard(const TLanguageGuard &) = delete;
    TLanguageGuard &operator=(const TLanguageGuard &) = delete;
};

// For tables of cases.
Q_DECLARE_METATYPE(TLanguage)
