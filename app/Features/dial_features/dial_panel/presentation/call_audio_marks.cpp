/*
 * Shows the audio marks of a DialPanelState as a column of icon-and-text lines inside a
 * transparent scroll area. render() drives it: it takes the marks from the state, grows a pool of
 * Line widgets to match, fills the first ones and hides the spare. The marks and the pool share an
 * index, so mark i is worded and coloured in line i. Wrapped text makes the height depend on the
 * width, so the size hints are measured from the content at the current width and are announced
 * anew after a render or a change of width.
 */
#include "Features/dial_features/dial_panel/presentation/call_audio_marks.h"

#include "Features/dial_features/dial_panel/presentation/dial_panel_icons.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_look.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_texts.h"
#include "core/theme/c_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// There is no default case, so a compiler that warns about unhandled enumerators can point out a
// new mark. The two sound server marks leave the switch and share the error icon below it.
DialIcon markIcon(CallAudioMark mark) {
    switch (mark) {
    case CallAudioMark::noMicrophone:
        return DialIcon::micOff;
    case CallAudioMark::standInMicrophone:
        return DialIcon::mic;
    case CallAudioMark::farEndUnheard:
        return DialIcon::speakerOff;
    case CallAudioMark::holdRefused:
        return DialIcon::pause;
    case CallAudioMark::resumeRefused:
        return DialIcon::play;
    case CallAudioMark::soundServerNotAnswering:
    case CallAudioMark::soundServerAbsent:
        break;
    }
    return DialIcon::error;
}

// Used for both the label's fixed size and the pixmap drawn for it; the two must agree or the icon
// is cut or off centre.
constexpr int iconSize = 16;

} // namespace

// One line: the mark's icon in its colour and its words, on a faint strip of that colour. The words
// wrap rather than be cut: a narrow panel gets a taller line.
class CallAudioMarks::Line : public QWidget {
public:
    // The icon is aligned to the top so that it stays beside the first row of words when the text
    // wraps to several.
    explicit Line(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("callAudioMark"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 4, 10, 4);
        row->setSpacing(8);
        icon_ = new QLabel(this);
        icon_->setFixedSize(iconSize, iconSize);
        row->addWidget(icon_, 0, Qt::AlignTop);
        text_ = new QLabel(this);
        text_->setObjectName(QStringLiteral("callAudioMarkText"));
        // A microphone's name is the sound server's text.
        text_->setTextFormat(Qt::PlainText);
        // Wrapping gives the label a height that depends on its width; the row layout passes this
        // on, and minimumSizeHint() relies on it through heightForWidth().
        text_->setWordWrap(true);
        QFont font = text_->font();
        font.setPixelSize(12);
        font.setWeight(QFont::DemiBold);
        text_->setFont(font);
        row->addWidget(text_, 1);
    }

    // Must run before the line is first painted, as color_ has no colour until then. The words
    // take the panel's text colour while the icon and strip take the mark's, and both are looked
    // up again here, so a later render picks up a changed look.
    void present(CallAudioMark mark, const QString &text) {
        color_ = dial_texts::audioMarkColor(mark);
        const DialPanelLook look = DialPanelLook::of(this);
        icon_->setPixmap(dialIcon(markIcon(mark), iconSize, color_, devicePixelRatioF()));
        text_->setText(text);
        text_->setAccessibleName(text);
        QPalette palette = text_->palette();
        palette.setColor(QPalette::WindowText, look.text);
        text_->setPalette(palette);
        update();
    }
    QString text() const { return text_->text(); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(CColors::withOpacity(color_, 0.45), 1));
        painter.setBrush(CColors::withOpacity(color_, 0.14));
        // The half pixel inset keeps the 1 wide outline inside the widget: at a width of 200 the
        // path runs from 0.5 to 199.5 and the stroke covers 0 to 200.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }

private:
    QLabel *icon_;
    QLabel *text_;
    QColor color_;
};

CallAudioMarks::CallAudioMarks(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("callAudioMarks"));
    // Maximum makes the height of sizeHint() the upper limit, so spare room goes elsewhere, while
    // a short panel may squeeze the view towards minimumSizeHint().
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    // Its height is its own to say (sizeHint, minimumSizeHint), not the scroll area's.
    frame->setSizeConstraint(QLayout::SetNoConstraint);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which is what makes the lines wrap; without it
    // they would keep their own width and be cut, as there is no horizontal bar.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    content_ = new QWidget;
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(8, 0, 8, 0);
    column_->setSpacing(3);
    scroll_->setWidget(content_);
    frame->addWidget(scroll_);
    setVisible(false);
}

// Lines are reused and not deleted: after three marks and then one, the second and third line stay
// in the pool, hidden, and take no room in the column.
void CallAudioMarks::render(const DialPanelState &state) {
    marks_ = state.audioMarks();
    while (lines_.size() < marks_.size()) {
        auto *line = new Line(content_);
        column_->addWidget(line);
        lines_ << line;
    }
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const bool shown = i < marks_.size();
        if (shown)
            lines_[i]->present(marks_[i], dial_texts::audioMarkText(this, marks_[i], state));
        lines_[i]->setVisible(shown);
    }
    // Visibility follows the marks alone, so a show or hide from outside lasts only until the next
    // render.
    setVisible(!marks_.isEmpty());
    updateGeometry();
}

// Runs over marks_ and not lines_, because a spare hidden line still holds the words of its last
// mark. render() guarantees at least as many lines as marks.
QStringList CallAudioMarks::texts() const {
    QStringList result;
    for (qsizetype i = 0; i < marks_.size(); ++i)
        result << lines_[i]->text();
    return result;
}

// The bar's maximum is the content's height beyond the viewport's, so it is 0 when all lines fit.
bool CallAudioMarks::scrolls() const { return scroll_->verticalScrollBar()->maximum() > 0; }

int CallAudioMarks::linesHeight(int width) const { return content_->heightForWidth(width); }

// Wrapped height needs some width to be measured at, so a width of 0 falls back to the content's
// preferred one.
QSize CallAudioMarks::sizeHint() const {
    const int width = this->width() > 0 ? this->width() : content_->sizeHint().width();
    return {content_->sizeHint().width(), linesHeight(width)};
}

// The 16 taken off is the column's left and right margin of 8 each: a view 300 wide measures its
// first line at 284. The result is capped by the preferred height, so the minimum can't exceed it.
QSize CallAudioMarks::minimumSizeHint() const {
    // The first line at least; the rest scroll into sight when the view has no room for them.
    const int first = lines_.isEmpty() ? 0 : lines_.constFirst()->heightForWidth(qMax(0, width() - 16));
    return {content_->minimumSizeHint().width(), qMin(first, sizeHint().height())};
}

void CallAudioMarks::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The lines' height follows the width they wrap in.
    if (event->oldSize().width() != event->size().width())
        updateGeometry();
}
