/*
 * Paints and assembles the parts of the call screen: round icon buttons, the caller block, the
 * DTMF keypad and the button rows. CallButtonsWidget takes its button set from the call_screen
 * rules and builds it once from a CallButtonsInput, so a changed state needs a new widget.
 * CallerInfoWidget is updated in place and follows a duration notifier by itself. None of these
 * widgets changes the call; presses go out through the callbacks they were given.
 */
#include "Features/dial_features/call_feature/presentation/widgets/call_controls.h"

#include "Features/dial_features/dial_panel/presentation/dial_panel_icons.h"

#include "core/utils/value_notifier.h"
#include "core/widgets/line_icon.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

using kivora::sip::CallState;

namespace {

const char *const speakerOnOutline =
    "<path d=\"M11 5 6 9H2v6h4l5 4z M15.5 8.5a5 5 0 0 1 0 7 M19 5a10 10 0 0 1 0 14\"/>";
const char *const speakerOffOutline = "<path d=\"M11 5 6 9H2v6h4l5 4z M22 9l-6 6 M16 9l6 6\"/>";
const char *const forwardOutline = "<path d=\"M14 4l6 6-6 6 M20 10H9a5 5 0 0 0-5 5v5\"/>";
const char *const bookmarkOutline = "<path d=\"M19 21l-7-5-7 5V5a2 2 0 0 1 2-2h10a2 2 0 0 1 2 2z M12 7v6 M9 10h6\"/>";
const char *const minimizeOutline = "<path d=\"M4 14h6v6 M20 10h-6V4 M14 10l7-7 M3 21l7-7\"/>";
const char *const phoneOffOutline =
    "M3 3l18 18 M6.6 10.8a15 15 0 0 0 6.6 6.6l2.2-2.2a1 1 0 0 1 1-.25 11 11 0 0 0 3.6.6 1 1 0 0 1 1 1V20a1 1 0 0 1-1 "
    "1A17 17 0 0 1 3 4a1 1 0 0 1 1-1h3.5a1 1 0 0 1 1 1 11 11 0 0 0 .6 3.6 1 1 0 0 1-.25 1z";

const QColor redFill(0xE5, 0x39, 0x35);
const QColor greenFill(0x43, 0xA0, 0x47);

} // namespace

// Icons come from two sources: those the dial panel has are passed on to paintDialIcon, the others
// are drawn from the outlines above. An icon without a case here draws nothing.
void paintCallIcon(QPainter &painter, const QRectF &rect, CallIcon icon, const QColor &color) {
    const auto outline = [&](const char *path) { line_icon::paint(painter, rect, path, color, 2); };
    switch (icon) {
    case CallIcon::call:
        paintDialIcon(painter, rect, DialIcon::call, color);
        break;
    case CallIcon::callEnd:
        paintDialIcon(painter, rect, DialIcon::callEnd, color);
        break;
    case CallIcon::mic:
        paintDialIcon(painter, rect, DialIcon::mic, color);
        break;
    case CallIcon::micOff:
        paintDialIcon(painter, rect, DialIcon::micOff, color);
        break;
    case CallIcon::dialpad:
        paintDialIcon(painter, rect, DialIcon::dialpad, color);
        break;
    case CallIcon::pause:
        paintDialIcon(painter, rect, DialIcon::pause, color);
        break;
    case CallIcon::play:
        paintDialIcon(painter, rect, DialIcon::play, color);
        break;
    case CallIcon::personAdd:
        paintDialIcon(painter, rect, DialIcon::personAdd, color);
        break;
    case CallIcon::person:
        paintDialIcon(painter, rect, DialIcon::person, color);
        break;
    case CallIcon::keyboardHide:
        paintDialIcon(painter, rect, DialIcon::keyboardHide, color);
        break;
    case CallIcon::speakerOn:
        outline(speakerOnOutline);
        break;
    case CallIcon::speakerOff:
        outline(speakerOffOutline);
        break;
    case CallIcon::forward:
        outline(forwardOutline);
        break;
    case CallIcon::bookmark:
        outline(bookmarkOutline);
        break;
    case CallIcon::minimize:
        outline(minimizeOutline);
        break;
    case CallIcon::phoneOff:
        outline(phoneOffOutline);
        break;
    }
}

// An empty onPressed makes the button disabled, which paintEvent shows as faded, so leaving out a
// callback is enough to switch a control off. The size is fixed from look and label and does not
// change afterwards.
CallActionButton::CallActionButton(CallIcon icon, const QString &label, std::function<void()> onPressed, Look look,
                                   QWidget *parent)
    : QAbstractButton(parent), icon_(icon), label_(label), look_(look) {
    setAccessibleName(label);
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    setEnabled(bool(onPressed));
    if (onPressed)
        connect(this, &QAbstractButton::clicked, this, [onPressed] { onPressed(); });
    setFixedSize(sizeHint());
}

// A label adds 24 px of width, plus its gap, its text size and 8 px of height. A 52 px circle with
// gap 4 and text size 10 gives 76 x 74; without a label it stays 52 x 52.
QSize CallActionButton::sizeHint() const {
    const int labelHeight = label_.isEmpty() ? 0 : look_.labelGap + look_.labelPointSize + 8;
    const int width = label_.isEmpty() ? look_.size : std::max(look_.size, look_.size + 24);
    return {width, look_.size + labelHeight};
}

void CallActionButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Scales the fill's own alpha instead of replacing it, so a translucent background fades too:
    // 0.2 becomes 0.06 on a disabled button.
    const qreal faint = isEnabled() ? 1.0 : 0.3;
    const QRectF circle((width() - look_.size) / 2.0, 0, look_.size, look_.size);
    QColor fill = look_.background;
    fill.setAlphaF(fill.alphaF() * faint);
    if (isDown())
        fill = fill.darker(120);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(circle);
    QColor iconColor = look_.iconColor;
    // Here the alpha is replaced: an icon colour that brings its own transparency is painted
    // opaque while the button is enabled.
    iconColor.setAlphaF(isEnabled() ? 1.0 : 0.5);
    const qreal inset = (look_.size - look_.iconSize) / 2.0;
    paintCallIcon(p, circle.adjusted(inset, inset, -inset, -inset), icon_, iconColor);
    if (label_.isEmpty())
        return;
    QFont font = p.font();
    // labelPointSize is used as pixels, matching the height reserved in sizeHint().
    font.setPixelSize(look_.labelPointSize);
    font.setWeight(QFont::Medium);
    p.setFont(font);
    p.setPen(QColor(255, 255, 255, look_.labelPointSize < 12 ? 204 : 255));
    p.drawText(QRectF(0, look_.size + look_.labelGap, width(), look_.labelPointSize + 8),
               Qt::AlignHCenter | Qt::AlignTop, label_);
}

CallerInfoWidget::CallerInfoWidget(QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addSpacing(40);
    auto *avatar = new QLabel(this);
    QPixmap picture(100, 100);
    picture.fill(Qt::transparent);
    {
        // The block ends the painter before the label below takes the pixmap, which must not be
        // painted on any more.
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x42, 0x42, 0x42));
        p.drawEllipse(0, 0, 100, 100);
        paintCallIcon(p, QRectF(20, 20, 60, 60), CallIcon::person, Qt::white);
    }
    avatar->setPixmap(picture);
    avatar->setAlignment(Qt::AlignCenter);
    layout->addWidget(avatar, 0, Qt::AlignHCenter);
    identity_ = new QLabel(this);
    identity_->setObjectName(QStringLiteral("callerIdentity"));
    identity_->setTextFormat(Qt::PlainText); // the far end's identity as it sent it
    identity_->setAlignment(Qt::AlignCenter);
    identity_->setStyleSheet(QStringLiteral("color: white; font-size: 32px; font-weight: 300;"));
    layout->addWidget(identity_);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("callStatusLine"));
    status_->setAlignment(Qt::AlignCenter);
    layout->addWidget(status_);
}

// Takes the complete picture of the call on each render. It hides QWidget::update() by its name;
// repainting comes from the labels, whose text and style are set in showLine().
void CallerInfoWidget::update(const std::optional<QString> &remoteIdentity, bool hold, CallState state,
                              const QString &direction, const ValueNotifier<QString> *duration) {
    identity_->setText(remoteIdentity.value_or(QString()));
    hold_ = hold;
    // Reconnects only for a different source. Connecting on each call would add one more
    // connection per render and run showLine() several times per tick.
    if (duration != duration_) {
        if (durationSource_)
            disconnect(durationSource_, nullptr, this, nullptr);
        duration_ = duration;
        durationSource_ = duration;
        if (duration)
            connect(duration, &ValueNotifierBase::changed, this, [this] { showLine(); });
    }
    // An empty answer from statusLine stands for the running time, which showLine() then reads
    // live from the source. Without a source, the rules are given "00:00".
    fixedLine_ =
        call_screen::statusLine(state, direction, hold, duration ? duration->value() : QStringLiteral("00:00"));
    showLine();
}

// Also run by the ticks of the duration source: with a fixed line they change nothing visible,
// with an empty one the new time appears. Hold turns the line amber in both cases.
void CallerInfoWidget::showLine() {
    status_->setText(fixedLine_.isEmpty() && duration_ ? duration_->value() : fixedLine_);
    status_->setStyleSheet(hold_ ? QStringLiteral("color: #FFC107; font-size: 18px; font-weight: 500;")
                                 : QStringLiteral("color: rgba(255,255,255,0.7); font-size: 16px;"));
}

QString CallerInfoWidget::statusText() const { return status_->text(); }

namespace {

struct KeypadKey {
    const char *digit;
    const char *letters;
};
const KeypadKey keypadRows[4][3] = {{{"1", ""}, {"2", "ABC"}, {"3", "DEF"}},
                                    {{"4", "GHI"}, {"5", "JKL"}, {"6", "MNO"}},
                                    {{"7", "PQRS"}, {"8", "TUV"}, {"9", "WXYZ"}},
                                    {{"*", ""}, {"0", "+"}, {"#", ""}}};

// One keypad key: a 72-px circle with its digit and letters.
class DtmfKey : public QAbstractButton {
public:
    // The key keeps no pressed state of its own; it reads the pad's while painting, so the pad has
    // to outlive it. NumpadWidget is also its parent.
    DtmfKey(const KeypadKey &key, const NumpadWidget *pad, QWidget *parent)
        : QAbstractButton(parent), key_(key), pad_(pad) {
        setFixedSize(72, 72);
        setAccessibleName(QString::fromLatin1(key.digit));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QString digit = QString::fromLatin1(key_.digit);
        const bool pressed = pad_->pressedKey() == digit;
        const bool symbol = digit == u"*" || digit == u"#";
        QRectF circle = rect().adjusted(2, 2, -2, -2);
        // Shrinks the circle to 90 % around its centre: half of 0.9 is the 0.45 taken off on each
        // axis. The 68 px circle becomes 61.2 px wide and starts 30.6 px left of the centre.
        if (pressed)
            circle =
                QRectF(circle.center() - QPointF(circle.width() * 0.45, circle.height() * 0.45), circle.size() * 0.9);
        p.setPen(Qt::NoPen);
        p.setBrush(pressed ? QColor(0x21, 0x96, 0xF3) : QColor(255, 255, 255, symbol ? 15 : 30));
        p.drawEllipse(circle);
        QFont font = p.font();
        font.setPixelSize(symbol ? 28 : 26);
        p.setFont(font);
        p.setPen(pressed ? QColor(Qt::white) : QColor(255, 255, 255, 230));
        const QString letters = QString::fromLatin1(key_.letters);
        // Moving only the top edge up by 10 px shifts the centred digit up by 5, which makes room
        // for the letters. Keys without letters keep the digit in the middle.
        p.drawText(circle.adjusted(0, letters.isEmpty() ? 0 : -10, 0, 0), Qt::AlignCenter, digit);
        if (!letters.isEmpty()) {
            font.setPixelSize(9);
            font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
            p.setFont(font);
            p.setPen(QColor(255, 255, 255, 128));
            p.drawText(circle.adjusted(0, 36, 0, 0), Qt::AlignHCenter | Qt::AlignTop, letters);
        }
    }

private:
    KeypadKey key_;
    const NumpadWidget *pad_;
};

} // namespace

NumpadWidget::NumpadWidget(std::function<void(const QString &)> onDigitPressed, std::function<void()> onHide,
                           QWidget *parent)
    : QWidget(parent), onDigit_(std::move(onDigitPressed)), onHide_(std::move(onHide)) {
    setObjectName(QStringLiteral("NumpadWidget"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 16);
    auto *title = new QLabel(QStringLiteral("DTMF Keypad"), this);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.54); font-size: 12px; letter-spacing: 2px;"));
    layout->addSpacing(8);
    layout->addWidget(title);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(10);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            const KeypadKey &key = keypadRows[row][column];
            auto *button = new DtmfKey(key, this, this);
            const QString digit = QString::fromLatin1(key.digit);
            connect(button, &QAbstractButton::clicked, this, [this, digit] { pressKey(digit); });
            grid->addWidget(button, row, column, Qt::AlignCenter);
        }
    }
    auto *hide = new CallActionButton(
        CallIcon::keyboardHide, QStringLiteral("Hide"), [this] { onHide_(); },
        {QColor(255, 255, 255, 20), Qt::white, 40, 22, 2, 11}, this);
    hide->setObjectName(QStringLiteral("numpadHide"));
    grid->addWidget(hide, 4, 1, Qt::AlignCenter);
    layout->addLayout(grid);
}

// The key lights up at once, is sent after 100 ms and goes dark after another 100 ms. pressedKey_
// serves only the highlight; the digit to send is captured, so with presses at 0 and 50 ms both
// are still sent, at 100 and 150 ms. Both timers are bound to the pad: if it is destroyed before
// the first fires, that digit is not sent.
void NumpadWidget::pressKey(const QString &key) {
    pressedKey_ = key;
    // Repainting the pad also repaints the keys lying on it, which is how they pick up the new
    // pressedKey_.
    QWidget::update();
    QPointer<NumpadWidget> self(this);
    QTimer::singleShot(100, this, [this, key, self] {
        onDigit_(key);
        QTimer::singleShot(100, this, [self] {
            if (self) {
                self->pressedKey_.clear();
                self->QWidget::update();
            }
        });
    });
}

void NumpadWidget::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(0x1E, 0x1E, 0x1E));
    gradient.setColorAt(1, QColor(0x0A, 0x0A, 0x0A));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    // Reaches 24 px below the widget, where it is clipped, so the lower corners fall outside and
    // only the upper ones look rounded.
    p.drawRoundedRect(rect().adjusted(0, 0, 0, 24), 24, 24);
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawRoundedRect(QRectF(width() / 2.0 - 20, 8, 40, 4), 2, 2);
}

namespace {

using Look = CallActionButton::Look;

// Sizes of one control kind in the mobile layout, and in the desktop layout normal / compact.
struct ControlSizes {
    int mobile, mobileIcon, desktop, desktopIcon, compact, compactIcon;
};
// Each table holds pairs of circle and icon size for mobile, desktop and compact: rowSizes gives
// 64/32, 52/24 and 44/20. ringSizes serve the accept, decline and end buttons before the call is
// up, endSizes the in-call hang-up and the ended call.
constexpr ControlSizes ringSizes{75, 34, 70, 34, 60, 28};
constexpr ControlSizes rowSizes{64, 32, 52, 24, 44, 20};
constexpr ControlSizes endSizes{70, 36, 65, 32, 56, 28};

// compact counts only together with desktopLayout. The mobile layout keeps the label gap and text
// size that Look starts with; desktop sets its own smaller spacing in both densities.
Look lookOf(const CallButtonsInput &in, const ControlSizes &sizes, QColor background, QColor icon = Qt::white) {
    Look look;
    look.background = background;
    look.iconColor = icon;
    if (!in.desktopLayout) {
        look.size = sizes.mobile;
        look.iconSize = sizes.mobileIcon;
    } else {
        look.size = in.compact ? sizes.compact : sizes.desktop;
        look.iconSize = in.compact ? sizes.compactIcon : sizes.desktopIcon;
        look.labelGap = 4;
        look.labelPointSize = 10;
    }
    return look;
}

// Compact buttons lose their label, and CallActionButton then reserves no height or extra width
// for one.
QString labelFor(const CallButtonsInput &in, const QString &label) { return in.compact ? QString() : label; }

} // namespace

// The set is fixed at construction and nothing here follows later changes; the owner replaces the
// widget instead. The helper lambdas capture by reference and are used only within this
// constructor.
CallButtonsWidget::CallButtonsWidget(const CallButtonsInput &in, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CallButtonsWidget"));
    set_ = in.desktopLayout ? call_screen::desktopButtonSet(in.callState, in.direction)
                            : call_screen::mobileButtonSet(in.callState, in.direction);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(in.compact ? 8 : 16);
    // Null entries are skipped, so a button left out for lack of a permission leaves no gap; the
    // stretches keep the rest centred.
    const auto addRow = [&](std::initializer_list<QWidget *> controls) {
        auto *row = new QHBoxLayout;
        row->setSpacing(in.compact ? 12 : 24);
        row->addStretch();
        for (QWidget *control : controls)
            if (control)
                row->addWidget(control);
        row->addStretch();
        column->addLayout(row);
    };
    // The object name comes from the full label, so a button can still be found by it in compact
    // mode, where the label is blank. The unlabelled hang-up button is named "endCall".
    const auto button = [&](CallIcon icon, const QString &label, std::function<void()> action, Look look) {
        auto *control = new CallActionButton(icon, labelFor(in, label), std::move(action), look, this);
        control->setObjectName(label.isEmpty() ? QStringLiteral("endCall") : label);
        return control;
    };
    const QColor faintWhite(255, 255, 255, 51);
    // Shows the state given in the input and does not flip by itself. The label names what a press
    // will do, so a muted call offers "Unmute"; the speaker keeps one label and differs by icon
    // and colours.
    const auto toggle = [&](bool on, CallIcon offIcon, CallIcon onIcon, const QString &offLabel, const QString &onLabel,
                            std::function<void()> action) {
        Look look =
            lookOf(in, rowSizes, on ? QColor(Qt::white) : faintWhite, on ? QColor(Qt::black) : QColor(Qt::white));
        return button(on ? onIcon : offIcon, on ? onLabel : offLabel, std::move(action), look);
    };
    // Left out when compact, to save height. Call it before addRow, as the column stacks in order
    // of adding.
    const auto callingText = [&] {
        if (in.compact)
            return;
        auto *text = new QLabel(QStringLiteral("Calling..."), this);
        text->setAlignment(Qt::AlignCenter);
        text->setStyleSheet(
            QStringLiteral("color: rgba(255,255,255,0.8); font-size: %1px;").arg(in.desktopLayout ? 14 : 16));
        column->addWidget(text);
    };
    switch (set_) {
    // Decline has no callback of its own: it uses onHangup like the other red buttons, and the
    // owner decides whether that declines or ends.
    case call_screen::ButtonSet::incoming:
        addRow({button(CallIcon::callEnd, QStringLiteral("Decline"), in.onHangup, lookOf(in, ringSizes, redFill)),
                button(CallIcon::call, QStringLiteral("Accept"), in.onAccept, lookOf(in, ringSizes, greenFill))});
        break;
    case call_screen::ButtonSet::outgoing:
        callingText();
        addRow({button(CallIcon::callEnd, QStringLiteral("End Call"), in.onHangup, lookOf(in, ringSizes, redFill))});
        break;
    case call_screen::ButtonSet::ended:
        addRow({button(CallIcon::callEnd, QStringLiteral("Call Ended"), in.onCallEnded,
                       lookOf(in, endSizes, QColor(0x75, 0x75, 0x75)))});
        break;
    case call_screen::ButtonSet::inCall:
        addRow({toggle(in.audioMuted, CallIcon::mic, CallIcon::micOff, QStringLiteral("Mute"), QStringLiteral("Unmute"),
                       in.onMute),
                button(CallIcon::dialpad, QStringLiteral("Keypad"), in.onKeypad, lookOf(in, rowSizes, faintWhite)),
                toggle(in.speakerOn, CallIcon::speakerOff, CallIcon::speakerOn, QStringLiteral("Speaker"),
                       QStringLiteral("Speaker"), in.onSpeaker)});
        addRow(
            {in.canCreateCallLog ? button(CallIcon::bookmark, QStringLiteral("Call Log"), in.onCallLog,
                                          lookOf(in, rowSizes, faintWhite))
                                 : nullptr,
             in.canCreateLead
                 ? button(CallIcon::personAdd, QStringLiteral("Lead"), in.onLead, lookOf(in, rowSizes, faintWhite))
                 : nullptr,
             toggle(in.hold, CallIcon::pause, CallIcon::play, QStringLiteral("Hold"), QStringLiteral("Unhold"),
                    in.onHold),
             button(CallIcon::forward, QStringLiteral("Transfer"), in.onTransfer, lookOf(in, rowSizes, faintWhite))});
        // Hang-up gets a row to itself and no label in either layout, so its larger circle and red
        // fill set it apart.
        addRow({button(CallIcon::callEnd, QString(), in.onHangup, lookOf(in, endSizes, redFill))});
        break;
    }
}
