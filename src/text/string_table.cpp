/*
 * Looks up interface texts in one flat table of UTF-8 literals, two languages to a row, and builds
 * a new QString on each call. The short GetText reads the shared Language when it is called and
 * leaves the lookup to the longer one, so a change of Language reaches later calls but not strings
 * already fetched.
 */
#include "text/string_table.h"

#include <iterator>

// Initialized with a constant, so it already reads as English if the constructor of a global
// elsewhere asks for a text.
std::uint8_t Language = 0;

namespace {

// Row by row, English first: the text of (id, language) is element id * 2 + language.
constexpr const char *Table[] = {
    "Mar 12, 2000",
    "12 maart 2000",
    "Cantorel",
    "Kantorel",
    "&Game",
    "&Spel",
    "&Start",
    "&Begin spel",
    "E&xit",
    "E&xit",
    "&Options",
    "&Opties",
    "&Toolbar",
    "&Knoppenbalk",
    "&Hints",
    "&Hints",
    "&Font",
    "&Font",
    "Game &settings...",
    "&Instelling...",
    "&Language",
    "&Taal",
    "&Help",
    "&Help",
    "&Rules",
    "&Spelregels",
    "&About",
    "&Info",
    "Exit",
    "Exit",
    "Hints",
    "Hints",
    "Font",
    "Font",
    "Settings",
    "Instelling",
    "Rules",
    "Spelregels",
    "&Start",
    "&Begin spel",
    "notes",
    "noten",
    "Score:",
    "Score:",
    "Best score:",
    "Beste score:",
    "Game settings",
    "Instellingen",
    "Number of &keys",
    "&Aantal toetsen",
    "&Fixed melody start",
    "&Vaste beginmelodie",
    "Play &tunes",
    "&Herkenningsmelodie",
    "Show &black keys",
    "Toon &zwarte toetsen",
    "&Speed",
    "&Snelheid",
    "slow",
    "langzaam",
    "fast",
    "snel",
    "&Default",
    "&Beginwaarden",
    "Cancel",
    "Annuleren",
    "OK",
    "OK",
    "About",
    "Info",
    "Press Start to begin",
    "Kies \"Begin spel\"",
    "Listen carefully ...",
    "Luister goed ...",
    "Your turn ...",
    "Speel het na ...",
    "Game over",
    "Einde spel",
    "About ",
    "Over ",
    "failed to create e-mail",
    "kan e-mail programma niet starten",
    "failed to launch web browser",
    "kan web-browser niet starten",
    "Chose \"Start\". Listen well, then play the same melody, using the mouse or the numerical keys.",
    "Kies \"Begin spel\". Luister goed en speel de melodie na met de muis of met de cijfertoetsen.",
    "&MIDI keyboard",
    "&MIDI-toetsenbord",
    "&Play on MIDI keyboards",
    "&Spelen op MIDI-toetsenborden",
    "No MIDI keyboard connected",
    "Geen MIDI-toetsenbord aangesloten",
    "MIDI needs PipeWire",
    "MIDI werkt alleen met PipeWire",
};

static_assert(std::size(Table) == TextCount * 2, "one English and one Dutch text for every row of TText");

} // namespace

QString GetText(TText id, std::uint8_t language)
{
    // A scoped enum does not convert by itself; as an int the row can be compared and doubled
    // without wrapping at 256.
    const int row = static_cast<int>(id);
    if (row >= TextCount) // only a cast can make one
        return {};
    // MnuGameStart is row 3: language 0 takes element 6, "&Start", and language 1 element 7,
    // "&Begin spel"; language 2 takes element 6 again.
    return QString::fromUtf8(Table[row * 2 + (language == 1 ? 1 : 0)]);
}

QString GetText(TText id)
{
    return GetText(id, Language);
}
