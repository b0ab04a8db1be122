#pragma once

#include "scores/high_score_table.h"

#include <QDialog>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class THistoryChart;
class TScoreStore;

// The high scores: the five best games of a number of keys, a chart of all
// its games in the history, and a command that clears both. The files are
// read when it opens, never before.
class THighScoresDialog : public QDialog {
    Q_OBJECT
public:
    explicit THighScoresDialog(TScoreStore &store, QWidget *parent = nullptr);

    // Reads the files and shows the given number of keys' games.
    void Open(int keyCount);
    int KeyCount() const;

    void CmbKeyCountChange();
    void BtnClearClick();

protected:
    void changeEvent(QEvent *event) override;

private:
    void Relabel();
    void ShowKeyCount();

    TScoreStore &FStore;
    THighScoreTable FTable;
    std::vector<TGameRecord> FHistory;

    QLabel *LblKeyCount;
    QComboBox *CmbKeyCount;
    QTableWidget *GrdScores;
    THistoryChart *ChtHistory;
    QPushButton *BtnClear;
    QPushButton *BtnClose;
};

// Tests answer the question before Clear instead of a person; an empty
// handler restores the box. Returns the handler that was in place.
using TClearQuestionHandler = std::function<bool(QWidget *parent, const QString &question)>;
TClearQuestionHandler SetClearQuestionHandler(TClearQuestionHandler handler);
