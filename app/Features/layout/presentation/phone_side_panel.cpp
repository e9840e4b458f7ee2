/*
 * Draws the phone side panel and slides it open and closed. PhonePanelContainer follows its cubit:
 * a state change starts or turns the slide, each step of the slide becomes an open factor, and the
 * factor sets the container's width and decides whether the content exists. The content,
 * PhoneAndHistoryPanel, stacks the header over the columns. Clicks travel up as signals, from
 * segment to switch to content to container; what is selected and shown comes back down through
 * the setColumns methods, as shownColumns() computes it from the agent's columns and the cubit's
 * state.
 */
#include "Features/layout/presentation/phone_side_panel.h"

#include "Features/call_history_feature/presentation/call_history_panel.h"
#include "Features/dial_features/dial_panel/presentation/desktop_dial_panel.h"
#include "Features/layout/logic/dashboard_section.h"
#include "Features/layout/presentation/dispose_later.h"
#include "Features/layout/presentation/workspace_icons.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/theme/active_theme.h"
#include "core/theme/c_colors.h"
#include "core/widgets/progress_animation.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// One segment of the History / Dialer switch; its brand-green tint follows the selection over 140 ms.
class SegmentToggleCard : public QAbstractButton {
public:
    static constexpr int tintMs = 140;

    SegmentToggleCard(const QString &label, WorkspaceIcon icon, bool selected, QWidget *parent)
        : QAbstractButton(parent), icon_(icon), tint_(new ProgressAnimation(std::chrono::milliseconds(tintMs), this)) {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setMaximumHeight(40);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        selected_ = selected;
        setProperty("selected", selected);
        tint_->setValue(selected ? 1.0 : 0.0);
        connect(tint_, &ProgressAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    QSize sizeHint() const override { return {90, 36}; }

    // The property is written on every call but the tint moves only on a change, so the same
    // columns may be set again without restarting the fade.
    void setSelected(bool selected) {
        setProperty("selected", selected);
        if (selected_ == selected)
            return;
        selected_ = selected;
        tint_->animateTo(selected);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal tint = tint_->value();
        if (tint > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(CColors::withOpacity(look.brandTint, look.brandTint.alphaF() * tint));
            painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
        }
        const QColor ink = blend(look.mutedText, look.brand, tint);
        QFont font = this->font();
        font.setPixelSize(13);
        font.setWeight(selected_ ? QFont::DemiBold : QFont::Normal);
        painter.setFont(font);
        const int size = 18;
        // The label gets what is left beside the 18 px icon and 24 px for gap and margins: 48 px
        // in a segment 90 px wide. Below 42 px the result is negative, hence the qMax.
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
    // Mixes each channel, alpha included, in a straight line: 0 gives from, 1 gives to, and a
    // channel going from 0.2 to 0.6 is 0.4 at 0.5. The amount must stay within 0 to 1.
    static QColor blend(const QColor &from, const QColor &to, qreal amount) {
        return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * amount),
                                float(from.greenF() + (to.greenF() - from.greenF()) * amount),
                                float(from.blueF() + (to.blueF() - from.blueF()) * amount),
                                float(from.alphaF() + (to.alphaF() - from.alphaF()) * amount));
    }

    WorkspaceIcon icon_;
    ProgressAnimation *tint_;
    bool selected_ = false;
};

class PanelCloseButton : public QAbstractButton {
public:
    explicit PanelCloseButton(QWidget *parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("panelCloseButton"));
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setToolTip(QStringLiteral("Hide Phone Panel"));
        setAccessibleName(toolTip());
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(look.border, 1));
        painter.setBrush(Qt::NoBrush);
        // A 1 px pen straddles its path, so the half-pixel inset puts the outline on whole pixels
        // inside the widget.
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

PanelSegmentedNav::PanelSegmentedNav(const PhonePanelColumns &columns, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("panelSegmentedNav"));
    setMaximumHeight(40);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *history =
        new SegmentToggleCard(QStringLiteral("History"), WorkspaceIcon::history, columns.historyVisible, this);
    history->setObjectName(QStringLiteral("historySegment"));
    connect(history, &QAbstractButton::clicked, this, &PanelSegmentedNav::historyToggled);
    row->addWidget(history);
    separator_ = new VerticalRule(this);
    row->addWidget(separator_);
    auto *dialer =
        new SegmentToggleCard(QStringLiteral("Dialer"), WorkspaceIcon::dialpad, columns.phoneTabVisible, this);
    dialer->setObjectName(QStringLiteral("dialerSegment"));
    connect(dialer, &QAbstractButton::clicked, this, &PanelSegmentedNav::phoneTabToggled);
    row->addWidget(dialer);
    // Kept as QAbstractButton pointers because the header can't name the segment class, which is
    // local to this file; setColumns casts them back.
    history_ = history;
    dialer_ = dialer;
    // The segments already have their selection; this call is needed to hide the History segment
    // and the rule when numbers may not be shown.
    setColumns(columns);
}

void PanelSegmentedNav::setColumns(const PhonePanelColumns &columns) {
    // Only while numbers may be shown is there a history to switch to.
    history_->setVisible(columns.showCid);
    separator_->setVisible(columns.showCid);
    static_cast<SegmentToggleCard *>(history_)->setSelected(columns.historyVisible);
    static_cast<SegmentToggleCard *>(dialer_)->setSelected(columns.phoneTabVisible);
}

PhoneAndHistoryPanel::PhoneAndHistoryPanel(const PhonePanelColumns &columns, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("phoneAndHistoryPanel"));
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
    segments_ = new PanelSegmentedNav(columns, header);
    connect(segments_, &PanelSegmentedNav::historyToggled, this, &PhoneAndHistoryPanel::historyToggled);
    connect(segments_, &PanelSegmentedNav::phoneTabToggled, this, &PhoneAndHistoryPanel::phoneTabToggled);
    headerRow->addWidget(segments_, 1);
    auto *close = new PanelCloseButton(header);
    connect(close, &QAbstractButton::clicked, this, &PhoneAndHistoryPanel::closeRequested);
    headerRow->addWidget(close);
    layout->addWidget(header);

    // Every column is built once and shown or hidden by the toggles, so the dial column keeps its
    // state until the panel collapses.
    toolsHidden_ = new QLabel(QStringLiteral("Phone tools hidden"), this);
    toolsHidden_->setObjectName(QStringLiteral("phoneToolsHidden"));
    toolsHidden_->setAlignment(Qt::AlignCenter);
    // The label and the column row have the same stretch, but setColumns never shows a column
    // together with the label, so whichever is in use takes the space below the header.
    layout->addWidget(toolsHidden_, 1);
    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    history_ = new CallHistoryPanel(this);
    history_->setFixedWidth(260);
    body->addWidget(history_);
    divider_ = new QWidget(this);
    divider_->setFixedWidth(13);
    auto *dividerRow = new QHBoxLayout(divider_);
    dividerRow->setContentsMargins(0, 0, 0, 0);
    dividerRow->setSpacing(0);
    dividerRow->addWidget(new VerticalRule(divider_));
    dividerRow->addSpacing(12); // the dial column's gap beside the history
    body->addWidget(divider_);
    dialPanel_ = new DesktopDialPanel(false, this);
    body->addWidget(dialPanel_, 1);
    layout->addLayout(body, 1);
    // Runs last, since it touches the widgets built above and decides which of them start visible.
    setColumns(columns);
}

void PhoneAndHistoryPanel::setColumns(const PhonePanelColumns &columns) {
    segments_->setColumns(columns);
    const bool history = columns.historyShown();
    const bool dial = columns.phoneTabVisible;
    history_->setVisible(history);
    // The divider belongs between two columns: with only one of them shown there is neither rule
    // nor gap.
    divider_->setVisible(history && dial);
    dialPanel_->setVisible(dial);
    toolsHidden_->setVisible(!history && !dial);
}

void PhoneAndHistoryPanel::paintEvent(QPaintEvent *) {
    const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of(this));
    QPainter painter(this);
    painter.fillRect(rect(), look.panel);
    // Row 55 is the last one of the 56 px header. The header widget paints no background of its
    // own, so the line shows through it.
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

// Nothing is cached here, so widths and visible columns follow the call at the moment of asking.
// Code that needs the width on screen has to use this and not columns_, which holds the agent's
// own choice.
PhonePanelColumns PhonePanelContainer::shownColumns() const {
    const PhonePanelState &state = panel_->state();
    return columns_.shownDuring(state.callLive, state.hiddenButForCall);
}

void PhonePanelContainer::followPanel() {
    // A call that starts or ends may change the columns on screen.
    if (content_)
        content_->setColumns(shownColumns());
    // The new columns may have another width, so the factor is applied again: at 0.5 a shown width
    // that grows from 240 to 500 takes the container from 120 to 250. A closed panel is skipped
    // and stays at width 0.
    if (factor_ > phonePanelDisposeFactor)
        applyFactor(factor_);
    const double target = panel_->state().expanded ? 1.0 : 0.0;
    // A state change in the middle of a slide, such as a call starting, must not restart a slide
    // that already runs towards the same end.
    if (slide_->state() == QAbstractAnimation::Running && slide_->endValue().toDouble() == target)
        return;
    slide_->stop();
    if (factor_ == target)
        return;
    // Starts from the factor reached so far: a panel closed again at 0.4 slides from 0.4 to 0,
    // still over the full slideMs.
    slide_->setStartValue(factor_);
    slide_->setEndValue(target);
    slide_->start();
}

// Serves the slide's steps, the first build and the refreshes after a change of columns. It may be
// called again with the same factor: content that exists is kept, and only the width and the
// placing are worked out anew.
void PhonePanelContainer::applyFactor(double factor) {
    factor_ = factor;
    const bool present = factor > phonePanelDisposeFactor;
    setFixedWidth(present ? qRound(shownColumns().width() * factor) : 0);
    if (!present) {
        disposeLater(content_);
        // Cleared at once, so the next opening builds new content however long the old one takes
        // to go.
        content_ = nullptr;
        return;
    }
    if (!content_)
        rebuildContent();
    // Placed here too and not just on resize, because newly built content needs a geometry even
    // when the width stayed the same.
    placeContent();
}

// columns_ is replaced first because shownColumns() is derived from it. While the panel is closed
// there is no content to refresh; rebuildContent picks the new columns up at the next opening.
void PhonePanelContainer::setColumns(const PhonePanelColumns &columns) {
    columns_ = columns;
    if (content_)
        content_->setColumns(shownColumns());
    if (factor_ > phonePanelDisposeFactor)
        applyFactor(factor_);
}

void PhonePanelContainer::rebuildContent() {
    disposeLater(content_);
    content_ = new PhoneAndHistoryPanel(shownColumns(), this);
    // Closing goes through the cubit and not straight to the slide; followPanel then reacts to the
    // state change.
    connect(content_, &PhoneAndHistoryPanel::closeRequested, panel_, [this] { panel_->collapse(); });
    connect(content_, &PhoneAndHistoryPanel::historyToggled, this, &PhonePanelContainer::historyToggled);
    connect(content_, &PhoneAndHistoryPanel::phoneTabToggled, this, &PhonePanelContainer::phoneTabToggled);
    // A child created under a parent that is already visible stays hidden until it is shown
    // explicitly.
    content_->show();
}

void PhonePanelContainer::placeContent() {
    if (!content_)
        return;
    const int full = shownColumns().width();
    // Left to right, a container 200 px wide with 500 px of content puts it at 200 - 500 = -300:
    // the right 200 px show and the rest is clipped. Right to left the outer edge is x = 0.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Anchored to the outer edge, so it slides in from there.
    content_->setGeometry(rtl ? 0 : width() - full, 0, full, height());
}

// The parent's layout may apply a new width later than applyFactor asked for it, and changes of
// height arrive here, so the content is placed again.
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
