/*
 * Draws one CRM record as a gradient header over a column of field cards, inside a list that
 * reloads when pulled down. show() drives everything: it ends a finished pull, compares a joined
 * text of its inputs with the one last drawn, and rebuilds the whole page only when they differ.
 * The rebuild makes the header first, then one body: skeleton, error, empty notice or panels,
 * whose cards and rows are built in turn. The widgets are thrown away at each rebuild, so what
 * must outlast one, such as the number of cards shown, is kept in the scaffold. Taps, buttons and
 * long presses end in a call, an opened address or a copy.
 */
#include "Features/crm_features/shared/presentation/crm_detail_scaffold.h"

#include "Features/crm_features/shared/presentation/crm_buttons.h"
#include "Features/crm_features/shared/presentation/crm_icons.h"
#include "Features/crm_features/shared/presentation/crm_list_parts.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/crm_section_parts.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/routing/navigator.h"
#include "core/services/desktop_seams.h"
#include "core/theme/active_theme.h"
#include "core/utils/bidi_text.h"
#include "core/utils/run_detached.h"
#include "core/widgets/find_above.h"
#include "core/widgets/symbol_icon.h"

#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <memory>
#include <utility>

namespace {

// Writes the colour with its alpha first, so 1E1E1E at full opacity becomes #ff1e1e1e. The plain
// name() used for the palette's main colours drops the alpha, which would turn a soft tint or a
// translucent border solid.
QString detailCss(const QColor &color) { return color.name(QColor::HexArgb); }

// A row: taps run its action, a long press copies its value.
class DetailRowWidget : public QWidget {
public:
    // tap may be empty, for a row without an action; longPress is called without a check, so it
    // must be given.
    DetailRowWidget(std::function<void()> tap, std::function<void()> longPress, QWidget *parent)
        : QWidget(parent), tap_(std::move(tap)), longPress_(std::move(longPress)) {
        // Without single shot the timer would fire again every 500 ms while the button stays down
        // and copy the value each time.
        hold_.setSingleShot(true);
        hold_.setInterval(500);
        connect(&hold_, &QTimer::timeout, this, [this] {
            // Marks the press as used up, so that the release that follows does not run the tap as
            // well.
            held_ = true;
            longPress_();
        });
    }

protected:
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() != Qt::LeftButton)
            return;
        // Cleared at each press, or one long press would block later taps.
        held_ = false;
        hold_.start();
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() != Qt::LeftButton)
            return;
        // A press counts as held when the timer has fired, and also when it is not running at all,
        // as on a release with no press before it. Released after 200 ms the timer is still active
        // and the tap runs; after 700 ms it has fired and the tap is dropped.
        const bool wasHeld = held_ || !hold_.isActive();
        hold_.stop();
        // The position is relative to the row, so dragging off the row before letting go cancels
        // the tap.
        if (!wasHeld && tap_ && rect().contains(event->position().toPoint()))
            tap_();
    }

private:
    std::function<void()> tap_;
    std::function<void()> longPress_;
    QTimer hold_;
    bool held_ = false;
};

// Three blocks whose shade pulses while the record loads.
class DetailSkeleton : public QWidget {
public:
    explicit DetailSkeleton(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("detailSkeleton"));
        // Three blocks of 120 with two gaps of 14 make 388. paintEvent places the blocks at 0, 134
        // and 268, so the last one ends exactly at 388; change these numbers together.
        setMinimumHeight(3 * 120 + 2 * 14);
        pulse_.setStartValue(0.0);
        pulse_.setEndValue(1.0);
        pulse_.setDuration(2 * 1100); // 1100 ms each way
        // Runs until the skeleton is destroyed, which happens when the next page replaces it; the
        // animation is a member and goes with it.
        pulse_.setLoopCount(-1);
        pulse_.setEasingCurve(QEasingCurve::InOutSine);
        // The signal only asks for a repaint; paintEvent reads the current value itself.
        connect(&pulse_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        pulse_.start();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal t = pulse_.currentValue().toReal();
        // Folds one run from 0 to 1 into a rise and a fall: 0.25 and 0.75 both give 0.5, and both
        // ends give 0, so the endless loop restarts without a jump.
        const qreal phase = t < 0.5 ? t * 2 : 2 - t * 2; // there and back
        const bool dark = ActiveTheme::of().isDark();
        QColor shade = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
        // The alpha moves between 0.05 and 0.12; at phase 0.5 it is 0.085.
        shade.setAlphaF(float(0.05 + 0.07 * phase));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        for (int i = 0; i < 3; ++i)
            painter.drawRoundedRect(QRectF(0, i * 134, width(), 120), 18, 18);
    }

private:
    QVariantAnimation pulse_;
};

// The card fades in while rising by 8% of its height into its place, 380 ms, starting later the further down
// it is; a card gone or hidden by then just shows.
void startPanelEntrance(QWidget *card, qsizetype index) {
    // The card is made fully transparent at once, not when its delay is over, or it would show,
    // vanish and then fade in. The card owns the effect.
    auto *fade = new QGraphicsOpacityEffect(card);
    fade->setOpacity(0.0);
    card->setGraphicsEffect(fade);
    const int delay = crm_compact::panelEntranceDelayMs(index);
    card->setProperty("entranceDelay", delay);
    // The card is the timer's context, so a card deleted during the delay, for example by a
    // rebuild, cancels the callback and the captured pointer is not used.
    QTimer::singleShot(delay, card, [card] {
        // isVisible() is also false when a parent is hidden. The effect has to go here, since
        // without a motion to raise the opacity the card would stay invisible.
        if (!card->isVisible()) {
            card->setGraphicsEffect(nullptr);
            return;
        }
        // The card's own lift, kept apart from where the layout put it.
        auto lifted = std::make_shared<int>(0);
        auto *motion = new QVariantAnimation(card);
        motion->setDuration(380);
        motion->setStartValue(0.0);
        motion->setEndValue(1.0);
        // The animation itself runs evenly; the fade and the rise each apply their own curve to
        // the same t.
        QObject::connect(motion, &QVariantAnimation::valueChanged, card, [card, lifted](const QVariant &value) {
            const qreal t = value.toReal();
            // The effect is looked up at each step instead of being captured, because removing it
            // from the card deletes it.
            if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(card->graphicsEffect()))
                effect->setOpacity(QEasingCurve(QEasingCurve::OutQuad).valueForProgress(t));
            // The distance still to rise: a card 200 high starts 16 below its place and reaches 0
            // at the end.
            const int lift =
                qRound((1 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t)) * 0.08 * card->height());
            // Moves only by the change since the last step, keeping whatever position the layout
            // gave. Going from a lift of 16 to 10 moves the card up by 6.
            card->move(card->pos() + QPoint(0, lift - std::exchange(*lifted, lift)));
        });
        QObject::connect(motion, &QVariantAnimation::finished, card, [card, lifted] {
            // Dropping the effect ends the drawing through an offscreen picture, which is no
            // longer needed at full opacity.
            card->setGraphicsEffect(nullptr);
            card->move(card->pos() - QPoint(0, std::exchange(*lifted, 0)));
            // Back to exactly where the layout wants it, also after a relayout during the motion.
            if (QLayout *layout = card->parentWidget() ? card->parentWidget()->layout() : nullptr) {
                // If a relayout puts the card at y 100 while its lift is 10, the remaining steps
                // take it up to 90, so the layout has to place it once more. activate() does
                // nothing on a layout that counts as up to date, hence invalidate() first.
                layout->invalidate();
                layout->activate();
            }
        });
        motion->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

} // namespace

// onRefresh serves the pull, the header's refresh button and the error view's retry, and is called
// without a check, so it must not be empty. The floating bar is a child but not part of the
// column: it lies over the list and takes no room from it.
CrmDetailScaffold::CrmDetailScaffold(const crm_compact::Palette &palette, std::function<void()> onRefresh,
                                     QWidget *parent)
    : QWidget(parent), palette_(palette), onRefresh_(std::move(onRefresh)),
      scroll_(new crm_compact::PullList([this] { onRefresh_(); }, this)), bar_(new CrmFloatingBar(this)) {
    setObjectName(QStringLiteral("CrmDetailScaffold"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(scroll_, 1);
    scroll_->setIndicatorColor(palette.primary);
}

void CrmDetailScaffold::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The bar shares its parent with the list, so it is put back on top of it after a resize.
    bar_->raise();
}

// Gives 0 as long as no header has been built.
int CrmDetailScaffold::heroHeight() const { return hero_ ? hero_->height() : 0; }

void CrmDetailScaffold::show(const Inputs &in) {
    // Comes before the comparison below, because a reload that brings back the same data returns
    // early and would otherwise leave the pull's spinner turning.
    if (!in.isLoading)
        scroll_->reloadFinished();
    // Decides whether anything is redrawn. An input added to the page must be added here too, or a
    // change in it alone would leave the old page standing. The loading flag is part of it, so the
    // start and the end of a reload each redraw the page.
    QStringList signature{in.title,
                          in.subtitle,
                          in.avatarText,
                          in.statusLabel,
                          in.statusColor ? in.statusColor->name() : QString(),
                          in.visiblePhone,
                          in.callPhone,
                          in.email,
                          in.callName,
                          QString::number(in.isLoading),
                          QString::number(in.hasContent),
                          in.errorText};
    // The panel's key is repeated before each field, so a field that moves to another panel
    // changes the signature even with the same label and value.
    for (const crm_compact::DetailPanel &panel : in.panels)
        for (const crm_compact::DetailField &field : panel.fields)
            signature << panel.key << field.label << field.value;
    // The separator keeps neighbours apart: "ab" and "c" would otherwise join to the same text as
    // "a" and "bc". It also means the key is not empty even when all inputs are.
    const QString key = signature.join(QChar(0x1F));
    if (key == shown_)
        return;
    shown_ = key;
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("detailPage"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(16);
    hero_ = buildHero(in);
    column->addWidget(hero_);
    auto *body = new QWidget(page);
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(16, 0, 16, 0);
    bodyColumn->addWidget(buildBody(in));
    column->addWidget(body);
    // Takes up the spare height, so a short record stays at the top.
    column->addStretch(1);
    // The scroll area takes ownership of the new page and deletes the previous one with its
    // header, cards and running animations. Keep no pointers to widgets of an earlier page; hero_
    // was already replaced above.
    scroll_->setWidget(page);
    bar_->raise();
}

QWidget *CrmDetailScaffold::buildHero(const Inputs &in) {
    // The call number wins over the visible one, but only when it is more than blanks: "  " with a
    // visible " 555 " gives "555".
    const QString callNumber = !in.callPhone.trimmed().isEmpty() ? in.callPhone.trimmed() : in.visiblePhone.trimmed();
    const QString email = in.email.trimmed();
    auto *hero = new QWidget;
    hero->setObjectName(QStringLiteral("detailHero"));
    // The taller header makes room for the quick buttons. The condition mirrors the one that adds
    // them further down, so the two must change together.
    hero->setFixedHeight(callNumber.isEmpty() && email.isEmpty() ? 260 : 320);
    hero->setAttribute(Qt::WA_StyledBackground);
    // The rule names the header by its id, so the labels and buttons inside do not take on the
    // gradient and the rounded corners too.
    hero->setStyleSheet(QStringLiteral("QWidget#detailHero { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
                                       "stop:0 %1, stop:1 %2); border-bottom-left-radius: 28px; "
                                       "border-bottom-right-radius: 28px; }")
                            .arg(palette_.primary.name(), palette_.secondary.name()));
    auto *column = new QVBoxLayout(hero);
    column->setContentsMargins(8, 6, 8, 18);
    column->setSpacing(6);
    auto *bar = new QHBoxLayout;
    QToolButton *back = crm_compact::iconButton(CrmIcon::back, Qt::white, QStringLiteral("detailBack"), hero);
    // The navigator is looked up when the button is clicked, not while the page is built; without
    // one above, the click does nothing.
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (Navigator *navigator = findAbove<Navigator>(this))
            navigator->pop();
    });
    bar->addWidget(back);
    auto *barTitle = crm_list::elidedLabel(in.title, hero);
    barTitle->setObjectName(QStringLiteral("detailBarTitle"));
    barTitle->setStyleSheet(
        QStringLiteral("QLabel { color: white; font-size: 17px; font-weight: 600; background: transparent; }"));
    bar->addWidget(barTitle, 1);
    QToolButton *refresh =
        crm_compact::iconButton(CrmIcon::refresh, in.isLoading ? QColor(255, 255, 255, 110) : QColor(Qt::white),
                                QStringLiteral("detailRefresh"), hero);
    // The button cannot start a second reload while one runs. It comes back with the redraw that
    // show() makes once the loading flag changes.
    refresh->setEnabled(!in.isLoading);
    connect(refresh, &QAbstractButton::clicked, this, [this] { onRefresh_(); });
    bar->addWidget(refresh);
    column->addLayout(bar);
    column->addStretch(1);
    auto *avatar = new QLabel(crm_compact::avatarLetter(in.avatarText), hero);
    avatar->setObjectName(QStringLiteral("detailAvatar"));
    // The radius of 38 in the style is half of this size, which makes the square a circle.
    avatar->setFixedSize(76, 76);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(QStringLiteral("QLabel { background: white; color: %1; border-radius: 38px; font-size: 30px; "
                                         "font-weight: 700; }")
                              .arg(palette_.primary.name()));
    column->addWidget(avatar, 0, Qt::AlignHCenter);
    auto addLine = [&](const QString &text, const QString &style, const QString &name) {
        auto *label = crm_list::elidedLabel(text, hero);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("QLabel { %1 background: transparent; }").arg(style));
        column->addWidget(label);
    };
    addLine(in.title, QStringLiteral("color: white; font-size: 22px; font-weight: 700;"),
            QStringLiteral("detailTitle"));
    // A subtitle of blanks adds no line, whereas the title's line is added in any case.
    if (!in.subtitle.trimmed().isEmpty())
        addLine(in.subtitle, QStringLiteral("color: rgba(255,255,255,0.85); font-size: 13px;"),
                QStringLiteral("detailSubtitle"));
    // A blank status draws no pill, even if a colour was given; a status without a colour gets a
    // white dot.
    if (const QString status = in.statusLabel.trimmed(); !status.isEmpty()) {
        const QColor dot = in.statusColor.value_or(QColor(Qt::white));
        // The dot is an icon, not a font's circle glyph.
        auto *pill = new QFrame(hero);
        pill->setObjectName(QStringLiteral("detailStatus"));
        pill->setStyleSheet(
            QStringLiteral("QFrame#detailStatus { border-radius: 12px; background: rgba(255,255,255,0.2); }"));
        auto *line = new QHBoxLayout(pill);
        line->setContentsMargins(12, 3, 12, 3);
        line->setSpacing(6);
        line->addWidget(symbol_icon::label(SymbolIcon::dot, 10, dot, pill));
        auto *words = new QLabel(status, pill);
        // Record text is shown as it is: something like <b> appears as typed and is not read as
        // markup.
        words->setTextFormat(Qt::PlainText);
        words->setStyleSheet(QStringLiteral("QLabel { color: white; font-size: 12px; font-weight: 600; }"));
        line->addWidget(words);
        column->addWidget(pill, 0, Qt::AlignHCenter);
    }
    if (!callNumber.isEmpty() || !email.isEmpty()) {
        auto *actions = new QHBoxLayout;
        actions->setSpacing(12);
        actions->addStretch(1);
        auto quick = [&](CrmIcon icon, const QString &text, const QString &name, std::function<void()> run) {
            auto *button = new QToolButton(hero);
            button->setObjectName(name);
            button->setText(text);
            button->setIcon(crmIconSet(icon, 18, Qt::white, devicePixelRatioF()));
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setCursor(Qt::PointingHandCursor);
            button->setStyleSheet(
                QStringLiteral("QToolButton { color: white; font-weight: 600; padding: 8px 18px; "
                               "border-radius: 16px; background: rgba(255,255,255,0.22); border: none; }"));
            connect(button, &QAbstractButton::clicked, this, std::move(run));
            actions->addWidget(button);
        };
        // Copied because the click comes long after this method has returned, when the inputs it
        // refers to may be gone.
        const QString name = in.callName;
        if (!callNumber.isEmpty())
            quick(CrmIcon::phone, QStringLiteral("Call"), QStringLiteral("quickCall"),
                  [callNumber, name] { placeCall(callNumber, name); });
        if (!email.isEmpty()) {
            // Built from parts, so the value is taken literally: a "?" in it stays in the path,
            // where parsing one joined text would begin a query there.
            QUrl mail;
            mail.setScheme(QStringLiteral("mailto"));
            mail.setPath(email);
            quick(CrmIcon::mail, QStringLiteral("Email"), QStringLiteral("quickEmail"),
                  [this, mail] { launch(this, mail); });
        }
        actions->addStretch(1);
        column->addLayout(actions);
    }
    return hero;
}

QWidget *CrmDetailScaffold::buildBody(const Inputs &in) {
    // Resets the count before a body is chosen, so a skeleton, error or empty notice leaves it at
    // 0 and the next panels all come in animated. From 3 cards straight to 5, only those at
    // positions 3 and 4 do.
    const qsizetype shownBefore = std::exchange(cardsShown_, 0);
    // The order of the checks matters: loading comes before an error, and both apply only without
    // content, so a record already shown is not replaced by a skeleton or an error while it
    // reloads or when that fails.
    if (in.isLoading && !in.hasContent) {
        bodyKind_ = QStringLiteral("skeleton");
        return new DetailSkeleton(nullptr);
    }
    if (!in.errorText.isEmpty() && !in.hasContent) {
        bodyKind_ = QStringLiteral("error");
        QWidget *view = crm_compact::errorState(
            palette_, in.errorText, [this] { onRefresh_(); }, nullptr, QStringLiteral("Could not load details"));
        view->setObjectName(QStringLiteral("detailError"));
        return view;
    }
    // Also reached when nothing is loading, no error was given and there is no content.
    if (in.panels.isEmpty()) {
        bodyKind_ = QStringLiteral("empty");
        QWidget *view = crm_compact::emptyState(palette_, QStringLiteral("Nothing to show yet"),
                                                QStringLiteral("This record does not have any populated fields."));
        view->setObjectName(QStringLiteral("detailEmpty"));
        return view;
    }
    bodyKind_ = QStringLiteral("panels");
    auto *cards = new QWidget;
    cards->setObjectName(QStringLiteral("detailPanels"));
    auto *column = new QVBoxLayout(cards);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // A redraw keeps the cards already shown in place; only cards at new positions come in.
    for (qsizetype i = 0; i < in.panels.size(); ++i) {
        // The card is made without a parent; adding it to the column gives it one.
        QWidget *card = panelCard(in.panels.at(i), in.callName);
        column->addWidget(card);
        if (i >= shownBefore)
            startPanelEntrance(card, i);
    }
    cardsShown_ = in.panels.size();
    return cards;
}

QWidget *CrmDetailScaffold::panelCard(const crm_compact::DetailPanel &panel, const QString &callName) {
    const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of());
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("detailPanelCard"));
    card->setStyleSheet(
        QStringLiteral("QFrame#detailPanelCard { background: %1; border: 1px solid %2; border-radius: 18px; }")
            .arg(detailCss(ActiveTheme::of().isDark() ? QColor(0x1E, 0x1E, 0x1E) : QColor(Qt::white)),
                 detailCss(look.border)));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 8);
    column->setSpacing(4);
    auto *header = new QHBoxLayout;
    auto *badge = new QLabel(card);
    badge->setFixedSize(32, 32);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(crm_compact::glyph(crm_compact::iconForPanel(panel.key), 18, Qt::white, devicePixelRatioF()));
    badge->setStyleSheet(
        QStringLiteral("QLabel { border-radius: 10px; background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
                       "stop:0 %1, stop:1 %2); }")
            .arg(palette_.primary.name(), palette_.secondary.name()));
    header->addWidget(badge);
    auto *title = new QLabel(card);
    title->setTextFormat(Qt::PlainText);
    title->setText(panel.title);
    title->setObjectName(QStringLiteral("panelTitle"));
    title->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 15px; font-weight: 700; background: transparent; }")
            .arg(palette_.primary.name()));
    crm_page::alignToStart(title);
    header->addWidget(title, 1);
    auto *count = new QLabel(QString::number(panel.fields.size()), card);
    count->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 9px; padding: 1px 8px; "
                                        "font-size: 11px; font-weight: 600; }")
                             .arg(palette_.primary.name(), detailCss(palette_.softTint())));
    header->addWidget(count);
    column->addLayout(header);
    // A line is drawn below each row but the last: of three fields, the first two get one.
    for (qsizetype i = 0; i < panel.fields.size(); ++i)
        column->addWidget(detailRow(panel.fields[i], i + 1 < panel.fields.size(), callName));
    return card;
}

// Gives a row at most one action, which then serves the tap, the button at the end and the
// underlined look of the value. A row without an action still copies its value on a long press.
QWidget *CrmDetailScaffold::detailRow(const crm_compact::DetailField &field, bool divider, const QString &callName) {
    const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of());
    std::function<void()> action;
    crm_compact::Glyph actionIcon = crm_compact::Glyph::call;
    // The callbacks check this pointer, which turns null when the scaffold is destroyed, and then
    // do nothing.
    QPointer<CrmDetailScaffold> self(this);
    // Actions and copying use the value as stored; the direction marks added further down are for
    // the label only and must not reach the clipboard or a dialled number.
    const QString value = field.value;
    // The first match wins: a value that passes more than one of these tests is treated as a phone
    // number first, then as an email, then as a link.
    if (field.isPhone()) {
        action = [self, value, callName] {
            if (self)
                placeCall(value, callName);
        };
    } else if (field.isEmail()) {
        actionIcon = crm_compact::Glyph::send;
        action = [self, value] {
            QUrl mail;
            mail.setScheme(QStringLiteral("mailto"));
            mail.setPath(value);
            if (self)
                launch(self, mail);
        };
    } else if (field.isLink()) {
        actionIcon = crm_compact::Glyph::openLink;
        action = [self, value] {
            if (self)
                launch(self, QUrl(crm_compact::normalizeUrl(value)));
        };
    }
    // The action is copied here, not moved, because the style, the button and its click below
    // still need it.
    auto *row = new DetailRowWidget(
        action,
        [self, value] {
            if (self)
                copyToClipboard(self, value);
        },
        nullptr);
    row->setObjectName(QStringLiteral("detailRow"));
    row->setProperty("fieldKey", field.key.value_or(QString()));
    row->setAttribute(Qt::WA_StyledBackground);
    if (divider)
        row->setStyleSheet(
            QStringLiteral("QWidget#detailRow { border-bottom: 1px solid %1; }").arg(detailCss(look.border)));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 10, 0, 10);
    line->setSpacing(12);
    auto *icon = new QLabel(row);
    icon->setFixedSize(34, 34);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(crm_compact::glyph(crm_compact::iconForFieldByKey(field.key, field.label), 18, palette_.primary,
                                       devicePixelRatioF()));
    icon->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 10px; border: none; }")
                            .arg(detailCss(palette_.softTint())));
    line->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *label = new QLabel(row);
    label->setTextFormat(Qt::PlainText);
    label->setText(field.label.toUpper());
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 10px; font-weight: 700; letter-spacing: 1px; "
                                        "border: none; background: transparent; }")
                             .arg(detailCss(look.mutedText)));
    crm_page::alignToStart(label);
    texts->addWidget(label);
    auto *text = new QLabel(row);
    text->setObjectName(QStringLiteral("detailValue"));
    text->setTextFormat(Qt::PlainText);
    // A number or an address reads left to right in Arabic too; a name keeps its own script's direction.
    text->setText(firstStrongIsolated(value));
    text->setWordWrap(true);
    text->setAttribute(Qt::WA_TransparentForMouseEvents); // a tap reaches the row: action or long-press copy
    text->setStyleSheet(
        action ? QStringLiteral("QLabel { color: %1; font-size: 14px; font-weight: 600; "
                                "text-decoration: underline; border: none; background: transparent; }")
                     .arg(palette_.primary.name())
               : QStringLiteral("QLabel { color: %1; font-size: 14px; border: none; background: transparent; }")
                     .arg(detailCss(look.text)));
    // Other fields are cut after about four lines: with a line spacing of 17 the limit is 72.
    // Multiline fields grow as far as their text needs.
    if (!field.isMultiline())
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * 4 + 4);
    crm_page::alignToStart(text);
    texts->addWidget(text);
    line->addLayout(texts, 1);
    if (action) {
        auto *button = new QToolButton(row);
        button->setObjectName(QStringLiteral("rowAction"));
        button->setIcon(QIcon(crm_compact::glyph(actionIcon, 18, palette_.primary, devicePixelRatioF())));
        button->setIconSize(QSize(18, 18));
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(
            QStringLiteral("QToolButton { background: %1; border-radius: 10px; border: none; padding: 7px; }")
                .arg(detailCss(palette_.softTint())));
        // The button handles its own mouse events, so a click on it does not reach the row as well
        // and the action runs once.
        connect(button, &QAbstractButton::clicked, row, action);
        line->addWidget(button, 0, Qt::AlignVCenter);
    }
    return row;
}

// Trims both texts and does nothing for a number of blanks, so callers may pass the record's value
// unchecked.
void CrmDetailScaffold::placeCall(const QString &number, const QString &displayName) {
    const QString trimmed = number.trimmed();
    if (trimmed.isEmpty())
        return;
    crm_section::placeHiddenNumberCall(trimmed, displayName.trimmed());
}

void CrmDetailScaffold::launch(QWidget *view, const QUrl &address) {
    // An address that cannot be formed from the record's value is no fault of the device: nothing is asked.
    if (!address.isValid()) {
        // Its kind (such as mailto) when the address has one: the notice never ends on nothing.
        const QString scheme = address.scheme().trimmed();
        // An address without a scheme gives "Could not open the address"; one that has it gives,
        // for instance, "Could not open mailto".
        crm_page::showBar(
            view, QStringLiteral("Could not open ") + (scheme.isEmpty() ? QStringLiteral("the address") : scheme),
            false);
        return;
    }
    // The desktop answers only whether something took the address. No opener, or none for this kind of address
    // (no mail program, browser or map), means the device cannot do it.
    if (DesktopSeams::openExternalUrl(address))
        return;
    // Reached only when the address was well formed but nothing took it; a successful opening
    // shows no message.
    MessageBarRequest request;
    request.text = QStringLiteral("Action unavailable on this device");
    request.background = crm_colors::red;
    request.duration = std::chrono::seconds(4);
    crm_page::showRequest(view, request);
}

// Replaces what the clipboard held with the text exactly as given, blanks at its ends included,
// and confirms it for one second.
void CrmDetailScaffold::copyToClipboard(QWidget *view, const QString &text) {
    QGuiApplication::clipboard()->setText(text);
    MessageBarRequest request;
    request.text = QStringLiteral("Copied");
    request.background = crm_colors::green;
    request.duration = std::chrono::seconds(1);
    crm_page::showRequest(view, request);
}
