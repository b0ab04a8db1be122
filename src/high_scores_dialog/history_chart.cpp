#include "high_scores_dialog/history_chart.h"

#include "high_scores_dialog/game_date.h"
#include "text/string_table.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cstdint>

THistoryChart::THistoryChart(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ChtHistory"));
    // Qt no longer clears the background for this widget, so paintEvent must fill the whole
    // rectangle before it can return.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void THistoryChart::SetGames(std::vector<TGameRecord> games, int keyCount)
{
    FGames = std::move(games);
    FKeyCount = keyCount;
    FRunningBest.resize(FGames.size());
    int best = 0;
    for (std::size_t i = 0; i < FGames.size(); ++i) {
        best = std::max(best, FGames[i].Score);
        FRunningBest[i] = best;
    }
    UpdateAccessibleTexts();
    update();
}

void THistoryChart::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        UpdateAccessibleTexts();
}

void THistoryChart::UpdateAccessibleTexts()
{
    // A screen reader cannot see dots: it gets the chart's gist in words.
    setAccessibleName(GetText(TText::HistoryChart).arg(FKeyCount));
    if (FGames.empty())
        setAccessibleDescription(GetText(TText::HistoryNone).arg(FKeyCount));
    else
        setAccessibleDescription(GetText(TText::HistorySummary)
                                     .arg(FGames.size())
                                     .arg(FRunningBest.back())
                                     .arg(FGames.back().Score));
}

namespace {

// A step of 1, 2 or 5 times a power of ten that gives at most `ticks` ticks.
// In 64 bits: for the largest int the last step tried is 5e9 × ticks.
std::int64_t TickStep(std::int64_t top, int ticks)
{
    for (std::int64_t power = 1;; power *= 10)
        for (std::int64_t step : {1, 2, 5})
            if (step * power * ticks >= top)
                return step * power;
}

} // namespace

THistoryChart::TLayout THistoryChart::Layout() const
{
    TLayout layout;
    if (FGames.empty())
        return layout;
    const QFontMetricsF metrics(font());
    const double line = metrics.height();
    const auto n = FGames.size();
    // Many games make small dots.
    layout.Radius = n > 2000 ? 1.0 : n > 200 ? 1.8
                                             : 3.0;
    // The dots keep this far inside the grid's sides, and the texts around
    // the grid this far from it: a first game of 0 or a last at the top is
    // not drawn over a label.
    const double inset = layout.Radius + 4;

    // Any int a caller gives, without overflow: the scale is 64-bit and the
    // positions are doubles.
    const std::int64_t top = std::max(1, FRunningBest.back());
    const std::int64_t step = TickStep(top, 5);
    const std::int64_t yMax = (top + step - 1) / step * step;
    const double labelWidth = metrics.horizontalAdvance(QString::number(yMax)) + 6;
    const double legendTop = 3;
    const QRectF plot = QRectF(rect()).adjusted(labelWidth + 4, legendTop + line + inset, -10, -(line + 4 + inset));
    if (plot.width() < 20 + 2 * inset || plot.height() < 20)
        return layout;
    layout.Plot = plot;

    // Half by time, half by the game's number: weeks without a game still
    // show as a gap, and the dozen games of one evening do not fall on one spot.
    const std::int64_t first = FGames.front().When, last = FGames.back().When;
    const double span = std::max<std::int64_t>(last - first, 1);
    const double left = plot.left() + inset, width = plot.width() - 2 * inset;
    auto xAt = [&](std::size_t i) {
        const double byTime = last > first ? double(FGames[i].When - first) / span : 0.0;
        const double byCount = n > 1 ? double(i) / double(n - 1) : 0.5;
        const double t = last > first ? 0.5 * byTime + 0.5 * byCount : byCount;
        return left + t * width;
    };
    auto yAt = [&](double score) { return plot.bottom() - score / double(yMax) * plot.height(); };

    for (std::int64_t score = 0; score <= yMax; score += step) {
        const double y = yAt(double(score));
        layout.GridY.push_back(y);
        layout.ScoreLabels.push_back(
            {QRectF(0, y - line / 2, labelWidth, line), Qt::AlignRight | Qt::AlignVCenter, QString::number(score)});
    }
    const QRectF dates(plot.left(), plot.bottom() + inset, plot.width(), line);
    const QString firstDate = GameDateText(first), lastDate = GameDateText(last);
    layout.DateLabels.push_back({dates, Qt::AlignLeft | Qt::AlignTop, firstDate});
    if (lastDate != firstDate)
        layout.DateLabels.push_back({dates, Qt::AlignRight | Qt::AlignTop, lastDate});

    // The best so far: a step up at each game that beat it.
    layout.BestLine.push_back({xAt(0), yAt(FRunningBest[0])});
    for (std::size_t i = 1; i < n; ++i) {
        layout.BestLine.push_back({xAt(i), yAt(FRunningBest[i - 1])});
        layout.BestLine.push_back({xAt(i), yAt(FRunningBest[i])});
    }
    layout.BestLine.push_back({plot.right(), yAt(FRunningBest.back())});
    for (std::size_t i = 0; i < n; ++i)
        layout.Dots.push_back({xAt(i), yAt(FGames[i].Score)});

    // The legend, above the grid: each text after room for its sample.
    double x = plot.left() + 12;
    for (const TText text : {TText::HistoryScore, TText::HistoryBest}) {
        const QString caption = GetText(text);
        const double advance = metrics.horizontalAdvance(caption);
        layout.Legend.push_back({QRectF(x, legendTop, advance, line), Qt::AlignLeft | Qt::AlignVCenter, caption});
        x += advance + 16 + 20;
    }
    return layout;
}

void THistoryChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &colours = palette();
    painter.fillRect(rect(), colours.base());
    const QColor textColour = colours.text().color();
    painter.setPen(textColour);

    if (FGames.empty()) {
        painter.drawText(rect(), Qt::AlignCenter, GetText(TText::HistoryNone).arg(FKeyCount));
        return;
    }
    const TLayout layout = Layout();
    if (layout.Plot.isEmpty())
        return;

    painter.setPen(colours.mid().color());
    for (const double y : layout.GridY)
        painter.drawLine(QPointF(layout.Plot.left(), y), QPointF(layout.Plot.right(), y));
    painter.setPen(textColour);
    for (const auto *labels : {&layout.ScoreLabels, &layout.DateLabels, &layout.Legend})
        for (const TLabel &label : *labels)
            painter.drawText(label.Box, int(label.Align), label.Text);

    painter.setRenderHint(QPainter::Antialiasing);
    const QColor bestColour = colours.highlight().color();
    painter.setPen(QPen(bestColour, 2));
    painter.drawPolyline(layout.BestLine.data(), int(layout.BestLine.size()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(textColour);
    for (const QPointF &dot : layout.Dots)
        painter.drawEllipse(dot, layout.Radius, layout.Radius);

    // The legend's samples: a dot before the score's text, a stretch of line before the best's.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRectF &scoreText = layout.Legend[0].Box, &bestText = layout.Legend[1].Box;
    painter.drawEllipse(QPointF(scoreText.left() - 8, scoreText.center().y()), 3, 3);
    painter.setPen(QPen(bestColour, 2));
    const double y = bestText.center().y();
    painter.drawLine(QPointF(bestText.left() - 20, y), QPointF(bestText.left() - 6, y));
}
