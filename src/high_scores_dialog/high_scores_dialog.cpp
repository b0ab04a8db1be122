/*
 * Shows the kept games of one number of keys as a table of the best and a chart of them all, and
 * can clear the records after a question. Open takes copies of the store's table and history;
 * choosing another number of keys or changing the language refills the view from these copies
 * without going back to the store. Every such path ends in ShowKeyCount, which reads the number
 * from the combo box, so the choice must be set before it runs. Only Open and a confirmed clear
 * fetch new copies.
 */
#include "high_scores_dialog/high_scores_dialog.h"

#include "high_scores_dialog/game_date.h"
#include "high_scores_dialog/history_chart.h"
#include "scores/score_store.h"
#include "settings/game_settings.h"
#include "text/string_table.h"
#include "ui/plain_message.h"
#include "ui/test_hook.h"
#include "ui/title_width.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// The header labels in Relabel and the cells in ShowKeyCount are listed by position in this order,
// so a new column has to go into the same place in all three.
enum TColumn {
    ColScore,
    ColSpeed,
    ColFixedStart,
    ColBlackKeys,
    ColDate,
    ColumnCount
};

// True only if the clearing button itself was clicked. A handler, if one is set, answers instead
// and no box is built.
bool AskClear(QWidget *parent)
{
    const QString question = GetText(TText::ClearQuestion);
    if (const auto &handler = TestHook<TClearQuestionHandler>())
        return handler(parent, question);
    QMessageBox box(QMessageBox::Question, GetText(TText::AppTitle), question, QMessageBox::NoButton, parent);
    // Left to itself, the box would guess from the text whether it is rich text.
    box.setTextFormat(Qt::PlainText);
    QPushButton *clear = box.addButton(GetText(TText::ClearConfirm), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(GetText(TText::SettingCancel), QMessageBox::RejectRole);
    // A stray Enter must not clear a record of months.
    box.setDefaultButton(cancel);
    // Escape and the title bar's close button count as Cancel, and so leave the records alone.
    box.setEscapeButton(cancel);
    FitTitle(&box);
    box.exec();
    return box.clickedButton() == clear;
}

QString YesNo(bool value)
{
    return GetText(value ? TText::Yes : TText::No);
}

} // namespace

TClearQuestionHandler SetClearQuestionHandler(TClearQuestionHandler handler)
{
    // The old handler is handed back so that the caller can put it in place again afterwards.
    return std::exchange(TestHook<TClearQuestionHandler>(), std::move(handler));
}

THighScoresDialog::THighScoresDialog(TScoreStore &store, QWidget *parent)
    : QDialog(parent)
    , FStore(store)
    , LblKeyCount(new QLabel(this))
    , CmbKeyCount(new QComboBox(this))
    , GrdScores(new QTableWidget(THighScoreTable::PlacesPerKeyCount, ColumnCount, this))
    , ChtHistory(new THistoryChart(this))
    , BtnClear(new QPushButton(this))
    , BtnClose(new QPushButton(this))
{
    setObjectName(QStringLiteral("HighScoresDialog"));
    LblKeyCount->setObjectName(QStringLiteral("LblKeyCount"));
    CmbKeyCount->setObjectName(QStringLiteral("CmbKeyCount"));
    GrdScores->setObjectName(QStringLiteral("GrdScores"));
    BtnClear->setObjectName(QStringLiteral("BtnClear"));
    BtnClose->setObjectName(QStringLiteral("BtnClose"));

    // The number travels as the item's data; KeyCount and Open go by that and not by the item's
    // index, which starts at 0 whatever MinKeyCount is.
    for (int keys = MinKeyCount; keys <= MaxKeyCount; ++keys)
        CmbKeyCount->addItem(QString::number(keys), keys);
    LblKeyCount->setBuddy(CmbKeyCount);

    GrdScores->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrdScores->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrdScores->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab moves on to the next widget instead of walking through the cells.
    GrdScores->setTabKeyNavigation(false);
    GrdScores->setWordWrap(false);
    GrdScores->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    GrdScores->horizontalHeader()->setStretchLastSection(true);
    GrdScores->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QStringList places;
    for (int place = 1; place <= THighScoreTable::PlacesPerKeyCount; ++place)
        places << QString::number(place);
    GrdScores->setVerticalHeaderLabels(places);
    // The number of rows never changes, so the table takes the height of its contents and needs no
    // scroll bar; the chart, with the only stretch in the column, gets the height left over.
    GrdScores->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    GrdScores->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    GrdScores->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *keys = new QHBoxLayout;
    keys->addWidget(LblKeyCount);
    keys->addWidget(CmbKeyCount);
    keys->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BtnClear);
    buttons->addStretch(1);
    buttons->addWidget(BtnClose);
    auto *column = new QVBoxLayout(this);
    column->addLayout(keys);
    column->addWidget(GrdScores);
    column->addWidget(ChtHistory, 1);
    column->addLayout(buttons);

    BtnClose->setDefault(true);
    // Connected after the box is filled: adding the first item moves the index from -1 to 0, and
    // that signal would already run ShowKeyCount here.
    connect(CmbKeyCount, &QComboBox::currentIndexChanged, this, &THighScoresDialog::CmbKeyCountChange);
    connect(BtnClear, &QPushButton::clicked, this, &THighScoresDialog::BtnClearClick);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::accept);
    resize(560, 460);
}

void THighScoresDialog::Open(int keyCount)
{
    Relabel();
    FTable = FStore.Table();
    FHistory = FStore.History();
    const int index = CmbKeyCount->findData(keyCount);
    // With the signal held back, the view is filled once, by the call below. That call is needed
    // anyway, as choosing the index already current sends no signal.
    const QSignalBlocker quiet(CmbKeyCount);
    CmbKeyCount->setCurrentIndex(index < 0 ? CmbKeyCount->findData(int(DefaultSettings.KeyCount)) : index);
    ShowKeyCount();
}

int THighScoresDialog::KeyCount() const
{
    return CmbKeyCount->currentData().toInt();
}

void THighScoresDialog::Relabel()
{
    setWindowTitle(GetText(TText::HighScoresCaption));
    LblKeyCount->setText(GetText(TText::HighScoresKeys));
    GrdScores->setHorizontalHeaderLabels({GetText(TText::ColumnScore), GetText(TText::ColumnSpeed),
                                          GetText(TText::ColumnFixedStart), GetText(TText::ColumnBlackKeys),
                                          GetText(TText::ColumnDate)});
    BtnClear->setText(GetText(TText::HighScoresClear));
    BtnClose->setText(GetText(TText::HighScoresClose));
}

void THighScoresDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        Relabel();
        ShowKeyCount(); // the table's yes and no
    }
}

void THighScoresDialog::CmbKeyCountChange()
{
    ShowKeyCount();
}

// Every row is written each time, the ones without a game as blanks: with two games kept, rows 0
// and 1 are filled and the rest emptied, so nothing stays from the number shown before.
void THighScoresDialog::ShowKeyCount()
{
    const int keyCount = KeyCount();
    GrdScores->setAccessibleName(GetText(TText::HighScoresTable).arg(keyCount));
    const std::vector<TGameRecord> &best = FTable.Best(keyCount);
    for (int row = 0; row < THighScoreTable::PlacesPerKeyCount; ++row) {
        const bool filled = std::size_t(row) < best.size();
        const TGameRecord game = filled ? best[std::size_t(row)] : TGameRecord{};
        const QString cells[ColumnCount] = {
            filled ? QString::number(game.Score) : QString(),
            filled ? QString::number(game.Speed) : QString(),
            filled ? YesNo(game.FixedStart) : QString(),
            filled ? YesNo(game.BlackKeys) : QString(),
            filled ? GameDateTimeText(game.When) : QString(),
        };
        for (int column = 0; column < ColumnCount; ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            item->setTextAlignment(column == ColDate ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
            // The table owns its items and deletes the one it replaces, so refilling does not pile
            // them up.
            GrdScores->setItem(row, column, item);
        }
    }
    // It clears every number of keys, so it has work while any are kept.
    BtnClear->setEnabled(!FTable.IsEmpty() || !FHistory.empty());
    // The games keep the history's order, which the chart relies on: its running best builds up
    // along it, and the first and last game give the ends of its dates.
    std::vector<TGameRecord> games;
    for (const TGameRecord &game : FHistory)
        if (game.KeyCount == keyCount)
            games.push_back(game);
    ChtHistory->SetGames(std::move(games), keyCount);
}

void THighScoresDialog::BtnClearClick()
{
    if (!AskClear(this))
        return;
    const QString error = FStore.Clear();
    if (!error.isEmpty())
        ShowPlainMessage(this, error);
    // Read again after an error too, so that the view shows what the store still returns rather
    // than assuming that all is gone.
    FTable = FStore.Table();
    FHistory = FStore.History();
    ShowKeyCount();
}
