// The history chart's pieces keep clear of each other: no dot is drawn over
// a score on the axis, a date below it or the legend above it, whatever the
// games, the size and the font.
#include "high_scores_dialog/history_chart.h"

#include <QFontMetricsF>
#include <QTest>

#include <vector>

namespace {

using TGames = std::vector<TGameRecord>;
} // namespace
Q_DECLARE_METATYPE(TGames)
namespace {

constexpr std::int64_t Day = 86400, Start = 1'740'000'000;

// `scores` games, a day apart unless `apart` says otherwise.
TGames Games(const std::vector<int> &scores, std::int64_t apart = Day)
{
    TGames games;
    for (std::size_t i = 0; i < scores.size(); ++i)
        games.push_back({Start + std::int64_t(i) * apart, 5, 12, true, true, scores[i]});
    return games;
}

QString Describe(const QRectF &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TstHistoryChart : public QObject {
    Q_OBJECT
private slots:
    void piecesKeepClear_data();
    void piecesKeepClear();
};

void TstHistoryChart::piecesKeepClear_data()
{
    QTest::addColumn<TGames>("games");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("pixels");

    // The first game at 0 lies on the corner of the score axis and the dates;
    // the last at the best lies under the legend and by the right edge.
    const TGames corners = Games({0, 3, 1, 7});
    QTest::newRow("the smallest size") << corners << QSize(240, 140) << 11;
    QTest::newRow("the usual size") << corners << QSize(480, 220) << 11;
    QTest::newRow("large") << corners << QSize(1200, 700) << 11;
    QTest::newRow("a large font") << corners << QSize(480, 220) << 22;
    QTest::newRow("one game of 0") << Games({0}) << QSize(240, 140) << 11;
    QTest::newRow("one evening's games, a second apart") << Games({0, 5, 2, 9, 0}, 1) << QSize(480, 220) << 11;
    QTest::newRow("a score of four digits last") << Games({0, 1, 9999}) << QSize(240, 140) << 11;
    std::vector<int> many(1000);
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = int(i % 37);
    QTest::newRow("a thousand games, small dots") << Games(many, 3600) << QSize(240, 140) << 11;
}

void TstHistoryChart::piecesKeepClear()
{
    QFETCH(TGames, games);
    QFETCH(QSize, size);
    QFETCH(int, pixels);
    THistoryChart chart;
    QFont font = chart.font();
    font.setPixelSize(pixels);
    chart.setFont(font);
    chart.resize(size);
    chart.SetGames(games, 5);

    const THistoryChart::TLayout layout = chart.Layout();
    QVERIFY(!layout.Plot.isEmpty());
    QCOMPARE(layout.Dots.size(), games.size());
    QCOMPARE(layout.DateLabels.size(), games.back().When - games.front().When >= Day ? 2u : 1u);
    QCOMPARE(layout.Legend.size(), 2u);

    // Where the texts' letters are, not just their boxes.
    const QFontMetricsF metrics(font);
    std::vector<std::pair<QRectF, QString>> texts;
    for (const auto *labels : {&layout.ScoreLabels, &layout.DateLabels, &layout.Legend})
        for (const THistoryChart::TLabel &label : *labels) {
            const QRectF ink = metrics.boundingRect(label.Box, int(label.Align), label.Text);
            QVERIFY2(QRectF(chart.rect()).contains(ink), qPrintable(label.Text + " at " + Describe(ink)));
            for (const auto &[other, text] : texts)
                QVERIFY2(!ink.intersects(other), qPrintable(label.Text + " over " + text));
            texts.emplace_back(ink, label.Text);
        }
    for (std::size_t i = 0; i < layout.Dots.size(); ++i) {
        const QPointF corner(layout.Radius, layout.Radius);
        const QRectF dot(layout.Dots[i] - corner, layout.Dots[i] + corner);
        for (const auto &[ink, text] : texts)
            QVERIFY2(!dot.intersects(ink), qPrintable(QStringLiteral("game %1 (%2) over \"%3\" at %4")
                                                          .arg(i + 1)
                                                          .arg(Describe(dot), text, Describe(ink))));
        // Nor over the grid's sides, which a dot would hide.
        QVERIFY2(dot.left() > layout.Plot.left() && dot.right() < layout.Plot.right(), qPrintable(Describe(dot)));
    }
    QVERIFY(!chart.grab().isNull());
}

QTEST_MAIN(TstHistoryChart)
#include "tst_history_chart.moc"
