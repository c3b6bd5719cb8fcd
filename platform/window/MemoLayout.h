#pragma once
// How a memo lays out its text into displayed lines.
#include "System.h"

#include <QFont>
#include <QList>
#include <QTextOption>

class TCodePage;

// How the memo's widget lays out a paragraph: the document's font and text
// option, and the width a line gets, which is the text area's less the
// document's margin on both sides.
struct MemoLineLayout {
    QFont font;
    QTextOption option;
    qreal lineWidth;
};

// The lengths of the displayed lines of `paragraph` (which holds no line
// break) as the memo's widget breaks them under `how`; at most `maxLines`.
QList<int> DisplayedLineLengths(const QString &paragraph, const MemoLineLayout &how, int maxLines);

// The length of the first displayed line of `paragraph`, remembered from one
// start to the next while the fonts stay the same.
int FirstDisplayedLineLength(const QString &paragraph, const MemoLineLayout &how);

// The index of the first CR or LF at or after `from` in text[0..limit), or -1.
qsizetype LineBreakAt(const String &text, qsizetype from, qsizetype limit);

// `line` cut so that it takes at most `maxBytes` bytes in `codePage`.
String LimitToLineBytes(String line, const TCodePage &codePage, int maxBytes);
