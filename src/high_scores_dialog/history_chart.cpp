#include "high_scores_dialog/history_chart.h"

#include "text/string_table.h"

#include <QEvent>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

THistoryChart::THistoryChart(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ChtHistory"));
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

void THistoryChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &colours = palette();
    painter.fillRect(rect(), colours.base());
    painter.setPen(colours.text().color());
    const QFontMetrics metrics = fontMetrics();

    if (FGames.empty()) {
        painter.drawText(rect(), Qt::AlignCenter, GetText(TText::HistoryNone).arg(FKeyCount));
        return;
    }

    // Any int a caller gives, without overflow: the scale is 64-bit and the
    // positions are doubles.
    const std::int64_t top = std::max(1, FRunningBest.back());
    const std::int64_t step = TickStep(top, 5);
    const std::int64_t yMax = (top + step - 1) / step * step;
    const int labelWidth = metrics.horizontalAdvance(QString::number(yMax)) + 6;
    const int line = metrics.height();
    const QRect plot = rect().adjusted(labelWidth + 4, line + 6, -10, -(line + 8));
    if (plot.width() < 20 || plot.height() < 20)
        return;

    // Half by time, half by the game's number: weeks without a game still
    // show as a gap, and the dozen games of one evening do not fall on one spot.
    const std::int64_t first = FGames.front().When, last = FGames.back().When;
    const double span = std::max<std::int64_t>(last - first, 1);
    const auto n = FGames.size();
    auto xAt = [&](std::size_t i) {
        const double byTime = last > first ? double(FGames[i].When - first) / span : 0.0;
        const double byCount = n > 1 ? double(i) / double(n - 1) : 0.5;
        const double t = last > first ? 0.5 * byTime + 0.5 * byCount : byCount;
        return plot.left() + t * plot.width();
    };
    auto yAt = [&](double score) { return plot.bottom() - score / double(yMax) * plot.height(); };

    // Axes, score ticks and the dates at either end.
    const QColor grid = colours.mid().color();
    for (std::int64_t score = 0; score <= yMax; score += step) {
        const double y = yAt(double(score));
        painter.setPen(grid);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(colours.text().color());
        painter.drawText(QRectF(0, y - line / 2.0, labelWidth, line), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(score));
    }
    const QLocale locale(CurrentLanguage() == TLanguage::Dutch ? QLocale::Dutch : QLocale::English);
    auto date = [&](std::int64_t when) { return locale.toString(LocalClockDate(when), QLocale::ShortFormat); };
    const QRect dates(plot.left(), plot.bottom() + 4, plot.width(), line);
    painter.drawText(dates, Qt::AlignLeft | Qt::AlignTop, date(first));
    if (last > first)
        painter.drawText(dates, Qt::AlignRight | Qt::AlignTop, date(last));

    painter.setRenderHint(QPainter::Antialiasing);
    // The best so far: a step up at each game that beat it.
    const QColor bestColour = colours.highlight().color();
    QPainterPath best;
    best.moveTo(xAt(0), yAt(FRunningBest[0]));
    for (std::size_t i = 1; i < n; ++i) {
        best.lineTo(xAt(i), yAt(FRunningBest[i - 1]));
        best.lineTo(xAt(i), yAt(FRunningBest[i]));
    }
    best.lineTo(plot.right(), yAt(FRunningBest.back()));
    painter.setPen(QPen(bestColour, 2));
    painter.drawPath(best);

    // One dot per game; many games make small dots.
    const double radius = n > 2000 ? 1.0 : n > 200 ? 1.8
                                                   : 3.0;
    const QColor dotColour = colours.text().color();
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotColour);
    for (std::size_t i = 0; i < n; ++i)
        painter.drawEllipse(QPointF(xAt(i), yAt(FGames[i].Score)), radius, radius);

    // The legend, top left.
    painter.setRenderHint(QPainter::Antialiasing, false);
    int x = plot.left();
    const int y = 3;
    painter.drawEllipse(QPointF(x + 4, y + line / 2.0), 3, 3);
    painter.setPen(colours.text().color());
    const QString scoreText = GetText(TText::HistoryScore);
    painter.drawText(QPoint(x + 12, y + metrics.ascent()), scoreText);
    x += 12 + metrics.horizontalAdvance(scoreText) + 16;
    painter.setPen(QPen(bestColour, 2));
    painter.drawLine(x, y + line / 2, x + 14, y + line / 2);
    painter.setPen(colours.text().color());
    painter.drawText(QPoint(x + 20, y + metrics.ascent()), GetText(TText::HistoryBest));
}
