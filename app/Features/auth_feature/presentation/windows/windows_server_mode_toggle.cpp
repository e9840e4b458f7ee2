/*
 * Builds the two-card choice between local and cloud server mode and animates the look of each
 * card. A tap on a card reaches the toggle, which stores the mode in the cubit and then emits
 * changed(). The tap handlers do not touch the cards' selection. That happens when refresh() reads
 * the mode back from the cubit, so the owner has to call it after a change. Within a card,
 * selection and hover feed lookFor(), and the transition's current value is what the painting code
 * and the shadow read.
 */
#include "Features/auth_feature/presentation/windows/windows_server_mode_toggle.h"

#include "Features/auth_feature/logic/login_cubit.h"
#include "Features/auth_feature/presentation/widgets/sign_in_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

using namespace signin;

namespace {

// Shared by the painted card and its shadow so that their corners match.
constexpr qreal toggleRadius = 10;

// Edits a copy of the label's own palette, so the other colour roles stay as they were.
void setTextColor(QLabel *label, const QColor &color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// Paints a fixed-size slot from a callback: the option's icon box and its check badge.
class PaintedSlot : public QWidget {
public:
    PaintedSlot(QSize size, std::function<void(QPainter &, QRectF)> paint, QWidget *parent)
        : QWidget(parent), paint_(std::move(paint)) {
        setFixedSize(size);
        // Clicks on the icon or badge fall through to the option, which does the hit test.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paint_(painter, QRectF(rect()));
    }

private:
    std::function<void(QPainter &, QRectF)> paint_;
};

} // namespace

// Mixes field by field in the order Look declares them, because the result is built by position.
// The badge is a plain number: from 0 to 1 at t = 0.25 it gives 0.25, which becomes the check's
// opacity.
WindowsServerModeOption::Look WindowsServerModeOption::Look::lerp(const Look &a, const Look &b, double t) {
    return Look{mix(a.fill, b.fill, t),       mix(a.border, b.border, t), mix(a.shadow, b.shadow, t),
                mix(a.iconBox, b.iconBox, t), mix(a.icon, b.icon, t),     a.badge + (b.badge - a.badge) * t};
}

// The look_ initializer calls lookFor(), which reads content_, selected_, dark_ and hovered_.
// These are declared before look_ and so are already set.
WindowsServerModeOption::WindowsServerModeOption(Content content, bool selected, bool dark, QWidget *parent)
    : QWidget(parent), content_(std::move(content)), selected_(selected), dark_(dark),
      look_(this, lookFor(), 200, QEasingCurve::OutCubic) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // The card's shadow, the icon box and the badge all show the moving look, so each step has to
    // refresh the two child slots as well. The callback uses slots created further down, so no
    // step may run before they exist.
    look_.onStep([this] {
        shadowChanged();
        iconSlot_->update();
        badgeSlot_->update();
    });

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    iconSlot_ = new PaintedSlot(
        QSize(42, 42),
        [this](QPainter &painter, QRectF area) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(look_.current().iconBox);
            painter.drawRoundedRect(area, 10, 10);
            // The 42-pixel box less 10 on each side leaves a 22-pixel icon.
            paintIcon(painter, area.adjusted(10, 10, -10, -10), content_.icon, look_.current().icon);
        },
        this);
    row->addWidget(iconSlot_, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new QLabel(content_.title, this);
    subtitle_ = new QLabel(content_.subtitle, this);
    subtitle_->setWordWrap(true);
    subtitle_->setFont(typeface(11));
    // Set once, because the subtitle's colour depends on the theme and not on selection.
    setTextColor(subtitle_, dark ? white(0.38) : rgb(0x9E9E9E));
    // The stretches above and below keep the two texts vertically centred when the card is taller
    // than they need.
    texts->addStretch();
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    texts->addStretch();
    row->addLayout(texts, 1);

    badgeSlot_ = new PaintedSlot(
        QSize(20, 20),
        [this](QPainter &painter, QRectF area) {
            const double shown = look_.current().badge;
            // The slot keeps its 20 pixels in the layout even when nothing is drawn, so the texts
            // do not shift as the badge fades in.
            if (shown <= 0)
                return;
            painter.setOpacity(shown);
            painter.setPen(Qt::NoPen);
            painter.setBrush(content_.accent);
            painter.drawEllipse(area);
            paintIcon(painter, area.adjusted(4, 4, -4, -4), SignInIcon::check, Qt::white, 3.0);
        },
        this);
    row->addWidget(badgeSlot_, 0, Qt::AlignVCenter);
    // Gives the title its font and colour, which are set nowhere else.
    refresh();
}

// Selection is tested before hover, so pointing at the selected card changes nothing. Hidden
// borders and shadows use the accent at zero opacity instead of a neutral transparent colour, so a
// fade starts and ends in the same hue.
WindowsServerModeOption::Look WindowsServerModeOption::lookFor() const {
    const QColor &accent = content_.accent;
    const QColor quietBox = dark_ ? white(0.08) : rgb(0xF3F4F6);
    const QColor quietIcon = dark_ ? white(0.54) : rgb(0x757575);
    if (selected_)
        return Look{dark_ ? withOpacity(accent, 0.15) : QColor(Qt::white),
                    accent,
                    withOpacity(accent, 0.15),
                    withOpacity(accent, 0.15),
                    accent,
                    1.0};
    if (hovered_)
        return Look{dark_ ? white(0.03) : white(0.5),
                    withOpacity(accent, 0.3),
                    withOpacity(accent, 0.0),
                    quietBox,
                    quietIcon,
                    0.0};
    return Look{white(0.0), withOpacity(accent, 0.0), withOpacity(accent, 0.0), quietBox, quietIcon, 0.0};
}

// The look moves to its target through the transition, while the title's weight and colour switch
// at once.
void WindowsServerModeOption::refresh() {
    look_.setTarget(lookFor());
    title_->setFont(typeface(14, selected_ ? QFont::DemiBold : QFont::Medium));
    setTextColor(title_, selected_ ? content_.accent : (dark_ ? white(0.7) : rgb(0x374151)));
}

void WindowsServerModeOption::setSelected(bool selected) {
    // An unchanged value starts no transition, so the toggle can pass both cards their state on
    // each refresh.
    if (selected_ == selected)
        return;
    selected_ = selected;
    refresh();
}

std::optional<BoxShadow> WindowsServerModeOption::boxShadow() const {
    // A fully transparent shadow is reported as none, which is the case for an unselected card
    // once its fade has ended.
    if (look_.current().shadow.alpha() == 0)
        return std::nullopt;
    return BoxShadow{look_.current().shadow, QPointF(0, 4), 12, toggleRadius};
}

void WindowsServerModeOption::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look &l = look_.current();
    // The 2-pixel pen is centred on the outline. Insetting the rectangle and the radius by 1 keeps
    // the stroke inside the widget and its outer corner at toggleRadius.
    painter.setPen(l.border.alpha() ? QPen(l.border, 2) : Qt::NoPen);
    painter.setBrush(l.fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), toggleRadius - 1, toggleRadius - 1);
}

// The subtitle wraps onto more lines as the card narrows, and Arabic script stands taller: the option
// asks for the height its texts need at the width it was given, so the layouts above make room
// instead of squeezing the texts.
void WindowsServerModeOption::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const int needed = layout()->totalHeightForWidth(width());
    // The layout reports a negative height when nothing in it depends on width, and that must not
    // become a minimum. The second test avoids asking for another layout pass when the height is
    // already right.
    if (needed > 0 && needed != minimumHeight())
        setMinimumHeight(needed);
}

void WindowsServerModeOption::enterEvent(QEnterEvent *) {
    hovered_ = true;
    refresh();
}

void WindowsServerModeOption::leaveEvent(QEvent *) {
    hovered_ = false;
    refresh();
}

void WindowsServerModeOption::mouseReleaseEvent(QMouseEvent *event) {
    // Only a left release that is still over the card counts, so dragging off before letting go
    // cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

// Keeps a reference to the cubit, which must outlive the toggle. Any mode other than cloud shows
// the local card as selected.
WindowsServerModeToggle::WindowsServerModeToggle(LoginCubit &cubit, bool dark, QWidget *parent)
    : ShadowHost(parent), cubit_(cubit), dark_(dark) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    const bool cloud = cubit.state().serverMode == ServerMode::cloud;
    local_ = new WindowsServerModeOption({SignInIcon::server, text("Local", "محلي"),
                                          text("Connect to local server (HTTP)", "الاتصال بخادم محلي (HTTP)"),
                                          rgb(0xF57C00)},
                                         !cloud, dark, this);
    cloud_ = new WindowsServerModeOption({SignInIcon::cloud, text("Cloud", "السحابة"),
                                          text("Connect to cloud server (HTTPS)", "الاتصال بخادم السحابة (HTTPS)"),
                                          brandGreen()},
                                         cloud, dark, this);
    local_->setObjectName(QStringLiteral("localOption"));
    cloud_->setObjectName(QStringLiteral("cloudOption"));
    row->addWidget(local_, 1);
    row->addWidget(cloud_, 1);
    connect(local_, &WindowsServerModeOption::tapped, this, [this] {
        // The mode is stored before changed() goes out, so a listener that reads the cubit sees
        // the new one. Nothing here compares it with the old mode, so tapping the selected card
        // emits changed() too.
        cubit_.updateServerMode(ServerMode::local);
        Q_EMIT changed();
    });
    connect(cloud_, &WindowsServerModeOption::tapped, this, [this] {
        cubit_.updateServerMode(ServerMode::cloud);
        Q_EMIT changed();
    });
}

// Passes opposite values to the cards, so exactly one of them is selected afterwards.
void WindowsServerModeToggle::refresh() {
    const bool cloud = cubit_.state().serverMode == ServerMode::cloud;
    local_->setSelected(!cloud);
    cloud_->setSelected(cloud);
}

void WindowsServerModeToggle::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(dark_ ? white(0.10) : rgb(0xE5E7EB), 1));
    painter.setBrush(dark_ ? white(0.05) : rgb(0xF3F4F6));
    // The half-pixel inset puts the 1-pixel border on whole pixels, which keeps its straight edges
    // sharp.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    // Comes after the track, which would otherwise cover the shadows. The cards are child widgets
    // and are painted later, on top of both.
    paintShadows(painter);
}
