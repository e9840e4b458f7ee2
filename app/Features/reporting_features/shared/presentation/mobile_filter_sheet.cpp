/*
 * Shows a list of options as a sheet along the bottom of an overlay layer, and paints the filter
 * chip as a separate button. showMobileFilterSheet puts the sheet on the host found for a widget
 * and waits on the sheet's completer. Typing in the search field rebuilds the rows from the
 * matching options; a tap on a row goes through pick, which dismisses the sheet and then calls
 * onPick. A tap outside, Escape, the close button and a long pull down end in dismiss as well.
 * closing_ lets that path run once, and the destructor completes what the caller waits on.
 */
#include "Features/reporting_features/shared/presentation/mobile_filter_sheet.h"

#include "Features/crm_features/shared/presentation/crm_compact_parts.h"
#include "Features/reporting_features/shared/presentation/report_paint.h"
#include "core/widgets/line_icon.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

const QColor sheetDarkBg(0x1E, 0x29, 0x3B);

// The sheet's colours follow config_.dark, fixed when it is built, while the chip reads
// ReportPalette at each paint.
QColor sheetText(bool dark) { return dark ? QColor(0xF1, 0xF5, 0xF9) : QColor(0x0F, 0x17, 0x2A); }
QColor sheetMuted(bool dark) { return dark ? QColor(0x94, 0xA3, 0xB8) : QColor(0x64, 0x74, 0x8B); }

// One option: the label, the subtitle under it, and the check of the marked row.
class FilterSheetRow : public QAbstractButton {
public:
    // The full label is kept as the button's text, so a row can be looked up by it even when the
    // painted label is cut short. An empty subtitle counts as none and gives the lower row.
    FilterSheetRow(const MobileFilterOption &option, bool marked, const MobileFilterSheetConfig &config,
                   QWidget *parent)
        : QAbstractButton(parent), option_(option), marked_(marked), accent_(config.accent), dark_(config.dark) {
        setText(option.label);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(option.subtitle && !option.subtitle->isEmpty() ? 58 : 46);
    }
    bool marked() const { return marked_; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown())
            painter.fillRect(rect(), reportAlpha(accent_, 0.08));
        const bool hasSub = option_.subtitle && !option_.subtitle->isEmpty();
        // A marked row gives up 30 px more for its check. At a width of 360 the label ends at 312
        // and the check spans 320 to 342; unmarked, the label runs to 342.
        const qreal right = marked_ ? width() - 48 : width() - 18;
        // With a subtitle the label takes 9 to 31 and the subtitle 31 to 49 of the 58 px; without
        // one the label is centred over the full height.
        QRectF labelRect(18, hasSub ? 9 : 0, right - 18, hasSub ? 22 : height());
        painter.setFont(reportFont(this, 14, marked_));
        painter.setPen(marked_ ? accent_ : sheetText(dark_));
        const Qt::Alignment align = Qt::AlignVCenter | Qt::AlignLeading;
        painter.drawText(reportVisualRect(this, labelRect), align,
                         painter.fontMetrics().elidedText(option_.label, Qt::ElideRight, int(labelRect.width())));
        if (hasSub) {
            painter.setFont(reportFont(this, 12, false));
            painter.setPen(sheetMuted(dark_));
            const QRectF subRect(18, 31, right - 18, 18);
            painter.drawText(reportVisualRect(this, subRect), align,
                             painter.fontMetrics().elidedText(*option_.subtitle, Qt::ElideRight, int(subRect.width())));
        }
        if (marked_) {
            const QRectF check = reportVisualRect(this, QRectF(width() - 40, height() / 2.0 - 11, 22, 22));
            painter.setPen(Qt::NoPen);
            painter.setBrush(accent_);
            painter.drawEllipse(check);
            paintReportIcon(painter, check.adjusted(3, 3, -3, -3), R"(<path d="M6 12.5l4 4 8-9"/>)", Qt::white, 2.6);
        }
    }

private:
    MobileFilterOption option_;
    bool marked_;
    QColor accent_;
    bool dark_;
};

} // namespace

// Case-insensitive substring search over label and subtitle that keeps the order of the options. "
// AN " is trimmed to "an" and finds "Hanna"; a query of blanks alone returns the whole list.
QList<MobileFilterOption> mobileFilterMatches(const QList<MobileFilterOption> &options, const QString &query) {
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return options;
    QList<MobileFilterOption> found;
    // A missing subtitle is read as empty text, which cannot contain the needle, as that is not
    // empty here.
    for (const MobileFilterOption &option : options)
        if (option.label.toLower().contains(needle) || option.subtitle.value_or(QString()).toLower().contains(needle))
            found << option;
    return found;
}

// Only the dates are compared, so two times on one day give a single "Mar 1". Month names stay
// English whatever the system locale, and the year is not shown.
QString mobileFilterShortRange(const QDateTime &start, const std::optional<QDateTime> &end) {
    const QLocale english(QLocale::English);
    const QString from = english.toString(start.date(), QStringLiteral("MMM d"));
    if (!end || end->date() == start.date())
        return from;
    return from + QStringLiteral(" → ") + english.toString(end->date(), QStringLiteral("MMM d"));
}

// Without a host it finishes at once and onPick is not called. Otherwise it resumes after the
// sheet is destroyed, whether or not an option was picked.
QCoro::Task<void> showMobileFilterSheet(QWidget *context, MobileFilterSheetConfig config) {
    QWidget *host = OverlayLayer::hostOf(context);
    if (!host)
        co_return;
    auto *sheet = new MobileFilterSheet(host, std::move(config));
    // Taken into a local before the wait, because the sheet must not be touched once the coroutine
    // resumes.
    Completer<bool> closed = sheet->closed();
    sheet->show();
    // Key presses reach keyPressEvent, and with it Escape, only while the focus is within the
    // sheet.
    sheet->setFocus(Qt::PopupFocusReason);
    co_await closed;
}

MobileFilterSheet *MobileFilterSheet::openSheet(const QWidget *context) {
    QWidget *host = OverlayLayer::hostOf(context);
    if (!host)
        return nullptr;
    // A dismissed sheet stays a child of the host until its deferred deletion runs, so closing
    // ones are passed over.
    for (auto *sheet : host->findChildren<MobileFilterSheet *>(QString(), Qt::FindDirectChildrenOnly))
        if (!sheet->closing_)
            return sheet;
    return nullptr;
}

// rows_ must exist before fillRows runs, so the list is built first and filled near the end. The
// top margin of 22 leaves room for the handle, which paintEvent draws 8 to 12 px below the sheet's
// edge.
MobileFilterSheet::MobileFilterSheet(QWidget *host, MobileFilterSheetConfig config)
    : OverlayLayer(host), config_(std::move(config)), sheet_(new QWidget(this)) {
    setObjectName(QStringLiteral("mobileFilterSheet"));
    const QString text = sheetText(config_.dark).name();
    auto *column = new QVBoxLayout(sheet_);
    column->setContentsMargins(0, 22, 0, 0);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(18, 0, 10, 0);
    auto *title = new QLabel(config_.title, sheet_);
    // Markup in a title is shown as typed instead of being rendered.
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 16px; font-weight: 800; }").arg(text));
    header->addWidget(title, 1);
    auto *close = new QToolButton(sheet_);
    close->setObjectName(QStringLiteral("sheetCloseButton"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setIcon(QIcon(line_icon::pixmap(report_icon::close, 20, sheetMuted(config_.dark), devicePixelRatioF(), 2)));
    close->setIconSize(QSize(20, 20));
    close->setAutoRaise(true);
    close_ = close;
    header->addWidget(close);
    column->addLayout(header);
    if (mobileFilterOffersSearch(config_.options.size())) {
        search_ = new QLineEdit(sheet_);
        search_->setObjectName(QStringLiteral("sheetSearch"));
        search_->setPlaceholderText(QStringLiteral("Search…"));
        search_->addAction(
            QIcon(line_icon::pixmap(report_icon::search, 18, sheetMuted(config_.dark), devicePixelRatioF(), 2)),
            QLineEdit::LeadingPosition);
        search_->setStyleSheet(
            QStringLiteral("QLineEdit { background: %1; color: %2; border: none; border-radius: 10px;"
                           " padding: 8px 10px; margin: 0 16px; font-size: 13px; }")
                .arg(config_.dark ? QStringLiteral("#0F172A") : QStringLiteral("#F1F5F9"), text));
        connect(search_, &QLineEdit::textChanged, this, [this] { fillRows(); });
        column->addWidget(search_);
    }
    auto *divider = new QFrame(sheet_);
    divider->setFixedHeight(1);
    // HexArgb keeps the alpha in the colour name; the default format would drop it and give a
    // solid line.
    divider->setStyleSheet(
        QStringLiteral("background: %1;").arg(reportAlpha(sheetMuted(config_.dark), 0.25).name(QColor::HexArgb)));
    column->addWidget(divider);
    auto *list = new crm_compact::PullList({}, sheet_);
    list->setObjectName(QStringLiteral("sheetList"));
    auto *rowsHost = new QWidget(list);
    rowsHost->setAutoFillBackground(false);
    rows_ = new QVBoxLayout(rowsHost);
    rows_->setContentsMargins(0, 4, 0, 12);
    rows_->setSpacing(0);
    list->setWidget(rowsHost);
    column->addWidget(list, 1);
    connect(close_, &QAbstractButton::clicked, this, &MobileFilterSheet::dismiss);
    fillRows();
    placeSheet();
}

// The completion is queued on the application, so the waiting coroutine resumes on a later turn
// and not in the middle of this destructor. The completer is captured by value because the member
// is gone by then.
MobileFilterSheet::~MobileFilterSheet() {
    if (!closed_.isCompleted())
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [closed = closed_]() mutable { closed.complete(true); },
            Qt::QueuedConnection);
}

// Rebuilds the rows from scratch, at construction and after each change of the search text.
// Deleting a layout item does not delete its widget, so both are deleted; for the stretch the
// widget is null, which delete accepts.
void MobileFilterSheet::fillRows() {
    while (QLayoutItem *item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<MobileFilterOption> shown = mobileFilterMatches(config_.options, search_ ? search_->text() : QString());
    QWidget *parent = rows_->parentWidget();
    if (shown.isEmpty()) {
        auto *none = new QLabel(QStringLiteral("No matches"), parent);
        none->setObjectName(QStringLiteral("sheetNoMatches"));
        none->setAlignment(Qt::AlignCenter);
        none->setMinimumHeight(120);
        none->setStyleSheet(
            QStringLiteral("QLabel { color: %1; font-size: 13px; }").arg(sheetMuted(config_.dark).name()));
        rows_->addWidget(none);
    }
    for (const MobileFilterOption &option : shown) {
        // Two empty optionals compare equal, so an option without a value is the marked one when
        // config_.current is empty.
        auto *row = new FilterSheetRow(option, option.value == config_.current, config_, parent);
        // Copied for the click handler, since shown and its options are gone when this method
        // returns.
        const std::optional<QString> value = option.value;
        connect(row, &QAbstractButton::clicked, this, [this, value] { pick(value); });
        rows_->addWidget(row);
    }
    // Takes up the spare height so that a few rows stay at the top.
    rows_->addStretch(1);
}

QStringList MobileFilterSheet::rowLabels() const {
    QStringList labels;
    // FilterSheetRow has no Q_OBJECT, hence dynamic_cast and not qobject_cast. It gives null for
    // the stretch and the "No matches" label, which are skipped.
    for (int i = 0; i < rows_->count(); ++i)
        if (auto *row = dynamic_cast<FilterSheetRow *>(rows_->itemAt(i)->widget()))
            labels << row->text();
    return labels;
}

// Finds a row among those now shown, by its exact label; an option hidden by the search gives
// null, and of equal labels the first wins.
QAbstractButton *MobileFilterSheet::row(const QString &label) const {
    for (int i = 0; i < rows_->count(); ++i)
        if (auto *row = dynamic_cast<FilterSheetRow *>(rows_->itemAt(i)->widget()); row && row->text() == label)
            return row;
    return nullptr;
}

// The closing_ check keeps a second tap from reporting another pick. onPick is copied first, so
// the callable outlives the sheet even if the callback leads to its destruction.
void MobileFilterSheet::pick(const std::optional<QString> &value) {
    if (closing_)
        return;
    const MobileFilterPick onPick = config_.onPick;
    dismiss();
    if (onPick)
        onPick(value);
}

// Deletion is deferred because this often runs inside the clicked signal of a child button, which
// would otherwise be destroyed while still emitting.
void MobileFilterSheet::dismiss() {
    if (closing_)
        return;
    closing_ = true;
    restoreFocus();
    hide();
    deleteLater();
}

// Keeps the sheet's bottom on the layer's bottom: at a height of 800 and a fraction of 0.5 it is
// 400 high and starts at 400.
void MobileFilterSheet::placeSheet() {
    const int height = int(this->height() * fraction_);
    sheet_->setGeometry(0, this->height() - height, width(), height);
}

// Moves by dy pixels, down being positive: on a layer 800 high, 80 px down takes 0.1 off the
// fraction. dragged_ follows the pointer without limits while fraction_ stays within 0.40 to 0.92,
// so endDrag can tell how far past the stop the pull went.
void MobileFilterSheet::dragBy(int dy) {
    if (this->height() <= 0)
        return;
    dragged_ -= double(dy) / this->height();
    fraction_ = std::clamp(dragged_, 0.40, 0.92);
    placeSheet();
    // The layer paints the sheet's background and handle, so moving sheet_ alone would leave them
    // behind.
    update();
}

void MobileFilterSheet::endDrag() {
    // Pulled well below its lowest stop: the sheet goes, as a swipe down does.
    if (dragged_ < 0.30)
        dismiss();
    // Drops the overshoot: released at 0.35, the sheet rests at 0.40 and the next drag starts from
    // there.
    dragged_ = fraction_;
}

void MobileFilterSheet::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0, 0, 0, 110));
    const QRectF sheet = sheet_->geometry();
    QPainterPath shape;
    // Extended 24 px below the layer so the lower corners, of radius 22, fall out of view and only
    // the upper ones look round.
    shape.addRoundedRect(sheet.adjusted(0, 0, 0, 24), 22, 22);
    painter.fillPath(shape, config_.dark ? sheetDarkBg : QColor(Qt::white));
    painter.setPen(Qt::NoPen);
    painter.setBrush(reportAlpha(sheetMuted(config_.dark), 0.5));
    painter.drawRoundedRect(QRectF(sheet.center().x() - 22, sheet.top() + 8, 44, 4), 2, 2);
}

void MobileFilterSheet::mousePressEvent(QMouseEvent *event) {
    const QPoint at = event->position().toPoint();
    // Presses on the sheet that its children do not take arrive here too, so the position decides
    // between closing and dragging.
    if (!sheet_->geometry().contains(at)) {
        dismiss();
        return;
    }
    // The handle and the header row move the sheet.
    if (at.y() - sheet_->y() < 56)
        dragY_ = at.y();
}

void MobileFilterSheet::mouseMoveEvent(QMouseEvent *event) {
    if (!dragY_)
        return;
    const int y = event->position().toPoint().y();
    // Passes on the step since the last move, not the distance from the press. Positions are
    // relative to the layer, which stays put while the sheet moves.
    dragBy(y - *dragY_);
    dragY_ = y;
}

void MobileFilterSheet::mouseReleaseEvent(QMouseEvent *) {
    if (!dragY_)
        return;
    dragY_.reset();
    endDrag();
}

void MobileFilterSheet::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    OverlayLayer::keyPressEvent(event);
}

MobileFilterChip::MobileFilterChip(const QString &label, Look look, QWidget *parent)
    : QAbstractButton(parent), look_(look) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(34);
}

QColor MobileFilterChip::effectiveColour() const { return look_.danger ? QColor(0xEF, 0x44, 0x44) : look_.accent; }

// Measured in the same bold 13 px font that paintEvent uses, so the cut text and its width agree
// with what is drawn.
QString MobileFilterChip::shownLabel() const {
    return QFontMetrics(reportFont(this, 13, true)).elidedText(text(), Qt::ElideRight, look_.maxLabelWidth);
}

// An icon takes 20 px, 14 for itself and a gap of 6. A label 60 wide with an icon gives 12 + 20 +
// 60 + 14 = 106; paintEvent then has 62 px for the text.
QSize MobileFilterChip::sizeHint() const {
    const int label = QFontMetrics(reportFont(this, 13, true)).horizontalAdvance(shownLabel());
    return {12 + (look_.icon ? 20 : 0) + label + 14, 34};
}

void MobileFilterChip::paintEvent(QPaintEvent *) {
    const bool dark = ReportPalette::current().dark;
    const QColor colour = effectiveColour();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // In the 34 px height the pill spans 2 to 31, which leaves room for the active chip's tint,
    // drawn 2 px lower and ending at 33.
    const QRectF pill = QRectF(rect()).adjusted(1, 2, -1, -3);
    QColor fg;
    if (look_.active) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(reportAlpha(colour, 0.10));
        painter.drawRoundedRect(pill.translated(0, 2), pill.height() / 2, pill.height() / 2);
        painter.setPen(QPen(reportAlpha(colour, 0.6), 1));
        painter.setBrush(reportAlpha(colour, dark ? 0.18 : 0.12));
        fg = colour;
    } else {
        painter.setPen(QPen(dark ? QColor(255, 255, 255, 30) : QColor(15, 23, 42, 26), 1));
        painter.setBrush(dark ? QColor(0x1E, 0x29, 0x3B) : QColor(Qt::white));
        fg = dark ? QColor(Qt::white) : QColor(0x11, 0x18, 0x27);
    }
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    qreal x = 12;
    if (look_.icon) {
        paintReportIcon(painter, reportVisualRect(this, QRectF(x, pill.center().y() - 7, 14, 14)), look_.icon, fg, 2);
        x += 20;
    }
    painter.setFont(reportFont(this, 13, true));
    painter.setPen(fg);
    painter.drawText(reportVisualRect(this, QRectF(x, pill.top(), width() - x - 12, pill.height())),
                     Qt::AlignVCenter | Qt::AlignLeading, shownLabel());
}
