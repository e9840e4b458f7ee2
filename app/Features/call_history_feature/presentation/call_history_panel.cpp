/*
 * Shows the call history held by CallHistoryRepository as a filtered column of rows, built from
 * small hand-painted widgets. Data flows one way: the repository announces a change, the panel
 * copies the filtered calls into calls_, rebuildRows turns them into tiles and separators, and
 * render sets the texts, chip states and visible face. Row texts are fixed when a tile is built,
 * so a change of language, permissions or calls needs rebuildRows, while render alone serves the
 * fixed parts around the rows. Filter, refresh and retry clicks go back to the repository, and
 * what a row's buttons do is wired up in rebuildRows.
 */
#include "Features/call_history_feature/presentation/call_history_panel.h"

#include "Features/agent_status/presentation/busy_spinner.h"
#include "Features/agent_status/presentation/phone_panel_outlines.h"
#include "Features/call_history_feature/data/repositories/call_history_repository.h"
#include "Features/call_history_feature/logic/call_history_display.h"
#include "Features/crm_features/shared/presentation/call_listen_dialog.h"
#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/localization/l10n.h"
#include "core/localization/localizations_scope.h"
#include "core/services/dialpad_service.h"
#include "core/services/shared_pref.h"
#include "core/theme/active_theme.h"
#include "core/theme/c_colors.h"
#include "core/utils/bidi_text.h"
#include "core/utils/clock.h"
#include "core/widgets/find_above.h"
#include "core/widgets/line_icon.h"
#include "core/widgets/painted_name.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace display = call_history_display;

namespace {

// A row's name as it shows: a number as a left-to-right isolate, so that it reads left to right in either
// language.
QString shownDisplayName(const CallHistoryItem &item, bool showCid) {
    // Only a number is isolated. A real name keeps its own direction, so an Arabic name still
    // reads right to left.
    const QString name = display::safeDisplayName(item, showCid);
    return display::displayNameIsNumber(item, showCid) ? ltrIsolated(name) : name;
}

const QColor historyGreen = QColor::fromRgba(0xFF5FB141);

// Looked up at each paint instead of being stored, so no widget holds on to the colours of an
// earlier theme.
WorkspaceLook historyLook(const QWidget *view) { return WorkspaceLook::of(ActiveTheme::of(view)); }

// Both texts come in as UTF-8 bytes. The Arabic literals would be garbled by a Latin-1 conversion,
// hence fromUtf8 for the pair.
QString historyText(const QWidget *view, const char *english, const char *arabic) {
    return L10n::text(view, QString::fromUtf8(english), QString::fromUtf8(arabic));
}

// Starts from the label's own font and changes only size and weight, so the family is kept. The
// size is in pixels because the rows and header have fixed pixel heights.
void styleHistoryLabel(QLabel *label, int pixelSize, QFont::Weight weight) {
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
}

// A row's hover action: call (green), copy (neutral) or listen (purple).
class HistoryActionButton : public QAbstractButton {
public:
    enum class Style { neutral, call, listen };
    HistoryActionButton(const char *outline, Style style, QWidget *parent)
        : QAbstractButton(parent), outline_(outline), style_(style) {
        setFixedSize(26, 26);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the button when the pointer enters or leaves. Without it the
        // underMouse() tests in paintEvent would show a stale state.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const WorkspaceLook look = historyLook(this);
        const QColor ink = style_ == Style::call     ? QColor::fromRgba(0xFF10B981)
                           : style_ == Style::listen ? QColor::fromRgba(0xFF8B5CF6)
                                                     : look.mutedText;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // A neutral button moves between two theme colours under the pointer. A coloured one keeps
        // its ink and only deepens the wash behind it, from 0.16 to 0.28.
        painter.setBrush(style_ == Style::neutral ? (underMouse() ? look.border : look.hover)
                                                  : CColors::withOpacity(ink, underMouse() ? 0.28 : 0.16));
        painter.drawRoundedRect(QRectF(rect()), 7, 7);
        line_icon::paint(painter, QRectF(rect()).adjusted(6, 6, -6, -6), outline_, ink, 2.0);
    }

private:
    // Kept as a bare pointer, not copied, so the outline must outlive the button. The
    // phone_outline constants passed in do.
    const char *outline_;
    Style style_;
};

// A day heading between rows: centred text with a thin line on either side. The text is painted,
// not held in a label, so the accessible name is set by hand.
class HistoryDateSeparator : public QWidget {
public:
    HistoryDateSeparator(const QString &text, QWidget *parent) : QWidget(parent), text_(text) {
        setObjectName(QStringLiteral("historyDateSeparator"));
        setAccessibleName(text);
        setFixedHeight(28);
    }
    const QString &text() const { return text_; }

protected:
    void paintEvent(QPaintEvent *) override {
        const WorkspaceLook look = historyLook(this);
        QPainter painter(this);
        QFont font = this->font();
        font.setPixelSize(11);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        const int textWidth = painter.fontMetrics().horizontalAdvance(text_);
        const int middle = height() / 2;
        // With no text the gap vanishes too, so the two lines meet in the middle as one unbroken
        // rule.
        const int gap = text_.isEmpty() ? 0 : 8;
        // The x where the left line ends. At width 240 with text 60 wide, left is 90 - 8 = 82: the
        // left line runs from 8 to 82, the right one starts at 82 + 60 + 16 = 158 and is 74 long,
        // ending 8 short of the edge.
        const int left = (width() - textWidth) / 2 - gap;
        // Text wider than the row would make the length negative. qMax turns that into a line of
        // no width.
        painter.fillRect(QRect(8, middle, qMax(0, left - 8), 1), look.border);
        painter.fillRect(
            QRect(left + textWidth + 2 * gap, middle, qMax(0, width() - 8 - left - textWidth - 2 * gap), 1),
            look.border);
        painter.setPen(look.mutedText);
        painter.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

// One call: status tile, name, direction badge, duration and time; call, copy and listen fade in
// while the pointer is over it.
class CompactCallTile : public QWidget {
public:
    // Works out every text once, in the given language, and keeps it. A tile therefore never
    // changes language; the panel replaces it instead.
    CompactCallTile(const CallHistoryItem &call, bool showCid, bool english, QWidget *parent)
        : QWidget(parent), call_(call), showCid_(showCid), actions_(new QWidget(this)),
          fade_(new QVariantAnimation(this)) {
        setObjectName(QStringLiteral("historyCallTile"));
        setFixedHeight(54);
        setAttribute(Qt::WA_Hover);
        name_ = display::safeDisplayName(call, showCid);
        label_ = display::directionLabel(call, english);
        time_ = display::timeOnly(call);
        // Only a missing duration becomes "0:00". An empty string that is present is kept as it
        // is.
        duration_ = call.durationFormatted.value_or(QStringLiteral("0:00"));
        // Published as dynamic properties because the class sits in an unnamed namespace and its
        // fields can't be reached from elsewhere.
        setProperty("displayName", name_);
        setProperty("timeText", time_);
        // The duration and the time read left to right on a right-to-left row too ("9:12 AM", never "AM 9:12"),
        // and keep their order: the duration first where the row starts reading.
        details_ = ltrIsolated(duration_) + QStringLiteral(" · ") + ltrIsolated(time_);
        setProperty("detailsText", details_);
        // Differs from name_ only for numbers, which get invisible direction marks here. The
        // displayName property stays free of them, so it can be compared as plain text.
        shownName_ = shownDisplayName(call, showCid);
        setAccessibleName(shownName_);
        auto *row = new QHBoxLayout(actions_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        actionRow_ = row;
        opacity_ = new QGraphicsOpacityEffect(actions_);
        opacity_->setOpacity(0.0);
        // The widget takes ownership of the effect, so opacity_ is valid for as long as actions_
        // is. The buttons fade as one group because the effect sits on their common parent.
        actions_->setGraphicsEffect(opacity_);
        fade_->setDuration(150);
        connect(fade_, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) { opacity_->setOpacity(value.toDouble()); });
    }

    // Adds a button after those already there and places the group anew, since its width has
    // grown. The button is returned so that the caller can connect it; the tile itself knows
    // nothing of what a click does. The group owns the button.
    QAbstractButton *addAction(const char *outline, HistoryActionButton::Style style, const QString &name) {
        auto *button = new HistoryActionButton(outline, style, actions_);
        button->setObjectName(name);
        button->setAccessibleName(name);
        actionRow_->addWidget(button);
        actions_->adjustSize();
        placeActions();
        return button;
    }

protected:
    void enterEvent(QEnterEvent *) override { setHovered(true); }
    void leaveEvent(QEvent *) override { setHovered(false); }
    void resizeEvent(QResizeEvent *) override { placeActions(); }
    void changeEvent(QEvent *event) override {
        // A change of direction brings no resize, so the actions would stay at the wrong end
        // without this call.
        if (event->type() == QEvent::LayoutDirectionChange)
            placeActions();
        QWidget::changeEvent(event);
    }

    void paintEvent(QPaintEvent *) override {
        const WorkspaceLook look = historyLook(this);
        // One status colour serves the icon, its tile and the direction badge, with lower opacity
        // for the two backgrounds.
        const QColor ink = QColor::fromRgba(display::statusColor(call_));
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (hovered_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(look.hover);
            painter.drawRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 10, 10);
        }
        // The status tile is 32 square and 10 from the edge where reading starts. In a row 300
        // wide it begins at 10 from left to right, and at 300 - 42 = 258 from right to left.
        const QRectF tile(rtl ? width() - 10 - 32 : 10, (height() - 32) / 2.0, 32, 32);
        painter.setPen(Qt::NoPen);
        painter.setBrush(CColors::withOpacity(ink, 0.12));
        painter.drawRoundedRect(tile, 9, 9);
        // Whatever is neither incoming nor unanswered gets the outgoing arrow, so a new
        // DirectionIcon value would show that arrow until it has a case here.
        const char *icon =
            display::directionIcon(call_) == display::DirectionIcon::incoming   ? phone_outline::callReceived
            : display::directionIcon(call_) == display::DirectionIcon::noAnswer ? phone_outline::callMissed
                                                                                : phone_outline::callMade;
        line_icon::paint(painter, tile.adjusted(8, 8, -8, -8), icon, ink, 2.0);

        // Margin, status tile and gap: texts begin 52 from the reading edge. In right-to-left rows
        // the same distance is measured from the right.
        const qreal textStart = 10 + 32 + 10;
        // While the pointer is over the row its actions stand at the far end: the texts end before them.
        const qreal actionsRoom = hovered_ ? actions_->width() + 8 : 0;
        // In a row 300 wide the name gets 300 - 52 - 10 = 238. With three buttons the actions are
        // 3 * 26 + 2 * 4 = 86 wide, so hovering takes 94 and leaves 144. The floor of zero covers
        // a row too narrow for any text.
        const qreal textWidth = qMax(0.0, width() - textStart - 10 - actionsRoom);
        QFont nameFont = font();
        nameFont.setPixelSize(13);
        nameFont.setWeight(QFont::DemiBold);
        painter.setFont(nameFont);
        painter.setPen(look.text);
        // From right to left the free room lies at the left, so the rectangle starts after the
        // actions; its right end stays 52 from the row's edge.
        const QRectF nameRect(rtl ? 10 + actionsRoom : textStart, 8, textWidth, 18);
        // The name starts where the row does.
        paintName(painter, nameRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), shownName_);

        QFont small = font();
        small.setPixelSize(10);
        small.setWeight(QFont::DemiBold);
        painter.setFont(small);
        // Must be measured after the small font is set on the painter. The extra 10 is 5 of
        // padding on each side of the label.
        const int badgeWidth = painter.fontMetrics().horizontalAdvance(label_) + 10;
        qreal x = rtl ? width() - textStart - badgeWidth : textStart;
        const QRectF badge(x, 30, badgeWidth, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(CColors::withOpacity(ink, 0.14));
        painter.drawRoundedRect(badge, 5, 5);
        painter.setPen(ink);
        painter.drawText(badge, Qt::AlignCenter, label_);
        // From here on the font is for the details only. The badge had to be drawn first, as it
        // uses the same painter with the bolder, smaller font.
        small.setWeight(QFont::Normal);
        small.setPixelSize(11);
        painter.setFont(small);
        // Follows the badge in reading order. With a badge 50 wide in a row 300 wide, the clock is
        // at 102 + 6 = 108 from left to right, and at 198 - 18 = 180 from right to left.
        const qreal clockX = rtl ? badge.left() - 6 - 12 : badge.right() + 6;
        line_icon::paint(painter, QRectF(clockX, 32, 12, 12), phone_outline::clock, look.mutedText, 2.0);
        painter.setPen(look.mutedText);
        // What is left between the clock and the far margin, less the actions. With the clock at
        // 108 that is 300 - 10 - 124 = 166, and 166 again from right to left with the clock at
        // 180. Hovering with three buttons cuts it to 72.
        const qreal room = rtl ? clockX - 4 - 10 - actionsRoom : width() - 10 - actionsRoom - (clockX + 16);
        const QString details = painter.fontMetrics().elidedText(details_, Qt::ElideRight, int(qMax(0.0, room)));
        const int detailsWidth = painter.fontMetrics().horizontalAdvance(details);
        // The rectangle is as wide as the shortened text, so AlignLeft does for both directions;
        // the position alone puts the details on the right side of the clock.
        const qreal detailsX = rtl ? clockX - 4 - detailsWidth : clockX + 16;
        painter.drawText(QRectF(detailsX, 30, detailsWidth + 1, 16), Qt::AlignVCenter | Qt::AlignLeft, details);
    }

private:
    void setHovered(bool hovered) {
        // A repeated enter or leave would otherwise restart the fade for nothing.
        if (hovered_ == hovered)
            return;
        hovered_ = hovered;
        fade_->stop();
        // Starts from the opacity reached so far. If the pointer leaves at 0.4, the actions fade
        // from 0.4 to 0 and don't first jump to 1.
        fade_->setStartValue(opacity_->opacity());
        fade_->setEndValue(hovered ? 1.0 : 0.0);
        fade_->start();
        actions_->raise();
        // The fade repaints only the actions. The tile needs its own update for the hover
        // background and for texts that now end earlier or later; these change at once, not over
        // the 150 ms.
        update();
    }

    // Puts the actions at the far end of the row, centred in height. In a tile 300 by 54 with
    // actions 86 by 26 they stand at x 204 and y 14, or at x 10 from right to left. The margin of
    // 10 must match the one paintEvent counts with, or the texts run under the buttons.
    void placeActions() {
        actions_->adjustSize();
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        actions_->move(rtl ? 10 : width() - 10 - actions_->width(), (height() - actions_->height()) / 2);
    }

    CallHistoryItem call_;
    bool showCid_;
    QString name_;
    QString shownName_;
    QString label_;
    QString time_;
    QString details_;
    QString duration_;
    bool hovered_ = false;
    QWidget *actions_;
    QHBoxLayout *actionRow_ = nullptr;
    QGraphicsOpacityEffect *opacity_ = nullptr;
    QVariantAnimation *fade_;
};

} // namespace

// The header's refresh: disabled and turning once a second while the cache loads.
class HistoryMiniIconButton : public QAbstractButton {
public:
    explicit HistoryMiniIconButton(QWidget *parent) : QAbstractButton(parent), turn_(new QVariantAnimation(this)) {
        setObjectName(QStringLiteral("historyRefresh"));
        setFixedSize(30, 30);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        turn_->setStartValue(0.0);
        turn_->setEndValue(360.0);
        turn_->setDuration(1000);
        // Loops until stop() is called, so setLoading(false) must follow every setLoading(true).
        turn_->setLoopCount(-1);
        // Each step only asks for a repaint; paintEvent reads the angle from the animation itself.
        connect(turn_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    // Called from each render, so it must bear being repeated with the same value. A turn already
    // running is left alone, and the button stays disabled until loading ends, which keeps a
    // second click from starting another refresh.
    void setLoading(bool loading) {
        setEnabled(!loading);
        if (loading && turn_->state() != QAbstractAnimation::Running)
            turn_->start();
        if (!loading) {
            turn_->stop();
            angle_ = 0;
        }
        update();
    }
    bool isSpinning() const { return turn_->state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent *) override {
        const WorkspaceLook look = historyLook(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(look.border, 1));
        // The pointer may still rest on the button after the click that disabled it, so the hover
        // colour also depends on isEnabled().
        painter.setBrush(underMouse() && isEnabled() ? look.hover : Qt::transparent);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        // Moves the origin to the centre so that the icon turns about its own middle. The border
        // is drawn before this and stays still.
        painter.translate(width() / 2.0, height() / 2.0);
        if (isSpinning())
            painter.rotate(turn_->currentValue().toDouble());
        line_icon::paint(painter, QRectF(-8, -8, 16, 16), phone_outline::refresh,
                         isEnabled() ? look.text : look.mutedText, 2.0);
    }

private:
    QVariantAnimation *turn_;
    qreal angle_ = 0;
};

// One of the direction filters above the list. It doesn't switch itself: a click goes to the
// panel, and render then marks the chip whose filter is the selected one. It stands outside the
// unnamed namespace, like the refresh button, because the panel's header declares both and holds
// pointers to them.
class HistoryFilterChip : public QAbstractButton {
public:
    HistoryFilterChip(const QString &filter, const char *outline, QColor accent, QWidget *parent)
        : QAbstractButton(parent), filter_(filter), outline_(outline), accent_(std::move(accent)) {
        // The filter's key is part of the object name, for example "historyFilter:incoming", so
        // each chip can be found whatever language its text is in.
        setObjectName(QStringLiteral("historyFilter:") + filter);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(30);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_Hover);
    }
    const QString &filter() const { return filter_; }
    void setSelected(bool selected) {
        selected_ = selected;
        update();
    }
    // QAbstractButton offers no useful size of its own for a hand-painted button. The width is a
    // starting point only, as the row stretches the chips evenly.
    QSize sizeHint() const override { return {60, 30}; }

protected:
    void paintEvent(QPaintEvent *) override {
        const WorkspaceLook look = historyLook(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(selected_ ? CColors::withOpacity(accent_, 0.45) : look.border, 1));
        painter.setBrush(selected_ ? CColors::withOpacity(accent_, 0.14) : underMouse() ? look.hover : Qt::transparent);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        QFont font = this->font();
        font.setPixelSize(12);
        font.setWeight(selected_ ? QFont::DemiBold : QFont::Normal);
        painter.setFont(font);
        const QColor ink = selected_ ? accent_ : look.mutedText;
        const int textWidth = painter.fontMetrics().horizontalAdvance(text());
        // The icon's 14 plus a gap of 4. The "all" chip has a null outline and gets no such space,
        // so its text is centred alone.
        const int iconSpace = outline_ ? 18 : 0;
        // Centres icon and text as one block. At width 80 with text 30 wide, x is (80 - 30 - 18) /
        // 2 = 16: the icon is at 16 and the text at 34. From right to left the text is at 16 and
        // the icon at 50, ending 16 from the edge.
        const qreal x = (width() - textWidth - iconSpace) / 2.0;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        if (outline_)
            line_icon::paint(painter, QRectF(rtl ? x + textWidth + 4 : x, (height() - 14) / 2.0, 14, 14), outline_, ink,
                             2.0);
        painter.setPen(ink);
        painter.drawText(QRectF(rtl ? x : x + iconSpace, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         text());
    }

private:
    QString filter_;
    const char *outline_;
    QColor accent_;
    bool selected_ = false;
};

CallHistoryPanel::CallHistoryPanel(QWidget *parent) : CallHistoryPanel(Options{}, parent) {}

// showCid_ is read from options_, not from the parameter, which has been moved from by then; this
// relies on options_ being declared first in the class. The stored preference is read once here,
// so changing it later doesn't affect an existing panel.
CallHistoryPanel::CallHistoryPanel(Options options, QWidget *parent)
    : QWidget(parent), options_(std::move(options)),
      showCid_(options_.showCid.value_or(SharedPref::preferences().getBool(QStringLiteral("showCid")))),
      repository_(&CallHistoryRepository::instance()) {
    setObjectName(QStringLiteral("CallHistoryPanel"));
    // Filled in here so that onCall can be invoked from a row without a test for an empty
    // function.
    if (!options_.onCall)
        options_.onCall = [](const QString &number) { DialpadService::instance().setNumber(number); };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 10, 8, 6);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("historyIcon"));
    icon->setFixedSize(30, 30);
    header->addWidget(icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("historyTitle"));
    styleHistoryLabel(title_, 14, QFont::Bold);
    titles->addWidget(title_);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("historyCount"));
    styleHistoryLabel(count_, 11, QFont::Normal);
    titles->addWidget(count_);
    header->addLayout(titles, 1);
    refreshButton_ = new HistoryMiniIconButton(this);
    connect(refreshButton_, &QAbstractButton::clicked, this, &CallHistoryPanel::refresh);
    header->addWidget(refreshButton_);
    column->addLayout(header);

    auto *filters = new QHBoxLayout;
    filters->setSpacing(6);
    // The order all, incoming, outgoing must match the list of labels in render, which pairs them
    // by position.
    chips_ << new HistoryFilterChip(QStringLiteral("all"), nullptr, historyGreen, this)
           << new HistoryFilterChip(QStringLiteral("incoming"), phone_outline::callReceived,
                                    QColor::fromRgba(0xFF10B981), this)
           << new HistoryFilterChip(QStringLiteral("outgoing"), phone_outline::callMade, historyGreen, this);
    for (HistoryFilterChip *chip : chips_) {
        connect(chip, &QAbstractButton::clicked, this, [this, chip] { selectFilter(chip->filter()); });
        filters->addWidget(chip, 1);
    }
    column->addLayout(filters);

    auto *facesHost = new QWidget(this);
    // Pages are added in the order loading, error, empty, list. render picks them by the indexes 0
    // to 3, so a new page must go last or the numbers there must change too.
    faces_ = new QStackedLayout(facesHost);
    // Adds only the stretch above the content. Each user of the layout adds its own after its
    // widgets, and the two together centre them.
    auto centredFace = [facesHost](const QString &name) {
        auto *face = new QWidget(facesHost);
        face->setObjectName(name);
        auto *layout = new QVBoxLayout(face);
        layout->addStretch();
        return std::pair{face, layout};
    };
    auto [loading, loadingLayout] = centredFace(QStringLiteral("historyLoading"));
    loadingLayout->addWidget(new BusySpinner(22, historyGreen, loading), 0, Qt::AlignCenter);
    loadingText_ = new QLabel(loading);
    loadingLayout->addWidget(loadingText_, 0, Qt::AlignCenter);
    loadingLayout->addStretch();
    faces_->addWidget(loading);

    auto [error, errorLayout] = centredFace(QStringLiteral("historyError"));
    errorText_ = new QLabel(error);
    errorText_->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(errorText_, 0, Qt::AlignCenter);
    auto *retry = new QPushButton(error);
    retry->setObjectName(QStringLiteral("historyRetry"));
    retry->setCursor(Qt::PointingHandCursor);
    retry->setStyleSheet(QStringLiteral("QPushButton{background:#5FB141;color:white;border:none;border-radius:8px;"
                                        "padding:6px 14px;font-weight:600;}"));
    connect(retry, &QAbstractButton::clicked, this, &CallHistoryPanel::refresh);
    errorRetry_ = retry;
    errorLayout->addWidget(retry, 0, Qt::AlignCenter);
    errorLayout->addStretch();
    faces_->addWidget(error);

    auto [empty, emptyLayout] = centredFace(QStringLiteral("historyEmpty"));
    emptyTitle_ = new QLabel(empty);
    styleHistoryLabel(emptyTitle_, 13, QFont::DemiBold);
    emptyLayout->addWidget(emptyTitle_, 0, Qt::AlignCenter);
    emptyHint_ = new QLabel(empty);
    emptyHint_->setWordWrap(true);
    emptyHint_->setAlignment(Qt::AlignCenter);
    styleHistoryLabel(emptyHint_, 11, QFont::Normal);
    emptyLayout->addWidget(emptyHint_);
    emptyLayout->addStretch();
    faces_->addWidget(empty);

    scroll_ = new QScrollArea(facesHost);
    scroll_->setObjectName(QStringLiteral("historyList"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows lie on the panel's own background.
    scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    rowsHost_ = new QWidget(scroll_);
    rows_ = new QVBoxLayout(rowsHost_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    // This stretch stays the last item for the panel's whole life. It pushes a short list to the
    // top, and rebuildRows inserts before it and never removes it.
    rows_->addStretch();
    scroll_->setWidget(rowsHost_);
    faces_->addWidget(scroll_);
    column->addWidget(facesHost, 1);

    // Connected before the fetch is asked for, so that no change announced by it can be missed.
    connect(repository_, &CallHistoryRepository::itemsChanged, this, &CallHistoryPanel::followCache);
    connect(&ActiveTheme::instance(), &ActiveTheme::changed, this, &CallHistoryPanel::render);
    repository_->fetchOnce();
    // Shows what the cache already holds. A panel opened later in the process can thus start with
    // rows instead of the loading face.
    calls_ = repository_->getFiltered(selectedFilter_);
    rebuildRows();
    render();
}

// Loading and error show only while there is nothing to list. With 12 calls at hand a failed load
// still gives "list". Since calls_ is already filtered, a filter without matches shows the loading
// face while a load is running.
QString CallHistoryPanel::face() const {
    if (repository_->isLoading() && calls_.isEmpty())
        return QStringLiteral("loading");
    if (repository_->hasError() && calls_.isEmpty())
        return QStringLiteral("error");
    if (calls_.isEmpty())
        return QStringLiteral("empty");
    return QStringLiteral("list");
}

// Counts the calls under the selected filter, not the whole cache: of 12 calls with 5 incoming,
// "incoming" shows 5.
QString CallHistoryPanel::countText() const {
    return QString::number(calls_.size()) + historyText(this, " calls", " مكالمات");
}

// Filters what the cache holds and asks for no new load. Choosing the selected filter again does
// nothing, which spares rebuilding the rows.
void CallHistoryPanel::selectFilter(const QString &filter) {
    if (filter == selectedFilter_)
        return;
    selectedFilter_ = filter;
    calls_ = repository_->getFiltered(selectedFilter_);
    rebuildRows();
    render();
}

// Serves both the header button and the retry button. It changes no widget itself: the panel
// follows when the repository's itemsChanged reaches followCache.
void CallHistoryPanel::refresh() {
    repository_->reset();
    repository_->fetchOnce(true);
}

// Reads the cache again with the present filter, so the user's choice survives a refresh.
void CallHistoryPanel::followCache() {
    calls_ = repository_->getFiltered(selectedFilter_);
    rebuildRows();
    render();
}

// Runs at each showing, not just the first. Rebuilding then also brings the day headings up to
// date, as they depend on today's date.
void CallHistoryPanel::showEvent(QShowEvent *) {
    // The holders above are known once the panel sits in its window.
    if (auto *holder = findAbove<BottomNavigationCubit>(this); holder && holder != permissionHolder_) {
        // Remembering the holder keeps later showings from connecting again. Qt::UniqueConnection
        // can't do that for a lambda. The QPointer turns null if the holder is destroyed.
        permissionHolder_ = holder;
        // The permission poll announces every answer; the rows change only with the permissions.
        connect(holder, &CubitBase::stateChanged, this, [this] {
            if (userPermissions() != rowsPermissions_)
                rebuildRows();
        });
    }
    // The showing may repeat with the same scope; the unique connection keeps followLanguage from
    // running several times per change.
    if (LocalizationsScope *scope = LocalizationsScope::of(this))
        connect(scope, &LocalizationsScope::changed, this, &CallHistoryPanel::followLanguage, Qt::UniqueConnection);
    rebuildRows();
    render();
}

// Rows need rebuilding because each tile and separator took its texts when it was made.
void CallHistoryPanel::followLanguage() {
    rebuildRows();
    render();
}

void CallHistoryPanel::changeEvent(QEvent *event) {
    // The rows place their own parts when the direction changes, so a render of the surroundings
    // is enough here.
    if (event->type() == QEvent::LayoutDirectionChange)
        render();
    QWidget::changeEvent(event);
}

// Gives an empty list when no holder is found above the panel, as can happen while the constructor
// runs, before the panel sits in its window. showEvent rebuilds the rows once the holder can be
// found.
QStringList CallHistoryPanel::userPermissions() const {
    auto *holder = findAbove<BottomNavigationCubit>(this);
    return holder ? holder->state().userPermissions : QStringList();
}

// Sets all that surrounds the rows from the present state, and leaves the rows alone. It can be
// called as often as needed.
void CallHistoryPanel::render() {
    const WorkspaceLook look = historyLook(this);
    title_->setText(historyText(this, "Call History", "سجل المكالمات"));
    count_->setText(countText());
    QPalette muted = count_->palette();
    muted.setColor(QPalette::WindowText, look.mutedText);
    count_->setPalette(muted);
    emptyHint_->setPalette(muted);
    static_cast<QLabel *>(findChild<QLabel *>(QStringLiteral("historyIcon")))->setPixmap([&] {
        // Sized in device pixels but painted in logical ones: at a ratio of 2 the pixmap is 60 by
        // 60, while the drawing below still counts to 30. Without the ratio the icon would look
        // blurred on dense screens.
        QPixmap tile(QSize(30, 30) * devicePixelRatioF());
        tile.setDevicePixelRatio(devicePixelRatioF());
        tile.fill(Qt::transparent);
        QPainter painter(&tile);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(CColors::withOpacity(historyGreen, 0.14));
        painter.drawRoundedRect(QRectF(0, 0, 30, 30), 8, 8);
        line_icon::paint(painter, QRectF(7, 7, 16, 16), phone_outline::history, historyGreen, 2.0);
        return tile;
    }());
    const QStringList labels = {historyText(this, "All", "الكل"), historyText(this, "In", "وارد"),
                                historyText(this, "Out", "صادر")};
    for (int i = 0; i < chips_.size(); ++i) {
        chips_.at(i)->setText(labels.at(i));
        chips_.at(i)->setSelected(chips_.at(i)->filter() == selectedFilter_);
    }
    refreshButton_->setLoading(repository_->isLoading());
    loadingText_->setText(historyText(this, "Loading...", "جاري التحميل..."));
    errorText_->setText(historyText(this, "Error loading calls", "خطأ في تحميل المكالمات"));
    errorRetry_->setText(historyText(this, "Retry", "إعادة المحاولة"));
    emptyTitle_->setText(historyText(this, "No calls", "لا توجد مكالمات"));
    emptyHint_->setText(historyText(this, "Your call history will appear here", "ستظهر مكالماتك هنا"));
    const QString shown = face();
    // Follows the order in which the constructor added the pages.
    faces_->setCurrentIndex(shown == u"loading" ? 0 : shown == u"error" ? 1 : shown == u"empty" ? 2 : 3);
}

// Throws away all rows and builds them anew from calls_. Callers must update calls_ first.
void CallHistoryPanel::rebuildRows() {
    // Stops at one item, the closing stretch.
    while (rows_->count() > 1) {
        QLayoutItem *item = rows_->takeAt(0);
        if (QWidget *row = item->widget()) {
            // deleteLater waits for the event loop, so the row is hidden now, or it would show
            // behind its successor. The delay also keeps a row alive when its own button's click
            // led here.
            row->hide();
            row->deleteLater();
        }
        // takeAt hands over the layout item, which is separate from the widget and must be freed
        // here.
        delete item;
    }
    const bool english = L10n::isEnglish(this);
    // Read once for the whole list, so that all headings are judged by the same day even if
    // midnight passes meanwhile.
    const QDate today = Clock::instance().now().date();
    const QStringList permissions = userPermissions();
    // Kept for the comparison in showEvent's connection: rows are rebuilt only when an announced
    // state differs from this.
    rowsPermissions_ = permissions;
    for (int i = 0; i < calls_.size(); ++i) {
        const CallHistoryItem &call = calls_.at(i);
        // A separator goes in before the tile of the call that needs it. Inserting at count() - 1
        // means just before the stretch: with 3 rows and the stretch, count() is 4 and the new row
        // becomes index 3.
        if (display::showsDateSeparator(calls_, i))
            rows_->insertWidget(
                rows_->count() - 1,
                new HistoryDateSeparator(display::dateSeparatorText(call.callDate, today, english), rowsHost_));
        auto *tile = new CompactCallTile(call, showCid_, english, rowsHost_);
        const QString number = call.phoneNumber.value_or(QString());
        // The listen button exists only if the call and the user's permissions yield an address.
        // It is added first, so a full row reads listen, copy, call.
        if (const std::optional<QString> address = display::listenAddress(call, permissions)) {
            QAbstractButton *listenButton = tile->addAction(
                phone_outline::headphones, HistoryActionButton::Style::listen, QStringLiteral("historyListen"));
            // The call and the address are captured by value, because calls_ may be replaced while
            // the row still stands.
            connect(listenButton, &QAbstractButton::clicked, this,
                    [this, call, address = *address] { listen(call, address); });
        }
        // Copying reveals the number on the clipboard, and calling by default puts it on the dial
        // pad. Without showCid neither button is made.
        if (showCid_) {
            QAbstractButton *copyButton = tile->addAction(phone_outline::copy, HistoryActionButton::Style::neutral,
                                                          QStringLiteral("historyCopy"));
            connect(copyButton, &QAbstractButton::clicked, this,
                    [number] { QGuiApplication::clipboard()->setText(number); });
            QAbstractButton *callButton =
                tile->addAction(phone_outline::phone, HistoryActionButton::Style::call, QStringLiteral("historyCall"));
            connect(callButton, &QAbstractButton::clicked, this, [this, number] { options_.onCall(number); });
        }
        rows_->insertWidget(rows_->count() - 1, tile);
    }
}

void CallHistoryPanel::listen(const CallHistoryItem &item, const QString &address) {
    // The title names the caller as the row does (without showCid, never by the number).
    const display::ListenFacts facts = display::listenFacts(item);
    CallListenDialog::show(this, item.callDate, address, facts.agent, facts.talkTime, shownDisplayName(item, showCid_),
                           facts.ringTime, facts.totalDuration);
}
