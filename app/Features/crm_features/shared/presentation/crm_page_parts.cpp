#include "Features/crm_features/shared/presentation/crm_page_parts.h"

#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/theme/active_theme.h"
#include "core/widgets/find_above.h"
#include "core/widgets/message_bar_area.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace crm_page {
namespace {

WorkspaceLook pageLook() { return WorkspaceLook::of(ActiveTheme::of()); }

class Spinner : public QWidget {
public:
    explicit Spinner(int side, QWidget *parent, QColor colour = crm_colors::green)
        : QWidget(parent), turn_(new QVariantAnimation(this)), colour_(colour) {
        setFixedSize(side, side);
        turn_->setStartValue(0.0);
        turn_->setEndValue(360.0);
        turn_->setDuration(900);
        turn_->setLoopCount(-1);
        connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            angle_ = value.toDouble();
            update();
        });
        turn_->start();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colour_, 3, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(QRectF(rect()).adjusted(3, 3, -3, -3), int(-angle_ * 16), 270 * 16);
    }

private:
    QVariantAnimation *turn_;
    qreal angle_ = 0;
    QColor colour_;
};

QLabel *centredLabel(const QString &text, const QColor &colour, int pixelSize, bool bold, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText); // error details come from the server
    label->setText(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; %3 }")
                             .arg(colour.name())
                             .arg(pixelSize)
                             .arg(bold ? QStringLiteral("font-weight: 600;") : QString()));
    return label;
}

} // namespace

QWidget *loadingView(const QString &text, QWidget *parent) { return loadingView(text, crm_colors::green, parent); }

QWidget *spinner(int side, const QColor &colour, QWidget *parent) { return new Spinner(side, parent, colour); }

QWidget *loadingView(const QString &text, const QColor &colour, QWidget *parent) {
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("loadingView"));
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    column->addWidget(new Spinner(36, view, colour), 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(centredLabel(text, pageLook().mutedText, 14, false, view));
    column->addStretch(1);
    return view;
}

QWidget *errorView(const QString &title, const QString &detail, std::function<void()> retry, QWidget *parent) {
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("errorView"));
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    auto *icon = new QLabel(view);
    icon->setPixmap(crmIcon(CrmIcon::alert, 56, crm_colors::red, view->devicePixelRatioF()));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(centredLabel(title, pageLook().text, 17, true, view));
    QLabel *detailLabel = centredLabel(detail, pageLook().mutedText, 13, false, view);
    detailLabel->setObjectName(QStringLiteral("errorDetail"));
    column->addWidget(detailLabel);
    column->addSpacing(12);
    auto *button = new CrmFilledButton(CrmIcon::refresh, QStringLiteral("Retry"), view);
    button->setObjectName(QStringLiteral("retryButton"));
    QObject::connect(button, &QAbstractButton::clicked, view, std::move(retry));
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

QWidget *messageView(const QString &text, QWidget *parent) {
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("messageView"));
    auto *column = new QVBoxLayout(view);
    column->addWidget(centredLabel(text, pageLook().mutedText, 15, false, view));
    return view;
}

QLabel *iconBadge(CrmIcon icon, const QColor &colour, int side, QWidget *parent) {
    auto *badge = new QLabel(parent);
    badge->setFixedSize(side, side);
    badge->setAlignment(Qt::AlignCenter);
    QColor tint = colour;
    tint.setAlphaF(0.15);
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: %2px; }")
                             .arg(tint.name(QColor::HexArgb))
                             .arg(side / 4));
    badge->setPixmap(crmIcon(icon, side / 2, colour, parent ? parent->devicePixelRatioF() : 1.0));
    return badge;
}

void alignToStart(QLabel *label) {
    const bool rtl = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    label->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft));
}

QPushButton *textButton(const QString &text, QWidget *parent) {
    const WorkspaceLook look = pageLook();
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(40);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                       " border-radius: 10px; padding: 0 18px; }"
                       "QPushButton:hover { background: %3; }")
            .arg(look.text.name(), look.border.name(QColor::HexArgb), look.hover.name(QColor::HexArgb)));
    return button;
}

bool hasPermission(const QWidget *context, const QString &name) {
    const auto *holder = context ? findAbove<BottomNavigationCubit>(context) : nullptr;
    return holder && holder->state().hasPermission(name);
}

void showBar(QWidget *context, const QString &text, bool success) {
    MessageBarRequest request;
    request.text = text;
    request.background = success ? crm_colors::green : crm_colors::red;
    if (!success)
        request.duration = readingTime(text); // a refusal is read to the end
    request.dismissOnClick = true;
    showRequest(context, request);
}

void showRequest(QWidget *context, const MessageBarRequest &request) {
    if (!context)
        return;
    MessageBarHost *host = findAbove<MessageBarHost>(context);
    if (!host) {
        QWidget *window = context->window();
        host = window->findChild<CrmFloatingBar *>(QString(), Qt::FindDirectChildrenOnly);
        if (!host)
            host = new CrmFloatingBar(window);
    }
    host->showMessageBar(request);
}

namespace {

constexpr int footGap = 8; // between bars standing one above the other, and above a row of buttons

// The bars floating at the foot of their hosts, in the order they were last shown.
QList<QPointer<QWidget>> &footBars() {
    static QList<QPointer<QWidget>> bars;
    return bars;
}

// The rows of buttons the bars stand clear of.
QList<QPointer<QWidget>> &clearRows() {
    static QList<QPointer<QWidget>> rows;
    return rows;
}

// Where bar floats at the foot of its host when no other bar is in the way: centred, at most 560 px wide, as tall
// as its text needs at that width.
QRect footPlace(const QWidget *bar) {
    const QWidget *host = bar->parentWidget();
    const int width = std::min(560, host->width() - 48);
    const int needed = bar->hasHeightForWidth() ? bar->heightForWidth(width) : bar->sizeHint().height();
    const int height = std::max(48, needed);
    return {(host->width() - width) / 2, host->height() - height - 24, width, height};
}

// The bands of window (in its coordinates) that the rows of buttons showing in it take, each across the whole
// window: a panel's row slides in from the side, and a bar must not be under it once it has arrived.
QList<QRect> keptClear(const QWidget *window) {
    clearRows().removeAll(nullptr);
    QList<QRect> bands;
    for (const QPointer<QWidget> &row : std::as_const(clearRows())) {
        if (row->window() != window || !row->isVisible())
            continue;
        const int top = row->mapTo(window, QPoint()).y();
        bands << QRect(0, top, window->width(), row->height());
    }
    return bands;
}

// Places the bars shown in window, in the order they were shown: each stands at the foot of its host, or above the
// bars shown before it that it would cover there (the section's bar and a page's bar share one foot), and above
// every row of buttons showing in the window. The stacking order stays as it is: a panel or dialog opened over a
// bar stays over it.
void stackFootBars(const QWidget *window) {
    footBars().removeAll(nullptr);
    const QList<QRect> rows = keptClear(window);
    QList<QRect> placed; // in window's coordinates
    for (const QPointer<QWidget> &bar : std::as_const(footBars())) {
        if (bar->isHidden() || bar->window() != window)
            continue;
        const QRect natural = footPlace(bar);
        if (!bar->isVisible()) { // its host is hidden: it stands at its foot for when it shows again
            bar->setGeometry(natural);
            continue;
        }
        const QPoint offset = bar->parentWidget()->mapTo(window, QPoint());
        QRect place = natural.translated(offset);
        for (bool moved = true; moved;) {
            moved = false;
            for (const QList<QRect> *below : std::initializer_list<const QList<QRect> *>{&placed, &rows}) {
                for (const QRect &taken : *below) {
                    if (place.intersects(taken.adjusted(0, -footGap, 0, 0))) {
                        place.moveBottom(taken.top() - footGap - 1);
                        moved = true;
                    }
                }
            }
        }
        placed << place;
        bar->setGeometry(place.translated(-offset));
    }
}

// Places the bars of every window that shows one.
void stackAllFootBars() {
    QList<const QWidget *> windows;
    for (const QPointer<QWidget> &bar : std::as_const(footBars()))
        if (bar && !windows.contains(bar->window()))
            windows << bar->window();
    for (const QWidget *window : std::as_const(windows))
        stackFootBars(window);
}

// bar was shown just now: it stands above every bar shown before it, and above what its host shows.
void footBarShown(QWidget *bar) {
    footBars().removeAll(bar);
    footBars().append(bar);
    bar->raise();
    stackFootBars(bar->window());
}

// The bars stand clear of a row of buttons from where it shows to where it goes.
class ClearRowWatch : public QObject {
public:
    explicit ClearRowWatch(QWidget *row) : QObject(row) {
        row->installEventFilter(this);
        // Gone with its page, perhaps without being hidden first: the bars come down once it has.
        connect(
            row, &QObject::destroyed, qApp, [] { stackAllFootBars(); }, Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
            stackFootBars(static_cast<QWidget *>(watched)->window());
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

// One outcome's bar, alone. Not a bar host itself, so no message meant for the host's bar ever lands in it and
// replaces its text; it goes when its time is up or when clicked.
class OwnBar : public QWidget {
public:
    OwnBar(QWidget *host, const MessageBarRequest &request) : QWidget(host), bar_(new MessageBarArea(this)) {
        setObjectName(QStringLiteral("ownMessageBar"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(bar_);
        host->installEventFilter(this);
        connect(bar_, &MessageBarArea::dismissed, this, [this] {
            hide();
            stackFootBars(window()); // the bars above it move down
            deleteLater();
        });
        bar_->showMessageBar(request);
        show();
        footBarShown(this);
    }

    void dismiss() { bar_->dismiss(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == parent() && event->type() == QEvent::Resize)
            stackFootBars(window());
        return QWidget::eventFilter(watched, event);
    }

private:
    MessageBarArea *bar_;
};

} // namespace

void showOwnBar(QWidget *context, const QString &text, bool success) {
    MessageBarRequest request;
    request.text = text;
    request.background = success ? crm_colors::green : crm_colors::red;
    if (!success)
        request.duration = readingTime(text);
    request.dismissOnClick = true;
    showOwnRequest(context, request);
}

QWidget *showOwnRequest(QWidget *context, const MessageBarRequest &request) {
    if (!context)
        return nullptr;
    // Over the outermost widget below the window whose floating bar context reaches, else over the window: an area
    // that stays while the agent moves from page to page under it.
    QWidget *window = context->window();
    QWidget *over = window;
    for (QWidget *widget = context; widget && widget != window; widget = widget->parentWidget())
        if (widget->findChild<CrmFloatingBar *>(QString(), Qt::FindDirectChildrenOnly))
            over = widget;
    return new OwnBar(over, request);
}

void dismissOwnBar(QWidget *bar) {
    if (auto *own = dynamic_cast<OwnBar *>(bar); own && !own->isHidden())
        own->dismiss();
}

void raiseFootBars(const QWidget *host) {
    for (const QPointer<QWidget> &bar : std::as_const(footBars())) {
        if (bar && bar->parentWidget() == host && !bar->isHidden())
            bar->raise();
    }
}

void keepClearOfBars(QWidget *row) {
    if (!row || clearRows().contains(row))
        return;
    clearRows().append(row);
    new ClearRowWatch(row);
}

void dismissFootBars(const QWidget *window) {
    const QList<QPointer<QWidget>> bars = footBars();
    for (const QPointer<QWidget> &bar : bars) {
        if (!bar || bar->isHidden() || bar->window() != window)
            continue;
        if (auto *own = dynamic_cast<OwnBar *>(bar.data()))
            own->dismiss();
        else if (auto *area = qobject_cast<MessageBarArea *>(bar.data()))
            area->dismiss();
    }
}

} // namespace crm_page

CrmFloatingBar::CrmFloatingBar(QWidget *host) : MessageBarArea(host) {
    setObjectName(QStringLiteral("messageBar"));
    host->installEventFilter(this);
    // The bars above it move down once it has gone.
    connect(this, &MessageBarArea::dismissed, this, [this] { crm_page::stackFootBars(window()); });
}

void CrmFloatingBar::showMessageBar(const MessageBarRequest &request) {
    MessageBarArea::showMessageBar(request);
    crm_page::footBarShown(this);
}

bool CrmFloatingBar::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parent() && event->type() == QEvent::Resize && !isHidden())
        crm_page::stackFootBars(window());
    return MessageBarArea::eventFilter(watched, event);
}
