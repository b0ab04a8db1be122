#pragma once

#include "scores/game_record.h"

#include <QRectF>
#include <QString>
#include <QWidget>

#include <vector>

// The scores of one number of keys' games over time, drawn with QPainter:
// a dot per game and the best score so far as a step line. Games that ended
// at the same clock second are spread, so that none hides another.
class THistoryChart : public QWidget {
    Q_OBJECT
public:
    // A text of the chart and the box it is drawn in.
    struct TLabel {
        QRectF Box;
        Qt::Alignment Align;
        QString Text;
    };
    // Where each piece goes at the chart's present size.
    struct TLayout {
        QRectF Plot; // the grid; empty when the chart is too small for one
        double Radius = 3;
        std::vector<QPointF> Dots;     // one per game
        std::vector<QPointF> BestLine; // the best so far, corner by corner
        std::vector<double> GridY;     // a line per score tick
        std::vector<TLabel> ScoreLabels;
        std::vector<TLabel> DateLabels; // the first game's day, and the last's when another
        std::vector<TLabel> Legend;
    };

    explicit THistoryChart(QWidget *parent = nullptr);

    // Oldest first, all of the same number of keys.
    void SetGames(std::vector<TGameRecord> games, int keyCount);
    const std::vector<TGameRecord> &Games() const { return FGames; }
    // The best score so far after each game, in the games' order.
    const std::vector<int> &RunningBest() const { return FRunningBest; }
    // Empty without games.
    TLayout Layout() const;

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
