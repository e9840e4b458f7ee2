#include "Features/layout/presentation/desktop_layout.h"

#include "Features/layout/logic/dashboard_section.h"
#include "Features/layout/logic/workspace_permissions.h"
#include "Features/layout/presentation/dispose_later.h"
#include "Features/layout/presentation/navigation_rail.h"
#include "Features/layout/presentation/phone_side_panel.h"
#include "Features/layout/presentation/workspace_look.h"
#include "Features/layout/presentation/workspace_sections.h"
#include "Features/settings_feature/data/settings_service.h"
#include "core/services/shared_pref.h"
#include "core/theme/active_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>

#include <utility>

namespace {

class RailDivider : public QWidget {
public:
    explicit RailDivider(QWidget *parent) : QWidget(parent) { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), WorkspaceLook::of(ActiveTheme::of(this)).border);
    }
};

} // namespace

DesktopLayout::DesktopLayout(DashboardSectionCubit *sections, PhonePanelCubit *panel, const QStringList &permissions,
                             QWidget *parent)
    : QWidget(parent), sections_(sections), panel_(panel), permissions_(permissions),
      columns_(PhonePanelColumns::forShowCid(SharedPref::preferences().isOpen() &&
                                             SharedPref::preferences().getBool(QStringLiteral("showCid")))) {
    setObjectName(QStringLiteral("desktopLayout"));
    setFocusPolicy(Qt::StrongFocus);
    // Before any section is built: an agent without the overview never builds it nor asks for its data.
    sections_->setPermissions(permissions_);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    rail_ = new NavigationRail(sections_, panel_, this);
    rail_->setPermissions(permissions_);
    row->addWidget(rail_);
    row->addWidget(new RailDivider(this));
    content_ = new SectionContent(sections_, permissions_, this);
    rail_->followShown(content_);
    row->addWidget(content_, 1);
    edgeHandle_ = new EdgeHandleButton(this);
    connect(edgeHandle_, &QAbstractButton::clicked, this, &DesktopLayout::toggleRailCollapsed);
    connect(panel_, &CubitBase::stateChanged, this, &DesktopLayout::updatePhonePanel);
    updatePhonePanel();
    connect(&SettingsService::instance().navigationShortcutsWritten(), &ValueNotifierBase::changed, this,
            &DesktopLayout::bindFunctionKeys);
    bindFunctionKeys();
}

void DesktopLayout::setPermissions(const QStringList &permissions) {
    permissions_ = permissions;
    rail_->setPermissions(permissions_);
    content_->setPermissions(permissions_);
    // A section whose right went gives way at once (its view goes, and with it any polling).
    sections_->setPermissions(permissions_);
    updatePhonePanel();
    bindFunctionKeys();
}

void DesktopLayout::openHandOff(DashboardSection section) { content_->openHandOff(section); }

void DesktopLayout::updatePhonePanel() {
    const bool phone = WorkspacePermissions::showsPhoneTools(permissions_, panel_->state().callLive);
    if (phone == (phonePanel_ != nullptr))
        return;
    if (!phone) {
        disposeLater(phonePanel_); // the section stays as it is
        phonePanel_ = nullptr;
        return;
    }
    phonePanel_ = new PhonePanelContainer(panel_, fittedColumns(), this);
    connect(phonePanel_, &PhonePanelContainer::historyToggled, this, &DesktopLayout::toggleHistoryPanel);
    connect(phonePanel_, &PhonePanelContainer::phoneTabToggled, this, &DesktopLayout::togglePhoneTab);
    static_cast<QHBoxLayout *>(layout())->addWidget(phonePanel_);
    edgeHandle_->raise();
}

void DesktopLayout::toggleRailCollapsed() {
    railCollapsed_ = !railCollapsed_;
    rail_->setCollapsed(railCollapsed_);
    edgeHandle_->setRailCollapsed(railCollapsed_);
    placeEdgeHandle();
    fitPhonePanel();
}

int DesktopLayout::railWidth() const {
    return railCollapsed_ ? NavigationRail::collapsedWidth : NavigationRail::expandedWidth;
}

PhonePanelColumns DesktopLayout::fittedColumns() const {
    // Until the layout has its first size its width says nothing about the window.
    if (!sized_)
        return columns_;
    return columns_.fittedTo(width() - railWidth() - 1); // the divider beside the rail
}

void DesktopLayout::fitPhonePanel() {
    if (phonePanel_ && phonePanel_->columns() != fittedColumns())
        phonePanel_->setColumns(fittedColumns());
}

void DesktopLayout::applyColumnToggle(PhonePanelColumns::Outcome outcome) {
    if (outcome == PhonePanelColumns::Outcome::collapsePanel)
        panel_->collapse();
    else if (outcome == PhonePanelColumns::Outcome::changed && phonePanel_)
        phonePanel_->setColumns(fittedColumns());
}

void DesktopLayout::toggleHistoryPanel() {
    // A history that the window's width hid is asked for: it takes the dialer's place.
    if (columns_.historyShown() && !fittedColumns().historyShown()) {
        applyColumnToggle(columns_.togglePhoneTab());
        return;
    }
    applyColumnToggle(columns_.toggleHistory());
}
void DesktopLayout::togglePhoneTab() { applyColumnToggle(columns_.togglePhoneTab()); }

// Window shortcuts, not key presses: a focused control sees a key before the page does, and a
// drop-down takes F4 to open its list. Only the keys the map binds to a section the rail offers are
// taken; every other key still reaches the control (Alt+Down opens a drop-down as before).
void DesktopLayout::bindFunctionKeys() {
    qDeleteAll(std::exchange(functionKeys_, {}));
    const NavigationShortcuts shortcuts = SettingsService::instance().getNavigationShortcuts();
    for (int key = Qt::Key_F1; key <= Qt::Key_F12; ++key) {
        const QString label = QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
        const auto section = WorkspacePermissions::sectionForFunctionKey(label, shortcuts, permissions_);
        if (!section)
            continue;
        auto *shortcut = new QShortcut(QKeySequence(key), this, nullptr, nullptr, Qt::WindowShortcut);
        shortcut->setObjectName(QStringLiteral("functionKey:") + label);
        shortcut->setAutoRepeat(false); // a held key switches once
        connect(shortcut, &QShortcut::activated, sections_,
                [sections = sections_, target = *section] { sections->emit(target); });
        functionKeys_.push_back(shortcut);
    }
}

void DesktopLayout::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
    placeEdgeHandle();
}

void DesktopLayout::placeEdgeHandle() {
    const int reach = 14; // beyond the rail
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int x = rtl ? width() - railWidth() - reach : railWidth() + reach - edgeHandle_->width();
    edgeHandle_->move(x, 105);
    edgeHandle_->raise();
}

void DesktopLayout::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    sized_ = true;
    placeEdgeHandle();
    fitPhonePanel();
}

bool DesktopLayout::event(QEvent *event) {
    if (event->type() == QEvent::LayoutDirectionChange)
        placeEdgeHandle();
    return QWidget::event(event);
}

void DesktopLayout::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), WorkspaceLook::of(ActiveTheme::of(this)).page);
}
