#include "app/font_dialog.h"

#include "ui/font_size.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The sixteen basic colours, as 0x00BBGGRR.
constexpr struct {
    const char *Name;
    TColor Value;
} BasicColors[] = {
    {"Black", 0x000000},
    {"Maroon", 0x000080},
    {"Green", 0x008000},
    {"Olive", 0x008080},
    {"Navy", 0x800000},
    {"Purple", 0x800080},
    {"Teal", 0x808000},
    {"Gray", 0x808080},
    {"Silver", 0xC0C0C0},
    {"Red", 0x0000FF},
    {"Lime", 0x00FF00},
    {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},
    {"Fuchsia", 0xFF00FF},
    {"Aqua", 0xFFFF00},
    {"White", 0xFFFFFF},
};

// The chooser is a dialog in its own right. Inside ours, its keys and its
// closing are ours: left to itself, Escape or Return in one of its lists
// would close the chooser alone, leaving our dialog open and empty for good.
class TChooser : public QFontDialog {
public:
    using QFontDialog::QFontDialog;

    void done(int result) override
    {
        if (auto *owner = qobject_cast<QDialog *>(parentWidget()))
            owner->done(result);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override { event->ignore(); }
};

QIcon Swatch(const QColor &color)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(Qt::darkGray);
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}
} // namespace

TFontDialog::TFontDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Font"));
    // Everything inside comes at the first Execute: the face list and the
    // buttons' theme icons would otherwise cost every start-up some milliseconds.
}

void TFontDialog::Build()
{
    auto *layout = new QVBoxLayout(this);
    FChooser = new TChooser(this);
    FChooser->setWindowFlags(Qt::Widget);
    FChooser->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    FChooser->setSizeGripEnabled(false); // its own grip would sit in the middle of ours
    layout->addWidget(FChooser);

    auto *colorRow = new QFormLayout;
    FColorBox = new QComboBox(this);
    FColorBox->setObjectName(QStringLiteral("ColorBox"));
    colorRow->addRow(tr("&Color:"), FColorBox);
    layout->addLayout(colorRow);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply,
                                         this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    layout->addWidget(buttons);
    // Return means OK wherever the focus is, a focused Cancel or Apply included.
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    ok->setDefault(true);
    for (QDialogButtonBox::StandardButton other : {QDialogButtonBox::Cancel, QDialogButtonBox::Apply})
        buttons->button(other)->setAutoDefault(false);
    FSample = FChooser->findChild<QLineEdit *>(QStringLiteral("qt_fontDialog_sampleEdit"));
    connect(FColorBox, &QComboBox::currentIndexChanged, this, &TFontDialog::ShowSampleColor);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] {
        TakeChoice();
        emit Apply();
    });
}

void TFontDialog::FillColors()
{
    FColorBox->clear();
    const QPalette pal = palette();
    bool current = false;
    for (const auto &basic : BasicColors) {
        FColorBox->addItem(Swatch(ToQColor(basic.Value, pal)), tr(basic.Name), basic.Value);
        current = current || basic.Value == FColor;
    }
    // A system or custom colour in use stays on offer.
    if (!current) {
        const QString name = IsSystemColor(FColor) ? tr("Window text") : tr("Custom");
        FColorBox->addItem(Swatch(ToQColor(FColor, pal)), name, FColor);
    }
    FColorBox->setCurrentIndex(FColorBox->findData(FColor));
}

void TFontDialog::ShowSampleColor()
{
    if (!FSample)
        return;
    QPalette sample = FSample->palette();
    sample.setColor(QPalette::Text, ToQColor(static_cast<TColor>(FColorBox->currentData().toInt()), palette()));
    FSample->setPalette(sample);
}

void TFontDialog::LoadChoice()
{
    if (!FChooser)
        Build();
    QFont shown = FFont;
    if (FFont.pixelSize() > 0)
        shown.setPointSize(FontSizeFromHeight(FFont.pixelSize()));
    FChooser->setCurrentFont(shown);
    FShownFamily = FChooser->currentFont().family();
    FillColors();
    ShowSampleColor();
}

void TFontDialog::TakeChoice()
{
    QFont chosen = FChooser->currentFont();
    const int points = chosen.pointSize() > 0 ? chosen.pointSize() : FontSizeFromHeight(FFont.pixelSize());
    chosen.setPixelSize(FontHeightFromSize(points));
    // A face the desktop only substitutes ("Arial" shown as its look-alike)
    // keeps its own name unless the user picked another face.
    if (chosen.family() == FShownFamily)
        chosen.setFamily(FFont.family());
    FFont = chosen;
    FColor = static_cast<TColor>(FColorBox->currentData().toInt());
}

bool TFontDialog::Execute()
{
    LoadChoice();
    return exec() == QDialog::Accepted;
}

void TFontDialog::done(int result)
{
    // Taken while the dialog is still open: as it closes, the focus can fall
    // into the size list, which then picks its first size.
    if (result == QDialog::Accepted)
        TakeChoice();
    QDialog::done(result);
}
