#pragma once

#include <cstdint>
#include <string>

// A melody is text: two characters per note, the key ("1" ... "9", ":" for
// key 10) and the length in timer units ("1" ... "3"). The player's input
// queue uses the same key characters.

inline char KeyToChar(std::uint8_t key) { return static_cast<char>(key + 48); }
inline std::uint8_t CharToKey(char c) { return static_cast<std::uint8_t>(static_cast<unsigned char>(c) - 48); }
inline char DurationToChar(std::uint16_t units) { return static_cast<char>(units + 48); }
inline std::uint16_t CharToDuration(char c) { return static_cast<std::uint16_t>(static_cast<unsigned char>(c) - 48); }

class TMelody {
public:
    void AppendNote(std::uint8_t key, std::uint16_t units)
    {
        FText += KeyToChar(key);
        FText += DurationToChar(units);
    }
    int NoteCount() const { return static_cast<int>(FText.size() / 2); }
    // i counts from 1 and must lie in 1 ... NoteCount().
    std::uint8_t NoteAt(int i) const { return CharToKey(FText[2 * i - 2]); }
    std::uint16_t DurationAt(int i) const { return CharToDuration(FText[2 * i - 1]); }
    void Clear() { FText.clear(); }
    void Assign(std::string text) { FText = std::move(text); }
    const std::string &Text() const { return FText; }

private:
    std::string FText;
};

// The tunes that greet the player and say goodbye: the C major scale over keys 1 to 8.
inline constexpr const char *OpeningTune = "1221314151617183";
inline constexpr const char *ClosingTune = "8271615141312113";
