#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

// A captioned group of mutually exclusive choices in one column, addressed by
// item index. Like a single control it is one tab stop: only the checked item
// takes the focus by Tab; the arrow keys move between the items.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QStringList &items, QWidget *parent = nullptr);

    // -1 when no item is checked.
    int ItemIndex() const;
    // An index outside the items unchecks them all.
    void SetItemIndex(int index);

    int ItemCount() const;
    QRadioButton *Item(int index) const;

signals:
    void ItemIndexChanged(int index);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void ArrangeItems();
    void UpdateTabStop();

    QButtonGroup *FGroup;
    QList<QRadioButton *> FItems;
};
