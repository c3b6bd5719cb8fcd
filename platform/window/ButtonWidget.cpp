#include "ButtonWidget.h"

#include <QStyleOptionButton>
#include <QStylePainter>

void ButtonWidget::paintEvent(QPaintEvent *)
{
    // The bevel comes from the style; the caption is drawn on one line,
    // centred on the whole button and clipped by its edges, so that a caption
    // too wide for the button is cut at both ends rather than elided.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    int flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this))
        flags |= Qt::TextHideMnemonic;
    painter.setClipRect(rect().adjusted(2, 1, -2, -1));
    style()->drawItemText(&painter, rect(), flags, palette(), isEnabled(), caption, QPalette::ButtonText);
}
