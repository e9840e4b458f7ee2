/*
 * Runs the window that holds just the phone. The view stacks two faces, a loading screen and the
 * content with the call history beside the dial panel, and render() chooses between them whenever
 * the navigation cubit's state changes. The history's width lives in the view; the divider turns
 * mouse movement into dragDividerBy calls and reads the drag state back when it paints. The
 * settings lie in a layer above the faces, created on first use, and toggleSettings() is the one
 * switch that opens and closes them; the view's animation drives the layer's position and veil.
 */
#include "Features/layout/presentation/windows_phone_only_view.h"

#include "Features/settings_feature/presentation/compact_settings_view.h"

#include "Features/agent_status/presentation/phone_panel_outlines.h"
#include "Features/call_history_feature/presentation/call_history_panel.h"
#include "Features/dial_features/dial_panel/presentation/desktop_dial_panel.h"
#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "Features/layout/logic/phone_only_layout.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/app/app_environment.h"
#include "core/services/dialpad_service.h"
#include "core/services/shared_pref.h"
#include "core/theme/active_theme.h"
#include "core/theme/c_colors.h"
#include "core/widgets/line_icon.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

const QColor phoneOnlyAccent = QColor::fromRgba(0xFF5FB141);

// Used by the loading screen and by the view itself, so the backdrop stays the same when the faces
// change.
void paintPhoneOnlyBackground(QPainter &painter, const QRect &rect, bool dark) {
    QLinearGradient gradient(0, 0, 0, rect.height());
    gradient.setColorAt(0, dark ? QColor(0x14, 0x18, 0x1D) : QColor(0xF7, 0xF9, 0xF8));
    gradient.setColorAt(1, dark ? QColor(0x0F, 0x12, 0x16) : QColor(0xEE, 0xF3, 0xEF));
    painter.fillRect(rect, gradient);
}

// Shown until the first permission answer: an accent tile and an indeterminate bar.
class PhoneOnlyLoadingScreen : public QWidget {
public:
    explicit PhoneOnlyLoadingScreen(QWidget *parent) : QWidget(parent), sweep_(new QVariantAnimation(this)) {
        setObjectName(QStringLiteral("phoneOnlyLoading"));
        sweep_->setStartValue(0.0);
        sweep_->setEndValue(1.0);
        sweep_->setDuration(1200);
        sweep_->setLoopCount(-1);
        connect(sweep_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        sweep_->start();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintPhoneOnlyBackground(painter, rect(), ActiveTheme::of(this).isDark());
        const QRectF tile(width() / 2.0 - 30, height() / 2.0 - 40, 60, 60);
        painter.setPen(Qt::NoPen);
        painter.setBrush(phoneOnlyAccent);
        painter.drawRoundedRect(tile, 16, 16);
        line_icon::paint(painter, tile.adjusted(16, 16, -16, -16), phone_outline::phone, Qt::white, 2.0);
        const QRectF bar(width() / 2.0 - 60, tile.bottom() + 20, 120, 3);
        painter.setBrush(CColors::withOpacity(phoneOnlyAccent, 0.2));
        painter.drawRoundedRect(bar, 1.5, 1.5);
        const qreal t = sweep_->currentValue().toDouble();
        // A 40 px piece travels from just outside the left end to just outside the right: start is
        // left - 40 at t = 0, left + 40 at 0.5 and the right end at 1. The rectangle below is cut
        // to the bar, so at t = 0.125 only 20 px of the piece show.
        const qreal start = bar.left() + (bar.width() + 40) * t - 40;
        painter.setBrush(phoneOnlyAccent);
        painter.drawRoundedRect(
            QRectF(qMax(bar.left(), start), bar.top(), qMin(bar.right(), start + 40) - qMax(bar.left(), start), 3)
                .normalized(),
            1.5, 1.5);
    }

private:
    QVariantAnimation *sweep_;
};

class PhoneOnlySettingsButton : public QAbstractButton {
public:
    explicit PhoneOnlySettingsButton(QWidget *parent) : QAbstractButton(parent), change_(new QVariantAnimation(this)) {
        setObjectName(QStringLiteral("phoneOnlySettingsButton"));
        setToolTip(QStringLiteral("Settings"));
        setAccessibleName(toolTip());
        setFixedSize(38, 38);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the button when the pointer enters or leaves, which the underMouse()
        // test in paintEvent relies on.
        setAttribute(Qt::WA_Hover);
        change_->setDuration(200);
        connect(change_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    void setOpen(bool open) {
        if (open_ == open)
            return;
        open_ = open;
        change_->stop();
        change_->setStartValue(open ? 0.0 : 1.0);
        change_->setEndValue(open ? 1.0 : 0.0);
        change_->start();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of(this));
        // Outside a run open_ gives the resting value; before the first start the animation has no
        // value to read.
        const qreal openness =
            change_->state() == QAbstractAnimation::Running ? change_->currentValue().toDouble() : (open_ ? 1.0 : 0.0);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(openness > 0 ? CColors::withOpacity(phoneOnlyAccent, openness) : look.border, 1));
        // The hover colour shows only at openness 0. Above that the accent takes over, with an
        // opacity of 0.15 * 0.5 = 0.075 when openness is 0.5.
        painter.setBrush(openness > 0   ? CColors::withOpacity(phoneOnlyAccent, 0.15 * openness)
                         : underMouse() ? look.hover
                                        : Qt::transparent);
        painter.drawRoundedRect(frame, 10, 10);
        line_icon::paint(painter, frame.adjusted(9, 9, -9, -9),
                         open_ ? phone_outline::menuOpen : phone_outline::settings, open_ ? phoneOnlyAccent : look.text,
                         1.9);
    }

private:
    QVariantAnimation *change_;
    bool open_ = false;
};

} // namespace

// The settings over the whole window: a veil that closes them when tapped and the settings view
// sliding in from the right.
class PhoneOnlySettingsLayer : public QWidget {
public:
    PhoneOnlySettingsLayer(WindowsPhoneOnlyView *view, QVariantAnimation *animation)
        : QWidget(view), view_(view), animation_(animation) {
        setObjectName(QStringLiteral("phoneOnlySettingsLayer"));
        panel_ = new CompactSettingsView(
            ActiveTheme::of(view).isDark(), [view] { view->toggleSettings(); }, this);
        connect(animation_, &QVariantAnimation::valueChanged, this, &PhoneOnlySettingsLayer::place);
    }
    // Covers the view and shifts the panel by the part not yet open: a width of 400 at value 0.25
    // gives x = 300. No layout manages the layer, so this runs on each animation value, on opening
    // and on a resize of the view. The update() repaints the veil, whose alpha follows the value
    // too.
    void place() {
        setGeometry(view_->rect());
        const qreal value = animation_->currentValue().toDouble();
        panel_->setGeometry(int(width() * (1.0 - value)), 0, width(), height());
        update();
    }
    QWidget *panel() const { return panel_; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), QColor(0, 0, 0, int(255 * 0.5 * animation_->currentValue().toDouble())));
    }
    // The panel is as wide as the layer, so bare veil is left to press only while the panel is
    // still sliding in. Without a call to the base class the event stays accepted and doesn't
    // reach the widgets underneath.
    void mousePressEvent(QMouseEvent *event) override {
        if (!panel_->geometry().contains(event->position().toPoint()))
            view_->toggleSettings();
    }

private:
    WindowsPhoneOnlyView *view_;
    QVariantAnimation *animation_;
    QWidget *panel_;
};

WindowsPhoneOnlyView::WindowsPhoneOnlyView(QWidget *parent)
    : QWidget(parent), navigationCubit_(new BottomNavigationCubit(this)),
      showCid_(SharedPref::preferences().getBool(QStringLiteral("showCid"))),
      historyWidth_(phone_only_layout::initialHistoryWidth), settingsAnimation_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("WindowsPhoneOnlyView"));
    settingsAnimation_->setDuration(300);
    settingsAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    settingsAnimation_->setStartValue(0.0);
    settingsAnimation_->setEndValue(1.0);
    faces_ = new QStackedLayout(this);
    // Must be the first face added, because render() shows the loading screen by index 0.
    faces_->addWidget(new PhoneOnlyLoadingScreen(this));
    connect(navigationCubit_, &CubitBase::stateChanged, this, &WindowsPhoneOnlyView::render);
    connect(&ActiveTheme::instance(), &ActiveTheme::changed, this, qOverload<>(&QWidget::update));
    // The signal tells only of later changes, so the cubit's present state is rendered by hand.
    render();
}

bool WindowsPhoneOnlyView::isLoading() const {
    const PermissionStatus status = navigationCubit_->state().permissionStatus;
    return status == PermissionStatus::initial || status == PermissionStatus::loading;
}

// Null until the settings are first opened. Defined here because the conversion to QWidget needs
// the full class of the layer, which this file declares.
QWidget *WindowsPhoneOnlyView::settingsLayer() const { return settings_; }

// If the status goes back to loading, only the face changes; the content is built once and stays
// alive behind it.
void WindowsPhoneOnlyView::render() {
    if (isLoading()) {
        faces_->setCurrentIndex(0);
        return;
    }
    if (!content_)
        buildContent();
    // Judged on every state, since the permissions in it may change. The divider goes with the
    // history, so without them the dial panel gets the full width.
    const bool history = phone_only_layout::showsHistory(showCid_, navigationCubit_->state().userPermissions);
    history_->setVisible(history);
    divider_->setVisible(history);
    layOutHistory();
    faces_->setCurrentWidget(content_);
}

// Called by render() on the first status that isn't loading. It adds the content as a face but
// leaves it to render() to bring it up, after the history's visibility and width are set.
void WindowsPhoneOnlyView::buildContent() {
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("phoneOnlyContent"));
    auto *row = new QHBoxLayout(content_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    CallHistoryPanel::Options options;
    options.onCall = [](const QString &number) { DialpadService::instance().setNumber(number); };
    options.showCid = showCid_;
    history_ = new CallHistoryPanel(options, content_);
    row->addWidget(history_);
    // The divider takes the view in its constructor to report drags to it; the new parent only
    // moves it into the content's row.
    divider_ = new HistoryColumnDivider(this);
    divider_->setParent(content_);
    row->addWidget(divider_);

    auto *main = new QVBoxLayout;
    main->setContentsMargins(8, 0, 8, 0);
    main->setSpacing(0);
    auto *topBar = new QWidget(content_);
    topBar->setObjectName(QStringLiteral("phoneOnlyTopBar"));
    topBar->setFixedHeight(56);
    auto *bar = new QHBoxLayout(topBar);
    bar->setContentsMargins(4, 10, 4, 10);
    bar->setSpacing(10);
    auto *logo = new QLabel(topBar);
    logo->setObjectName(QStringLiteral("phoneOnlyLogo"));
    logo->setFixedSize(36, 36);
    {
        const QImage source(AppEnvironment::assetPath(QStringLiteral("assets/logos/logo.png")));
        // Sized in device pixels to stay sharp: at a ratio of 2 the pixmap is 72 x 72, while the
        // painter still works in 36 x 36 coordinates.
        QPixmap rounded(QSize(36, 36) * devicePixelRatioF());
        rounded.setDevicePixelRatio(devicePixelRatioF());
        rounded.fill(Qt::transparent);
        QPainter painter(&rounded);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, 36, 36), 9, 9);
        painter.setClipPath(clip);
        // A logo that can't be loaded leaves a null image; a plain accent tile takes its place.
        if (source.isNull())
            painter.fillRect(QRectF(0, 0, 36, 36), phoneOnlyAccent);
        else
            painter.drawImage(QRectF(0, 0, 36, 36), source);
        logo->setPixmap(rounded);
    }
    bar->addWidget(logo);
    auto *name = new QLabel(QStringLiteral("Kivora"), topBar);
    name->setObjectName(QStringLiteral("phoneOnlyProductName"));
    QFont nameFont = name->font();
    nameFont.setPixelSize(18);
    nameFont.setWeight(QFont::Bold);
    name->setFont(nameFont);
    QPalette palette = name->palette();
    palette.setColor(QPalette::WindowText, phoneOnlyAccent);
    name->setPalette(palette);
    bar->addWidget(name);
    bar->addStretch();
    settingsButton_ = new PhoneOnlySettingsButton(topBar);
    connect(settingsButton_, &QAbstractButton::clicked, this, &WindowsPhoneOnlyView::toggleSettings);
    bar->addWidget(settingsButton_);
    main->addWidget(topBar);
    dialPanel_ = new DesktopDialPanel(true, content_);
    main->addWidget(dialPanel_, 1);
    row->addLayout(main, 1);
    faces_->addWidget(content_);
}

// Clamps for the current window without changing historyWidth_, so a history squeezed by a narrow
// window gets its width back when the window grows. A resize may come before the content is built,
// when there is nothing to size yet.
void WindowsPhoneOnlyView::layOutHistory() {
    if (history_)
        history_->setFixedWidth(phone_only_layout::clampHistoryWidth(historyWidth_, width()));
}

void WindowsPhoneOnlyView::resizeEvent(QResizeEvent *) {
    layOutHistory();
    if (settings_ && settings_->isVisible())
        settings_->place();
}

void WindowsPhoneOnlyView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintPhoneOnlyBackground(painter, rect(), ActiveTheme::of(this).isDark());
}

// Reached from the button, from the settings view's callback and from a press on the veil, so each
// of them closes the settings when they are open.
void WindowsPhoneOnlyView::toggleSettings() {
    showSettings_ = !showSettings_;
    static_cast<PhoneOnlySettingsButton *>(settingsButton_)->setOpen(showSettings_);
    if (showSettings_) {
        if (!settings_)
            settings_ = new PhoneOnlySettingsLayer(this, settingsAnimation_);
        // Stopping first makes start() begin again from 0. place() then puts the panel just past
        // the right edge before the layer is shown; it is called directly because valueChanged
        // stays silent when the value was 0 already.
        settingsAnimation_->stop();
        settingsAnimation_->setDirection(QAbstractAnimation::Forward);
        settingsAnimation_->start();
        settings_->place();
        settings_->show();
        settings_->raise();
    } else {
        // The layer exists only while the settings are open, so closing removes it at once.
        settingsAnimation_->stop();
        // The layer is hidden, not deleted, so the next opening reuses it with the same settings
        // view.
        if (settings_)
            settings_->hide();
    }
}

// The drag flag is kept in the view; the divider reads it to draw itself thicker and to tell
// whether mouse moves count.
void WindowsPhoneOnlyView::beginDividerDrag() {
    isDraggingDivider_ = true;
    divider_->update();
}

// The clamped width is what is stored, so pulling past a limit doesn't pile up and a move back
// takes effect at once. A width of 300 with dx 20 becomes 320 if the limits allow it.
void WindowsPhoneOnlyView::dragDividerBy(int dx) {
    historyWidth_ = phone_only_layout::clampHistoryWidth(historyWidth_ + dx, width());
    layOutHistory();
}

void WindowsPhoneOnlyView::endDividerDrag() {
    isDraggingDivider_ = false;
    divider_->update();
}

HistoryColumnDivider::HistoryColumnDivider(WindowsPhoneOnlyView *view) : QWidget(view), view_(view) {
    setObjectName(QStringLiteral("historyColumnDivider"));
    setFixedWidth(phone_only_layout::dividerWidth);
    setCursor(Qt::SplitHCursor);
}

void HistoryColumnDivider::paintEvent(QPaintEvent *) {
    const bool dragging = view_->isDraggingDivider();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The line stops 16 px short of both ends and fades out towards them from its middle.
    const QRectF area = QRectF(rect()).adjusted(0, 16, 0, -16);
    const qreal lineWidth = dragging ? 3 : 1;
    QLinearGradient fade(0, area.top(), 0, area.bottom());
    const QColor strong = dragging ? phoneOnlyAccent : CColors::withOpacity(phoneOnlyAccent, 0.45);
    fade.setColorAt(0, CColors::withOpacity(phoneOnlyAccent, 0));
    fade.setColorAt(0.5, strong);
    fade.setColorAt(1, CColors::withOpacity(phoneOnlyAccent, 0));
    painter.fillRect(QRectF((width() - lineWidth) / 2.0, area.top(), lineWidth, area.height()), fade);
    const QRectF grip((width() - 8) / 2.0, area.center().y() - 20, 8, 40);
    const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of(this));
    painter.setPen(QPen(dragging ? phoneOnlyAccent : look.border, 1));
    painter.setBrush(look.panel);
    painter.drawRoundedRect(grip, 4, 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dragging ? phoneOnlyAccent : look.mutedText);
    for (int i = -1; i <= 1; ++i)
        painter.drawEllipse(QPointF(grip.center().x(), grip.center().y() + i * 7), 1.5, 1.5);
}

void HistoryColumnDivider::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    // Global positions are needed because the divider itself moves during the drag; its local
    // coordinates would shift under the pointer.
    lastX_ = event->globalPosition().x();
    view_->beginDividerDrag();
}

void HistoryColumnDivider::mouseMoveEvent(QMouseEvent *event) {
    if (!view_->isDraggingDivider())
        return;
    // Each move is measured from the previous one. Right to left the sign flips: moving 5 px to
    // the left gives dx = 5 and a wider history.
    const qreal x = event->globalPosition().x();
    // Dragging towards the dial panel widens the history, whichever side it is on.
    const int dx = int(x - lastX_) * (layoutDirection() == Qt::RightToLeft ? -1 : 1);
    lastX_ = x;
    view_->dragDividerBy(dx);
}

void HistoryColumnDivider::mouseReleaseEvent(QMouseEvent *) {
    if (view_->isDraggingDivider())
        view_->endDividerDrag();
}
