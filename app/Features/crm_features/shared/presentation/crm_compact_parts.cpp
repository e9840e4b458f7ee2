/*
 * Builds the compact contact and lead pages from shared pieces: a gradient header, a strip of
 * status chips, cards that can be swiped, empty and error views, and a list that reloads when
 * pulled down. A Palette gives the pieces their colours and, in the header, the words, so one set
 * of widgets serves both sections. Data goes in through constructors and the show methods, and
 * user actions come back out through the callbacks handed over at construction. The owner reports
 * the end of its work: a swiped card waits for an answer, and PullList keeps its indicator until
 * reloadFinished is called.
 */
#include "Features/crm_features/shared/presentation/crm_compact_parts.h"

#include "Features/crm_features/shared/presentation/crm_buttons.h"
#include "Features/crm_features/shared/presentation/crm_icons.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/crm_section_parts.h"
#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/routing/navigator.h"
#include "core/theme/active_theme.h"
#include "core/utils/bidi_text.h"
#include "core/widgets/custom_scaffold.h"
#include "core/widgets/find_above.h"
#include "core/widgets/line_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollEvent>
#include <QScroller>
#include <QScrollerProperties>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace crm_compact {

namespace {

// Returns the SVG body of the glyphs drawn here, or null for the others, which glyph() then takes
// from the shared icon set. A new Glyph needs a case either here or in sharedIcon, otherwise it
// shows as the generic icon.
const char *ownOutline(Glyph icon) {
    switch (icon) {
    case Glyph::mobile:
        return R"(<rect x="7" y="2.5" width="10" height="19" rx="2"/><path d="M11 18.5h2"/>)";
    case Glyph::fax:
        return R"(<rect x="6" y="3.5" width="12" height="6"/><rect x="3.5" y="9.5" width="17" height="8" rx="1.5"/><rect x="7" y="15" width="10" height="5.5"/>)";
    case Glyph::company:
        return R"(<path d="M4 20.5V5.5l8-2v17M12 8.5h8v12M3 20.5h18M7 8h2M7 12h2M7 16h2M15.5 12h1.5M15.5 16h1.5"/>)";
    case Glyph::industry:
        return R"(<path d="M3.5 20.5V11l5 3v-3l5 3v-3l5 3V4.5h2v16zM3 20.5h18"/>)";
    case Glyph::rating:
        return R"(<path d="M12 3.5l2.6 5.3 5.9.9-4.3 4.1 1 5.8L12 16.8l-5.2 2.8 1-5.8-4.3-4.1 5.9-.9z"/>)";
    case Glyph::department:
        return R"(<rect x="9" y="3.5" width="6" height="5" rx="1"/><rect x="3" y="15.5" width="6" height="5" rx="1"/><rect x="15" y="15.5" width="6" height="5" rx="1"/><path d="M12 8.5v3.5M6 15.5V12h12v3.5"/>)";
    case Glyph::web:
        return R"(<circle cx="12" cy="12" r="8.5"/><path d="M3.5 12h17M12 3.5c2.5 2.5 3.5 5.5 3.5 8.5s-1 6-3.5 8.5M12 3.5C9.5 6 8.5 9 8.5 12s1 6 3.5 8.5"/>)";
    case Glyph::birthday:
        return R"(<rect x="4" y="11" width="16" height="9.5" rx="1.5"/><path d="M4 15c2.7 1.5 5.3 1.5 8 0s5.3-1.5 8 0M8 11V8M12 11V8M16 11V8M8 5.5v.1M12 5.5v.1M16 5.5v.1"/>)";
    case Glyph::send:
        return R"(<path d="M20.5 3.5l-17 7 7 2.5 2.5 7zM10.5 13l10-9.5"/>)";
    case Glyph::skype:
        return R"(<circle cx="12" cy="12" r="8.5"/><path d="M15 9c-.5-1-1.7-1.5-3-1.5-1.8 0-3 .9-3 2.2 0 3 6 1.6 6 4.6 0 1.3-1.3 2.2-3 2.2-1.5 0-2.7-.6-3.2-1.7"/>)";
    case Glyph::money:
        return R"(<rect x="2.5" y="6" width="19" height="12" rx="2"/><circle cx="12" cy="12" r="2.7"/><path d="M6 9.5v.1M18 14.5v.1"/>)";
    case Glyph::people:
        return R"(<circle cx="9" cy="8" r="3.3"/><path d="M2.5 20a6.5 6.5 0 0 1 13 0M16 4.8a3.3 3.3 0 0 1 0 6.4M18 14a6.5 6.5 0 0 1 3.5 6"/>)";
    case Glyph::leads:
        return R"(<circle cx="12" cy="12" r="8.5"/><circle cx="12" cy="12" r="4.5"/><circle cx="12" cy="12" r=".8"/>)";
    case Glyph::customFields:
        return R"(<path d="M4 6h10M18 6h2M4 12h4M12 12h8M4 18h12M20 18h0"/><circle cx="16" cy="6" r="2"/><circle cx="10" cy="12" r="2"/><circle cx="18" cy="18" r="2"/>)";
    case Glyph::panel:
        return R"(<rect x="3.5" y="4" width="17" height="16" rx="2"/><path d="M3.5 9h17M8 13h8M8 16.5h5"/>)";
    case Glyph::openLink:
        return R"(<path d="M14 4h6v6M20 4l-9 9M18 14v4.5a1.5 1.5 0 0 1-1.5 1.5h-11A1.5 1.5 0 0 1 4 18.5v-11A1.5 1.5 0 0 1 5.5 6H10"/>)";
    default:
        return nullptr;
    }
}

// Asked only for glyphs that ownOutline doesn't know, so a case added for a glyph that has an
// outline there would have no effect.
CrmIcon sharedIcon(Glyph icon) {
    switch (icon) {
    case Glyph::call:
        return CrmIcon::phone;
    case Glyph::email:
        return CrmIcon::mail;
    case Glyph::job:
        return CrmIcon::work;
    case Glyph::location:
        return CrmIcon::place;
    case Glyph::source:
        return CrmIcon::source;
    case Glyph::status:
        return CrmIcon::status;
    case Glyph::language:
        return CrmIcon::language;
    case Glyph::person:
        return CrmIcon::person;
    case Glyph::note:
        return CrmIcon::notes;
    default:
        return CrmIcon::generic;
    }
}

// The eight-digit form keeps the alpha, which a plain name() would drop: red 0xEF4444 with alpha
// 26 becomes #1aef4444, and Qt style sheets read the first pair as the alpha.
QString css(const QColor &color) { return color.name(QColor::HexArgb); }

// Gives the look of the moment. Colours written into a style sheet from it stay as they are until
// that style sheet is set again.
WorkspaceLook look() { return WorkspaceLook::of(ActiveTheme::of()); }

// A 40 × 40 translucent square on the header, opaque white when filled; its icon turns while spinning.
class GlassIconButton : public QAbstractButton {
public:
    GlassIconButton(CrmIcon icon, bool filled, QWidget *parent)
        : QAbstractButton(parent), icon_(icon), filled_(filled), turn_(new QVariantAnimation(this)) {
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        turn_->setStartValue(0.0);
        turn_->setEndValue(360.0);
        turn_->setDuration(800);
        turn_->setLoopCount(-1);
        // The animated value isn't stored anywhere else; each tick asks for a repaint, and
        // paintEvent reads the angle from the animation.
        connect(turn_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    // Safe to call repeatedly with the same value: a running turn isn't restarted, so the icon
    // doesn't jump back when the header is shown again during one load. Stopping also rewinds to
    // 0, so the next turn begins upright.
    void setSpinning(bool spinning) {
        if (spinning && turn_->state() != QAbstractAnimation::Running)
            turn_->start();
        if (!spinning && turn_->state() == QAbstractAnimation::Running) {
            turn_->stop();
            turn_->setCurrentTime(0);
        }
        update();
    }
    bool isSpinning() const { return turn_->state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1.0 : 0.5);
        painter.setPen(QPen(QColor(255, 255, 255, 90), 1));
        painter.setBrush(filled_ ? QColor(Qt::white) : QColor(255, 255, 255, 50));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        // Moves the origin to the middle of the 40 px square, so that the rotation turns the icon
        // about its own centre; the icon then spans -10 to 10 both ways.
        painter.translate(20, 20);
        if (isSpinning())
            painter.rotate(turn_->currentValue().toReal());
        const QColor ink = filled_ ? QColor(0x1F, 0x29, 0x37) : QColor(Qt::white);
        painter.drawPixmap(QRectF(-10, -10, 20, 20), crmIcon(icon_, 20, ink, devicePixelRatioF()), QRectF());
    }

private:
    CrmIcon icon_;
    bool filled_;
    QVariantAnimation *turn_;
};

// The style is a list of declarations that must end with a semicolon, since another declaration is
// appended right after it.
QLabel *textLabel(const QString &text, const QString &style, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText); // names and messages come from the server
    label->setText(text);
    label->setStyleSheet(QStringLiteral("QLabel { %1 background: transparent; }").arg(style));
    return label;
}

// Renders for the parent's pixel ratio, so the icon stays sharp on dense screens; without a parent
// it falls back to a ratio of 1.
QLabel *glyphLabel(Glyph icon, int size, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setPixmap(glyph(icon, size, color, parent ? parent->devicePixelRatioF() : 1.0));
    label->setFixedSize(size, size);
    return label;
}

// The radius of 44 is half the side of 88, which turns the square label into a circle. A change of
// one needs a change of the other.
QWidget *tintedCircle(const QPixmap &icon, const QColor &fill, const QColor &border, QWidget *parent) {
    auto *circle = new QLabel(parent);
    circle->setFixedSize(88, 88);
    circle->setAlignment(Qt::AlignCenter);
    circle->setPixmap(icon);
    circle->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 44px; }")
                              .arg(css(fill), css(border)));
    return circle;
}

// Hands back the view and, through column, its layout. The stretch added here is only the upper
// half of the centring: the caller has to add another one after its last widget, or the content
// sinks to the bottom.
QWidget *centredColumn(QWidget *parent, const QString &name, QVBoxLayout **column) {
    auto *view = new QWidget(parent);
    view->setObjectName(name);
    *column = new QVBoxLayout(view);
    (*column)->setContentsMargins(24, 24, 24, 24);
    (*column)->setSpacing(10);
    (*column)->addStretch(1);
    return view;
}

} // namespace

QColor Palette::softTint() const {
    QColor tint = primary;
    tint.setAlphaF(0.1f);
    return tint;
}

QColor Palette::borderTint() const {
    QColor tint = primary;
    tint.setAlphaF(0.25f);
    return tint;
}

// The palette is built on the first call and lives until the program ends, so references to it
// stay valid. The values go in by position: two colours, glyph, title, subtitle, then the noun for
// one and for many.
const Palette &Palette::contacts() {
    static const Palette palette{QColor(0x10, 0xB9, 0x81),
                                 QColor(0x05, 0x96, 0x69),
                                 Glyph::people,
                                 QStringLiteral("Contacts"),
                                 QStringLiteral("Your trusted relationships"),
                                 QStringLiteral("contact"),
                                 QStringLiteral("contacts")};
    return palette;
}

const Palette &Palette::leads() {
    static const Palette palette{QColor(0x63, 0x66, 0xF1),
                                 QColor(0x8B, 0x5C, 0xF6),
                                 Glyph::leads,
                                 QStringLiteral("Leads"),
                                 QStringLiteral("Track and convert your prospects"),
                                 QStringLiteral("lead"),
                                 QStringLiteral("leads")};
    return palette;
}

// An outline from this file wins; only when there is none does the shared icon set supply the
// picture.
QPixmap glyph(Glyph icon, int size, const QColor &color, qreal devicePixelRatio) {
    if (const char *outline = ownOutline(icon))
        return line_icon::pixmap(outline, size, color, devicePixelRatio, 1.8);
    return crmIcon(sharedIcon(icon), size, color, devicePixelRatio);
}

// An absent or unreadable colour comes back as nullopt, which lets the chips and cards fall back
// to the palette with value_or. fromRgba keeps the alpha byte, whereas the QColor constructor that
// takes a QRgb would ignore it.
std::optional<QColor> colorOf(const std::optional<QString> &hexText) {
    const std::optional<quint32> argb = parseHexColor(hexText);
    return argb ? std::optional<QColor>(QColor::fromRgba(*argb)) : std::nullopt;
}

bool isDark() { return ActiveTheme::of().isDark(); }

// Installs the page's layout, so the page must not have one yet: Qt refuses a second layout on the
// same widget. The zero margins let the scaffold reach the page's edges.
void scaffoldPage(QWidget *page, QWidget *appBar, std::function<QWidget *(QWidget *)> build) {
    auto *scaffold = new CustomScaffold({appBar, std::move(build), {}}, page);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scaffold);
}

// The parent is needed here, as its pixel ratio is read without a check, unlike in glyphLabel.
QToolButton *iconButton(CrmIcon icon, const QColor &color, const QString &name, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(crmIconSet(icon, 22, color, parent->devicePixelRatioF()));
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; padding: 4px; }"));
    return button;
}

// Calls changed on each state change of the BottomNavigationCubit above the view, but not for the
// state it already has. The holder is remembered in a property of the view, so calling this again
// doesn't connect twice to the same one. With no holder above, nothing is recorded and a later
// call, once the view is in place, can still succeed. The connection ends with the view.
void followPermissions(QWidget *view, std::function<void()> changed) {
    auto *holder = findAbove<BottomNavigationCubit>(view);
    if (!holder || view->property("permissionSource").value<QObject *>() == holder)
        return;
    view->setProperty("permissionSource", QVariant::fromValue<QObject *>(holder));
    QObject::connect(holder, &CubitBase::stateChanged, view, [changed] { changed(); });
}

// nullopt means that there is no Navigator above the widget and nothing was pushed, which the
// caller can tell apart from a pushed page whose task is still running. In that case build is
// never called.
std::optional<QCoro::Task<std::any>> pushPage(const QWidget *from, std::function<QWidget *()> build) {
    Navigator *navigator = findAbove<Navigator>(from);
    if (!navigator)
        return std::nullopt;
    return navigator->push(std::make_shared<Route>(std::move(build)));
}

// Lays out the buttons, the title row and the count line. The count stays empty and the buttons
// keep their default state until show() is called. onRefresh and onAdd are called without a check,
// so both have to be set.
HeroHeader::HeroHeader(const Palette &palette, std::function<void()> onRefresh, std::function<void()> onAdd,
                       QWidget *parent)
    : QWidget(parent), palette_(palette) {
    setObjectName(QStringLiteral("crmHeroHeader"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 18, 20);
    column->setSpacing(14);
    auto *buttons = new QHBoxLayout;
    back_ = new GlassIconButton(CrmIcon::back, false, this);
    back_->setObjectName(QStringLiteral("heroBackButton"));
    // The navigator is looked up on the click, not at construction, when the header may not yet
    // sit inside a page.
    connect(back_, &QAbstractButton::clicked, this, [this] {
        if (Navigator *navigator = findAbove<Navigator>(this))
            navigator->pop();
    });
    refresh_ = new GlassIconButton(CrmIcon::refresh, false, this);
    refresh_->setObjectName(QStringLiteral("heroRefreshButton"));
    connect(refresh_, &QAbstractButton::clicked, this, [onRefresh] { onRefresh(); });
    add_ = new GlassIconButton(CrmIcon::plus, true, this);
    add_->setObjectName(QStringLiteral("heroAddButton"));
    connect(add_, &QAbstractButton::clicked, this, [onAdd] { onAdd(); });
    buttons->addWidget(back_);
    buttons->addStretch(1);
    buttons->addWidget(refresh_);
    buttons->addSpacing(8);
    buttons->addWidget(add_);
    column->addLayout(buttons);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    auto *badge = new QLabel(this);
    badge->setFixedSize(48, 48);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(glyph(palette_.icon, 26, Qt::white, devicePixelRatioF()));
    badge->setStyleSheet(QStringLiteral("QLabel { background: rgba(255,255,255,0.2); border-radius: 14px; }"));
    titleRow->addWidget(badge);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(
        textLabel(palette_.title, QStringLiteral("color: white; font-size: 24px; font-weight: 700;"), this));
    titles->addWidget(
        textLabel(palette_.subtitle, QStringLiteral("color: rgba(255,255,255,0.85); font-size: 13px;"), this));
    titleRow->addLayout(titles, 1);
    column->addLayout(titleRow);
    count_ = textLabel(QString(),
                       QStringLiteral("color: white; font-size: 12px; font-weight: 600; padding: 4px 12px; "
                                      "border-radius: 12px; background: rgba(255,255,255,0.2);"),
                       this);
    count_->setObjectName(QStringLiteral("heroCount"));
    column->addWidget(count_, 0, Qt::AlignLeading);
}

// Brings the header in line with the page's state and may be called as often as that changes. It
// has to run with the header already in the widget tree, because the back button shows only if a
// Navigator is found above and has something to pop. A load disables the refresh button, so it
// can't be started again from there. The count reads "1 contact", but "0 contacts" and "2
// contacts".
void HeroHeader::show(int count, bool isLoading, bool canAdd) {
    const Navigator *navigator = findAbove<Navigator>(this);
    back_->setVisible(navigator && navigator->canPop());
    refresh_->setEnabled(!isLoading);
    // The cast holds because the constructor made this button a GlassIconButton. qobject_cast is
    // no option, as that class has no Q_OBJECT.
    static_cast<GlassIconButton *>(refresh_)->setSpinning(isLoading);
    add_->setVisible(canAdd);
    count_->setText(QString::number(count) + QLatin1Char(' ') +
                    (count == 1 ? palette_.singularNoun : palette_.pluralNoun));
}

QString HeroHeader::countText() const { return count_->text(); }

void HeroHeader::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, palette_.primary);
    gradient.setColorAt(1, palette_.secondary);
    QPainterPath shape;
    // The shape starts 28 px above the widget, which pushes the upper rounded corners out of
    // sight: the header is square at the top and rounded at the bottom only.
    shape.addRoundedRect(QRectF(rect()).adjusted(0, -28, 0, 0), 28, 28);
    painter.fillPath(shape, gradient);
    // The two circles reach past the header, so they are clipped to its shape. In a header 360 px
    // wide, the first has its centre at 330 and a radius of 90, and is cut off at the right edge.
    painter.setClipPath(shape);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 22));
    painter.drawEllipse(QPointF(width() - 30, 20), 90, 90);
    painter.drawEllipse(QPointF(width() * 0.35, height() + 30), 70, 70);
}

// Starts hidden, so that the empty row takes no room on the page until show() has something to put
// in it.
StatusFilters::StatusFilters(const Palette &palette, Actions actions, QWidget *parent)
    : QWidget(parent), palette_(palette), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("crmStatusFilters"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    hide();
}

// Rebuilds the row from scratch, but only when its content has changed. The content is summed up
// in one string and compared with the last one, so repeated calls with the same state keep the
// chips and the strip's scroll position.
void StatusFilters::show(const QList<StatusOption> &options, const QList<int64_t> &selected, bool isLoading,
                         const QString &errorText) {
    QStringList parts{QString::number(isLoading), errorText};
    for (const StatusOption &option : options)
        parts << QString::number(option.id) + option.label;
    // The asterisk keeps a selected id apart from an option. With option 3 "New" selected, no load
    // and no error, the signature is "0||3New|*3".
    for (int64_t id : selected)
        parts << QStringLiteral("*") + QString::number(id);
    const QString signature = parts.join(QLatin1Char('|'));
    if (signature == shown_)
        return;
    shown_ = signature;
    QLayout *row = layout();
    // takeAt only takes the item out of the layout; the widget and the item are both left to the
    // caller and have to be deleted separately.
    while (QLayoutItem *item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const WorkspaceLook colours = look();
    // Without options there are three cases: a spinner during a load, the error with a Retry
    // button, or an empty row, which is hidden. Once there are options the chips are shown
    // instead, even while a load runs or an error is set.
    if (options.isEmpty()) {
        if (isLoading) {
            row->addWidget(crm_page::spinner(20, palette_.primary, this));
        } else if (!errorText.isEmpty()) {
            auto *error = textLabel(errorText, QStringLiteral("color: #EF4444; font-size: 12px;"), this);
            error->setObjectName(QStringLiteral("statusError"));
            error->setWordWrap(true);
            row->addWidget(error);
            auto *retry = crm_page::textButton(QStringLiteral("Retry"), this);
            retry->setObjectName(QStringLiteral("statusRetry"));
            connect(retry, &QAbstractButton::clicked, this, [this] { actions_.retry(); });
            row->addWidget(retry);
        }
        setVisible(isLoading || !errorText.isEmpty());
        return;
    }
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Both scroll bars are off, so the strip is moved by dragging it, through the QScroller set up
    // below.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(40);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
    // Has no parent at first; setWidget hands it to the scroll area, which then deletes it along
    // with its chips.
    auto *strip = new QWidget;
    strip->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *chips = new QHBoxLayout(strip);
    chips->setContentsMargins(0, 2, 0, 2);
    chips->setSpacing(8);
    // Captures by reference, which is fine as it is only called within this method. The click
    // handler outlives the method and therefore holds its own copy of tap.
    auto chip = [&](const QString &label, CrmIcon icon, bool on, const QColor &fill, std::function<void()> tap) {
        auto *button = new QPushButton(crmIconSet(icon, 14, on ? QColor(Qt::white) : colours.text),
                                       crm_text::onButton(label), strip);
        button->setObjectName(QStringLiteral("statusChip"));
        button->setCheckable(true);
        button->setChecked(on);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(
            on ? QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 16px; "
                                "padding: 6px 14px; font-weight: 600; }")
                     .arg(css(fill))
               : QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 16px; "
                                "padding: 6px 14px; }")
                     .arg(css(colours.panel), css(colours.text), css(colours.border)));
        connect(button, &QAbstractButton::clicked, this, [tap] { tap(); });
        chips->addWidget(button);
    };
    // An empty selection counts as no filter, so "All" is lit exactly when no status is selected.
    chip(QStringLiteral("All"), CrmIcon::grid, selected.isEmpty(), palette_.primary, [this] { actions_.selectAll(); });
    for (const StatusOption &option : options) {
        // The id is copied into the handler, since the option itself belongs to the caller's list
        // and may be gone by the time of the click.
        const int64_t id = option.id;
        chip(option.label, CrmIcon::status, selected.contains(id), option.color.value_or(palette_.primary),
             [this, id] { actions_.toggle(id); });
    }
    chips->addStretch(1);
    scroll->setWidget(strip);
    scroll->setWidgetResizable(true);
    row->addWidget(scroll);
    setVisible(true);
}

// Reads the labels back as the user sees them, "All" included: a status "R&D" is stored on its
// button as "R&&D" and returned as "R&D". The list is empty while a spinner, an error or nothing
// is shown.
QStringList StatusFilters::chipTexts() const {
    QStringList texts;
    for (const QPushButton *chip : findChildren<QPushButton *>(QStringLiteral("statusChip")))
        texts << crm_text::ofButton(chip->text());
    return texts;
}

// The face is placed by hand in setOffset and not by a layout, which would pull it back into place
// during a swipe. The style names the face by its id because QLabel is a QFrame too: a plain
// QFrame rule would put the border round each label on the card.
SwipeCard::SwipeCard(Gestures gestures, QWidget *parent)
    : QWidget(parent), gestures_(std::move(gestures)), face_(new QFrame(this)) {
    face_->setObjectName(QStringLiteral("cardFace"));
    face_->setStyleSheet(
        QStringLiteral("QFrame#cardFace { background: %1; border: 1px solid %2; border-radius: 16px; }")
            .arg(css(isDark() ? QColor(0x1E, 0x1E, 0x1E) : QColor(Qt::white)), css(look().border)));
    setCursor(Qt::PointingHandCursor);
}

// Builds the card's content once from the inputs; there is no update, so changed data needs a new
// card. All of it goes onto the face and not onto the card itself, so that it moves along with a
// swipe.
ListCard::ListCard(const Palette &palette, const Inputs &inputs, Actions actions, QWidget *parent)
    : SwipeCard(actions.gestures, parent) {
    setObjectName(QStringLiteral("crmListCard"));
    setAccessibleName(inputs.title);
    const WorkspaceLook colours = look();
    QFrame *faceFrame = face();
    auto *row = new QHBoxLayout(faceFrame);
    row->setContentsMargins(14, 12, 10, 12);
    row->setSpacing(12);
    auto *avatar = new QLabel(avatarLetter(inputs.avatarText), faceFrame);
    avatar->setObjectName(QStringLiteral("cardAvatar"));
    avatar->setFixedSize(46, 46);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(
        QStringLiteral("QLabel { color: white; font-size: 18px; font-weight: 700; border-radius: 14px; "
                       "background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); }")
            .arg(palette.primary.name(), palette.secondary.name()));
    row->addWidget(avatar, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *title =
        textLabel(inputs.title, QStringLiteral("color: %1; font-size: 15px; font-weight: 700;").arg(css(colours.text)),
                  faceFrame);
    title->setObjectName(QStringLiteral("cardTitle"));
    title->setMinimumWidth(40);
    // With the horizontal size hint ignored, a long title is cut to the room left beside the
    // status instead of making the card wider than the list.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleRow->addWidget(title, 1);
    // A label of nothing but spaces counts as no status, and no pill is added.
    if (const QString status = inputs.statusLabel.trimmed(); !status.isEmpty()) {
        QColor pill = inputs.statusColor.value_or(palette.primary);
        QColor fill = pill, border = pill;
        fill.setAlphaF(0.14f);
        border.setAlphaF(0.35f);
        auto *label = textLabel(status,
                                QStringLiteral("color: %1; font-size: 11px; font-weight: 600; padding: 2px 8px; "
                                               "border-radius: 9px; border: 1px solid %2; background: %3;")
                                    .arg(css(pill), css(border), css(fill)),
                                faceFrame);
        label->setObjectName(QStringLiteral("cardStatus"));
        titleRow->addWidget(label, 0);
    }
    column->addLayout(titleRow);
    // Shows at most the first three fields; mid() simply returns fewer when the list is shorter.
    for (const CardField &field : inputs.fields.mid(0, 3)) {
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(glyphLabel(field.icon, 14, colours.mutedText, faceFrame));
        auto *text = textLabel(firstStrongIsolated(field.text),
                               QStringLiteral("color: %1; font-size: 12px;").arg(css(colours.mutedText)), faceFrame);
        text->setObjectName(QStringLiteral("cardLine"));
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(text, 1);
        column->addLayout(line);
    }
    row->addLayout(column, 1);
    // Hides the free function of the same name inside this constructor. These buttons take their
    // own presses, so a click on one doesn't also reach the card as a tap.
    auto iconButton = [this](CrmIcon icon, const QColor &color, const QString &tip, const QString &name) {
        auto *button = new QToolButton(face());
        button->setObjectName(name);
        button->setIcon(crmIconSet(icon, 20, color, devicePixelRatioF()));
        button->setIconSize(QSize(20, 20));
        button->setToolTip(tip);
        button->setCursor(Qt::PointingHandCursor);
        button->setAutoRaise(true);
        return button;
    };
    if (inputs.showAction) {
        // An invalid colour stands for "none given" and falls back to the palette.
        action_ = iconButton(CrmIcon::phone, inputs.actionColor.isValid() ? inputs.actionColor : palette.primary,
                             inputs.actionTooltip, QStringLiteral("cardAction"));
        connect(action_, &QAbstractButton::clicked, this, [run = actions.action] { run(); });
        row->addWidget(action_);
    }
    if (inputs.showEdit) {
        edit_ = iconButton(CrmIcon::edit, palette.primary, QStringLiteral("Edit"), QStringLiteral("cardEdit"));
        connect(edit_, &QAbstractButton::clicked, this, [run = actions.edit] { run(); });
        row->addWidget(edit_);
    }
    // The card has no layout of its own, so nothing passes the face's height on to the list. It
    // has to be set by hand, here and again on each resize.
    setMinimumHeight(faceFrame->sizeHint().height());
}

QStringList ListCard::lineTexts() const {
    QStringList texts;
    for (const QLabel *line : findChildren<QLabel *>(QStringLiteral("cardLine")))
        texts << line->text();
    return texts;
}

// The face doesn't follow the card by itself. Setting the same offset again gives it the new width
// and height without disturbing a swipe in progress.
void SwipeCard::resizeEvent(QResizeEvent *) {
    setMinimumHeight(face_->sizeHint().height());
    setOffset(offset_);
}

// The offset is the distance moved towards the start edge and is positive in both directions of
// writing: 50 puts the face at x = -50 in a left-to-right layout and at x = 50 in a right-to-left
// one.
void SwipeCard::setOffset(qreal offset) {
    offset_ = offset;
    const int shift = int(isRightToLeft() ? offset : -offset);
    face_->setGeometry(shift, 0, width(), height());
    update();
}

// Presses on the face and its labels aren't handled there and come up to the card. Their positions
// are relative to the card, which stays still while the face moves. A new press is refused as long
// as the last swipe awaits its answer.
void SwipeCard::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || waiting_)
        return;
    pressed_ = true;
    dragging_ = false;
    pressX_ = event->position().x();
}

void SwipeCard::mouseMoveEvent(QMouseEvent *event) {
    if (!pressed_)
        return;
    const qreal dx = event->position().x() - pressX_;
    // Turns the movement into a distance towards the start edge: 60 px to the left gives 60 in a
    // left-to-right layout and -60 in a right-to-left one.
    const qreal towardsStart = isRightToLeft() ? dx : -dx;
    // The first 8 px don't count, so a slightly unsteady tap remains a tap. Past them the drag
    // goes on even if the pointer returns, and the clamp below stops the face at its resting
    // place. Without a swipe handler no drag ever starts.
    if (!dragging_ && gestures_.swipe && towardsStart > 8)
        dragging_ = true;
    if (dragging_)
        setOffset(qMax<qreal>(0, towardsStart));
}

// Decides between a tap, a swipe given up and a completed one. A press that never became a drag is
// a tap, provided it ends on the card.
void SwipeCard::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    if (!dragging_) {
        if (rect().contains(event->position().toPoint()) && gestures_.tap)
            gestures_.tap();
        return;
    }
    dragging_ = false;
    // A swipe counts from 35 % of the width: on a card 360 px wide, 120 px lets the face slide
    // back, and 130 px goes through.
    if (offset_ < width() * 0.35) {
        setOffset(0);
        return;
    }
    // Set before the callback runs, because the answer may come within the call itself and clears
    // the flag again.
    waiting_ = true;
    setOffset(width());
    // The answer may come long after the swipe, when the list has already deleted this card; the
    // QPointer is then null and the answer is dropped. A removed card only hides itself and is not
    // deleted here. Any other answer brings the face back.
    QPointer<SwipeCard> self(this);
    gestures_.swipe([self](bool removed) {
        if (!self)
            return;
        self->waiting_ = false;
        if (removed)
            self->hide();
        else
            self->setOffset(0);
    });
}

void SwipeCard::paintEvent(QPaintEvent *) {
    // At rest the face covers the whole card, so there is nothing behind it to paint.
    if (offset_ <= 0)
        return;
    // What the swipe uncovers.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient red(rect().topLeft(), rect().topRight());
    red.setColorAt(0, swipeFrom_);
    red.setColorAt(1, swipeTo_);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    painter.fillPath(shape, red);
    const bool rtl = isRightToLeft();
    // The bin and the word stand at the edge that the swipe uncovers. On a card 360 px wide the
    // mark spans 248 to 344, with the bin from 324 and the word ending at 318, 6 px before it.
    // Right-to-left, the mark spans 16 to 112.
    const QRectF mark = rtl ? QRectF(16, 0, 96, height()) : QRectF(width() - 112, 0, 96, height());
    painter.setPen(Qt::white);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    // Beside the bin whichever the direction: the painter would mirror a plain right alignment away from it.
    if (swipeWord_)
        painter.drawText(mark.adjusted(0, 0, -26, 0), Qt::AlignAbsolute | Qt::AlignVCenter | Qt::AlignRight,
                         QStringLiteral("Delete"));
    painter.drawPixmap(QRectF(mark.right() - 20, height() / 2.0 - 10, 20, 20),
                       crmIcon(CrmIcon::trash, 20, Qt::white, devicePixelRatioF()), QRectF());
}

QWidget *emptyState(const Palette &palette, const QString &title, const QString &message, QWidget *parent) {
    QVBoxLayout *column = nullptr;
    QWidget *view = centredColumn(parent, QStringLiteral("crmEmptyState"), &column);
    const WorkspaceLook colours = look();
    column->addWidget(tintedCircle(crmIcon(CrmIcon::contacts, 40, palette.primary, view->devicePixelRatioF()),
                                   palette.softTint(), palette.borderTint(), view),
                      0, Qt::AlignHCenter);
    auto *heading =
        textLabel(title, QStringLiteral("color: %1; font-size: 18px; font-weight: 700;").arg(css(colours.text)), view);
    heading->setObjectName(QStringLiteral("emptyTitle"));
    column->addWidget(heading, 0, Qt::AlignHCenter);
    auto *body = textLabel(message, QStringLiteral("color: %1; font-size: 13px;").arg(css(colours.mutedText)), view);
    body->setObjectName(QStringLiteral("emptyMessage"));
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignCenter);
    column->addWidget(body);
    // Balances the stretch that centredColumn put on top, which keeps the content in the middle.
    column->addStretch(1);
    return view;
}

QWidget *errorState(const Palette &palette, const QString &message, std::function<void()> retry, QWidget *parent,
                    const QString &title) {
    QVBoxLayout *column = nullptr;
    QWidget *view = centredColumn(parent, QStringLiteral("crmErrorState"), &column);
    const WorkspaceLook colours = look();
    const QColor error(0xEF, 0x44, 0x44);
    column->addWidget(tintedCircle(crmIcon(CrmIcon::alert, 40, error, view->devicePixelRatioF()),
                                   QColor(0xEF, 0x44, 0x44, 26), QColor(0xEF, 0x44, 0x44, 64), view),
                      0, Qt::AlignHCenter);
    column->addWidget(
        textLabel(title, QStringLiteral("color: %1; font-size: 18px; font-weight: 700;").arg(css(colours.text)), view),
        0, Qt::AlignHCenter);
    auto *body = textLabel(message, QStringLiteral("color: %1; font-size: 13px;").arg(css(colours.mutedText)), view);
    body->setObjectName(QStringLiteral("errorMessage"));
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignCenter);
    column->addWidget(body);
    auto *button = new CrmFilledButton(CrmIcon::refresh, QStringLiteral("Try again"), view);
    button->setObjectName(QStringLiteral("tryAgainButton"));
    button->setAccent(palette.primary);
    // The handler keeps its own copy of retry and calls it without a check, so it has to be set.
    // The view stays as it is after the click; replacing it is up to the caller.
    QObject::connect(button, &QAbstractButton::clicked, view, [retry] { retry(); });
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

// Stretches on both sides keep the spinner and its text together in the middle of the row.
QWidget *loadMoreFooter(const Palette &palette, QWidget *parent) {
    auto *footer = new QWidget(parent);
    footer->setObjectName(QStringLiteral("crmLoadMoreFooter"));
    auto *row = new QHBoxLayout(footer);
    row->addStretch(1);
    row->addWidget(crm_page::spinner(16, palette.primary, footer));
    row->addWidget(textLabel(QStringLiteral("Loading more\u2026"),
                             QStringLiteral("color: %1; font-size: 12px;").arg(css(look().mutedText)), footer));
    row->addStretch(1);
    return footer;
}

QLineEdit *searchBar(const QString &hint, std::function<void(const QString &)> typed, std::function<void()> cleared,
                     QWidget *parent) {
    return crm_section::searchField(QStringLiteral("crmSearchBar"), hint, QColor(0x9C, 0xA3, 0xAF), std::move(typed),
                                    std::move(cleared), parent);
}

// Lets the list be dragged with the pointer and watches the drag for a pull. viewportEvent sets
// armed_ once the pull is long enough, and the state handler below acts on it when the drag ends.
PullList::PullList(std::function<void()> refresh, QWidget *parent) : QScrollArea(parent), refresh_(std::move(refresh)) {
    setObjectName(QStringLiteral("crmPullList"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
    QScroller *scroller = QScroller::scroller(viewport());
    QScrollerProperties drag = scroller->scrollerProperties();
    // Allows the pull even if the list is too short to scroll; otherwise a page with one card
    // couldn't be reloaded this way.
    drag.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                         QVariant::fromValue(QScrollerProperties::OvershootAlwaysOn));
    drag.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                         QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    // Presses reach the cards at once, so that a sideways drag is the card's swipe and a hold is a long press.
    drag.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0);
    // scrollerProperties() returned a copy, so the changes above take effect only with this call.
    scroller->setScrollerProperties(drag);
    // A pull past the top reloads once the finger (or mouse) lets go.
    connect(scroller, &QScroller::stateChanged, this, [this](QScroller::State state) {
        // Each drag starts unarmed, so a pull left over from an earlier one can't set off a
        // reload. On release the flag is cleared before the reload, as several state changes may
        // follow and only the first may act on it.
        if (state == QScroller::Dragging)
            armed_ = false;
        if (state != QScroller::Dragging && state != QScroller::Pressed && armed_) {
            armed_ = false;
            pullToRefresh();
        }
    });
}

// Shows the indicator and starts the reload. The indicator stays until the owner calls
// reloadFinished, which is therefore needed after a failed reload too. Another pull in the
// meantime keeps the same indicator but calls refresh_ again. Without a refresh callback nothing
// happens.
void PullList::pullToRefresh() {
    if (!refresh_)
        return;
    if (!indicator_) {
        // A child of the scroll area and not of its content, so it stays in place while the cards
        // move beneath it.
        indicator_ = new QWidget(this);
        indicator_->setObjectName(QStringLiteral("pullIndicator"));
        indicator_->setFixedSize(40, 40);
        indicator_->setAttribute(Qt::WA_StyledBackground);
        indicator_->setStyleSheet(QStringLiteral("QWidget#pullIndicator { background: %1; border-radius: 20px; }")
                                      .arg(css(isDark() ? QColor(0x2A, 0x2A, 0x2A) : QColor(Qt::white))));
        auto *centre = new QVBoxLayout(indicator_);
        centre->setContentsMargins(10, 10, 10, 10);
        centre->addWidget(crm_page::spinner(20, indicatorColor_, indicator_));
        placeIndicator();
        indicator_->show();
    }
    // Comes last, so that a reload that ends within this very call finds the indicator and can
    // remove it.
    refresh_();
}

// Does nothing when no indicator is shown, so it can also follow loads that no pull started.
// Clearing the pointer lets the next pull build a new one.
void PullList::reloadFinished() {
    if (!indicator_)
        return;
    indicator_->deleteLater();
    indicator_ = nullptr;
}

void PullList::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    placeIndicator();
}

// Centres the indicator 12 px below the top: in a list 360 px wide it stands at x = 160. It has no
// layout to place it, so each resize calls this again. raise() keeps it above the viewport.
void PullList::placeIndicator() {
    if (!indicator_)
        return;
    indicator_->move((width() - indicator_->width()) / 2, 12);
    indicator_->raise();
}

// Arms the reload when the list is at its very top and is pulled down further than pullDistance;
// an overshoot at the top is negative. Only a drag counts, so a list that is flung and bounces at
// the top doesn't reload. Once armed, moving back before letting go changes nothing. The event
// still has to go to the base class, which does the scrolling.
bool PullList::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::Scroll) {
        const auto *scroll = static_cast<QScrollEvent *>(event);
        if (QScroller::scroller(viewport())->state() == QScroller::Dragging && verticalScrollBar()->value() == 0 &&
            scroll->overshootDistance().y() < -pullDistance)
            armed_ = true;
    }
    return QScrollArea::viewportEvent(event);
}

} // namespace crm_compact
