/*
 * Keeps a control's bounds and font height in its own fields and passes each change on to the
 * toolkit widget, so the two must change together.
 */
#include "Controls.h"

#include "Forms.h"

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
    // Only name and bounds reach the widget here; the font is just stored.
    widget_->setObjectName(name_);
    widget_->setGeometry(left_, top_, width_, height_);
}

TControl::~TControl() = default;  // the form's window owns the widget

void TControl::SetBounds(int left, int top, int width, int height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    widget_->setGeometry(left, top, width, height);
}

void TControl::SetFontHeight(int height)
{
    fontHeight_ = height;
    // The sign flips: a height of -12 asks MakeFont for 12.
    widget_->setFont(MakeFont(fontName_, -height));
}
