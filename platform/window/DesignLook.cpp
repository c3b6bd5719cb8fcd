#include "DesignLook.h"

#include <QColor>
#include <QFont>
#include <QPalette>

QColor ColorToQColor(TColor color, const QPalette &palette)
{
    switch (color) {
    case clBtnFace:
        return palette.color(QPalette::Active, QPalette::Button);
    case clWindowText:
        return palette.color(QPalette::Active, QPalette::WindowText);
    case cl3DLight:
        return palette.color(QPalette::Active, QPalette::Light);
    default:
        break;
    }
    // Fixed colours are stored blue-green-red.
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

QFont MakeFont(const String &name, int pixelHeight)
{
    QFont font(name);
    font.setPixelSize(pixelHeight > 0 ? pixelHeight : 1);
    font.setStyleHint(QFont::SansSerif);
    // A design's font is complete: what it does not say is the font's
    // default, not taken over from the window around it, so that a control
    // draws in exactly this font whoever its parent is.
    font.setResolveMask(QFont::AllPropertiesResolved);
    return font;
}

void RegisterFontSubstitutes()
{
    // The proportional and the fixed-pitch Gothic faces of the designs, with
    // the IPA fonts first and other common Japanese faces behind them.
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"),
                               {QStringLiteral("IPAPGothic"), QStringLiteral("IPAexGothic"),
                                QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL PGothic"),
                                QStringLiteral("Droid Sans Fallback")});
    QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"),
                               {QStringLiteral("IPAGothic"), QStringLiteral("IPAexGothic"),
                                QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("VL Gothic"),
                                QStringLiteral("Droid Sans Fallback")});
}
