#pragma once

// The status bar's panels, left to right: three numbers, each after or
// before its label, and a spacer.
enum class TStatusPanel {
    Notes, // notes in the melody
    NotesLabel,
    ScoreLabel,
    Score,
    BestScoreLabel,
    BestScore,
    Spacer,
};

constexpr int StatusPanelCount = static_cast<int>(TStatusPanel::Spacer) + 1;
