// Adapting a form's design to the screen it is shown on.
#include "Forms.h"

#include "FormWindow.h"
#include "TextMeasures.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

namespace {

int screenDensity()
{
    // The toolkit already scales for dense screens by itself (the device
    // pixel ratio), so only the logical density is the design's concern;
    // both together would scale twice.
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInch()) : 96;
}

// The tallest text cell of a real font on a real screen is some hundred
// pixels (a large font on a dense screen), far from this.
constexpr int MaxTextCellHeight = 400;

int textCellHeight(const QFont &font)
{
    return RememberedTextMeasure("text cell height " + font.key().toUtf8(), {1, MaxTextCellHeight}, [font] {
        const QFontMetrics metrics(font);
        return metrics.ascent() + metrics.descent();
    });
}

} // namespace

void TForm::ScaleToScreen()
{
    // First the form's font follows the screen's density...
    const int density = screenDensity();
    if (density != design_.PixelsPerInch)
        SetFontHeight(MulDiv(fontHeight_, density, design_.PixelsPerInch));

    // ...then, when text in that font is taller or shorter than the design's,
    // the controls and their fonts grow or shrink with it.
    const int measured = textCellHeight(window_->font());
    if (measured == textHeight_)
        return;
    const int m = measured;
    const int d = textHeight_;
    for (TControl *control : controls_) {
        const int left = MulDiv(control->Left(), m, d);
        const int top = MulDiv(control->Top(), m, d);
        const int width = MulDiv(control->Left() + control->Width(), m, d) - left;
        const int height = MulDiv(control->Top() + control->Height(), m, d) - top;
        control->SetBounds(left, top, width, height);
        control->SetFontHeight(MulDiv(control->FontHeight(), m, d));
    }
    if (clientWidth_ > 0)
        clientWidth_ = MulDiv(clientWidth_, m, d);
    if (clientHeight_ > 0)
        clientHeight_ = MulDiv(clientHeight_, m, d);
    textHeight_ = measured;
}
