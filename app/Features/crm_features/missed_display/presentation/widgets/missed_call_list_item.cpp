/*
 * Builds one row of the compact missed list and lets a drag call back. The constructor builds the
 * card first, with its folding section and ring timeline, then either puts a done call's card
 * straight into the row or sets it beside a strip on a track twice as wide as the view. The
 * resting place is the scroll bar's maximum, where the card fills the view: the scroller's stop
 * decides between calling back and sliding home, and an event filter keeps the sizes in step. The
 * done look comes from the copy of the call taken at construction, so a changed call needs a new
 * row.
 */
#include "Features/crm_features/missed_display/presentation/widgets/missed_call_list_item.h"

#include "Features/agent_status/presentation/phone_panel_outlines.h"
#include "Features/crm_features/shared/data/call_time.h"
#include "Features/crm_features/shared/logic/compact_call_format.h"
#include "Features/crm_features/shared/presentation/call_page_parts.h"
#include "Features/crm_features/shared/presentation/compact_call_card.h"
#include "core/theme/active_theme.h"
#include "core/utils/bidi_text.h"
#include "core/widgets/line_icon.h"
#include "core/widgets/symbol_icon.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>
#include <QVBoxLayout>

namespace missed_item_detail {

// Bare shapes with no svg element around them: doubleCheck goes to call_page::tile and infoOutline
// to line_icon::pixmap.
const char *const doubleCheck = R"(<path d="M2.5 12.5l4 4 8-9M10 16.5l1 1 9-10"/>)";
const char *const infoOutline = R"(<circle cx="12" cy="12" r="9"/><path d="M12 11v5.5M12 7.7v.2"/>)";
const QColor doneGreen(0x10, 0xB9, 0x81);
const QColor doneDark(0x05, 0x96, 0x69);
// A drag past this share of the width calls back.
constexpr double swipeShare = 0.35;

// Turns the icon key of an event look into an outline. Wrapping the key in a QByteArray makes ==
// compare characters; two bare pointers would compare addresses. A null key becomes an empty array
// and, like an unlisted key, ends at the plain phone.
const char *eventIcon(const char *key) {
    const QByteArray name(key);
    if (name == "call_end" || name == "person_remove" || name == "do_not_disturb")
        return phone_outline::close;
    if (name == "phone_missed")
        return phone_outline::callMissed;
    if (name == "support_agent")
        return phone_outline::person;
    if (name == "timer_off")
        return phone_outline::timer;
    return phone_outline::phone;
}

// The green strip revealed behind a dragged card.
class CallBackStrip : public QWidget {
public:
    explicit CallBackStrip(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("callBackStrip")); }

protected:
    // The gradient runs from left to right in both layout directions; just the icon and the words
    // change sides.
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(0, 0, width(), 0);
        fill.setColorAt(0, doneGreen);
        fill.setColorAt(1, doneDark);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0, 4, 0, -4), 20, 20);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QRectF icon(rtl ? width() - 46 : 24, height() / 2.0 - 11, 22, 22);
        line_icon::paint(painter, icon, phone_outline::phone, Qt::white, 2);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(14);
        painter.setFont(font);
        painter.setPen(Qt::white);
        // At a width of 400 the rectangle is 338 wide: from 54 to 392 beside an icon that ends at
        // 46, or from 0 to 338 in a right-to-left layout, where the icon starts at 354.
        const QRectF text(rtl ? 0 : 54, 0, width() - 54 - 8, height());
        // Absolute: a right-to-left painter would otherwise send the words to the strip's far edge, off the icon.
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                         QStringLiteral("Call Back"));
    }
};

} // namespace missed_item_detail

using namespace missed_item_detail;

// Either callback may be empty: both are tested before use, since calling an empty std::function
// throws.
MissedCallListItem::MissedCallListItem(MissedCall call, std::function<void()> onCall, std::function<void()> onMarkDone,
                                       QWidget *parent)
    : QWidget(parent), call_(std::move(call)), onCall_(std::move(onCall)), onMarkDone_(std::move(onMarkDone)) {
    setObjectName(QStringLiteral("missedCallListItem"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 5, 0, 5);
    // Has to come before the swipe set-up, because it sets card_, which the event filter and
    // placeSwipe rely on.
    QWidget *card = buildCard();
    // A done call has nothing to drag: swipe_ and back_ stay null and no event filter is
    // installed.
    if (isDone(call_)) {
        outer->addWidget(card);
        return;
    }
    swipe_ = new QScrollArea(this);
    swipe_->setObjectName(QStringLiteral("swipeArea"));
    swipe_->setFrameShape(QFrame::NoFrame);
    swipe_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    swipe_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Resizable, yet not squeezed below the track's minimum width: with the strip and the card
    // both fixed to the view's width, the track is two widths long and the bar's maximum is one
    // width.
    swipe_->setWidgetResizable(true);
    swipe_->viewport()->setAutoFillBackground(false);
    swipe_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // Has no parent yet: setWidget hands it to the scroll area, which then owns it together with
    // the strip and the card.
    auto *track = new QWidget;
    auto *line = new QHBoxLayout(track);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    back_ = new CallBackStrip(track);
    card->setParent(track);
    // The strip goes first, so the card lies at the track's end; swapped, the resting position
    // would show the strip.
    line->addWidget(back_);
    line->addWidget(card);
    swipe_->setWidget(track);
    outer->addWidget(swipe_);
    // Dragging towards the end edge reveals the strip, with the mouse too; there is nothing to drag the other way.
    QScroller::grabGesture(swipe_->viewport(), QScroller::LeftMouseButtonGesture);
    QScroller *scroller = QScroller::scroller(swipe_->viewport());
    QScrollerProperties drag = scroller->scrollerProperties();
    drag.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                         QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    drag.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                         QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    scroller->setScrollerProperties(drag);
    // Inactive arrives once the drag and any glide after it are over, so the choice rests on where
    // the track stopped, not on where the finger let go.
    connect(scroller, &QScroller::stateChanged, this, [this](QScroller::State state) {
        if (state != QScroller::Inactive)
            return;
        QScrollBar *bar = swipe_->horizontalScrollBar();
        // With a 400 px view the maximum is 400 and the limit 400 - 140 = 260: a stop at 250 calls
        // back, a stop at 300 slides home.
        if (bar->value() < bar->maximum() - swipe_->viewport()->width() * swipeShare)
            completeSwipe();
        else
            springBack();
    });
    // After a change of range the old value could leave part of the strip in view, so the bar
    // returns to the end; during a drag the value belongs to the finger.
    connect(swipe_->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (QScroller::scroller(swipe_->viewport())->state() == QScroller::Inactive)
            swipe_->horizontalScrollBar()->setValue(maximum);
    });
    swipe_->installEventFilter(this);
    card_->installEventFilter(this);
}

bool MissedCallListItem::isDone(const MissedCall &call) { return call.isDone(); }

// A call not yet done opens even without ring details, because the section holds its "Done"
// button. A done call needs ring details; a hangup type alone does not count.
bool MissedCallListItem::isExpandable(const MissedCall &call) {
    return (call.ringDetails && !call.ringDetails->isEmpty()) || !isDone(call);
}

// The callback has to leave this row alive, since springBack still reads its members afterwards.
void MissedCallListItem::completeSwipe() {
    if (onCall_)
        onCall_();
    springBack();
}

// Moves the scroll bar itself and not the scroller, so the slide causes no scroller state change
// and cannot set off another call back. Does nothing for a done call.
void MissedCallListItem::springBack() {
    if (!swipe_)
        return;
    // The card's place is the end of the track, whichever the direction.
    auto *slide = new QPropertyAnimation(swipe_->horizontalScrollBar(), "value", this);
    slide->setDuration(250);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    // With no start value set, the slide begins at the bar's value of that moment, wherever the
    // drag ended.
    slide->setEndValue(swipe_->horizontalScrollBar()->maximum());
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

// Looks on and passes the event along, so the swipe area and the card still handle their own
// events afterwards.
bool MissedCallListItem::eventFilter(QObject *watched, QEvent *event) {
    if ((watched == swipe_ && event->type() == QEvent::Resize) ||
        (watched == card_ && event->type() == QEvent::LayoutRequest))
        placeSwipe();
    return QWidget::eventFilter(watched, event);
}

void MissedCallListItem::placeSwipe() {
    const int width = swipe_->viewport()->width();
    // Before the first layout there may be no width yet, and fixing the card to 0 would collapse
    // it.
    if (width <= 0)
        return;
    back_->setFixedWidth(width);
    card_->setFixedWidth(width);
    // heightForWidth gives -1 for a widget whose height does not depend on its width; the size
    // hint steps in then.
    const int height = card_->heightForWidth(width) > 0 ? card_->heightForWidth(width) : card_->sizeHint().height();
    swipe_->setFixedHeight(height);
    // In mid-drag the value stays: a jump to the end would pull the card out from under the
    // finger.
    if (QScroller::scroller(swipe_->viewport())->state() == QScroller::Inactive)
        swipe_->horizontalScrollBar()->setValue(swipe_->horizontalScrollBar()->maximum());
}

// Sets card_ and returns it as well. Colours and texts are settled here once, from call_ and the
// palette of this moment.
QWidget *MissedCallListItem::buildCard() {
    card_ = new CompactCallCard(350, this);
    card_->setObjectName(QStringLiteral("missedCard"));
    const bool done = isDone(call_);
    const call_page::Palette palette = call_page::Palette::of(this);
    const compact_format::EventLook event = compact_format::missedEvent(call_.hangupReason);
    const QColor eventColor = QColor::fromRgb(event.color);
    // A done card is tinted green; on a dark palette just the border is, and the background stays
    // the usual one.
    if (done)
        card_->setColors(palette.dark ? palette.cardBg : QColor(0xF0, 0xFD, 0xF4),
                         call_page::tint(doneGreen, palette.dark ? 0.3 : 0.2));
    else
        card_->setColors(palette.cardBg, palette.border);
    const int attempts = call_.ringDetails ? int(call_.ringDetails->size()) : 0;
    card_->mainRow()->addWidget(
        new CompactCallAvatar(done ? doneGreen : call_page::red, done ? doneDark : QColor(0xDC, 0x26, 0x26),
                              done ? phone_outline::check : phone_outline::callMissed, 48, attempts, card_),
        0, Qt::AlignTop);
    auto *info = new QVBoxLayout;
    info->setSpacing(4);
    // The fallback covers a missing number; one that is present but empty leaves an empty title.
    QLabel *title = call_page::text(firstStrongIsolated(call_.callerNumber.value_or(QStringLiteral("Unknown"))),
                                    palette.textPrimary, 15, card_, true);
    title->setObjectName(QStringLiteral("callTitle"));
    if (done) {
        QFont struck = title->font();
        struck.setStrikeOut(true);
        title->setFont(struck);
        auto *dim = new QGraphicsOpacityEffect(title);
        dim->setOpacity(0.65);
        title->setGraphicsEffect(dim);
    }
    info->addWidget(title);
    const QString queue = call_.queueName().value_or(QString());
    info->addWidget(compact_rows::timeRow(call_.callTimeIso, QStringLiteral("MMM dd"), queue, card_));
    auto *pills = new QHBoxLayout;
    pills->setSpacing(6);
    QLabel *reason = call_page::pill(event.label, eventColor, card_, eventIcon(event.icon));
    reason->setObjectName(QStringLiteral("eventPill"));
    QLabel *ring = call_page::pill(compact_format::ringDuration(call_.ringDuration), palette.textSecondary, card_,
                                   phone_outline::timer);
    ring->setObjectName(QStringLiteral("ringPill"));
    pills->addWidget(reason);
    pills->addWidget(ring);
    pills->addStretch(1);
    info->addLayout(pills);
    card_->mainRow()->addLayout(info, 1);

    // Worked out once against the current clock; nothing in this row refreshes it as time passes.
    QLabel *relative = call_page::text(compact_format::relativeTime(call_.callTimeIso, QDateTime::currentDateTime()),
                                       palette.textSecondary, 11, card_);
    relative->setObjectName(QStringLiteral("relativeTime"));
    card_->trailing()->addWidget(relative, 0, Qt::AlignRight);
    if (done) {
        QLabel *mark = call_page::tile(doubleCheck, doneGreen, 36, card_);
        mark->setObjectName(QStringLiteral("doneMark"));
        card_->trailing()->addWidget(mark, 0, Qt::AlignRight);
    } else {
        auto *callButton =
            new call_page::SquareButton(phone_outline::phone, doneGreen, QStringLiteral("Call"), 40, card_);
        callButton->setObjectName(QStringLiteral("callButton"));
        connect(callButton, &QAbstractButton::clicked, this, [this] {
            if (onCall_)
                onCall_();
        });
        card_->trailing()->addWidget(callButton, 0, Qt::AlignRight);
    }
    card_->setExpandable(isExpandable(call_));
    card_->trailing()->addWidget(card_->chevron(), 0, Qt::AlignRight);
    card_->mainRow()->addLayout(card_->trailing());
    // Blanks alone count as done, so the trimmed name can be empty: a doneBy of two spaces still
    // gets the banner, with its dot and no text.
    if (done) {
        auto *banner =
            new call_page::Panel(call_page::tint(doneGreen, 0.1), call_page::tint(doneGreen, 0.3), 10, card_);
        banner->setObjectName(QStringLiteral("doneBanner"));
        auto *line = new QHBoxLayout(banner);
        line->setContentsMargins(10, 6, 10, 6);
        QLabel *who = call_page::text(call_.doneBy.value_or(QString()).trimmed(), doneDark, 12, banner, true);
        who->setObjectName(QStringLiteral("doneBy"));
        line->addWidget(symbol_icon::label(SymbolIcon::dot, 9, doneGreen, banner));
        line->addWidget(who, 1);
        // Index 1 makes the banner the second item of the card's column. The cast is unchecked, so
        // the card's own layout has to be a QVBoxLayout.
        static_cast<QVBoxLayout *>(card_->layout())->insertWidget(1, banner);
    }
    buildExpanded(card_->expandedSection());
    return card_;
}

// Fills the card's folding section, whose widget is the given parent; card_ must be set by then.
// The blocks appear in a fixed order, and those without data are left out.
QWidget *MissedCallListItem::buildExpanded(QWidget *parent) {
    QVBoxLayout *column = card_->expandedLayout();
    const call_page::Palette palette = call_page::Palette::of(this);
    if (call_.hangupType && !call_.hangupType->isEmpty()) {
        auto *box = new call_page::Panel(palette.surfaceBg, Qt::transparent, 12, parent);
        box->setObjectName(QStringLiteral("hangupTypeBox"));
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(10, 8, 10, 8);
        auto *icon = new QLabel(box);
        icon->setPixmap(line_icon::pixmap(infoOutline, 14, palette.textSecondary, devicePixelRatioF(), 1.8));
        line->addWidget(icon);
        line->addWidget(call_page::text(*call_.hangupType, palette.textPrimary, 12, box), 1);
        column->addWidget(box);
    }
    // This test also guards buildTimeline, which dereferences ringDetails without one.
    if (call_.ringDetails && !call_.ringDetails->isEmpty()) {
        column->addWidget(compact_rows::sectionHeading(QStringLiteral("RING TIMELINE"), parent));
        column->addWidget(buildTimeline(parent));
    }
    if (!isDone(call_)) {
        auto *done = new call_page::ActionButton(phone_outline::check, QStringLiteral("Done"), doneGreen, true, parent);
        done->setObjectName(QStringLiteral("markDone"));
        // Reports the tap and changes nothing here: call_ and the button stay as they were.
        connect(done, &QAbstractButton::clicked, this, [this] {
            if (onMarkDone_)
                onMarkDone_();
        });
        column->addWidget(done);
    }
    return parent;
}

QWidget *MissedCallListItem::buildTimeline(QWidget *parent) {
    const call_page::Palette palette = call_page::Palette::of(this);
    auto *timeline = new QWidget(parent);
    timeline->setObjectName(QStringLiteral("ringTimeline"));
    auto *column = new QVBoxLayout(timeline);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QList<QGraphicsOpacityEffect *> fades;
    const QList<RingDetail> &details = *call_.ringDetails;
    for (qsizetype i = 0; i < details.size(); ++i) {
        const RingDetail &detail = details.at(i);
        const compact_format::EventLook look = compact_format::missedEvent(detail.event);
        const QColor color = QColor::fromRgb(look.color);
        auto *entry = new call_page::Panel(call_page::tint(color, palette.dark ? 0.06 : 0.03),
                                           call_page::tint(color, 0.2), 12, timeline);
        entry->setObjectName(QStringLiteral("timelineEntry"));
        auto *line = new QHBoxLayout(entry);
        line->setContentsMargins(10, 6, 10, 6);
        line->setSpacing(8);
        auto *dot = new QWidget(entry);
        dot->setFixedSize(10, 10);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(color.name()));
        const QString agent = detail.agent.value_or(QString());
        const QColor primary = ActiveTheme::of(this).primaryColor;
        // "sara" gives "S"; a missing agent and an empty one both give "?".
        auto *initial = new QLabel(agent.isEmpty() ? QStringLiteral("?") : agent.left(1).toUpper(), entry);
        initial->setObjectName(QStringLiteral("timelineInitial"));
        initial->setFixedSize(28, 28);
        initial->setAlignment(Qt::AlignCenter);
        // HexArgb writes the alpha into the style sheet; plain name() would drop it and paint a
        // solid colour.
        initial->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 14px; font-weight: 700;")
                                   .arg(call_page::tint(primary, 0.15).name(QColor::HexArgb), primary.name()));
        auto *names = new QVBoxLayout;
        names->setSpacing(0);
        QLabel *agentLabel =
            call_page::text(detail.agent.value_or(QStringLiteral("Unknown")), palette.textPrimary, 13, entry, true);
        agentLabel->setObjectName(QStringLiteral("timelineAgent"));
        QLabel *eventLabel = call_page::text(look.label, color, 11, entry);
        eventLabel->setObjectName(QStringLiteral("timelineEvent"));
        names->addWidget(agentLabel);
        names->addWidget(eventLabel);
        QLabel *duration = call_page::pill(compact_format::attemptDuration(detail.durationSeconds()), color, entry);
        duration->setObjectName(QStringLiteral("timelineDuration"));
        line->addWidget(dot);
        line->addWidget(initial);
        line->addLayout(names, 1);
        line->addWidget(duration);
        auto *fade = new QGraphicsOpacityEffect(entry);
        // Entries start invisible and stay so until the card reports a share beyond their own
        // start.
        fade->setOpacity(0);
        entry->setGraphicsEffect(fade);
        fades << fade;
        column->addWidget(entry);
    }
    // Each entry fades in a little after the one before it while the section opens.
    card_->onExpandProgress = [fades](double share) {
        // The captured effects belong to their entries, so this callback must not run once the
        // entries are gone.
        for (qsizetype i = 0; i < fades.size(); ++i) {
            // Starts at 0.15, 0.25, 0.35 and so on. The ninth entry would start at 0.95, so from
            // there the cap of 0.9 holds and leaves late entries a tenth of the way to appear.
            const double begin = std::min(0.15 + 0.1 * double(i), 0.9);
            // At share 0.5 the first entry is at 0.35 / 0.85 = 0.41 and the second at 0.25 / 0.75
            // = 0.33. At share 1 every entry reaches 1, however long the list.
            const double local = begin >= 1 ? share : std::clamp((share - begin) / (1 - begin), 0.0, 1.0);
            // Cubic ease-out: 0.41 becomes an opacity of about 0.80 and 0.33 one of about 0.70, so
            // an entry shows quickly and settles slowly.
            fades.at(i)->setOpacity(1 - std::pow(1 - local, 3));
        }
    };
    return timeline;
}
