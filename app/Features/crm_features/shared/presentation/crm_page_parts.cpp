#include "Features/crm_features/shared/presentation/crm_page_parts.h"

#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/theme/active_theme.h"
#include "core/widgets/find_above.h"
#include "core/widgets/message_bar_area.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace crm_page {
namespace {

WorkspaceLook pageLook() { return WorkspaceLook::of(ActiveTheme::of()); }

class Spinner : public QWidget {
public:
    explicit Spinner(int side, QWidget *parent) : QWidget(parent), turn_(new QVariantAnimation(this)) {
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
        painter.setPen(QPen(crm_colors::green, 3, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(QRectF(rect()).adjusted(3, 3, -3, -3), int(-angle_ * 16), 270 * 16);
    }

private:
    QVariantAnimation *turn_;
    qreal angle_ = 0;
};

QLabel *centredLabel(const QString &text, const QColor &colour, int pixelSize, bool bold, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; %3 }")
                             .arg(colour.name())
                             .arg(pixelSize)
                             .arg(bold ? QStringLiteral("font-weight: 600;") : QString()));
    return label;
}

} // namespace

QWidget *loadingView(const QString &text, QWidget *parent) {
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("loadingView"));
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    column->addWidget(new Spinner(36, view), 0, Qt::AlignHCenter);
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
    if (!context)
        return;
    MessageBarHost *host = findAbove<MessageBarHost>(context);
    if (!host) {
        QWidget *window = context->window();
        host = window->findChild<CrmFloatingBar *>(QString(), Qt::FindDirectChildrenOnly);
        if (!host)
            host = new CrmFloatingBar(window);
    }
    MessageBarRequest request;
    request.text = text;
    request.background = success ? crm_colors::green : crm_colors::red;
    host->showMessageBar(request);
}

QPushButton *viewToggle(CrmIcon icon, const QString &tip, QWidget *parent) {
    auto *button = new QPushButton(parent);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCheckable(true);
    button->setFixedSize(36, 32);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("crmIcon", int(icon));
    return button;
}

void paintViewToggle(QPushButton *button, bool on) {
    const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of());
    button->setChecked(on);
    button->setIcon(crmIconSet(CrmIcon(button->property("crmIcon").toInt()), 18,
                               on ? QColor(Qt::white) : look.mutedText, button->devicePixelRatioF()));
    button->setStyleSheet(
        on ? QStringLiteral("QPushButton { background: #10B981; border: none; border-radius: 8px; }")
           : QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 8px; }"
                            "QPushButton:hover { background: %1; }")
                 .arg(look.hover.name(QColor::HexArgb)));
}

} // namespace crm_page

CrmFloatingBar::CrmFloatingBar(QWidget *host) : MessageBarArea(host) {
    setObjectName(QStringLiteral("messageBar"));
    host->installEventFilter(this);
}

void CrmFloatingBar::showMessageBar(const MessageBarRequest &request) {
    MessageBarArea::showMessageBar(request);
    place();
}

bool CrmFloatingBar::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parent() && event->type() == QEvent::Resize)
        place();
    return MessageBarArea::eventFilter(watched, event);
}

void CrmFloatingBar::place() {
    const QWidget *host = parentWidget();
    const int width = std::min(560, host->width() - 48);
    const int height = std::max(48, sizeHint().height());
    setGeometry((host->width() - width) / 2, host->height() - height - 24, width, height);
    raise();
}

crm_section::Header crm_section::buildHeader(QWidget *parent, CrmIcon icon, const QString &title,
                                             const QString &addText, const QString &prefix, const QString &addName) {
    const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of());
    Header parts;
    auto *header = new QWidget(parent);
    parts.widget = header;
    header->setObjectName(prefix + QStringLiteral("Header"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(crm_page::iconBadge(icon, crm_colors::green, 48, header));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *heading = new QLabel(title, header);
    heading->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 22px; font-weight: 700; }").arg(look.text.name()));
    parts.count = new QLabel(header);
    parts.count->setObjectName(prefix + QStringLiteral("Count"));
    parts.count->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 13px; }").arg(look.mutedText.name()));
    crm_page::alignToStart(heading);
    crm_page::alignToStart(parts.count);
    titles->addWidget(heading);
    titles->addWidget(parts.count);
    row->addLayout(titles, 1);

    auto *toggle = new QFrame(header);
    toggle->setObjectName(QStringLiteral("viewToggle"));
    toggle->setStyleSheet(
        QStringLiteral("QFrame#viewToggle { background: %1; border: 1px solid %2; border-radius: 10px; }")
            .arg(look.panel.name(QColor::HexArgb), look.border.name(QColor::HexArgb)));
    auto *toggleRow = new QHBoxLayout(toggle);
    toggleRow->setContentsMargins(3, 3, 3, 3);
    toggleRow->setSpacing(2);
    parts.tableToggle = crm_page::viewToggle(CrmIcon::table, QStringLiteral("Table view"), toggle);
    parts.gridToggle = crm_page::viewToggle(CrmIcon::grid, QStringLiteral("Grid view"), toggle);
    parts.tableToggle->setObjectName(QStringLiteral("tableToggle"));
    parts.gridToggle->setObjectName(QStringLiteral("gridToggle"));
    toggleRow->addWidget(parts.tableToggle);
    toggleRow->addWidget(parts.gridToggle);
    row->addWidget(toggle);

    parts.refresh = new WindowsIconButton(CrmIcon::refresh, QStringLiteral("Refresh"), 40, std::nullopt, header);
    parts.refresh->setObjectName(QStringLiteral("refreshButton"));
    row->addWidget(parts.refresh);
    parts.add = new CrmFilledButton(CrmIcon::plus, addText, header);
    parts.add->setObjectName(QStringLiteral("add") + addName + QStringLiteral("Button"));
    row->addWidget(parts.add);
    return parts;
}

crm_section::Search crm_section::buildSearch(QWidget *parent, const QString &objectName,
                                             std::function<void(const QString &)> typed,
                                             std::function<void()> cleared) {
    const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of());
    Search parts;
    auto *bar = new QWidget(parent);
    parts.widget = bar;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    QLineEdit *search = new QLineEdit(bar);
    parts.field = search;
    search->setObjectName(objectName);
    search->setMinimumHeight(44);
    search->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                       " padding: 0 10px; } QLineEdit:focus { border: 1px solid #10B981; }")
            .arg(look.panel.name(QColor::HexArgb), look.text.name(), look.border.name(QColor::HexArgb)));
    search->addAction(crmIconSet(CrmIcon::search, 18, look.mutedText, search->devicePixelRatioF()),
                      QLineEdit::LeadingPosition);
    QAction *clear = search->addAction(crmIconSet(CrmIcon::close, 16, look.mutedText, search->devicePixelRatioF()),
                                       QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("clearSearch"));
    clear->setVisible(false);
    QObject::connect(search, &QLineEdit::textChanged, search, [clear, typed](const QString &text) {
        clear->setVisible(!text.isEmpty());
        typed(text);
    });
    QObject::connect(clear, &QAction::triggered, search, [search, clear, cleared] {
        const QSignalBlocker quiet(search);
        search->clear();
        clear->setVisible(false);
        cleared();
    });
    row->addWidget(search, 3);
    parts.chipsHolder = new QWidget(bar);
    auto *chipsColumn = new QVBoxLayout(parts.chipsHolder);
    chipsColumn->setContentsMargins(0, 0, 0, 0);
    row->addWidget(parts.chipsHolder, 2);
    return parts;
}
