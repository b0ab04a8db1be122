#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringView>

#include <optional>

// The lines of an INI file held as raw bytes. Only the value of an entry
// that is written changes; every other byte of the file is kept, so comments,
// foreign sections, odd spacing, mixed line ends and even text that is not
// INI at all survive a rewrite.
//
// CR LF, LF and a lone CR (an old Mac editor's) all end a line; each line
// keeps its own end, and a new line takes the end of the file's first line.
//
// Sections and keys match without regard to case; the first matching
// section and, inside it, the first matching key count. Lines before the
// first section header belong to no section.
class TIniDocument {
public:
    static TIniDocument Parse(QByteArrayView bytes);

    QByteArray ToBytes() const;

    // The entry's value without the blanks around it; nullopt when missing.
    std::optional<QByteArray> Value(QStringView section, QStringView key) const;

    // Replaces the value in place, or adds the entry after the last non-blank
    // line of its section, or adds the section at the end of the file.
    // Line breaks in `value` become blanks so a value cannot add lines.
    void SetValue(QStringView section, QStringView key, QByteArrayView value);

private:
    struct TLocation {
        qsizetype Header = -1;       // line of the section header
        qsizetype LastNonBlank = -1; // last non-blank line of that section
        qsizetype Entry = -1;        // line of the entry
    };

    TLocation Find(QStringView section, QStringView key) const;
    void Insert(qsizetype index, QByteArray content);

    struct TLine {
        QByteArray Content;
        QByteArray End; // "\r\n", "\n", "\r", or empty for a last line without one
    };
    QList<TLine> FLines;
    // The line end new lines take: the file's first one, LF for a file without any.
    QByteArray FNewLineEnd = "\n";
};
