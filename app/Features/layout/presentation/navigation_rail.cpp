/*
 * Draws the workspace's side rail by hand and turns clicks on it into section changes. The rail
 * builds its rows from the groups that the permissions yield, then pushes collapse, selection and
 * panel state down into them, and the rows paint from that state. A click only emits a section to
 * the section cubit; the highlight comes back through followSection(), so no row selects itself.
 * Nothing is built until the first setPermissions() or setCollapsed(), and a later rebuild
 * replaces all rows but carries the groups' open states over by label.
 */
#include "Features/layout/presentation/navigation_rail.h"

#include "Features/layout/presentation/dispose_later.h"
#include "Features/layout/presentation/workspace_look.h"
#include "Features/layout/presentation/workspace_sections.h"
#include "core/theme/active_theme.h"
#include "core/theme/c_colors.h"
#include "core/widgets/progress_animation.h"

#include <QEnterEvent>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <map>

namespace {

constexpr int railItemHeight = 40;
constexpr int railIconSize = 20;

// The name doubles as a row's key: followSection() selects the plain row whose object name equals
// the one made here for the current section.
QString railObjectName(DashboardSection section) { return QStringLiteral("railEntry:") + sectionName(section); }

// The brand tile and, in the expanded rail, the product name; 64 px high with a bottom border.
class RailHeader : public QWidget {
public:
    RailHeader(bool railCollapsed, QWidget *parent) : QWidget(parent), railCollapsed_(railCollapsed) {
        setFixedHeight(64);
        setObjectName(QStringLiteral("railHeader"));
    }
    void setRailCollapsed(bool collapsed) {
        railCollapsed_ = collapsed;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(QRect(0, height() - 1, width(), 1), look.border);
        const int tile = railCollapsed_ ? 28 : 32;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Expanded, the 32 px tile sits 20 px from the side and (64 - 32) / 2 = 16 px from the
        // top, with a 20 px glyph. Collapsed, the 28 px tile is centred across the rail and its
        // glyph is 16 px.
        QRectF tileRect(railCollapsed_ ? (width() - tile) / 2.0 : 20, (height() - tile) / 2.0, tile, tile);
        // Painter coordinates are not mirrored for right-to-left, so the tile is moved to the
        // other side by hand.
        if (rtl && !railCollapsed_)
            tileRect.moveRight(width() - 20);
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.brand);
        painter.drawRoundedRect(tileRect, 8, 8);
        const int glyph = tile - 12;
        painter.drawPixmap(QPointF(tileRect.center().x() - glyph / 2.0, tileRect.center().y() - glyph / 2.0),
                           workspaceIcon(WorkspaceIcon::phone, glyph, CColors::white, devicePixelRatioF(), 2.0));
        if (railCollapsed_)
            return;
        QFont font = this->font();
        font.setBold(true);
        font.setPixelSize(18);
        painter.setFont(font);
        painter.setPen(look.text);
        QRectF textRect = rect();
        if (rtl)
            textRect.setRight(tileRect.left() - 10);
        else
            textRect.setLeft(tileRect.right() + 10);
        // AlignAbsolute makes left and right literal. Without it Qt would swap them in a
        // right-to-left layout, on top of the choice already made here.
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                         QStringLiteral("Kivora"));
    }

private:
    bool railCollapsed_;
};

// A group's heading. Unlike the painted rows it is a plain label, so its colour and alignment are
// stored values that have to be renewed when the theme or the layout direction changes.
class RailCaption : public QLabel {
public:
    RailCaption(const QString &text, QWidget *parent) : QLabel(text, parent) {
        // applyCollapsed() and restyle() find the captions by this name.
        setObjectName(QStringLiteral("railCaption"));
        setContentsMargins(14, 14, 14, 4);
        QFont font = this->font();
        font.setPixelSize(11);
        font.setBold(true);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
        setFont(font);
        // The colour is copied once from the theme in effect; restyle() puts in the new one after
        // a change of theme.
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, WorkspaceLook::of(ActiveTheme::of(this)).mutedText);
        setPalette(palette);
        alignToStart();
    }

protected:
    void changeEvent(QEvent *event) override {
        // The stored alignment is absolute, so it does not turn with the layout direction by
        // itself.
        if (event->type() == QEvent::LayoutDirectionChange)
            alignToStart();
        QLabel::changeEvent(event);
    }

private:
    // The captions are English text, which QLabel would keep on the left; they follow the rail's side.
    void alignToStart() {
        setAlignment(Qt::AlignVCenter | Qt::AlignAbsolute | (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
    }
};

} // namespace

// NavItem

NavItem::NavItem(WorkspaceIcon icon, const QString &label, bool railCollapsed, QWidget *parent)
    : QAbstractButton(parent), icon_(icon), railCollapsed_(railCollapsed),
      highlight_(new ProgressAnimation(std::chrono::milliseconds(200), this)),
      chevronTurn_(new ProgressAnimation(std::chrono::milliseconds(180), this)) {
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // Both animations only feed paintEvent(), so each step needs no more than a repaint.
    connect(highlight_, &ProgressAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(chevronTurn_, &ProgressAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void NavItem::setSelected(bool selected) {
    // followSection() calls this on all rows at every change; the guard keeps the rows that stay
    // as they are from starting their fade again.
    if (selected_ == selected)
        return;
    // The flag flips at once, so the next paint has the new ink and font weight, while the tint
    // behind them fades over 200 ms.
    selected_ = selected;
    highlight_->animateTo(selected);
}

void NavItem::setChevron(bool shown, bool open) {
    chevronShown_ = shown;
    chevronTurn_->animateTo(open);
    // Covers a change of shown alone, which leaves the turn where it is.
    update();
}

void NavItem::setRailCollapsed(bool collapsed) {
    if (railCollapsed_ == collapsed)
        return;
    railCollapsed_ = collapsed;
    // sizeHint() changes between 188 and 52 px of width, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QSize NavItem::sizeHint() const { return {railCollapsed_ ? 52 : 188, railItemHeight}; }

void NavItem::enterEvent(QEnterEvent *event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void NavItem::leaveEvent(QEvent *event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Paints in layers from the back: hover, selection tint, icon, label, chevron. A collapsed row
// ends after the icon. Each position is worked out for both layout directions, since the painter
// mirrors nothing.
void NavItem::paintEvent(QPaintEvent *) {
    const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(Qt::NoPen);
    if (hovered_) {
        painter.setBrush(look.hover);
        painter.drawRoundedRect(box, 10, 10);
    }
    const qreal on = highlight_->value();
    if (on > 0) {
        // The fade scales the tint's own alpha: at 0.5 the row shows half of the theme's opacity,
        // and at 1 all of it.
        painter.setBrush(CColors::withOpacity(look.brandTint, look.brandTint.alphaF() * on));
        painter.drawRoundedRect(box, 10, 10);
    }
    const QColor ink = selected_ ? look.brand : look.text;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // In a row 188 px wide the icon starts at 14, or at 188 - 14 - 20 = 154 from right to left; in
    // a collapsed row of 52 px it is centred at 16.
    const qreal iconX = railCollapsed_ ? (width() - railIconSize) / 2.0 : (rtl ? width() - 14 - railIconSize : 14);
    painter.drawPixmap(QPointF(iconX, (height() - railIconSize) / 2.0),
                       workspaceIcon(icon_, railIconSize, ink, devicePixelRatioF()));
    if (railCollapsed_)
        return;
    QFont font = this->font();
    font.setPixelSize(14);
    font.setWeight(selected_ ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(ink);
    const int chevronSpace = chevronShown_ ? 28 : 8;
    // The label takes what the icon and the chevron leave. In a row 188 px wide with a chevron it
    // runs from 46 to 160, and the chevron is drawn from 164 to 180. From right to left it runs
    // from 28 to 142, 12 px short of the icon at 154. Longer text is elided to this width.
    QRectF textRect(rtl ? chevronSpace : 14 + railIconSize + 12, 0, width() - (14 + railIconSize + 12) - chevronSpace,
                    height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(textRect.width())));
    if (!chevronShown_)
        return;
    const int chevron = 16;
    painter.save();
    // The origin moves to the chevron's centre, so that it turns in place.
    painter.translate(rtl ? 8 + chevron / 2.0 : width() - 8 - chevron / 2.0, height() / 2.0);
    // Closed, the arrow points along the reading direction, and open it points down. Left to right
    // it goes from 0 to 90 degrees; right to left it starts at 180 and ends at -90 + 180 = 90.
    painter.rotate((rtl ? -1 : 1) * 90 * chevronTurn_->value() + (rtl ? 180 : 0));
    painter.drawPixmap(QPointF(-chevron / 2.0, -chevron / 2.0),
                       workspaceIcon(WorkspaceIcon::chevronRight, chevron, ink, devicePixelRatioF()));
    painter.restore();
}

// ExpandableNavItem

ExpandableNavItem::ExpandableNavItem(const WorkspacePermissions::RailEntry &entry, bool railCollapsed, QWidget *parent)
    : QWidget(parent), entry_(entry), railCollapsed_(railCollapsed) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The header is always built in its expanded form, because setRailCollapsed() hides it
    // whenever the rail is collapsed.
    header_ = new NavItem(entry.icon, entry.label, false, this);
    header_->setObjectName(QStringLiteral("railGroup:") + entry.label);
    layout->addWidget(header_);
    // A click on the header only folds or unfolds the group; sections are chosen by the children.
    connect(header_, &QAbstractButton::clicked, this, [this] { setExpanded(!expanded_, true); });
    childBox_ = new QWidget(this);
    childLayout_ = new QVBoxLayout(childBox_);
    auto *childLayout = childLayout_;
    childLayout->setSpacing(2);
    for (const WorkspacePermissions::RailEntry &child : entry.children) {
        auto *item = new NavItem(child.icon, child.label, railCollapsed, childBox_);
        item->setObjectName(railObjectName(child.target));
        // Copied, because the lambda outlives the entry that the loop refers to.
        const DashboardSection target = child.target;
        connect(item, &QAbstractButton::clicked, this, [this, target] { Q_EMIT selected(target); });
        childLayout->addWidget(item);
        // Kept in the order of entry_.children; setSection() pairs the two lists by index.
        children_.push_back(item);
    }
    layout->addWidget(childBox_);
    open_ = new ProgressAnimation(std::chrono::milliseconds(200), this);
    connect(open_, &ProgressAnimation::valueChanged, this, [this] {
        // In the collapsed rail the children stay fully shown, so an animation step must not clip
        // or hide them.
        if (railCollapsed_)
            return;
        const int full = childBox_->sizeHint().height();
        // The group unfolds by raising the box's height limit. Three children want 3 * 40 + 2 * 2
        // = 124 px, so at 0.5 the box may take 62. At 0 it is hidden altogether.
        childBox_->setMaximumHeight(int(full * open_->value()));
        childBox_->setVisible(open_->value() > 0);
    });
    // Comes last, as it uses the header, the children, their layout and the animation made above.
    setRailCollapsed(railCollapsed);
}

// In the collapsed rail there is no header and the children's icons stand alone; the open state
// stays for when the rail expands again.
void ExpandableNavItem::setRailCollapsed(bool collapsed) {
    railCollapsed_ = collapsed;
    header_->setVisible(!collapsed);
    childLayout_->setContentsMargins(collapsed ? 0 : 16, 0, 0, 0);
    for (NavItem *child : children_)
        child->setRailCollapsed(collapsed);
    if (collapsed) {
        // Ends a fold that is under way; the box is then shown in full, whatever expanded_ says.
        open_->stop();
        childBox_->setMaximumHeight(QWIDGETSIZE_MAX);
        childBox_->setVisible(true);
    } else {
        // Applies the state kept while the rail was collapsed, without animation, and puts the
        // box's height limit back in line with it.
        setExpanded(expanded_, false);
    }
}

void ExpandableNavItem::setExpanded(bool expanded, bool animate) {
    expanded_ = expanded;
    header_->setChevron(true, expanded);
    // While the rail is collapsed only the state and the hidden header's chevron are updated;
    // setRailCollapsed(false) applies the state to the box later.
    if (railCollapsed_)
        return;
    if (animate) {
        open_->animateTo(expanded);
    } else {
        open_->setValue(expanded ? 1.0 : 0.0);
        // Set after setValue(), whose change handler may put a measured height here. An open group
        // at rest has no limit, so it can grow with its content.
        childBox_->setMaximumHeight(expanded ? QWIDGETSIZE_MAX : 0);
        childBox_->setVisible(expanded);
    }
}

void ExpandableNavItem::restoreExpanded(bool expanded) {
    // Marks the state as settled, so that the first setSection() after a rebuild does not replace
    // it with its own default.
    expandedRead_ = true;
    setExpanded(expanded, false);
}

void ExpandableNavItem::setSection(DashboardSection section) {
    const bool active = entry_.highlights(section);
    header_->setSelected(active);
    for (size_t i = 0; i < children_.size(); ++i)
        children_[i]->setSelected(entry_.children[i].highlights(section));
    // The first section announced decides the state: open if the section is in this group, closed
    // if not. After that a section can only open the group, never close it, so moving elsewhere
    // leaves it open. A group folded by hand while its section is current stays folded until a
    // section inside it is announced again.
    if (!expandedRead_) {
        expandedRead_ = true;
        setExpanded(active, false);
    } else if (active && !expanded_) {
        setExpanded(true, true);
    }
}

// PhonePanelPeekButton

PhonePanelPeekButton::PhonePanelPeekButton(QWidget *parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("phonePanelPeekButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void PhonePanelPeekButton::setState(bool railCollapsed, bool panelExpanded) {
    railCollapsed_ = railCollapsed;
    panelExpanded_ = panelExpanded;
    const QString label = panelExpanded ? QStringLiteral("Hide phone panel") : QStringLiteral("Show phone panel");
    setText(label);
    setToolTip(label);
    setAccessibleName(label);
    // sizeHint() depends on railCollapsed_, so the flag is set first. The size may change here,
    // which is why the rail calls placePhoneButton() after each setState().
    setFixedSize(sizeHint());
    update();
}

QSize PhonePanelPeekButton::sizeHint() const { return railCollapsed_ ? QSize(52, 52) : QSize(180, 44); }

void PhonePanelPeekButton::paintEvent(QPaintEvent *) {
    const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = panelExpanded_ ? look.brand : look.text;
    painter.setPen(QPen(panelExpanded_ ? CColors::withOpacity(look.brand, 0.4) : look.border, 1));
    painter.setBrush(panelExpanded_ ? look.brandTint : look.page);
    // The half pixel inset puts the 1 px border on pixel centres, so it stays inside the widget
    // and is not smeared over two rows of pixels.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    const WorkspaceIcon icon = panelExpanded_ ? WorkspaceIcon::phoneOff : WorkspaceIcon::phoneInTalk;
    const int size = 20;
    if (railCollapsed_) {
        painter.drawPixmap(QPointF((width() - size) / 2.0, (height() - size) / 2.0),
                           workspaceIcon(icon, size, ink, devicePixelRatioF()));
        return;
    }
    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    const int textWidth = painter.fontMetrics().horizontalAdvance(text());
    // Icon, gap and text are centred as one block. With a text of 100 px in the 180 px button the
    // block is 128 px wide, so the icon starts at 26 and the text at 54.
    const qreal start = (width() - (size + 8 + textWidth)) / 2.0;
    painter.drawPixmap(QPointF(start, (height() - size) / 2.0), workspaceIcon(icon, size, ink, devicePixelRatioF()));
    painter.setPen(ink);
    painter.drawText(QRectF(start + size + 8, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// NavigationRail

NavigationRail::NavigationRail(DashboardSectionCubit *sections, PhonePanelCubit *panel, QWidget *parent)
    : QWidget(parent), sections_(sections), panel_(panel) {
    setObjectName(QStringLiteral("navigationRail"));
    setFixedWidth(expandedWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The cubit drives the highlight only until followShown() names another source.
    connect(sections_, &CubitBase::stateChanged, this, &NavigationRail::followSection);
    connect(panel_, &CubitBase::stateChanged, this, &NavigationRail::updatePhoneButton);
    connect(&ActiveTheme::instance(), &ActiveTheme::changed, this, &NavigationRail::restyle);
}

void NavigationRail::setPermissions(const QStringList &permissions) {
    // built_ lets the first call through even when its list equals the initial one, as the rail
    // would otherwise stay empty.
    if (built_ && permissions == permissions_)
        return;
    permissions_ = permissions;
    rebuild();
}

void NavigationRail::setCollapsed(bool collapsed) {
    if (collapsed_ == collapsed && built_)
        return;
    collapsed_ = collapsed;
    setFixedWidth(collapsed ? collapsedWidth : expandedWidth);
    // A first build already reads collapsed_, so there is nothing left to apply.
    if (!built_) {
        rebuild();
        return;
    }
    applyCollapsed();
}

// The same entries, drawn for the rail's width: captions and labels only in the expanded rail.
void NavigationRail::applyCollapsed() {
    // rebuild() puts a RailHeader here, a type known only in this source, so the cast holds once
    // the rail is built.
    static_cast<RailHeader *>(header_)->setRailCollapsed(collapsed_);
    if (entries_)
        entries_->setContentsMargins(collapsed_ ? 12 : 14, 10, collapsed_ ? 12 : 14, 10);
    for (QLabel *caption : findChildren<QLabel *>(QStringLiteral("railCaption")))
        caption->setVisible(!collapsed_);
    for (const QPointer<NavItem> &item : plainItems_) {
        if (item)
            item->setRailCollapsed(collapsed_);
    }
    for (const QPointer<ExpandableNavItem> &group : groups_) {
        if (group)
            group->setRailCollapsed(collapsed_);
    }
    if (phoneButton_)
        phoneButton_->setState(collapsed_, panel_->state().fullyShown());
    placePhoneButton();
    update();
}

void NavigationRail::rebuild() {
    built_ = true;
    auto *outer = static_cast<QVBoxLayout *>(layout());
    // Read before the old groups go. The label is the key, so a renamed group loses its state. A
    // group whose state was never settled is left out, and its first setSection() decides.
    std::map<QString, bool> openGroups;
    for (const QPointer<ExpandableNavItem> &group : groups_) {
        if (group && group->hasExpandedState())
            openGroups[group->label()] = group->isExpanded();
    }
    disposeLater(header_);
    disposeLater(scroll_);
    // The old rows are only hidden so far and live until control is back in the event loop, so the
    // lists are emptied now to keep later updates off them.
    plainItems_.clear();
    groups_.clear();

    header_ = new RailHeader(collapsed_, this);
    outer->addWidget(header_);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *entries = new QVBoxLayout(content);
    entries->setContentsMargins(collapsed_ ? 12 : 14, 10, collapsed_ ? 12 : 14, 10);
    entries->setSpacing(2);
    for (const WorkspacePermissions::RailGroup &group : WorkspacePermissions::railGroups(permissions_)) {
        // A group without a caption adds its rows with no heading above them.
        if (!group.caption.isEmpty()) {
            auto *caption = new RailCaption(group.caption.toUpper(), content);
            caption->setVisible(!collapsed_);
            entries->addWidget(caption);
        }
        for (const WorkspacePermissions::RailEntry &entry : group.entries) {
            if (entry.isExpandable()) {
                auto *expandable = new ExpandableNavItem(entry, collapsed_, content);
                if (const auto kept = openGroups.find(entry.label); kept != openGroups.end())
                    expandable->restoreExpanded(kept->second);
                // The cubit is the connection's context, so the connection ends when either the
                // row or the cubit is destroyed.
                connect(expandable, &ExpandableNavItem::selected, sections_,
                        [this](DashboardSection section) { sections_->emit(section); });
                entries->addWidget(expandable);
                groups_.emplace_back(expandable);
                continue;
            }
            auto *item = new NavItem(entry.icon, entry.label, collapsed_, content);
            item->setObjectName(railObjectName(entry.target));
            const DashboardSection target = entry.target;
            connect(item, &QAbstractButton::clicked, sections_, [this, target] { sections_->emit(target); });
            entries->addWidget(item);
            plainItems_.emplace_back(item);
        }
    }
    // Takes up the spare height, so that a short list stays at the top.
    entries->addStretch(1);
    // Kept so that applyCollapsed() can change the margins without a rebuild.
    entries_ = entries;
    // The scroll area takes ownership of the content, which was made without a parent. It is set
    // only now because QScrollArea needs the widget's layout to be in place first.
    scroll_->setWidget(content);
    outer->addWidget(scroll_, 1);

    // The new rows have no selection and the new groups may have no open state until
    // followSection() gives them one. The phone button survives a rebuild and has to be raised
    // above the new scroll area.
    updatePhoneButton();
    followSection();
    update();
}

// The button follows the side panel's rule: a live call keeps it after "phone" has gone.
void NavigationRail::updatePhoneButton() {
    const bool phone = WorkspacePermissions::showsPhoneTools(permissions_, panel_->state().callLive);
    // The button exists only while it is wanted. Updates that change nothing about that skip both
    // branches and just refresh its state.
    if (phone && !phoneButton_) {
        phoneButton_ = new PhonePanelPeekButton(this);
        connect(phoneButton_, &QAbstractButton::clicked, panel_, [this] { panel_->toggle(); });
    } else if (!phone && phoneButton_) {
        disposeLater(phoneButton_);
        // Cleared at once, so that the code below skips the button and placePhoneButton() gives
        // its room back to the entries.
        phoneButton_ = nullptr;
    }
    if (phoneButton_) {
        phoneButton_->setState(collapsed_, panel_->state().fullyShown());
        phoneButton_->raise();
        phoneButton_->show();
    }
    placePhoneButton();
}

// Everything paints from the theme in effect except the captions' palette.
void NavigationRail::restyle() {
    for (QLabel *caption : findChildren<QLabel *>(QStringLiteral("railCaption"))) {
        QPalette palette = caption->palette();
        palette.setColor(QPalette::WindowText, WorkspaceLook::of(ActiveTheme::of(this)).mutedText);
        caption->setPalette(palette);
    }
    // The rows look the theme up each time they paint, so asking for a repaint is enough.
    for (QWidget *child : findChildren<QWidget *>())
        child->update();
    update();
}

// Moves the highlight from the section asked for to the section that content really shows. The
// cubit is disconnected, so its changes reach the highlight only through content, and the final
// call brings the rows up to date at once.
void NavigationRail::followShown(SectionContent *content) {
    disconnect(sections_, &CubitBase::stateChanged, this, &NavigationRail::followSection);
    shownBy_ = content;
    connect(content, &SectionContent::shownSectionChanged, this, &NavigationRail::followSection);
    followSection();
}

void NavigationRail::followSection() {
    const DashboardSection section = shownBy_ ? shownBy_->shownSection() : sections_->state();
    // A plain row matches by name alone, while a group asks its entry, which can light up the
    // header together with a child.
    for (const QPointer<NavItem> &item : plainItems_) {
        if (item)
            item->setSelected(item->objectName() == railObjectName(section));
    }
    for (const QPointer<ExpandableNavItem> &group : groups_) {
        if (group)
            group->setSection(section);
    }
}

std::vector<NavItem *> NavigationRail::items() const {
    // The search goes through all descendants, so the headers and children of the groups are
    // included along with the plain rows.
    const QList<NavItem *> found = findChildren<NavItem *>();
    return {found.begin(), found.end()};
}

void NavigationRail::placePhoneButton() {
    // The entries scroll in the room above the button, so none is ever drawn under it.
    const int below = phoneButton_ ? phoneButtonMargin + phoneButton_->height() + phoneButtonGap : 0;
    // The bottom margin shortens the scroll area by the button's height, 44 px or 52 px in the
    // collapsed rail, plus the space around it. Without a button it is 0.
    layout()->setContentsMargins(0, 0, 0, below);
    if (!phoneButton_)
        return;
    // The button is in no layout, so it is placed by hand: centred across the rail and
    // phoneButtonMargin above its foot.
    phoneButton_->move((width() - phoneButton_->width()) / 2, height() - phoneButtonMargin - phoneButton_->height());
}

void NavigationRail::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // A new height moves the rail's foot, and the button has to follow it.
    placePhoneButton();
}

bool NavigationRail::event(QEvent *event) {
    if (event->type() == QEvent::LayoutDirectionChange)
        update();
    return QWidget::event(event);
}

void NavigationRail::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), WorkspaceLook::of(ActiveTheme::of(this)).panel);
}

// EdgeHandleButton

EdgeHandleButton::EdgeHandleButton(QWidget *parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("railEdgeHandle"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(36, 52);
    // Gives the tooltip and the accessible name their first values.
    setRailCollapsed(false);
}

void EdgeHandleButton::setRailCollapsed(bool collapsed) {
    railCollapsed_ = collapsed;
    setToolTip(collapsed ? QStringLiteral("Expand navigation") : QStringLiteral("Collapse navigation"));
    setAccessibleName(toolTip());
    update();
}

void EdgeHandleButton::paintEvent(QPaintEvent *) {
    const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(look.border, 1));
    painter.setBrush(look.panel);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The arrow points the way the rail's edge will move. Left to right, an expanded rail gives
    // false != false, so it points left to collapse, and a collapsed one points right. From right
    // to left both are reversed.
    const bool pointRight = railCollapsed_ != rtl;
    const int size = 18;
    painter.drawPixmap(QPointF((width() - size) / 2.0, (height() - size) / 2.0),
                       workspaceIcon(pointRight ? WorkspaceIcon::doubleArrowRight : WorkspaceIcon::doubleArrowLeft,
                                     size, look.mutedText, devicePixelRatioF()));
}
