/*
 * Keeps a control's bounds and font height in its own fields, so they can change before it has a
 * widget. A widget given at construction or adopted later takes the bounds held then. After that,
 * SetBounds and SetFontHeight update both.
 */
#include "Controls.h"

#include "DesignLook.h"
#include "Forms.h"

#include <QFont>
#include <QWidget>

TControl::TControl(TForm *owner, const TControlDesign &design, QWidget *widget)
    : owner_(owner),
      name_(QString::fromUtf8(design.Name)),
      fontName_(QString::fromUtf8(design.Font.Name)),
      fontHeight_(design.Font.Height),
      widget_(widget),
      left_(design.Left),
      top_(design.Top),
      width_(design.Width),
      height_(design.Height)
{
    if (widget_)
        AdoptWidget(widget_);
}

void TControl::AdoptWidget(QWidget *widget)
{
    widget_ = widget;
    widget_->setObjectName(name_);
    widget_->setGeometry(left_, top_, width_, height_);
}

TControl::~TControl() = default; // the form's window owns the widget

void TControl::SetBounds(int left, int top, int width, int height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (widget_)
        widget_->setGeometry(left, top, width, height);
}

QFont TControl::Font() const
{
    // A stored height of -12 gives a 12-pixel font; zero or a positive height gives 1 pixel.
    return MakeFont(fontName_, -fontHeight_);
}

void TControl::SetFontHeight(int height)
{
    fontHeight_ = height;
    if (widget_)
        widget_->setFont(Font());
}
