/*
 * Builds the compact card of a call list and, on top of it, the row of a recorded call.
 * answeredLook() and outboundLook() turn a call into a RecordedCallLook of plain texts, icons and
 * flags, and RecordedCallItem makes its widgets from that once, in its constructor.
 * CompactCallCard supplies the frame with an empty main row, trailing column and lower section,
 * which the derived class fills. A click runs toggle(), which flips open_, turns the chevron and
 * drives one animation that grows or shrinks the lower section.
 */
#include "Features/crm_features/shared/presentation/compact_call_card.h"

#include "Features/agent_status/presentation/phone_panel_outlines.h"
#include "Features/crm_features/shared/logic/compact_call_format.h"
#include "Features/crm_features/shared/presentation/call_listen_dialog.h"
#include "Features/crm_features/shared/presentation/call_page_parts.h"
#include "Features/crm_features/shared/presentation/recording_actions_bar.h"
#include "core/theme/active_theme.h"
#include "core/utils/bidi_text.h"
#include "core/utils/run_detached.h"
#include "core/widgets/line_icon.h"
#include "core/widgets/wrap_layout.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace compact_card_detail {

// Points right at rest, with its tip at (15.5, 12), so a turn of 90 degrees clockwise points it
// down.
const char *const chevronRight = R"(<path d="M9.5 6l6 6-6 6"/>)";
const char *const callEnd = R"(<path d="M3 14.5c5-4.5 13-4.5 18 0l-2.5 2.5-3.5-2v-2.5a11 11 0 0 0-6 0V15l-3.5 2z"/>)";

// A chevron that turns a quarter while its card is open.
class TurningChevron : public QWidget {
public:
    explicit TurningChevron(QWidget *parent) : QWidget(parent), turn_(new QVariantAnimation(this)) {
        setFixedSize(20, 20);
        turn_->setDuration(300);
        connect(turn_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }
    // Starts from the angle shown now, so a second click during the 300 ms turns the chevron back
    // without a jump.
    void setOpen(bool open) {
        turn_->stop();
        turn_->setStartValue(angle());
        turn_->setEndValue(open ? 90.0 : 0.0);
        turn_->start();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The origin moves to the middle so that the rotation turns the icon about its own centre;
        // the icon's square therefore runs from -9 to 9.
        painter.translate(width() / 2.0, height() / 2.0);
        // Right to left the closed chevron points left (180 - 0) and the open one still points
        // down (180 - 90 = 90).
        painter.rotate(layoutDirection() == Qt::RightToLeft ? 180 - angle() : angle());
        line_icon::paint(painter, QRectF(-9, -9, 18, 18), chevronRight, call_page::Palette::of(this).textSecondary,
                         1.8);
    }

private:
    // The animation has no value until setOpen() is first called, which reads as 0 here, the
    // closed state.
    double angle() const { return turn_->currentValue().isValid() ? turn_->currentValue().toDouble() : 0.0; }
    QVariantAnimation *turn_;
};

// A round button in colour with a white icon; pale and inert without an action.
class RoundIconButton : public QAbstractButton {
public:
    RoundIconButton(const char *icon, QColor from, QColor to, int side, QWidget *parent)
        : QAbstractButton(parent), icon_(icon), from_(from), to_(to), side_(side) {
        setFixedSize(side, side);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const call_page::Palette palette = call_page::Palette::of(this);
        QLinearGradient fill(0, 0, side_, side_);
        fill.setColorAt(0, isEnabled() ? from_ : palette.surfaceBg);
        fill.setColorAt(1, isEnabled() ? to_ : palette.surfaceBg);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(rect());
        QColor iconColor = isEnabled() ? QColor(Qt::white) : palette.textPrimary;
        if (!isEnabled())
            iconColor.setAlphaF(0.3);
        // The icon keeps 27% of the side free all round: 40 gives an inset of 10.8 and an icon
        // 18.4 wide.
        const qreal inset = side_ * 0.27;
        line_icon::paint(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset), icon_, iconColor, 1.8);
    }

private:
    // Only the pointer is kept, so the string must outlive the button, as a constant does.
    const char *icon_;
    QColor from_;
    QColor to_;
    int side_;
};

QString pickText(const std::optional<QString> &text, const QString &fallback) {
    return text && !text->isEmpty() ? *text : fallback;
}

} // namespace compact_card_detail

using namespace compact_card_detail;

CompactCallAvatar::CompactCallAvatar(QColor from, QColor to, const char *icon, int side, int count, QWidget *parent)
    : QWidget(parent), from_(from), to_(to), icon_(icon), side_(side), count_(count) {
    setObjectName(QStringLiteral("callAvatar"));
    // Four pixels more than the circle, which paintEvent() sets at the bottom left so that the
    // badge can stand out at the top right.
    setFixedSize(side + 4, side + 4);
}

void CompactCallAvatar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 4, side_, side_);
    QLinearGradient fill(circle.topLeft(), circle.bottomRight());
    fill.setColorAt(0, from_);
    fill.setColorAt(1, to_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    const qreal inset = side_ * 0.27;
    line_icon::paint(painter, circle.adjusted(inset, inset, -inset, -inset), icon_, Qt::white, 1.9);
    if (count_ <= 0)
        return;
    // For a side of 46 the widget is 50 square, the circle covers 0 to 46 across and 4 to 50 down,
    // and the badge 30 to 50 across and 0 to 20 down.
    const QRectF badge(side_ - 16, 0, 20, 20);
    painter.setBrush(call_page::amber);
    painter.setPen(
        QPen(call_page::Palette::of(this).dark ? call_page::Palette::of(this).cardBg : QColor(Qt::white), 2));
    painter.drawEllipse(badge);
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, QString::number(count_));
}

CompactCallCard::CompactCallCard(int expandMs, QWidget *parent)
    : QWidget(parent), expand_(new QVariantAnimation(this)) {
    const call_page::Palette palette = call_page::Palette::of(this);
    fill_ = palette.cardBg;
    border_ = palette.border;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(0);
    mainRow_ = new QHBoxLayout;
    mainRow_->setSpacing(12);
    column->addLayout(mainRow_);
    trailing_ = new QVBoxLayout;
    trailing_->setSpacing(6);
    chevron_ = new TurningChevron(this);
    expanded_ = new QWidget(this);
    expanded_->setObjectName(QStringLiteral("expandedSection"));
    // A maximum height of 0 closes the section while it stays in the layout, so opening only has
    // to raise that limit.
    expanded_->setMaximumHeight(0);
    expandedLayout_ = new QVBoxLayout(expanded_);
    expandedLayout_->setContentsMargins(0, 12, 0, 0);
    expandedLayout_->setSpacing(10);
    column->addWidget(expanded_);
    expand_->setDuration(expandMs);
    expand_->setEasingCurve(QEasingCurve::OutCubic);
    // Runs over a share from 0 to 1 instead of a height, because the height of the content is not
    // known yet and may change while it opens.
    expand_->setStartValue(0.0);
    expand_->setEndValue(1.0);
    connect(expand_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double share = value.toDouble();
        // The height hint is asked for at each step: a hint of 200 at a share of 0.25 allows 50
        // pixels.
        expanded_->setMaximumHeight(int(expanded_->sizeHint().height() * share));
        if (onExpandProgress)
            onExpandProgress(share);
    });
    // Comes at the end of both directions; open_ already holds the state aimed at and tells which
    // one it was.
    connect(expand_, &QVariantAnimation::finished, this, [this] {
        // Open: free to follow its content (a bar that shows its progress).
        expanded_->setMaximumHeight(open_ ? QWIDGETSIZE_MAX : 0);
    });
    setCursor(Qt::PointingHandCursor);
}

// The constructor reads the palette only once, so these colours stay until the next call here.
void CompactCallCard::setColors(QColor fill, QColor border) {
    fill_ = fill;
    border_ = border;
    update();
}

// Affects only later clicks: a card that is open stays open, as toggle() then returns at once.
void CompactCallCard::setExpandable(bool expandable) {
    expandable_ = expandable;
    chevron_->setVisible(expandable);
    setCursor(expandable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CompactCallCard::toggle() {
    if (!expandable_)
        return;
    // open_ changes before the animation starts, since the finished handler reads it to choose
    // between no limit and 0.
    open_ = !open_;
    static_cast<TurningChevron *>(chevron_)->setOpen(open_);
    expand_->setDirection(open_ ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    // A running animation turns round at its present share when the direction changes; only a
    // stopped one is started, from 0 going forward or from 1 going backward.
    if (expand_->state() != QAbstractAnimation::Running)
        expand_->start();
}

void CompactCallCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border_, 1));
    painter.setBrush(fill_);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
}

void CompactCallCard::mouseReleaseEvent(QMouseEvent *event) {
    // Toggles on release, and only inside the card, so dragging off it before letting go cancels
    // the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        toggle();
    QWidget::mouseReleaseEvent(event);
}

namespace compact_rows {

QWidget *sectionHeading(const QString &text, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    const call_page::Palette palette = call_page::Palette::of(parent);
    QLabel *label = call_page::text(text, palette.textSecondary, 11, row, true);
    label->setObjectName(QStringLiteral("sectionHeading"));
    auto *rule = new QFrame(row);
    rule->setFixedHeight(1);
    // HexArgb keeps the alpha of the border colour, which the plain name() would drop.
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(palette.border.name(QColor::HexArgb)));
    line->addWidget(label);
    line->addWidget(rule, 1);
    return row;
}

QWidget *detailChip(const char *icon, const QString &label, const QString &value, QWidget *parent) {
    const call_page::Palette palette = call_page::Palette::of(parent);
    auto *chip = new call_page::Panel(palette.surfaceBg, Qt::transparent, 12, parent);
    chip->setObjectName(QStringLiteral("detailChip"));
    auto *line = new QHBoxLayout(chip);
    line->setContentsMargins(10, 6, 10, 6);
    line->setSpacing(6);
    auto *glyph = new QLabel(chip);
    QColor iconColor = ActiveTheme::of(parent).primaryColor;
    iconColor.setAlphaF(0.8);
    glyph->setPixmap(line_icon::pixmap(icon, 14, iconColor, parent->devicePixelRatioF(), 1.8));
    auto *text = new QLabel(chip);
    text->setObjectName(QStringLiteral("detailText"));
    text->setTextFormat(Qt::RichText);
    // The label is rich text for the bold value, so both parts are escaped; a value holding an
    // ampersand or a less-than sign could otherwise be read as markup.
    text->setText(label.toHtmlEscaped() + QStringLiteral(": <b>") + firstStrongIsolated(value).toHtmlEscaped() +
                  QStringLiteral("</b>"));
    text->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(palette.textPrimary.name()));
    line->addWidget(glyph);
    line->addWidget(text);
    return chip;
}

QWidget *timeRow(const std::optional<QString> &iso, const QString &longDatePattern, const QString &extra,
                 QWidget *parent) {
    const call_page::Palette palette = call_page::Palette::of(parent);
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    auto *clock = new QLabel(row);
    clock->setPixmap(
        line_icon::pixmap(phone_outline::clock, 12, palette.textSecondary, parent->devicePixelRatioF(), 1.8));
    const QDateTime now = QDateTime::currentDateTime();
    // The day and the time as one left-to-right value, so that a right-to-left row keeps their order.
    QLabel *when = call_page::text(ltrIsolated(compact_format::dayLabel(iso, now, longDatePattern) +
                                               QStringLiteral("  ") + compact_format::clockTime(iso)),
                                   palette.textSecondary, 12, row);
    when->setObjectName(QStringLiteral("timeText"));
    line->addWidget(clock);
    line->addWidget(when);
    // Without an extra the dot is left out too, and the stretch at the end keeps the time at the
    // leading side.
    if (!extra.isEmpty()) {
        QColor primary = ActiveTheme::of(parent).primaryColor;
        primary.setAlphaF(0.75);
        QLabel *dot = call_page::text(QStringLiteral("•"), palette.textSecondary, 12, row);
        QLabel *label = call_page::text(extra, primary, 12, row, true);
        label->setObjectName(QStringLiteral("timeExtra"));
        // Ignoring its width hint lets a long extra shrink and elide in the room that is left,
        // instead of widening the card.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(dot);
        line->addWidget(label, 1);
    }
    line->addStretch(0);
    return row;
}

namespace {

// The values both rows share, given the call's number, agent, times, durations and link.
struct RecordedCallParts {
    // These refer to fields of the call, so the struct serves only within the recordedLook() call
    // it is made for. It is filled by position with values of one type, so a swapped pair would
    // compile unnoticed.
    const std::optional<QString> &number;
    const std::optional<QString> &agent;
    const std::optional<QString> &callTimeIso;
    const std::optional<QString> &ringTime;
    const std::optional<QString> &talkTime;
    // Held by value, as answeredLook() passes the result of a function here and not a field of the
    // call.
    std::optional<QString> totalDuration;
    const std::optional<QString> &listenUrl;
};

// Fills what both kinds of call share; the flags, the direction icon, the details and the share
// texts are left to the caller.
RecordedCallLook recordedLook(const RecordedCallParts &parts) {
    RecordedCallLook look;
    look.title = pickText(parts.number, QStringLiteral("Unknown"));
    look.agent = parts.agent;
    look.callTimeIso = parts.callTimeIso;
    look.talkTime = parts.talkTime;
    look.ringTime = parts.ringTime;
    look.totalDuration = parts.totalDuration;
    look.listenUrl = parts.listenUrl;
    return look;
}

// Skips an absent or empty value, so such a field gets no chip. Chips appear in the order in which
// they are added.
void addDetail(RecordedCallLook &look, const char *icon, const QString &label, const std::optional<QString> &value) {
    if (value && !value->isEmpty())
        look.details << RecordedCallLook::Detail{icon, label, *value};
}

// Adds all three even when a time is absent, unlike addDetail(). It reads the times from look, so
// recordedLook() must have set them.
void addDurations(RecordedCallLook &look) {
    look.details << RecordedCallLook::Detail{phone_outline::bell, QStringLiteral("Ring"),
                                             compact_format::hmsPretty(look.ringTime)};
    look.details << RecordedCallLook::Detail{phone_outline::timer, QStringLiteral("Talk"),
                                             compact_format::hmsPretty(look.talkTime)};
    look.details << RecordedCallLook::Detail{phone_outline::clock, QStringLiteral("Total"),
                                             compact_format::hmsPretty(look.totalDuration)};
}

// The names a saved or shared recording goes with.
void addShareTexts(RecordedCallLook &look, const QString &kind, const QString &textStart,
                   const std::optional<QString> &number, const QDateTime &now) {
    // A call without number or time gives "answered_call_" and then now as an ISO time, while the
    // title in the subject reads "Unknown".
    look.fileName = kind + QLatin1Char('_') + pickText(number, QStringLiteral("call")) + QLatin1Char('_') +
                    pickText(look.callTimeIso, now.toString(Qt::ISODate));
    look.subject = QStringLiteral("Call recording • ") + look.title;
    look.text = textStart + look.title;
    if (look.agent && !look.agent->isEmpty())
        look.text += QStringLiteral(" • Agent: ") + *look.agent;
}

} // namespace

RecordedCallLook answeredLook(const AnsweredCall &call, const QDateTime &now) {
    RecordedCallLook look = recordedLook({call.callerNumber, call.agentName, call.callTimeIso, call.ringTime,
                                          call.talkTime, call.totalDurationStr(), call.listenUrl});
    look.failed = call.isFailed();
    // Depends on the link alone; without one the round button still appears, but disabled, because
    // alwaysShowListen is set.
    look.hasListen = call.listenUrl && !call.listenUrl->isEmpty();
    look.alwaysShowListen = true;
    look.directionIcon = phone_outline::callReceived;
    addDetail(look, phone_outline::person, QStringLiteral("Queue"), call.queueDescription);
    addDetail(look, phone_outline::menuOpen, QStringLiteral("Queue ext"), call.enterQueueName);
    addDetail(look, phone_outline::phone, QStringLiteral("DID"), call.did);
    addDurations(look);
    addDetail(look, callEnd, QStringLiteral("Hung up by"), call.hangupBy);
    // A count of 0 is left out here, since addDetail() would show the text "0".
    if (call.transfersCount > 0)
        addDetail(look, phone_outline::refresh, QStringLiteral("Transfers"), QString::number(call.transfersCount));
    addDetail(look, phone_outline::check, QStringLiteral("Survey"), call.survey);
    addShareTexts(look, QStringLiteral("answered"), QStringLiteral("Answered call from "), call.callerNumber, now);
    return look;
}

RecordedCallLook outboundLook(const OutboundCall &call, const QDateTime &now) {
    RecordedCallLook look = recordedLook({call.dialedNumber, call.agentName, call.callTimeIso, call.ringTime,
                                          call.talkTime, call.totalDuration, call.listenUrl});
    look.failed = call.isFailed();
    // An unknown talk time counts as 0 seconds. A call that failed or had no talk is taken as
    // unrecorded even when it carries a link, and with alwaysShowListen off it gets neither the
    // listen button nor the recording bar.
    const bool recorded = !look.failed && call.talkTimeSeconds().value_or(0) > 0;
    look.hasListen = recorded && call.listenUrl && !call.listenUrl->isEmpty();
    look.alwaysShowListen = false;
    look.directionIcon = phone_outline::callMade;
    addDetail(look, phone_outline::person, QStringLiteral("Agent"), call.agentName);
    addDetail(look, phone_outline::menuOpen, QStringLiteral("Agent ext"), call.agentExt);
    addDurations(look);
    addDetail(look, phone_outline::error, QStringLiteral("Disposition"), call.disposition);
    addShareTexts(look, QStringLiteral("outbound"), QStringLiteral("Outbound call to "), call.dialedNumber, now);
    return look;
}

} // namespace compact_rows

// The argument is moved into look_ before the body runs, so everything below must read look_.
RecordedCallItem::RecordedCallItem(compact_rows::RecordedCallLook look, QWidget *parent)
    : CompactCallCard(320, parent), look_(std::move(look)) {
    setObjectName(QStringLiteral("recordedCallItem"));
    const call_page::Palette palette = call_page::Palette::of(this);
    const QColor status = look_.failed ? call_page::red : call_page::green;
    setColors(palette.cardBg, call_page::tint(status, palette.dark ? 0.2 : 0.12));
    // A failed call shows the callEnd icon in red whichever way it went; the count of 0 leaves out
    // the badge.
    mainRow()->addWidget(new CompactCallAvatar(look_.failed ? call_page::red : call_page::green,
                                               look_.failed ? QColor(0xDC, 0x26, 0x26) : call_page::darkGreen,
                                               look_.failed ? callEnd : look_.directionIcon, 46, 0, this),
                         0, Qt::AlignTop);
    auto *info = new QVBoxLayout;
    info->setSpacing(4);
    QLabel *title = call_page::text(firstStrongIsolated(look_.title), palette.textPrimary, 15, this, true);
    title->setObjectName(QStringLiteral("callTitle"));
    info->addWidget(title);
    info->addWidget(
        compact_rows::timeRow(look_.callTimeIso, QStringLiteral("MMM d"), look_.agent.value_or(QString()), this));
    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    QLabel *statusChip = call_page::pill(look_.failed ? QStringLiteral("Failed") : QStringLiteral("Answered"), status,
                                         this, look_.failed ? phone_outline::close : phone_outline::check);
    statusChip->setObjectName(QStringLiteral("statusChip"));
    QLabel *talk = call_page::pill(QStringLiteral("Talk ") + compact_format::hmsPretty(look_.talkTime),
                                   palette.textSecondary, this, phone_outline::timer);
    talk->setObjectName(QStringLiteral("talkChip"));
    chips->addWidget(statusChip);
    chips->addWidget(talk);
    chips->addStretch(1);
    info->addLayout(chips);
    mainRow()->addLayout(info, 1);

    // Worked out once from the moment the row is made; it does not count on by itself.
    QLabel *relative = call_page::text(compact_format::relativeTime(look_.callTimeIso, QDateTime::currentDateTime()),
                                       palette.textSecondary, 11, this);
    relative->setObjectName(QStringLiteral("relativeTime"));
    trailing()->addWidget(relative, 0, Qt::AlignRight);
    if (look_.alwaysShowListen || look_.hasListen) {
        auto *listen =
            new RoundIconButton(phone_outline::headphones, call_page::indigo, QColor(0x4F, 0x46, 0xE5), 40, this);
        listen->setObjectName(QStringLiteral("listenButton"));
        listen->setEnabled(look_.hasListen);
        connect(listen, &QAbstractButton::clicked, this, [this] { openListen(); });
        listen_ = listen;
        trailing()->addWidget(listen, 0, Qt::AlignRight);
    }
    trailing()->addWidget(chevron(), 0, Qt::AlignRight);
    // The base class leaves the chevron and the trailing column unplaced, so they are added here,
    // after info, whose stretch of 1 gives it the remaining width.
    mainRow()->addLayout(trailing());

    expandedLayout()->addWidget(compact_rows::sectionHeading(QStringLiteral("CALL DETAILS"), expandedSection()));
    auto *detailHolder = new QWidget(expandedSection());
    auto *wrap = new WrapLayout(8, 8, detailHolder);
    for (const compact_rows::RecordedCallLook::Detail &detail : look_.details)
        wrap->addWidget(compact_rows::detailChip(detail.icon, detail.label, detail.value, detailHolder));
    expandedLayout()->addWidget(detailHolder);
    if (look_.alwaysShowListen || look_.hasListen) {
        // Stays empty without a recording. The bar sits in the expanded section and is destroyed
        // with this row, which keeps the captured this valid.
        std::function<void()> onListen;
        if (look_.hasListen)
            onListen = [this] { openListen(); };
        bar_ = new RecordingActionsBar(look_.listenUrl, onListen, look_.fileName, look_.subject, look_.text,
                                       expandedSection());
        expandedLayout()->addWidget(bar_);
    }
}

// Both the round button and the recording bar lead here; the check keeps the dialog shut when
// there is no recording to play.
void RecordedCallItem::openListen() {
    if (!look_.hasListen)
        return;
    runDetached(CallListenDialog::show(this, look_.callTimeIso, look_.listenUrl, look_.agent, look_.talkTime,
                                       look_.title, look_.ringTime, look_.totalDuration));
}
