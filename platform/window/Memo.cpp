#include "Memo.h"

#include "Application.h"
#include "DesignLook.h"
#include "Exceptions.h"
#include "FormWindow.h"
#include "Forms.h"
#include "MemoEdit.h"
#include "MemoLayout.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextDocument>

namespace {

constexpr int MaxLineBytes = 4096;

// Characters a line must end before the end of a cut-off paragraph for the
// cut to be sure not to matter: shaping looks a few characters ahead.
constexpr int UnseenContext = 16;

// Delivers the move and resize events that a widget not shown yet holds back
// until it is shown, as showing it would.
void sendPendingGeometry(QWidget *widget)
{
    if (widget->testAttribute(Qt::WA_PendingMoveEvent)) {
        QMoveEvent move(widget->pos(), widget->pos());
        QCoreApplication::sendEvent(widget, &move);
        widget->setAttribute(Qt::WA_PendingMoveEvent, false);
    }
    if (widget->testAttribute(Qt::WA_PendingResizeEvent)) {
        QResizeEvent resize(widget->size(), QSize());
        QCoreApplication::sendEvent(widget, &resize);
        widget->setAttribute(Qt::WA_PendingResizeEvent, false);
    }
}

} // namespace

TMemo::TMemo(TForm *owner, const TControlDesign &design, TColor color)
    : TControl(owner, design, nullptr), Lines(new TMemoLines(this)), color_(color), textColor_(design.Font.Color)
{
    note_.OnChanged = [this](NoteText::Change change) {
        if (change == NoteText::Change::Text)
            ShowReplacedText();
        else
            ShowLoadRefusal();
    };
}

TMemo::~TMemo()
{
    delete Lines;
}

MemoEdit *TMemo::Edit()
{
    if (edit_)
        return edit_;
    auto *edit = new MemoEdit(this, owner_->window());
    AdoptWidget(edit);
    edit->setFont(Font());
    QPalette palette = edit->palette();
    const QColor base = ColorToQColor(color_, palette);
    const QColor text = ColorToQColor(textColor_, palette);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::Text, text);
    }
    // The selection is hidden while the memo has no focus.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, base);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, text);
    edit->setPalette(palette);
    edit->setAccessibleName(accessibleName_);
    edit_ = edit;
    ShowLoadRefusal();
    // A child made after its window appeared stays hidden until told.
    if (owner_->window()->isVisible())
        edit->show();
    return edit_;
}

QWidget *TMemo::widget()
{
    return Edit();
}

NoteText &TMemo::Note()
{
    // The widget's edits reach the note only when somebody reads it: on
    // every keystroke they would cost a copy of the whole text.
    if (edited_) {
        String text = note_.ReleaseText();
        edit_->textWithCrLf(text);
        note_.TakeEdited(std::move(text));
        edited_ = false;
    }
    return note_;
}

String TMemo::Text()
{
    return Note().Text();
}

TMemoSnapshot TMemo::Snapshot()
{
    TMemoSnapshot snapshot;
    if (edited_) {
        // The widget's edits stay where they are: taking them into the note
        // would cost this thread the conversion as well.
        snapshot.text_ = edit_->document()->toRawText();
        snapshot.raw_ = true;
    } else {
        snapshot.text_ = note_.Text();
    }
    return snapshot;
}

String TMemoSnapshot::Text() const
{
    if (!raw_)
        return text_;
    String text;
    MemoEdit::crLfTextOf(text_, text);
    return text;
}

void TMemo::SetText(const String &text, const String &source)
{
    // Refused, the memo keeps what it holds, edits in its widget included.
    if (!note_.SetText(text))
        throw EMemoCapacityError(source.isEmpty() ? Name() : source, NoteText::Capacity);
}

void TMemo::ShowReplacedText()
{
    edited_ = false;
    if (filled_) {
        filled_ = false;
        Fill();
    }
    Changed();
}

void TMemo::Changed()
{
    if (OnChange)
        Application->Deliver([this] { OnChange(this); });
}

void TMemo::ShowLoadRefusal()
{
    if (!edit_)
        return;
    // Read-only and drawn in the disabled text colour, with a tooltip that
    // says why: typing into a note that will not be saved would be lost.
    const bool refused = note_.LoadRefused();
    edit_->setReadOnly(refused);
    edit_->setToolTip(refused ? QStringLiteral("ファイルを読み込めなかったので、このメモは編集も保存もできません。"
                                               "閉じてもう一度開くと、読み込み直します。")
                              : QString());
    QPalette palette = edit_->palette();
    const QColor text =
        refused ? palette.color(QPalette::Disabled, QPalette::WindowText) : ColorToQColor(textColor_, palette);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Text, text);
    edit_->setPalette(palette);
}

void TMemo::SetFocus()
{
    Edit()->setFocus(Qt::OtherFocusReason);
}

void TMemo::Fill()
{
    if (filled_)
        return;
    // The widget learns its size first, as showing it would tell it: filled
    // before, it would lay out a long paragraph at a provisional width, and
    // then again at its own when shown.
    MemoEdit *edit = Edit();
    sendPendingGeometry(edit);
    sendPendingGeometry(edit->viewport());
    filling_ = true;
    edit->setMemoText(note_.Text());
    filling_ = false;
    filled_ = true;
    edited_ = false;
}

void TMemo::WidgetEdited()
{
    if (filling_)
        return;
    edited_ = true;
    modified_ = true;
    Changed();
}

void TMemo::FormShowing()
{
    Fill();
}

void TMemo::FormActivated()
{
    SetFocus();
}

void TMemo::FormTitled(const String &name)
{
    accessibleName_ = name;
    if (edit_)
        edit_->setAccessibleName(name);
}

void TMemo::KeepMeasuresForNextStart()
{
    // The first line as it is now is what the next start will break.
    FirstDisplayedLine();
}

int TMemo::WrapWidth() const
{
    return Width() - 2 * FrameWidth;
}

MemoLineLayout TMemo::TextLayout() const
{
    if (edit_) {
        const QTextDocument *doc = edit_->document();
        return {doc->defaultFont(), doc->defaultTextOption(), WrapWidth() - 2 * doc->documentMargin()};
    }
    // Without a widget yet: what the widget will take, a plain document's
    // text option and margin with the memo's wrapping, and the memo's font.
    struct Defaults {
        QTextOption option;
        qreal margin;
    };
    static const Defaults defaults = [] {
        const QTextDocument doc;
        return Defaults{doc.defaultTextOption(), doc.documentMargin()};
    }();
    QTextOption option = defaults.option;
    option.setWrapMode(MemoEdit::WrapMode);
    return {Font(), option, WrapWidth() - 2 * defaults.margin};
}

String TMemo::FirstDisplayedLine() const
{
    // Only the start of the first paragraph is laid out: the first line never
    // reaches beyond it, and laying out a paragraph of many megabytes would
    // cost time for nothing. The start taken is widened until the first line
    // ends well inside it, so that the characters cut off could not have
    // changed where it breaks.
    const QTextBlock block = edited_ ? edit_->document()->firstBlock() : QTextBlock();
    const qsizetype available = edited_ ? qsizetype(block.length()) - 1 : note_.Length();
    const MemoLineLayout how = TextLayout();
    for (qsizetype window = 128;; window *= 4) {
        qsizetype limit = qMin(window, available);
        String start;
        if (edited_) {
            // Only the characters wanted are copied out of the widget, one
            // by one: taking the block's text would copy all of it.
            const QTextDocument *doc = edit_->document();
            const int at = block.position();
            if (limit < available && doc->characterAt(at + int(limit) - 1).isHighSurrogate())
                ++limit;
            start.resize(limit);
            for (qsizetype i = 0; i < limit; ++i)
                start[i] = doc->characterAt(at + int(i));
            start.replace(QChar(MemoEdit::ParagraphSeparatorStandIn), QChar::ParagraphSeparator);
        } else {
            const String head = note_.Start(limit + 1);
            if (limit < available && head.at(limit - 1).isHighSurrogate())
                ++limit;
            start = head.left(limit);
        }
        const qsizetype lineBreak = LineBreakAt(start, 0, start.size());
        const bool whole = lineBreak >= 0 || limit == available;
        const qsizetype end = lineBreak >= 0 ? lineBreak : start.size();
        if (end == 0)
            return String();
        const QString paragraph = start.left(end);
        const int first = FirstDisplayedLineLength(paragraph, how);
        if (whole || first + UnseenContext < end)
            return LimitToLineBytes(paragraph.left(first), note_.CodePage(), MaxLineBytes);
    }
}
