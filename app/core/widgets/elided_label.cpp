#include "core/widgets/elided_label.h"

#include "core/widgets/plain_text.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

constexpr QChar ellipsis(0x2026);

// Whether text shows anything besides the ellipsis and invisible marks (isolates around a name, joiners).
bool showsALetter(const QString &text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c != ellipsis && c.category() != QChar::Other_Format; });
}

// The text as it fits in room pixels. Qt weighs the first letter and the ellipsis apart, without their kerning,
// and may give up a letter that fits beside it ("W…" takes 21.7 px at 13 px and Qt shows only "…" in 22): a
// letter and the ellipsis are shown whenever both fit.
QString fitted(const QFont &font, const QString &text, int room) {
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, room);
    const qsizetype mark = shown.lastIndexOf(ellipsis);
    if (shown == text || mark < 0 || showsALetter(shown)) // whole, no room even for the ellipsis, or a letter
        return shown;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    while ((end = graphemes.toNextBoundary()) > 0 && !showsALetter(text.left(end))) {
    }
    if (end <= 0)
        return shown;
    // The ellipsis and what Qt keeps after it: the marks that close an isolate.
    const QString first = text.left(end) + shown.mid(mark);
    return QFontMetricsF(font).horizontalAdvance(first) <= room ? first : shown;
}

} // namespace

// A label with a frame (a style sheet's border or padding, as a badge has) indents its text by half an "x" on its
// aligned side unless told otherwise, which neither the size hint nor the cut counted: the text ran past its room
// and its last letter went under the frame. The frame's padding spaces the text; an indent set later is counted.
ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setIndent(0);
}

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent, Tip tip) : QLabel(parent), tip_(tip) {
    setTextFormat(Qt::PlainText);
    setIndent(0);
    setFullText(text);
}

int ElidedLabel::textIndent() const {
    const Qt::Alignment side = alignment() & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignAbsolute);
    return indent() > 0 && (side & (Qt::AlignLeft | Qt::AlignRight)) ? indent() : 0;
}

void ElidedLabel::setFullText(const QString &text) {
    if (text == full_)
        return; // shown and measured already
    if (tipShown_) {
        setToolTip(QString());
        tipShown_ = false;
    }
    full_ = text;
    measure_.reset();
    if (tip_ == Tip::always)
        setPlainToolTip(this, text);
    keepLeastWidth();
    updateGeometry();
    elide();
}

void ElidedLabel::holdLeastWidth() {
    holdsLeast_ = true;
    keepLeastWidth();
}

void ElidedLabel::keepLeastWidth() {
    if (holdsLeast_)
        setMinimumWidth(minimumSizeHint().width());
}

const ElidedLabel::Measure &ElidedLabel::measure() const {
    if (!measure_ || measure_->font != font()) {
        // The fractional advance is the one eliding compares with its room; rounded, it is the whole advance.
        const QFontMetricsF metrics(font());
        measure_ = Measure{font(), metrics.horizontalAdvance(full_),
                           fontMetrics().horizontalAdvance(QStringLiteral("W\u2026"))};
    }
    return *measure_;
}

QSize ElidedLabel::sizeHint() const {
    // Two pixels over the advance: eliding measures in fractions and would cut a text given its rounded width.
    const QMargins margins = contentsMargins();
    return {qRound(measure().full) + 2 + margins.left() + margins.right() + 2 * margin() + textIndent(),
            QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    // A letter and the ellipsis, or the whole text when it is shorter.
    const QMargins margins = contentsMargins();
    return {
        std::min(sizeHint().width(), measure().least + margins.left() + margins.right() + 2 * margin() + textIndent()),
        QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent *event) {
    QLabel::changeEvent(event);
    // A style sheet may set the font after the first resize.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        keepLeastWidth();
        updateGeometry();
        elide();
    }
}

void ElidedLabel::elide() {
    // Before the first layout the label has no width of its own yet: show the whole text until it has.
    const int room =
        testAttribute(Qt::WA_Resized) ? contentsRect().width() - 2 * margin() - textIndent() : QWIDGETSIZE_MAX;
    // A text that fits is shown whole without eliding it, which would shape it again at every resize. (Qt's
    // measure stops at a length variant's separator, U+009C, where eliding chooses among the variants.)
    const bool fits = measure().full <= room && !full_.contains(QChar(0x9C));
    const QString shown = fits ? full_ : fitted(font(), full_, room);
    QLabel::setText(shown);
    if (tip_ == Tip::always)
        return;
    const bool cut = shown != full_;
    if (cut && !tipShown_ && toolTip().isEmpty()) {
        setPlainToolTip(this, full_);
        tipShown_ = true;
    } else if (!cut && tipShown_) {
        if (toolTip() == plainToolTip(full_))
            setToolTip(QString());
        tipShown_ = false;
    }
}
