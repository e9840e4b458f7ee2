/*
 * Builds the parts of a compact report page and the helpers that tie such a page to its state
 * holder. The small pieces paint their own text and shapes in left-to-right coordinates and pass
 * the rectangles that depend on reading direction through reportVisualRect, while the hero
 * combines such pieces with ordinary labels. Painted pieces read the palette as they draw, but
 * labels made by text() take their colour once, when built. followHolder tells a page when to
 * render, and CompactDashboardScroll::rebuild then swaps in newly built content and restores the
 * scroll offset.
 */
#include "Features/reporting_features/shared/presentation/compact_report_parts.h"

#include "Features/crm_features/shared/logic/date_range_draft.h"
#include "Features/crm_features/shared/presentation/crm_compact_parts.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/reporting_features/shared/presentation/report_charts.h"
#include "core/routing/navigator.h"
#include "core/utils/cubit.h"
#include "core/utils/run_detached.h"
#include "core/widgets/find_above.h"
#include "core/widgets/wrap_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace compact_report {

namespace {

const char *const backOutline = R"(<path d="M15 18l-6-6 6-6"/>)";

// A painted piece that asks for a fixed height and any width.
class FixedPiece : public PaintedReportPiece {
public:
    // The paint function is kept and runs whenever the picture is drawn, long after the code that
    // made it has returned, so its lambda must capture by value. The hint's width is only a
    // minimum; callers that need an exact width set it afterwards.
    FixedPiece(QSize hint, std::function<void(QPainter &, QSize, const QWidget *)> paint, QWidget *parent)
        : PaintedReportPiece(parent), hint_(hint), paint_(std::move(paint)) {
        setFixedHeight(hint.height());
        setMinimumWidth(hint.width());
    }
    QSize sizeHint() const override { return hint_; }

protected:
    void paintPicture(QPainter &painter, QSize size) override { paint_(painter, size, this); }

private:
    QSize hint_;
    std::function<void(QPainter &, QSize, const QWidget *)> paint_;
};

// A width worked out from this fits only if the paint function later uses the same pixel size and
// weight.
int textWidth(const QWidget *widget, int pixelSize, bool bold, const QString &text) {
    return QFontMetrics(reportFont(widget, pixelSize, bold)).horizontalAdvance(text);
}

} // namespace

// Month names are English whatever the system locale. Only the calendar dates are compared, so a
// range from 00:00 to 23:59 on one day reads as that single date. If either end is missing, the
// range counts as open and the other end is not shown.
QString rangeText(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to) {
    if (!from || !to)
        return QStringLiteral("Showing all available data");
    const QLocale english(QLocale::English);
    const QString start = english.toString(from->date(), QStringLiteral("MMM d, yyyy"));
    if (from->date() == to->date())
        return start;
    return start + QStringLiteral(" → ") + english.toString(to->date(), QStringLiteral("MMM d, yyyy"));
}

// Halves round away from zero: 0.125 gives 12.5 and so 13. Nothing is clamped here, so a fraction
// of 1.2 gives 120 unless the caller limits it first.
int roundedPercent(double fraction) { return int(std::lround(fraction * 100)); }

// Uses the first two words, not the first and the last: "sales team east" gives "ST" and "sales"
// gives "S". Text that is empty or only spaces gives "?".
QString initials(const QString &text) {
    const QStringList words = text.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    QString letters = words[0].left(1);
    if (words.size() > 1)
        letters += words[1].left(1);
    return letters.toUpper();
}

std::optional<QDateTime> readPanelDate(const QString &text) {
    // The wall-clock time as written: no zone shift on the way in or out, and valid in a daylight-saving gap.
    return DateRangeDraft::tryParse(text);
}

// Month and day are written without a leading zero but the time with one, as in 2024-3-5 09:07:00.
QString panelDateText(const QDateTime &date) { return date.toString(QStringLiteral("yyyy-M-d HH:mm:ss")); }

CompactBar::CompactBar(const QList<BarPart> &parts, double total, int height, QWidget *parent)
    : PaintedReportPiece(parent), parts_(parts), total_(total) {
    setFixedHeight(height);
    setMinimumWidth(40);
}

// A single part measured against a total of 1, so 0.3 colours 30 percent of the bar and leaves the
// rest as bare track. The clamp keeps values outside 0 to 1 from reaching the bar.
CompactBar *CompactBar::fill(double fraction, const QColor &colour, int height, QWidget *parent) {
    return new CompactBar({{std::clamp(fraction, 0.0, 1.0), colour}}, 1, height, parent);
}

QList<double> CompactBar::widths() const {
    double sum = 0;
    for (const BarPart &part : parts_)
        sum += std::max(0.0, part.weight);
    // The given total can leave a gap but cannot make the parts overflow. Weights 2 and 3 with a
    // total of 10 give 0.2 and 0.3, and half the bar stays empty; with a total of 4 the sum of 5
    // wins and they give 0.4 and 0.6. Negative weights count as zero, and when nothing has weight
    // each share is 0 instead of a division by zero.
    const double total = total_ > 0 ? std::max(total_, sum) : sum;
    QList<double> shares;
    for (const BarPart &part : parts_)
        shares << (total > 0 ? std::max(0.0, part.weight) / total : 0.0);
    return shares;
}

void CompactBar::paintPicture(QPainter &painter, QSize size) {
    const ReportPalette palette = ReportPalette::current();
    const QRectF bar(0, 0, size.width(), size.height());
    const qreal radius = size.height() / 2.0;
    QPainterPath clip;
    clip.addRoundedRect(bar, radius, radius);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(clip, palette.dark ? QColor(255, 255, 255, 22) : QColor(15, 23, 42, 18));
    // The clip has to be set before the parts are drawn: they are square rectangles, and only the
    // clip gives the two ends of the bar their round shape. The offset x runs from the leading
    // edge, and each rectangle is mirrored on its own.
    painter.setClipPath(clip);
    const QList<double> shares = widths();
    qreal x = 0;
    for (int i = 0; i < parts_.size(); ++i) {
        const qreal w = shares[i] * size.width();
        painter.fillRect(reportVisualRect(this, QRectF(x, 0, w, size.height())), parts_[i].colour);
        x += w;
    }
}

RoundIconButton::RoundIconButton(const char *icon, bool busy, QWidget *parent)
    : QAbstractButton(parent), icon_(icon), busy_(busy) {
    setFixedSize(38, 38);
    setCursor(Qt::PointingHandCursor);
    if (busy_) {
        // A spinner of 20 in a button of 38 is centred at 9. It lets mouse events through, so a
        // busy button still receives its clicks.
        QWidget *spin = crm_page::spinner(20, Qt::white, this);
        spin->setAttribute(Qt::WA_TransparentForMouseEvents);
        spin->move(9, 9);
    }
}

void RoundIconButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, isDown() ? 60 : 36));
    painter.drawEllipse(QRectF(rect()));
    if (!busy_) {
        const QRectF box(10, 10, 18, 18);
        // Arrows point the way the layout reads.
        if (layoutDirection() == Qt::RightToLeft && icon_ == backOutline) {
            // Mirrors the picture about the button's own width, so x becomes 38 - x. The icon box
            // from 10 to 28 lands on itself and only the arrow turns round.
            painter.translate(width(), 0);
            painter.scale(-1, 1);
        }
        paintReportIcon(painter, box, icon_, Qt::white, 2.2);
    }
}

CompactReportHero::CompactReportHero(const HeroContent &content, std::function<void()> refresh, QWidget *parent)
    : QWidget(parent), from_(content.from), to_(content.to) {
    setObjectName(QStringLiteral("compactReportHero"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 18, 20);
    column->setSpacing(6);
    auto *buttons = new QHBoxLayout;
    auto *back = new RoundIconButton(backOutline, false, this);
    back->setObjectName(QStringLiteral("heroBack"));
    back->setAccessibleName(QStringLiteral("Back"));
    // Whether Back shows is settled once, as the hero is built, by asking the navigator above the
    // parent. The click looks the navigator up again from the hero itself, so no pointer to it has
    // to stay valid in between.
    const Navigator *navigator = findAbove<Navigator>(parent);
    back->setVisible(navigator && navigator->canPop());
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (Navigator *above = findAbove<Navigator>(this))
            above->pop();
    });
    refresh_ = new RoundIconButton(report_icon::refresh, content.loading, this);
    refresh_->setObjectName(QStringLiteral("heroRefresh"));
    refresh_->setAccessibleName(QStringLiteral("Refresh"));
    connect(refresh_, &QAbstractButton::clicked, this, [refresh] { refresh(); });
    buttons->addWidget(back);
    buttons->addStretch(1);
    buttons->addWidget(refresh_);
    column->addLayout(buttons);
    auto *title = text(content.title, 22, true, false, this);
    title->setObjectName(QStringLiteral("heroTitle"));
    auto *range = text(content.range, 13, false, false, this);
    range->setObjectName(QStringLiteral("heroRange"));
    // text() has already given these labels a palette colour through their style sheet. The new
    // sheet replaces it, because they stand on the hero's own gradient and not on the page
    // background.
    for (QLabel *label : {title, range})
        label->setStyleSheet(QStringLiteral("QLabel { color: white; }"));
    column->addWidget(title);
    column->addWidget(range);
    column->addSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    ring_ = new RingChart({6, 10, true, 0, false}, this);
    ring_->setObjectName(QStringLiteral("heroRing"));
    ring_->setFixedSize(110, 110);
    ring_->setTrack(QColor(148, 163, 184, 70));
    // While loading, the ring stays empty and carries a spinner in place of the centre text; 35
    // centres a spinner of 40 in the ring's 110.
    ring_->setProgress(content.loading ? 0 : content.ring, content.ringColour, 0);
    if (content.loading) {
        QWidget *spin = crm_page::spinner(40, content.ringColour, ring_);
        spin->move(35, 35);
    } else {
        // The share is clamped before it is rounded, so a ring value of 1.2 reads 100% and a
        // negative one 0%.
        ring_->setCentre({QString::number(roundedPercent(std::clamp(content.ring, 0.0, 1.0))) + QLatin1Char('%'),
                          content.ringCaption,
                          {},
                          {},
                          22});
    }
    row->addWidget(ring_, 0, Qt::AlignTop);
    auto *side = new QVBoxLayout;
    side->setSpacing(4);
    auto *headline = text(content.headline, 16, true, false, this);
    headline->setObjectName(QStringLiteral("heroHeadline"));
    auto *summary = text(content.summary, 12, false, false, this);
    summary->setObjectName(QStringLiteral("heroSummary"));
    headline->setStyleSheet(QStringLiteral("QLabel { color: white; }"));
    summary->setStyleSheet(QStringLiteral("QLabel { color: rgba(255,255,255,0.85); }"));
    side->addWidget(headline);
    side->addWidget(summary);
    side->addSpacing(4);
    for (const MiniStat &stat : content.stats) {
        // The statistic is copied into the lambda, since the content passed to the constructor
        // need not live as long as the hero that repaints from it.
        auto *mini = new FixedPiece(
            {80, 20},
            [stat](QPainter &painter, QSize size, const QWidget *self) {
                painter.setRenderHint(QPainter::Antialiasing);
                paintReportIcon(painter, reportVisualRect(self, QRectF(0, 3.5, 13, 13)), stat.icon,
                                QColor(255, 255, 255, 230), 2);
                painter.setFont(reportFont(self, 12, false));
                painter.setPen(QColor(255, 255, 255, 217));
                const QString label = stat.label + QLatin1Char(' ');
                const int labelWidth = painter.fontMetrics().horizontalAdvance(label);
                painter.drawText(reportVisualRect(self, QRectF(19, 0, labelWidth, size.height())),
                                 Qt::AlignVCenter | Qt::AlignLeading, label);
                painter.setFont(reportFont(self, 12, true));
                painter.setPen(Qt::white);
                // The value stays beside its label in either reading direction.
                const qreal valueWidth = std::min<qreal>(painter.fontMetrics().horizontalAdvance(stat.value) + 2,
                                                         size.width() - 19 - labelWidth);
                // In a piece 120 wide with a label of 50, the value starts at 69 and gets at most
                // 51; a longer value is cut with an ellipsis.
                const QRectF valueRect(19 + labelWidth, 0, valueWidth, size.height());
                painter.drawText(reportVisualRect(self, valueRect), Qt::AlignVCenter | Qt::AlignLeading,
                                 painter.fontMetrics().elidedText(stat.value, Qt::ElideRight, int(valueRect.width())));
            },
            this);
        mini->setObjectName(QStringLiteral("heroMiniStat"));
        // The text is painted, not held by a label, so assistive tools can learn it only from this
        // name.
        mini->setAccessibleName(stat.label + QLatin1Char(' ') + stat.value);
        side->addWidget(mini);
    }
    side->addStretch(1);
    row->addLayout(side, 1);
    column->addLayout(row);
}

void CompactReportHero::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wash(0, 0, width(), height());
    wash.setColorAt(0, from_);
    wash.setColorAt(1, to_);
    QPainterPath shape;
    // The shape starts 30 above the widget, more than the corner radius of 28, so the upper
    // corners fall outside and only the lower two look rounded.
    shape.addRoundedRect(QRectF(rect()).adjusted(0, -30, 0, 0), 28, 28);
    painter.fillPath(shape, wash);
    // A plate under the ring so its figures read on the wash.
    painter.setPen(Qt::NoPen);
    painter.setBrush(ReportPalette::current().dark ? QColor(0x0F, 0x17, 0x2A, 235) : QColor(255, 255, 255, 240));
    // The ring is a direct child, so its geometry is already in the hero's coordinates, and a
    // parent paints before its children, which puts the plate underneath. The inset of 2 on each
    // side keeps its edge within the ring.
    painter.drawEllipse(QRectF(ring_->geometry()).adjusted(2, 2, -2, -2));
}

CompactKpiCard::CompactKpiCard(const KpiContent &content, QWidget *parent)
    : PaintedReportPiece(parent), content_(content) {
    setObjectName(QStringLiteral("compactKpiCard"));
    setAccessibleName(content.label + QLatin1Char(' ') + content.value);
}

void CompactKpiCard::paintPicture(QPainter &painter, QSize size) {
    const ReportPalette palette = ReportPalette::current();
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the border's 1 px pen inside the widget; on the bare edge, half
    // of the line would be cut off.
    const QRectF card = QRectF(0, 0, size.width(), size.height()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(palette.border, 1));
    painter.setBrush(palette.dark ? QColor(0x1E, 0x29, 0x3B) : QColor(Qt::white));
    painter.drawRoundedRect(card, 16, 16);
    const qreal pad = 12;
    const QRectF tile = reportVisualRect(this, QRectF(pad, pad, 34, 34));
    painter.setPen(Qt::NoPen);
    painter.setBrush(reportAlpha(content_.colour, 0.14));
    painter.drawRoundedRect(tile, 10, 10);
    if (content_.icon)
        paintReportIcon(painter, tile.adjusted(8, 8, -8, -8), content_.icon, content_.colour, 2);
    const qreal inner = size.width() - 2 * pad;
    qreal top = pad + 40;
    // Draws one elided line and moves top down by its height, so the order of the calls is the
    // layout. The value starts at 52 and takes 24, and the label follows at 76 and ends at 93.
    const auto line = [&](const QString &text, int px, bool bold, const QColor &colour) {
        painter.setFont(reportFont(this, px, bold));
        painter.setPen(colour);
        painter.drawText(reportVisualRect(this, QRectF(pad, top, inner, px + 6)), Qt::AlignLeading | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(text, Qt::ElideRight, int(inner)));
        top += px + 6;
    };
    line(content_.value, 18, true, palette.textPrimary);
    line(content_.label, 11, false, palette.textSecondary);
    // Without a share, neither the bar nor shareText is drawn. With one, the bar lies at 97 and
    // its text runs from 103 to 120, so such a card needs about 132 in height to keep the same
    // padding below.
    if (content_.share) {
        top += 4;
        const QRectF track(pad, top, inner, 4);
        painter.setBrush(reportAlpha(content_.colour, 0.15));
        painter.drawRoundedRect(track, 2, 2);
        painter.setBrush(content_.colour);
        painter.drawRoundedRect(
            reportVisualRect(this, QRectF(pad, top, inner * std::clamp(*content_.share, 0.0, 1.0), 4)), 2, 2);
        top += 6;
        line(content_.shareText, 11, false, palette.textSecondary);
    }
}

// The cards are plain children with no layout; resizeEvent places them. The height-for-width flag
// is what makes an enclosing layout ask heightForWidth. widthPerHeight is used as a divisor and
// must be above zero.
CompactKpiGrid::CompactKpiGrid(const QList<KpiContent> &tiles, double widthPerHeight, QWidget *parent)
    : QWidget(parent), ratio_(widthPerHeight) {
    setObjectName(QStringLiteral("compactKpiGrid"));
    for (const KpiContent &tile : tiles)
        cards_ << new CompactKpiCard(tile, this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Must use the same arithmetic as resizeEvent, or the last row is cut off or leaves a gap. At
// width 370 and ratio 1.5 a cell is 180 by 120, so three cards take two rows and 2 * 120 + 10 =
// 250. With no cards the height is 0.
int CompactKpiGrid::heightForWidth(int width) const {
    const int cell = int(((width - 10) / 2) / ratio_);
    const int rows = int((cards_.size() + 1) / 2);
    return rows * cell + std::max(0, rows - 1) * 10;
}

void CompactKpiGrid::resizeEvent(QResizeEvent *) {
    const int cellWidth = (width() - 10) / 2;
    const int cellHeight = int(cellWidth / ratio_);
    for (int i = 0; i < cards_.size(); ++i) {
        // Cards fill row by row: in that example the third card, index 2, goes to column 0 of row
        // 1, at (0, 130). An odd last card keeps its half width. visualRect then swaps the columns
        // for right-to-left layouts.
        const QRect cell((i % 2) * (cellWidth + 10), (i / 2) * (cellHeight + 10), cellWidth, cellHeight);
        cards_[i]->setGeometry(QStyle::visualRect(layoutDirection(), rect(), cell));
    }
}

QWidget *legend(const QList<std::pair<QColor, QString>> &entries, QWidget *parent) {
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("compactLegend"));
    auto *wrap = new WrapLayout(12, 6, box, WrapLayout::RowAlignment::start);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (const auto &[colour, label] : entries) {
        // The width is 10 for the swatch, 6 for the gap, the bold label and 2 to spare. It is
        // fixed below so that the wrapping layout moves whole entries to the next line and does
        // not stretch them.
        const int width = 16 + textWidth(box, 12, true, label) + 2;
        auto *dot = new FixedPiece(
            {width, 18},
            [colour, label](QPainter &painter, QSize size, const QWidget *self) {
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(colour);
                painter.drawRoundedRect(reportVisualRect(self, QRectF(0, 4, 10, 10)), 3, 3);
                painter.setFont(reportFont(self, 12, true));
                painter.setPen(ReportPalette::current().textSecondary);
                painter.drawText(reportVisualRect(self, QRectF(16, 0, size.width() - 16, size.height())),
                                 Qt::AlignVCenter | Qt::AlignLeading, label);
            },
            box);
        dot->setFixedWidth(width);
        dot->setAccessibleName(label);
        wrap->addWidget(dot);
    }
    return box;
}

QWidget *pillCount(const QString &label, int64_t count, const QColor &colour, QWidget *parent) {
    const QString number = QString::number(count);
    // The 16 is a padding of 8 at each end and the 4 is the gap between the texts. For a number 20
    // wide and a label 40 wide the pill is 80: the number covers 8 to 28, the label starts at 32
    // and ends at 72. A change here must be repeated in the offsets of the paint function.
    const int width = 16 + textWidth(parent, 12, true, number) + 4 + textWidth(parent, 10, true, label);
    auto *pill = new FixedPiece(
        {width, 22},
        [number, label, colour](QPainter &painter, QSize size, const QWidget *self) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(reportAlpha(colour, ReportPalette::current().dark ? 0.22 : 0.14));
            painter.drawRoundedRect(QRectF(0, 0, size.width(), size.height()), 11, 11);
            painter.setFont(reportFont(self, 12, true));
            painter.setPen(colour);
            const int numberWidth = painter.fontMetrics().horizontalAdvance(number);
            painter.drawText(reportVisualRect(self, QRectF(8, 0, numberWidth, size.height())), Qt::AlignCenter, number);
            painter.setFont(reportFont(self, 10, true));
            painter.setPen(reportAlpha(colour, 0.85));
            painter.drawText(
                reportVisualRect(self, QRectF(12 + numberWidth, 0, size.width() - 12 - numberWidth, size.height())),
                Qt::AlignVCenter | Qt::AlignLeading, label);
        },
        parent);
    pill->setFixedWidth(width);
    pill->setObjectName(QStringLiteral("pillCount"));
    pill->setAccessibleName(number + QLatin1Char(' ') + label);
    return pill;
}

QWidget *breakdownRow(const char *icon, const QString &label, const QString &value, const QColor &colour,
                      QWidget *parent) {
    auto *row = new FixedPiece(
        {160, 28},
        [icon, label, value, colour](QPainter &painter, QSize size, const QWidget *self) {
            const ReportPalette palette = ReportPalette::current();
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF tile = reportVisualRect(self, QRectF(0, 2, 24, 24));
            painter.setPen(Qt::NoPen);
            painter.setBrush(reportAlpha(colour, 0.14));
            painter.drawRoundedRect(tile, 7, 7);
            paintReportIcon(painter, tile.adjusted(5.5, 5.5, -5.5, -5.5), icon, colour, 2);
            painter.setFont(reportFont(self, 13, true));
            painter.setPen(colour);
            // The value is measured first and keeps its full width at the trailing edge; the label
            // gets what remains. In a row of 160 with a value box of 40, the label's box runs from
            // 34 to 114 and leaves 6 before the value.
            const int valueWidth = painter.fontMetrics().horizontalAdvance(value) + 2;
            painter.drawText(reportVisualRect(self, QRectF(size.width() - valueWidth, 0, valueWidth, size.height())),
                             Qt::AlignVCenter | Qt::AlignTrailing, value);
            painter.setFont(reportFont(self, 12, false));
            painter.setPen(palette.textSecondary);
            painter.drawText(reportVisualRect(self, QRectF(34, 0, size.width() - 40 - valueWidth, size.height())),
                             Qt::AlignVCenter | Qt::AlignLeading, label);
        },
        parent);
    row->setObjectName(QStringLiteral("breakdownRow"));
    row->setAccessibleName(label + QLatin1Char(' ') + value);
    return row;
}

QLabel *text(const QString &text, int pixelSize, bool bold, bool muted, QWidget *parent) {
    const ReportPalette palette = ReportPalette::current();
    auto *label = new QLabel(parent);
    // Plain text keeps a name that contains angle brackets from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(reportFont(label, pixelSize, bold));
    // Lets a layout squeeze the label below the width of its text; otherwise one long text could
    // widen the whole page.
    label->setMinimumWidth(1);
    label->setStyleSheet(
        QStringLiteral("QLabel { color: %1; }").arg((muted ? palette.textSecondary : palette.textPrimary).name()));
    return label;
}

// Returns the scroll area and hands the caller its inner row through the row pointer, which must
// not be null, to add chips to. Hiding the scroll bars does not stop the strip from scrolling. The
// height of 42 less the margins leaves 34 for a chip.
QWidget *chipStrip(const QString &name, QHBoxLayout **row, QWidget *parent) {
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedHeight(42);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the strip follow the size its layout asks for, so chips added after this function has
    // returned still get room.
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *strip = new QWidget(scroll);
    *row = new QHBoxLayout(strip);
    (*row)->setContentsMargins(0, 4, 0, 4);
    (*row)->setSpacing(8);
    scroll->setWidget(strip);
    return scroll;
}

void followHolder(QWidget *view, CubitBase *holder, std::function<void()> render,
                  std::function<std::optional<QString>()> error) {
    // Queued, so render runs after the code that emitted the change has returned and may replace
    // widgets that were still in use at that moment. The view is the context object, so both
    // connections end with it. Neither runs for the state that already stands; a first render is
    // up to the caller.
    QObject::connect(holder, &CubitBase::stateChanged, view, std::move(render), Qt::QueuedConnection);
    if (!error)
        return;
    // Each state is read as it is emitted, not on the later turn: by then a load's start may already be replaced
    // by its failure, and a failure with the last one's text would look like one already shown.
    QObject::connect(holder, &CubitBase::stateChanged, view, [view, error = std::move(error)] {
        if (const std::optional<QString> text = error())
            crm_page::showBar(view, *text, false);
    });
}

void afterFirstFrame(QWidget *view, std::function<void()> run) {
    // Watches for the first show only, then goes.
    class FirstShow : public QObject {
    public:
        // The watcher is a child of the view, so it goes with the view even if that is never
        // shown. A view that is already visible gets its call only at its next Show event.
        FirstShow(QWidget *view, std::function<void()> run) : QObject(view), view_(view), run_(std::move(run)) {
            view->installEventFilter(this);
        }
        bool eventFilter(QObject *watched, QEvent *event) override {
            if (watched == view_ && event->type() == QEvent::Show) {
                view_->removeEventFilter(this);
                // Show arrives before the view has painted, so run waits for a later turn of the
                // event loop. A view destroyed by then cancels the timer, and a hidden one skips
                // the call for good, since the filter is already removed.
                QTimer::singleShot(0, view_, [view = view_, run = run_] {
                    if (view->isVisible())
                        run();
                });
                // The watcher is still inside its own eventFilter here, so it must not be deleted
                // directly.
                deleteLater();
            }
            return false;
        }

    private:
        QWidget *view_;
        std::function<void()> run_;
    };
    new FirstShow(view, std::move(run));
}

CompactDashboardScroll::CompactDashboardScroll(std::function<void()> refresh, QWidget *parent)
    : QWidget(parent), list_(new crm_compact::PullList(std::move(refresh), this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
}

// Sets a layout on the view, so the view must not have one yet.
CompactDashboardScroll *CompactDashboardScroll::filling(QWidget *view, std::function<void()> refresh) {
    auto *scroll = new CompactDashboardScroll(std::move(refresh), view);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    return scroll;
}

namespace {
// Both arguments are taken by value so that they live in the coroutine while it is suspended. The
// list may be destroyed during the reload, in which case the QPointer reads null and nothing is
// called.
QCoro::Task<void> endDashboardPullWhenDone(QPointer<crm_compact::PullList> list, QCoro::Task<void> reload) {
    co_await std::move(reload);
    if (list)
        list->reloadFinished();
}
} // namespace

// Returns without waiting; the pull is ended later, once the reload has completed.
void CompactDashboardScroll::endPullAfter(QCoro::Task<void> reload) {
    runDetached(endDashboardPullWhenDone(QPointer<crm_compact::PullList>(list_), std::move(reload)));
}

void CompactDashboardScroll::endPullNow() { list_->reloadFinished(); }

void CompactDashboardScroll::rebuild(const std::function<void(QVBoxLayout *, QWidget *)> &build) {
    // The offset is read before the content is swapped and set again afterwards, so a new state
    // does not throw the reader back to the top. If the new content is shorter, the scroll bar
    // limits the value to its range.
    const int at = list_->verticalScrollBar()->value();
    auto *content = new QWidget(list_);
    content->setObjectName(QStringLiteral("compactDashboardContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(18);
    // build runs at once and should add to the given column, with the content widget as parent, so
    // that its widgets belong to this content. The stretch added after it keeps a short page at
    // the top.
    build(column, content);
    column->addStretch(1);
    list_->setWidget(content);
    list_->verticalScrollBar()->setValue(at);
}

} // namespace compact_report
