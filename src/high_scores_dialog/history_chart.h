#pragma once

#include "scores/game_record.h"

#include <QWidget>

#include <vector>

// The scores of one number of keys' games over time, drawn with QPainter:
// a dot per game and the best score so far as a step line. Games that ended
// at the same clock second are spread, so that none hides another.
class THistoryChart : public QWidget {
    Q_OBJECT
public:
    explicit THistoryChart(QWidget *parent = nullptr);

    // Oldest first, all of the same number of keys.
    void SetGames(std::vector<TGameRecord> games, int keyCount);
    const std::vector<TGameRecord> &Games() const { return FGames; }
    // The best score so far after each game, in the games' order.
    const std::vector<int> &RunningBest() const { return FRunningBest; }

    QSize sizeHint() const override { return {480, 220}; }
    QSize minimumSizeHint() const override { return {240, 140}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void UpdateAccessibleTexts();

    std::vector<TGameRecord> FGames;
    std::vector<int> FRunningBest;
    int FKeyCount = 0;
};
