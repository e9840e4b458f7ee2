/*
 * Shows the dashboard on a small screen as a scrolled column: a status drop-down, then titled
 * sections that render() builds anew each time. A new state, a permission change, a tap on the
 * agents toggle and being shown all lead to render(). It drops the old sections, shows a busy bar
 * while there is no data, and otherwise adds the sections that have both data and permission. The
 * drop-down, the stretch at the column's end and agentsExpanded_ outlive a render, so a refresh
 * doesn't lose them.
 */
#include "Features/dashboard_feature/presentation/mobile/mobile_home_view.h"

#include "Features/crm_features/shared/presentation/call_list_popups.h"
#include "Features/crm_features/shared/presentation/crm_compact_parts.h"
#include "Features/dial_features/call_feature/presentation/widgets/status_dropdown.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_icons.h"
#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_state_manager.h"
#include "core/routing/navigation_service.h"
#include "core/utils/run_detached.h"
#include "core/widgets/find_above.h"
#include "core/widgets/symbol_icon.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor overviewGreen(0x43, 0xA0, 0x47);
const QColor overviewRed(0xE5, 0x39, 0x35);
const QColor overviewOrange(0xFB, 0x8C, 0x00);
const QColor overviewBlue(0x1E, 0x88, 0xE5);
const QColor overviewPurple(0x8E, 0x24, 0xAA);
const QColor overviewGrey(0x9E, 0x9E, 0x9E);

using OverviewOpener = QCoro::Task<void> (*)(QWidget *);

// A card that runs its opener over the global navigator's window when tapped (none: not tappable).
class OverviewCard : public QFrame {
public:
    OverviewCard(OverviewOpener open, QWidget *parent) : QFrame(parent), open_(open) {
        if (open_)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        // A press dragged off the card and released outside it does not count as a tap.
        if (!open_ || !rect().contains(event->position().toPoint()))
            return;
        // The opener is given the navigator and not this card, because the next render() may
        // delete the card while the opener's task is still running. Without a navigator the tap
        // does nothing.
        if (QWidget *context = NavigationService::instance().navigator())
            runDetached(open_(context));
    }

private:
    OverviewOpener open_;
};

// Builds a style sheet colour with the alpha on the 0 to 255 scale: overviewGreen with alpha 30
// becomes rgba(67,160,71,30), a tint of about 12 percent.
QString overviewRgba(const QColor &color, int alpha) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

QLabel *overviewLabel(const QString &text, const QString &style, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText); // agent and queue names from the server
    label->setText(text);
    label->setStyleSheet(style);
    return label;
}

QWidget *overviewSectionHeader(SymbolIcon symbol, const QString &title, const QColor &text, QWidget *parent) {
    auto *header = new QWidget(parent);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(4, 12, 4, 4);
    row->addWidget(symbol_icon::label(symbol, 20, text, header));
    row->addWidget(
        overviewLabel(title, QStringLiteral("font-size:16px; font-weight:700; color:%1;").arg(text.name()), header), 1);
    return header;
}

// Tinted in its colour: the symbol, the label and, larger and bold, the value.
QWidget *overviewStatCard(SymbolIcon symbol, const QString &label, const QString &value, const QColor &color,
                          OverviewOpener open, QWidget *parent) {
    auto *card = new OverviewCard(open, parent);
    card->setObjectName(QStringLiteral("statCard"));
    // The id selector keeps the background and border on the card itself. Without a selector the
    // rules would pass down to the labels inside, and each would get a box of its own.
    card->setStyleSheet(QStringLiteral("#statCard{background:%1; border:1px solid %2; border-radius:12px;}")
                            .arg(overviewRgba(color, 30), overviewRgba(color, 90)));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->addWidget(symbol_icon::label(symbol, 22, color, card));
    column->addWidget(overviewLabel(label, QStringLiteral("font-size:12px; color:%1;").arg(color.name()), card));
    auto *shown =
        overviewLabel(value, QStringLiteral("font-size:22px; font-weight:700; color:%1;").arg(color.name()), card);
    shown->setObjectName(QStringLiteral("statValue"));
    column->addWidget(shown);
    return card;
}

// A small raised card of one row: the symbol, the label, a gap and the value.
QWidget *overviewChannelCard(SymbolIcon symbol, const QString &label, qint64 value, const QColor &color, bool isDark,
                             OverviewOpener open, QWidget *parent) {
    auto *card = new OverviewCard(open, parent);
    card->setObjectName(QStringLiteral("channelCard"));
    // Selected by id for the same reason as the stat card: the border must not reach the labels in
    // the row.
    card->setStyleSheet(
        QStringLiteral("#channelCard{background:%1; border:1px solid %2; border-radius:10px;}")
            .arg(isDark ? QStringLiteral("#2A2D34") : QStringLiteral("white"), overviewRgba(color, 70)));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(10, 6, 10, 6);
    row->addWidget(symbol_icon::label(symbol, 18, color, card));
    row->addWidget(overviewLabel(label, QStringLiteral("font-size:13px; color:%1;").arg(color.name()), card));
    // The stretch takes the spare width, which pushes the value to the far end of the row.
    row->addStretch(1);
    auto *shown = overviewLabel(QString::number(value),
                                QStringLiteral("font-size:16px; font-weight:700; color:%1;").arg(color.name()), card);
    shown->setObjectName(QStringLiteral("statValue"));
    row->addWidget(shown);
    return card;
}

// Text for a field whose JSON type is not fixed. The number 5 and the string "5" both give 5; an
// absent value and a JSON null both give the fallback.
QString overviewJsonText(const std::optional<Json> &value, const QString &absent) {
    if (!value || value->is_null())
        return absent;
    // Strings are taken out by value, since dump() would leave them in their quotation marks.
    if (value->is_string())
        return QString::fromStdString(value->get<std::string>());
    return QString::fromStdString(value->dump());
}

} // namespace

QColor MobileHomeView::statusColor(const std::optional<QString> &status) {
    // An absent status becomes an empty word, which matches nothing below and ends in blue, as
    // does a word such as "available".
    const QString word = status.value_or(QString()).toLower();
    if (word == u"avail")
        return overviewGreen;
    if (word == u"offline")
        return overviewGrey;
    if (word == u"busy")
        return overviewRed;
    if (word == u"paused")
        return overviewOrange;
    return overviewBlue;
}

MobileHomeView::MobileHomeView(const HomeState &state, bool isDark, QWidget *parent)
    : QScrollArea(parent), state_(state), isDark_(isDark) {
    setObjectName(QStringLiteral("MobileHomeView"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    content_ = new QWidget(this);
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(12, 12, 12, 12);
    column_->setSpacing(8);
    // This stretch stays the last item of the column and keeps the content at the top. New
    // sections go in just before it.
    column_->addStretch(1);
    setWidget(content_);
    // Follows the start and end of calls between renders. The drop-down is first built by a render
    // that has data, so until then there is nothing to hide.
    connect(&sipStateManager(), &SipStateManager::stateChanged, this, [this] {
        if (dropdown_)
            dropdown_->setVisible(!SipServiceFactory::hasActiveCall());
    });
    // The first render may run before the permission holder can be found; sections that need a
    // permission are then left out until showEvent() renders again.
    render();
}

// Keeps its own copy of the state, because later renders caused by permissions or the toggle draw
// from it without a new state coming in.
void MobileHomeView::setState(const HomeState &state) {
    state_ = state;
    render();
}

void MobileHomeView::showEvent(QShowEvent *event) {
    QScrollArea::showEvent(event);
    // The permission holder is found once the view sits in its screen.
    crm_compact::followPermissions(this, [this] { render(); });
    // Sections refused earlier for lack of a holder can pass hasPermission() now, so the content
    // is built once more.
    render();
}

// Looks the holder up at each call instead of storing it. No holder counts as no permission, so a
// view outside its screen shows none of the sections.
bool MobileHomeView::hasPermission(const QString &name) const {
    const BottomNavigationCubit *permissions = findAbove<BottomNavigationCubit>(this);
    return permissions && permissions->state().hasPermission(name);
}

// Finds a section by the "sectionTitle" property that addCardSection() and addAgents() set. The
// pointer is good only until the next render(), which replaces the sections.
QWidget *MobileHomeView::section(const QString &title) const {
    for (QWidget *section : sections_)
        if (section->property("sectionTitle").toString() == title)
            return section;
    return nullptr;
}

QStringList MobileHomeView::sectionTitles() const {
    QStringList titles;
    for (QWidget *section : sections_)
        titles.append(section->property("sectionTitle").toString());
    return titles;
}

// The flag is kept in the view and not in the tile, since the tile is rebuilt on each render and
// would otherwise fall shut at every refresh.
void MobileHomeView::setAgentsExpanded(bool expanded) {
    agentsExpanded_ = expanded;
    render();
}

// Takes the present sections away at once but leaves their deletion to the event loop. A click on
// the agents toggle reaches this code while the button's own signal is still being delivered, so
// deleting the tile directly would destroy the sender in the middle of its signal. Hiding bridges
// the time until the deletion, so old and new sections are not seen together.
void MobileHomeView::clearSections() {
    for (QWidget *section : std::as_const(sections_)) {
        section->hide();
        section->deleteLater();
    }
    sections_.clear();
}

// Rebuilds the content from state_, the permissions and agentsExpanded_. It may run any number of
// times: the sections are always replaced, while the busy bar and the drop-down are created when
// first needed.
void MobileHomeView::render() {
    clearSections();
    // Null both before anything was loaded and when the loaded result carries no data; the two
    // cases look the same to the user.
    const dashboard::DashboardData *data = state_.loaded ? state_.loaded->data() : nullptr;
    if (!data) {
        if (!loading_) {
            loading_ = new QWidget(content_);
            auto *box = new QVBoxLayout(loading_);
            box->setContentsMargins(0, 24, 0, 0);
            auto *spinner = new QProgressBar(loading_);
            // A range from 0 to 0 makes the bar a busy indicator with no percentage.
            spinner->setRange(0, 0);
            spinner->setTextVisible(false);
            spinner->setFixedSize(48, 6);
            box->addWidget(spinner, 0, Qt::AlignHCenter);
            column_->insertWidget(0, loading_);
        }
        // The state can lose its data after a successful load, so a drop-down from an earlier
        // render has to give way to the busy bar.
        if (dropdown_)
            dropdown_->hide();
        return;
    }
    if (loading_) {
        loading_->deleteLater();
        // Cleared at once although the widget lives on until the event loop deletes it:
        // isLoading() reads this pointer, and a later loading phase must build a new bar.
        loading_ = nullptr;
    }
    // Built once and then kept, so a refresh does not replace the control while someone is using
    // it.
    if (!dropdown_) {
        dropdown_ = new StatusDropdown(isDark_, content_);
        column_->insertWidget(0, dropdown_);
    }
    // Needed on each render, not just on call changes, because the loading branch may have hidden
    // the drop-down.
    dropdown_->setVisible(!SipServiceFactory::hasActiveCall());
    if (data->report && hasPermission(QStringLiteral("reporting.dashboard.blocks")))
        addReport(*data->report);
    if (data->channels && hasPermission(QStringLiteral("reporting.dashboard.calls")))
        addChannels(*data->channels);
    // The checks run from the outside in, so nothing absent is dereferenced. An empty agent list
    // gives no section at all instead of a tile without rows.
    const auto &ocm = data->offeredCompletedMissed;
    if (ocm && ocm->agents && !ocm->agents->entries.empty() &&
        hasPermission(QStringLiteral("reporting.dashboard.users")))
        addAgents(*ocm->agents);
}

// Builds the header and an empty grid, which the caller fills with cards. The title goes into the
// "sectionTitle" property, by which section() and sectionTitles() know the section.
QGridLayout *MobileHomeView::addCardSection(SymbolIcon symbol, const QString &title, int spacing) {
    auto *section = new QWidget(content_);
    section->setProperty("sectionTitle", title);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(overviewSectionHeader(symbol, title, isDark_ ? Qt::white : QColor(0x21, 0x21, 0x21), section));
    auto *grid = new QGridLayout;
    grid->setSpacing(spacing);
    column->addLayout(grid);
    // Index count() - 1 is the place just before the closing stretch. With only the drop-down and
    // the stretch in the column the count is 2, so the first section lands at 1 and the next at 2,
    // which keeps them in the order they were added.
    column_->insertWidget(column_->count() - 1, section);
    // Entered in the list so that the next render() removes it; a section left out would stay on
    // screen beside its successor.
    sections_.append(section);
    return grid;
}

// Fills a grid of two by two. Absent counts show as 0 and absent times as N/A, so the four cards
// are there even for an empty report.
void MobileHomeView::addReport(const dashboard::Report &report) {
    QGridLayout *grid = addCardSection(SymbolIcon::barChart, QStringLiteral("Report Overview"), 8);
    // The grid sits in the section's column layout, and parentWidget() climbs through nested
    // layouts to the section widget, which becomes the parent of the cards.
    QWidget *section = grid->parentWidget();
    grid->addWidget(overviewStatCard(SymbolIcon::phone, QStringLiteral("Answered Calls"),
                                     QString::number(report.overallAnsweredCalls.value_or(0)), overviewGreen,
                                     &displayAnswerdCalls, section),
                    0, 0);
    grid->addWidget(overviewStatCard(SymbolIcon::close, QStringLiteral("Missed Calls"),
                                     QString::number(report.overallMissedCalls.value_or(0)), overviewRed,
                                     &displayMissedCalls, section),
                    0, 1);
    // A null opener makes the card plain: no hand cursor and no reaction to a tap.
    grid->addWidget(overviewStatCard(SymbolIcon::timer, QStringLiteral("Avg Ring Time"),
                                     report.averageRingTime.value_or(QStringLiteral("N/A")), overviewOrange, nullptr,
                                     section),
                    1, 0);
    grid->addWidget(overviewStatCard(SymbolIcon::hourglass, QStringLiteral("Avg Talk Time"),
                                     report.averageTalkTime.value_or(QStringLiteral("N/A")), overviewBlue, nullptr,
                                     section),
                    1, 1);
}

// Works like addReport() with the slimmer one-row cards. In and Out open a call list, while On
// Call and Waiting only show their counters, and an absent counter reads 0.
void MobileHomeView::addChannels(const dashboard::Channels &channels) {
    QGridLayout *grid = addCardSection(SymbolIcon::swap, QStringLiteral("Channels Overview"), 6);
    QWidget *section = grid->parentWidget();
    grid->addWidget(overviewChannelCard(SymbolIcon::callIn, QStringLiteral("In"),
                                        channels.countActiveInbound.value_or(0), overviewGreen, isDark_,
                                        &displayAnswerdCalls, section),
                    0, 0);
    grid->addWidget(overviewChannelCard(SymbolIcon::callOut, QStringLiteral("Out"),
                                        channels.countActiveOutbound.value_or(0), overviewBlue, isDark_,
                                        &displayOutboundCalls, section),
                    0, 1);
    grid->addWidget(overviewChannelCard(SymbolIcon::phone, QStringLiteral("On Call"),
                                        channels.countAgentsOnCall.value_or(0), overviewOrange, isDark_, nullptr,
                                        section),
                    1, 0);
    grid->addWidget(overviewChannelCard(SymbolIcon::hourglass, QStringLiteral("Waiting"),
                                        channels.countWaiting.value_or(0), overviewPurple, isDark_, nullptr, section),
                    1, 1);
}

// Builds its own frame instead of using addCardSection(), because the header is a button and the
// body is a list of rows. It still sets the title property and joins sections_, so lookup and
// clearing treat it like the others.
void MobileHomeView::addAgents(const dashboard::Agents &agents) {
    const QColor text = isDark_ ? Qt::white : QColor(0x21, 0x21, 0x21);
    auto *section = new QFrame(content_);
    section->setObjectName(QStringLiteral("agentsTile"));
    section->setStyleSheet(QStringLiteral("#agentsTile{border:1px solid %1; border-radius:12px;}")
                               .arg(isDark_ ? QStringLiteral("#3A3D44") : QStringLiteral("#E0E0E0")));
    section->setProperty("sectionTitle", QStringLiteral("Agents Overview"));
    auto *column = new QVBoxLayout(section);
    auto *toggle = new QToolButton(section);
    toggle->setObjectName(QStringLiteral("agentsToggle"));
    // This style puts the icon before the text in the button's reading direction. The button's
    // direction is therefore set opposite to the view's below, which brings the mark after the
    // title.
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setAutoRaise(true);
    toggle->setText(QStringLiteral("Agents Overview"));
    // The open or closed mark after the title, drawn from its outline.
    toggle->setLayoutDirection(isRightToLeft() ? Qt::LeftToRight : Qt::RightToLeft);
    toggle->setIcon(
        symbol_icon::icon(agentsExpanded_ ? SymbolIcon::chevronUp : SymbolIcon::chevronDown, text, toggle, 16));
    toggle->setStyleSheet(QStringLiteral("font-size:16px; font-weight:700; color:%1;").arg(text.name()));
    // The click replaces this very button through render(); that works because clearSections()
    // defers the deletion.
    connect(toggle, &QToolButton::clicked, this, [this] { setAgentsExpanded(!agentsExpanded_); });
    column->addWidget(toggle, 0, Qt::AlignLeading);
    // Rows exist only while the tile is open, so a closed tile costs no widgets however many
    // agents there are.
    if (agentsExpanded_) {
        for (const auto &entry : agents.entries) {
            const dashboard::Agent &agent = entry.second;
            auto *row = new QWidget(section);
            row->setObjectName(QStringLiteral("agentRow"));
            auto *line = new QHBoxLayout(row);
            auto *avatar = new QLabel(row);
            // The device pixel ratio is passed along so that the symbol is drawn at the screen's
            // own resolution.
            avatar->setPixmap(dialIcon(DialIcon::person, 28, overviewGrey, devicePixelRatioF()));
            line->addWidget(avatar);
            auto *who = new QVBoxLayout;
            who->addWidget(overviewLabel(agent.agentName.value_or(QStringLiteral("Unknown")),
                                         QStringLiteral("font-weight:600; color:%1;").arg(text.name()), row));
            who->addWidget(
                overviewLabel(QStringLiteral("Extension: ") + agent.extension.value_or(QStringLiteral("N/A")),
                              QStringLiteral("font-size:12px; color:%1;").arg(overviewGrey.name()), row));
            line->addLayout(who, 1);
            auto *right = new QVBoxLayout;
            // Two levels may be absent, the status object and the text in it. Either way the pill
            // reads N/A and statusColor() gives it blue.
            const std::optional<QString> status = agent.status ? agent.status->status : std::nullopt;
            const QColor pill = statusColor(status);
            auto *pillLabel = overviewLabel(
                status.value_or(QStringLiteral("N/A")),
                QStringLiteral("background:%1; color:%2; border-radius:8px; padding:2px 8px; font-size:12px;")
                    .arg(overviewRgba(pill, 40), pill.name()),
                row);
            pillLabel->setObjectName(QStringLiteral("statusPill"));
            right->addWidget(pillLabel, 0, Qt::AlignTrailing);
            // The count is raw JSON, so it goes through overviewJsonText() and may be a number or
            // a string; a missing one reads 0.
            right->addWidget(
                overviewLabel(QStringLiteral("ACD Calls: ") + overviewJsonText(agent.acdCalls, QStringLiteral("0")),
                              QStringLiteral("font-size:12px; color:%1;").arg(overviewGrey.name()), row),
                0, Qt::AlignTrailing);
            line->addLayout(right);
            column->addWidget(row);
        }
    }
    // Placed before the closing stretch, as in addCardSection(); after it, the tile would be
    // pushed to the bottom of the view.
    column_->insertWidget(column_->count() - 1, section);
    sections_.append(section);
}
