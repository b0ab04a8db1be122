#pragma once

#include <Qt>

// Show the given cursor over the whole application until EndWait, if any of
// its windows is on the screen to show it over.
// Calls nest: each BeginWait needs its EndWait.
void BeginWait(Qt::CursorShape cursor = Qt::WaitCursor);
void EndWait();

// Scoped form, so that an early return or an exception still restores the cursor.
class TWaitCursor {
public:
    explicit TWaitCursor(Qt::CursorShape cursor = Qt::WaitCursor) { BeginWait(cursor); }
    ~TWaitCursor() { EndWait(); }
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};
