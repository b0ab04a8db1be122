#pragma once

#include <QByteArrayView>

// Text files from anywhere: CR LF, LF and a lone CR (an old Mac editor's)
// each end a line.
struct TLineSpan {
    qsizetype End;  // where the line's content ends
    qsizetype Next; // where the next line begins: past its line end
};

// The line that begins at `start`, which is less than the size; the last
// line may have no end.
TLineSpan LineAt(QByteArrayView bytes, qsizetype start);

// The end of the first line that has one; LF for text without any.
QByteArrayView FirstLineEnd(QByteArrayView bytes);
