#pragma once

#include "ui/color_value.h"

#include <QDialog>
#include <QFont>

class QComboBox;
class QFontDialog;
class QLineEdit;

// The font chooser with effects: face, style, size, underline, strike-out
// and colour, with OK, Cancel and Apply. Apply hands the current choice over
// at once and leaves the dialog open; Cancel keeps what was last applied.
class TFontDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFontDialog(QWidget *parent = nullptr);

    // The font, its size in pixels.
    QFont Font() const { return FFont; }
    void SetFont(const QFont &font) { FFont = font; }
    TColor Color() const { return FColor; }
    void SetColor(TColor color) { FColor = color; }
    QColor QtColor(const QPalette &palette) const { return ToQColor(FColor, palette); }

    // Runs the dialog modally; true when the user confirmed.
    bool Execute();

    QFontDialog *Chooser() const { return FChooser; }
    QComboBox *ColorBox() const { return FColorBox; }

    void done(int result) override;

signals:
    void Apply();

private:
    void Build();
    void LoadChoice();
    void TakeChoice();
    void FillColors();
    void ShowSampleColor();

    QFontDialog *FChooser = nullptr;
    QComboBox *FColorBox = nullptr;
    QLineEdit *FSample = nullptr;
    QFont FFont;
    QString FShownFamily;
    TColor FColor = clWindowText;
};
