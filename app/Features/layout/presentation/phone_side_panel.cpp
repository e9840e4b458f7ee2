#include "Features/layout/presentation/phone_side_panel.h"

#include "Features/layout/logic/dashboard_section.h"
#include "Features/layout/presentation/dispose_later.h"
#include "Features/layout/presentation/workspace_icons.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/localization/l10n.h"
#include "core/theme/active_theme.h"
#include "core/widgets/placeholder_page.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// One segment of the History / Dialer switch; tinted brand green while selected.
class SegmentToggleCard : public QAbstractButton {
public:
    SegmentToggleCard(const QString &label, WorkspaceIcon icon, bool selected, QWidget *parent)
        : QAbstractButton(parent), icon_(icon), selected_(selected) {
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
        setChecked(selected);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setMaximumHeight(40);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {90, 36}; }

protected:
    void paintEvent(QPaintEvent *) override {
        const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (selected_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(look.brandTint);
            painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
        }
        const QColor ink = selected_ ? look.brand : look.mutedText;
        QFont font = this->font();
        font.setPixelSize(13);
        font.setWeight(selected_ ? QFont::DemiBold : QFont::Normal);
        painter.setFont(font);
        const int size = 18;
        const int available = width() - size - 24;
        const QString label = painter.fontMetrics().elidedText(text(), Qt::ElideRight, qMax(0, available));
        const int textWidth = painter.fontMetrics().horizontalAdvance(label);
        const qreal start = (width() - (size + 6 + textWidth)) / 2.0;
        painter.drawPixmap(QPointF(start, (height() - size) / 2.0),
                           workspaceIcon(icon_, size, ink, devicePixelRatioF()));
        painter.setPen(ink);
        painter.drawText(QRectF(start + size + 6, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
    }

private:
    WorkspaceIcon icon_;
    bool selected_;
};

class PanelCloseButton : public QAbstractButton {
public:
    explicit PanelCloseButton(QWidget *parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("panelCloseButton"));
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setToolTip(L10n::of(parent).hidePhonePanelTooltip());
        setAccessibleName(toolTip());
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(look.border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.drawPixmap(QPointF(11, 11), workspaceIcon(WorkspaceIcon::close, 18, look.text, devicePixelRatioF()));
    }
};

class VerticalRule : public QWidget {
public:
    explicit VerticalRule(QWidget *parent) : QWidget(parent) { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), WorkspaceLook::of(ActiveTheme::of(this)).border);
    }
};

} // namespace

PhoneAndHistoryPanel::PhoneAndHistoryPanel(const PhonePanelColumns &columns, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("phoneAndHistoryPanel"));
    const AppLocalizations &texts = L10n::of(parent);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Header: the content is always laid out at the panel's full width (240 px or more), so the
    // segment switch always fits.
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("phonePanelHeader"));
    header->setFixedHeight(56);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 8, 12, 8);
    headerRow->setSpacing(8);
    auto *segments = new QHBoxLayout;
    segments->setSpacing(4);
    if (columns.showCid) {
        auto *history =
            new SegmentToggleCard(texts.panelHistory(), WorkspaceIcon::history, columns.historyVisible, header);
        history->setObjectName(QStringLiteral("historySegment"));
        connect(history, &QAbstractButton::clicked, this, &PhoneAndHistoryPanel::historyToggled);
        segments->addWidget(history);
        segments->addWidget(new VerticalRule(header));
    }
    auto *dialer = new SegmentToggleCard(texts.panelDialer(), WorkspaceIcon::dialpad, columns.phoneTabVisible, header);
    dialer->setObjectName(QStringLiteral("dialerSegment"));
    connect(dialer, &QAbstractButton::clicked, this, &PhoneAndHistoryPanel::phoneTabToggled);
    segments->addWidget(dialer);
    headerRow->addLayout(segments, 1);
    auto *close = new PanelCloseButton(header);
    connect(close, &QAbstractButton::clicked, this, &PhoneAndHistoryPanel::closeRequested);
    headerRow->addWidget(close);
    layout->addWidget(header);

    if (!columns.historyShown() && !columns.phoneTabVisible) {
        auto *hidden = new QLabel(texts.phoneToolsHidden(), this);
        hidden->setObjectName(QStringLiteral("phoneToolsHidden"));
        hidden->setAlignment(Qt::AlignCenter);
        layout->addWidget(hidden, 1);
        return;
    }
    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    if (columns.historyShown()) {
        // Stand-in until the call-history side panel is built.
        auto *history = new PlaceholderPage(QStringLiteral("CallHistoryPanel"), this);
        history->setFixedWidth(260);
        body->addWidget(history);
    }
    if (columns.historyShown() && columns.phoneTabVisible) {
        body->addWidget(new VerticalRule(this));
        body->addSpacing(12);
    }
    if (columns.phoneTabVisible) // stand-in until the dial panel is built
        body->addWidget(new PlaceholderPage(QStringLiteral("DesktopDialPanel"), this), 1);
    layout->addLayout(body, 1);
}

void PhoneAndHistoryPanel::paintEvent(QPaintEvent *) {
    const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of(this));
    QPainter painter(this);
    painter.fillRect(rect(), look.panel);
    painter.fillRect(QRect(0, 55, width(), 1), look.border);
}

PhonePanelContainer::PhonePanelContainer(PhonePanelCubit *panel, const PhonePanelColumns &columns, QWidget *parent)
    : QWidget(parent), panel_(panel), columns_(columns), slide_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("phonePanelContainer"));
    slide_->setDuration(slideMs);
    slide_->setEasingCurve(QEasingCurve::InOutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { applyFactor(value.toDouble()); });
    connect(panel_, &CubitBase::stateChanged, this, &PhonePanelContainer::followPanel);
    // The first build takes the end value at once.
    applyFactor(panel_->state().expanded ? 1.0 : 0.0);
}

void PhonePanelContainer::followPanel() {
    const double target = panel_->state().expanded ? 1.0 : 0.0;
    if (slide_->state() == QAbstractAnimation::Running && slide_->endValue().toDouble() == target)
        return;
    slide_->stop();
    if (factor_ == target)
        return;
    slide_->setStartValue(factor_);
    slide_->setEndValue(target);
    slide_->start();
}

void PhonePanelContainer::applyFactor(double factor) {
    factor_ = factor;
    const bool present = factor > phonePanelDisposeFactor;
    setFixedWidth(present ? qRound(columns_.width() * factor) : 0);
    if (!present) {
        disposeLater(content_);
        content_ = nullptr;
        return;
    }
    if (!content_)
        rebuildContent();
    placeContent();
}

void PhonePanelContainer::setColumns(const PhonePanelColumns &columns) {
    columns_ = columns;
    if (factor_ > phonePanelDisposeFactor) {
        rebuildContent();
        applyFactor(factor_);
    }
}

void PhonePanelContainer::rebuildContent() {
    disposeLater(content_);
    content_ = new PhoneAndHistoryPanel(columns_, this);
    connect(content_, &PhoneAndHistoryPanel::closeRequested, panel_, [this] { panel_->collapse(); });
    connect(content_, &PhoneAndHistoryPanel::historyToggled, this, &PhonePanelContainer::historyToggled);
    connect(content_, &PhoneAndHistoryPanel::phoneTabToggled, this, &PhonePanelContainer::phoneTabToggled);
    content_->show();
}

void PhonePanelContainer::placeContent() {
    if (!content_)
        return;
    const int full = columns_.width();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Anchored to the outer edge, so it slides in from there.
    content_->setGeometry(rtl ? 0 : width() - full, 0, full, height());
}

void PhonePanelContainer::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeContent();
}

void PhonePanelContainer::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of(this));
    painter.fillRect(rect(), look.panel);
    // A thin border on the edge towards the sections.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    painter.fillRect(QRect(rtl ? width() - 1 : 0, 0, 1, height()), look.border);
}
