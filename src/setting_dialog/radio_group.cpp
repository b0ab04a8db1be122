#include "setting_dialog/radio_group.h"

#include "setting_dialog/spoken_caption.h"

#include <QButtonGroup>
#include <QEvent>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QRadioButton>

namespace {

// The whole row answers a click, not just the circle and its text.
class TRadioItem : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

} // namespace

TRadioGroup::TRadioGroup(const QStringList &items, QWidget *parent)
    : QGroupBox(parent), FGroup(new QButtonGroup(this))
{
    FGroup->setExclusive(true);
    for (int i = 0; i < items.size(); ++i) {
        auto *item = new TRadioItem(items[i], this);
        item->setObjectName(QStringLiteral("Item%1").arg(i));
        // Qt would name it by its text, blanks that line the digits up included.
        item->setAccessibleName(SpokenCaption(items[i]));
        FGroup->addButton(item, i);
        FItems.append(item);
    }
    connect(FGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (!checked)
            return;
        UpdateTabStop();
        emit ItemIndexChanged(id);
    });
    UpdateTabStop();
}

int TRadioGroup::ItemIndex() const
{
    return FGroup->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    if (index >= 0 && index < FItems.size()) {
        FItems[index]->setChecked(true);
        return;
    }
    // An exclusive group refuses to uncheck its last checked button.
    if (QAbstractButton *checked = FGroup->checkedButton()) {
        FGroup->setExclusive(false);
        checked->setChecked(false);
        FGroup->setExclusive(true);
    }
    UpdateTabStop();
}

int TRadioGroup::ItemCount() const
{
    return FItems.size();
}

QRadioButton *TRadioGroup::Item(int index) const
{
    return FItems.value(index);
}

void TRadioGroup::showEvent(QShowEvent *event)
{
    QGroupBox::showEvent(event);
    ArrangeItems();
}

void TRadioGroup::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    ArrangeItems();
}

void TRadioGroup::changeEvent(QEvent *event)
{
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        ArrangeItems();
}

// The rows share the height inside the frame equally, below the caption and
// the frame's top edge wherever the style draws them; what is left over goes
// half above the first row.
void TRadioGroup::ArrangeItems()
{
    // Measuring the font loads it: a dialog that is never opened need not pay for that at start-up.
    if (FItems.isEmpty() || !isVisible())
        return;
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QRect inside = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, this);
    const int count = int(FItems.size());
    const int rowHeight = inside.height() / count;
    const int top = inside.top() + (inside.height() % count) / 2;
    for (int i = 0; i < count; ++i)
        FItems[i]->setGeometry(8, top + i * rowHeight, inside.x() + inside.width() - 8, rowHeight);
}

void TRadioGroup::UpdateTabStop()
{
    const int checked = ItemIndex();
    // With nothing checked the first item stands in, so Tab can still reach the group.
    const int stop = checked >= 0 ? checked : 0;
    for (int i = 0; i < FItems.size(); ++i)
        FItems[i]->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
}
