/*
 * Builds the widgets a call list shows in place of its rows while loading, after a failure or when
 * empty, plus the low row for a failed next page. The full views stack icon, texts and button in a
 * column centred by a stretch at each end, and StateForm picks the spacing, wording and text
 * styles of the loading and error views. Each view sets its texts once in the constructor, then
 * calls restyle, which runs again on every palette or style change. Wrapped messages in centred
 * columns are also sized by hand, after styling and on every resize.
 */
#include "Features/crm_features/shared/presentation/call_list_state_views.h"

#include "core/theme/active_theme.h"
#include "core/widgets/line_icon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace call_list_views {

namespace icons {
// The fragments name no colour: it is passed to line_icon::pixmap when they are drawn, so one
// outline serves every theme.
const char *const missedCall = R"(<path d="M3 8l9 9 9-9M3 8h5M3 8v5"/>)";
const char *const answeredCall = R"(<path d="M19 5L6 18M6 9v9h9"/>)";
const char *const outboundCall = R"(<path d="M5 19L18 6M9 6h9v9"/>)";
} // namespace icons

namespace {

const char *const errorOutline = R"(<circle cx="12" cy="12" r="9.5"/><path d="M12 7.5v5.5M12 16.5v.01"/>)";
const char *const searchOffOutline =
    R"(<circle cx="10.5" cy="10.5" r="6.5"/><path d="M15.5 15.5L21 21M8 8l5 5M13 8l-5 5"/>)";
const char *const refreshOutline = R"(<path d="M20 12a8 8 0 1 1-2.4-5.7M20 4v5h-5"/>)";
const char *const clearOutline = R"(<path d="M6 6l12 12M18 6L6 18"/>)";

// Lays top over base at the given strength and returns an opaque colour, which a style sheet can
// take by its plain name. With alpha 0.10, a channel of 0.8 over 1.0 gives 0.08 + 0.90 = 0.98.
QColor mixed(const QColor &top, const QColor &base, qreal alpha) {
    return QColor::fromRgbF(top.redF() * alpha + base.redF() * (1 - alpha),
                            top.greenF() * alpha + base.greenF() * (1 - alpha),
                            top.blueF() * alpha + base.blueF() * (1 - alpha));
}

QLabel *centredLabel(QWidget *parent) {
    auto *label = new QLabel(parent);
    // Plain text keeps markup in a server message or a typed search from being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

void styleLabel(QLabel *label, const ThemeData &theme, const TextStyle &style, const QColor &color) {
    label->setFont(style.font(theme.fontFamily));
    // HexArgb keeps the alpha of the muted message colours; the default name format would drop it.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
}

// The icon is rasterised in the current onPrimary colour, so a theme change needs this call again
// and not just a repaint.
void styleButton(QPushButton *button, const char *outline, const ThemeData &theme) {
    const QColor background = theme.colorScheme.primary;
    const QColor text = theme.colorScheme.onPrimary;
    button->setIcon(QIcon(line_icon::pixmap(outline, 18, text, button->devicePixelRatioF(), 2.0)));
    button->setIconSize(QSize(18, 18));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px;"
                                         " padding: 10px 22px; font-weight: 600; }"
                                         "QPushButton:hover { background: %3; }")
                              .arg(background.name(), text.name(), background.lighter(110).name()));
}

// Adds only the upper stretch. The caller must end with addStretch, or the contents sink to the
// bottom of the view.
QVBoxLayout *centredColumn(QWidget *view) {
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(0);
    column->addStretch();
    return column;
}

// The alignment leaves the widget at its own width instead of the column's. A wrapped label added
// this way therefore needs fitWrapped, while titles added without alignment fill the column.
void addCentred(QVBoxLayout *column, QWidget *widget) { column->addWidget(widget, 0, Qt::AlignHCenter); }

// A wrapped label inside a centred column gets no height for its width from the layout: it is sized here, as
// wide as its text up to maxWidth, and as high as that width needs.
void fitWrapped(QLabel *label, int maxWidth) {
    // The 34 for a boxed label is the 16 px side padding of the style sheet in ErrorView::restyle,
    // twice, plus the 2 spare pixels other labels get; change both together. Boxed text 300 px
    // wide, with no margins, gets 334, and text of 600 is held to a maxWidth of 520 and wraps. The
    // font and style sheet must already be set, since both the measured width and the height
    // depend on them.
    const QMargins margins = label->contentsMargins();
    const int padding = margins.left() + margins.right() + (label->property("boxed").toBool() ? 34 : 2);
    const int natural = label->fontMetrics().horizontalAdvance(label->text()) + padding;
    const int width = std::max(40, std::min(natural, maxWidth));
    label->setFixedWidth(width);
    label->setFixedHeight(label->heightForWidth(width));
}

// The 64 is the column's two side margins of 32. A view 400 wide gives 336, one of 1000 is capped
// at 520, and one of 150 gives 120 rather than 86.
int wrapWidthOf(const QWidget *view) { return std::min(520, std::max(120, view->width() - 64)); }

// The views restyle their child widgets and never set a style sheet on themselves. Doing so in
// restyle would send the view another StyleChange and call restyle again from within itself.
bool themeChanged(const QEvent *event) {
    return event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange;
}

} // namespace

ProgressRing::ProgressRing(QWidget *parent) : QWidget(parent), turn_(new QVariantAnimation(this)) {
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(1000);
    // Loops without end, one turn a second, so it has to be stopped explicitly.
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    setFixedSize(sizeHint());
}

// The animation runs only while the ring is shown; left running, it would go on asking for
// repaints of a hidden widget.
void ProgressRing::showEvent(QShowEvent *) { turn_->start(); }
void ProgressRing::hideEvent(QHideEvent *) { turn_->stop(); }

void ProgressRing::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ActiveTheme::of(this).colorScheme.primary, 4, Qt::SolidLine, Qt::RoundCap));
    // The 4 px inset leaves room for the pen, half of whose 4 px width falls outside the arc's
    // path.
    const QRectF ring = QRectF(rect()).adjusted(4, 4, -4, -4);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // arc's start is 90 degrees minus the animated value: 0 puts it at twelve o'clock and 90 at
    // three o'clock, so the ring turns clockwise. The span covers three quarters of the circle.
    painter.drawArc(ring, int(-turn_->currentValue().toDouble() * 16) + 90 * 16, 270 * 16);
}

// The colour comes as a function, called at each paint with the icon itself. A theme change thus
// needs only a repaint, and the views' restyle methods leave their icons alone.
StateIcon::StateIcon(const char *outline, std::function<QColor(const QWidget *)> color, QWidget *parent)
    : QWidget(parent), outline_(outline), color_(std::move(color)) {
    setFixedSize(sizeHint());
}

void StateIcon::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, line_icon::pixmap(outline_, 72, color_(this), devicePixelRatioF(), 1.6));
}

LoadingView::LoadingView(const QString &text, StateForm form, QWidget *parent)
    : QWidget(parent), label_(centredLabel(this)), form_(form) {
    label_->setText(text);
    QVBoxLayout *column = centredColumn(this);
    addCentred(column, new ProgressRing(this));
    column->addSpacing(form == StateForm::missed ? 16 : 24);
    // Added without alignment, the label takes the column's full width and wraps there, so it
    // needs no fitWrapped.
    column->addWidget(label_);
    column->addStretch();
    restyle();
}

QString LoadingView::text() const { return label_->text(); }

void LoadingView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (themeChanged(event))
        restyle();
}

void LoadingView::restyle() {
    const ThemeData &theme = ActiveTheme::of(this);
    // A copy of the theme's style, so the outbound weight below does not alter the theme.
    TextStyle style = form_ == StateForm::missed ? theme.textTheme.bodyLarge : theme.textTheme.bodyMedium;
    if (form_ == StateForm::outbound)
        style.weight = 500;
    styleLabel(label_, theme, style, theme.textColor());
}

ErrorView::ErrorView(const QString &message, std::function<void()> onRetry, StateForm form, QWidget *parent)
    : QWidget(parent), title_(centredLabel(this)), message_(centredLabel(this)),
      retry_(new QPushButton(QStringLiteral("Retry"), this)), form_(form) {
    title_->setText(form == StateForm::missed ? QStringLiteral("Something went wrong")
                                              : QStringLiteral("Error Loading Data"));
    message_->setTextFormat(Qt::PlainText); // the server's words
    message_->setText(message);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // fitWrapped reads this property to allow for the box's padding, so it must be set before
    // restyle runs at the end of the constructor.
    message_->setProperty("boxed", form == StateForm::missed);
    connect(retry_, &QPushButton::clicked, this, [onRetry = std::move(onRetry)] {
        // An empty callback leaves the button without effect; calling an empty std::function would
        // throw.
        if (onRetry)
            onRetry();
    });
    QVBoxLayout *column = centredColumn(this);
    addCentred(column,
               new StateIcon(
                   errorOutline, [](const QWidget *view) { return ActiveTheme::of(view).colorScheme.error; }, this));
    column->addSpacing(16);
    column->addWidget(title_);
    column->addSpacing(form == StateForm::missed ? 12 : 8);
    addCentred(column, message_);
    column->addSpacing(24);
    addCentred(column, retry_);
    column->addStretch();
    restyle();
}

// The message takes all the spare width of the row and wraps, while Retry keeps its own size. With
// the view as the connection's context, a queued retry is dropped if the view is destroyed before
// it is delivered.
LoadMoreFailedView::LoadMoreFailedView(const QString &message, std::function<void()> onRetry, QWidget *parent)
    : QWidget(parent), message_(new QLabel(this)), retry_(new QPushButton(QStringLiteral("Retry"), this)) {
    setObjectName(QStringLiteral("loadMoreFailed"));
    message_->setObjectName(QStringLiteral("loadMoreFailedMessage"));
    message_->setTextFormat(Qt::PlainText); // the server's words
    message_->setWordWrap(true);
    message_->setText(message);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    retry_->setObjectName(QStringLiteral("loadMoreRetry"));
    // After the click: asking again replaces this view with the loading footer.
    connect(
        retry_, &QPushButton::clicked, this,
        [onRetry = std::move(onRetry)] {
            if (onRetry)
                onRetry();
        },
        Qt::QueuedConnection);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    // The message in the error colour marks the failure; the row is too low for the views' large icon.
    row->addWidget(message_, 1);
    row->addWidget(retry_, 0, Qt::AlignVCenter);
    restyle();
}

QString LoadMoreFailedView::message() const { return message_->text(); }

void LoadMoreFailedView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (themeChanged(event))
        restyle();
}

void LoadMoreFailedView::restyle() {
    const ThemeData &theme = ActiveTheme::of(this);
    styleLabel(message_, theme, theme.textTheme.bodyMedium, theme.colorScheme.error);
    styleButton(retry_, refreshOutline, theme);
}

QString ErrorView::title() const { return title_->text(); }
QString ErrorView::message() const { return message_->text(); }

void ErrorView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (themeChanged(event))
        restyle();
}

void ErrorView::restyle() {
    const ThemeData &theme = ActiveTheme::of(this);
    const ColorScheme &colors = theme.colorScheme;
    // Copied so that the bolder outbound title stays local to this view.
    TextStyle titleStyle = theme.textTheme.titleLarge;
    if (form_ == StateForm::outbound)
        titleStyle.weight = 700;
    styleLabel(title_, theme, titleStyle, colors.onSurface);
    if (form_ == StateForm::missed) {
        // The message sits in a box of the error-container tint.
        const QColor box = mixed(colors.error, colors.surface, theme.isDark() ? 0.22 : 0.10);
        // Styled directly because styleLabel would set a transparent background and no padding.
        // The tint is mixed stronger on a dark theme, 0.22 against 0.10.
        message_->setFont(theme.textTheme.bodyMedium.font(theme.fontFamily));
        message_->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 12px; padding: 12px 16px;")
                                    .arg(colors.onSurface.name(), box.name()));
    } else {
        QColor muted = colors.onSurface;
        muted.setAlphaF(0.7);
        styleLabel(message_, theme, theme.textTheme.bodyMedium, muted);
    }
    styleButton(retry_, refreshOutline, theme);
    // Comes after the styling because the font and the box's padding decide how wide and high the
    // message must be.
    fitWrapped(message_, wrapWidthOf(this));
}

void ErrorView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The constructor's fit ran before the layout gave the view its size, so the wrap width is
    // worked out again here. A wider view may need fewer lines, a narrower one more.
    fitWrapped(message_, wrapWidthOf(this));
}

// A search without matches shows the search-off icon and a button to clear it; otherwise callIcon
// is drawn and onClearSearch goes unused.
EmptyView::EmptyView(const EmptyTexts &texts, bool isSearchResult, std::function<void()> onClearSearch,
                     const char *callIcon, QWidget *parent)
    : QWidget(parent), title_(centredLabel(this)), message_(centredLabel(this)) {
    title_->setText(texts.title);
    message_->setTextFormat(Qt::PlainText); // may quote the search typed
    message_->setText(texts.message);
    QVBoxLayout *column = centredColumn(this);
    addCentred(column, new StateIcon(
                           isSearchResult ? searchOffOutline : callIcon,
                           [](const QWidget *view) { return ActiveTheme::of(view).colorScheme.outline; }, this));
    column->addSpacing(16);
    column->addWidget(title_);
    column->addSpacing(8);
    addCentred(column, message_);
    if (isSearchResult) {
        // Made only for a search result, which is why restyle tests clear_ before styling it. It
        // has to exist before restyle is called below, or it would stay unstyled until the next
        // theme change.
        clear_ = new QPushButton(QStringLiteral("Clear Search"), this);
        connect(clear_, &QPushButton::clicked, this, [onClearSearch = std::move(onClearSearch)] {
            if (onClearSearch)
                onClearSearch();
        });
        column->addSpacing(24);
        addCentred(column, clear_);
    }
    column->addStretch();
    restyle();
}

QString EmptyView::title() const { return title_->text(); }
QString EmptyView::message() const { return message_->text(); }

void EmptyView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (themeChanged(event))
        restyle();
}

void EmptyView::restyle() {
    const ThemeData &theme = ActiveTheme::of(this);
    styleLabel(title_, theme, theme.textTheme.titleLarge, theme.colorScheme.onSurface);
    QColor muted = theme.colorScheme.onSurface;
    muted.setAlphaF(0.7);
    styleLabel(message_, theme, theme.textTheme.bodyMedium, muted);
    if (clear_)
        styleButton(clear_, clearOutline, theme);
    // Measured after styleLabel has set the font, as in the error view.
    fitWrapped(message_, wrapWidthOf(this));
}

void EmptyView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The message follows the view's width up to the 520 px cap; its fixed size would otherwise
    // stay as first computed.
    fitWrapped(message_, wrapWidthOf(this));
}

} // namespace call_list_views
