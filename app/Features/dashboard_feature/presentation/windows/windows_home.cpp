/*
 * Keeps the dashboard page in step with the cubit's state, using three layers: a loading view, a
 * scrolled column of sections and an embedded panel that slides over them. The widgets of the
 * column are made once in the constructor; render then picks the layer to show, and renderContent
 * refills the column from the latest answer. The permissions held by a navigation cubit further up
 * the widget tree decide which sections appear and which cards open a panel. Animation steps,
 * resizes and renders all go through placeLayers, which derives the layers' positions from
 * panelOffset_ and the entrance animation.
 */
#include "Features/dashboard_feature/presentation/windows/windows_home.h"

#include "Features/dashboard_feature/logic/home_cubit.h"
#include "Features/dashboard_feature/logic/live_call_spy.h"
#include "Features/dashboard_feature/presentation/windows/active_calls_card.h"
#include "Features/dashboard_feature/presentation/windows/agent_table.h"
#include "Features/dashboard_feature/presentation/windows/dashboard_loading_view.h"
#include "Features/dashboard_feature/presentation/windows/overview_palette.h"
#include "Features/dashboard_feature/presentation/windows/windows_glass_card.h"
#include "Features/dashboard_feature/presentation/windows/windows_stat_card.h"
#include "Features/dashboard_feature/presentation/windows/windows_status_selector.h"
#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "Features/layout/logic/workspace_permissions.h"
#include "core/platform/sip_state_manager.h"
#include "core/services/shared_pref.h"
#include "core/services/spy_call_service.h"
#include "core/utils/off_thread.h"
#include "core/utils/run_detached.h"
#include "core/widgets/find_above.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>

#include <utility>

namespace home_page_detail {

constexpr int pagePadding = 32;

// A missing number reads "0", while a missing text gets the fallback its caller chooses, such as
// "N/A" for an average that was not sent.
QString whole(const dashboard::Integer &value) { return QString::number(value.value_or(0)); }
QString asReceived(const dashboard::Text &value, const char *fallback) {
    return value.value_or(QString::fromLatin1(fallback));
}

} // namespace home_page_detail

using namespace home_page_detail;

WindowsHome::WindowsHome(HomeCubit *cubit, QWidget *parent)
    : QWidget(parent), cubit_(cubit), loading_(new DashboardLoadingView(this)), scroll_(new QScrollArea(this)),
      content_(new QWidget), panelAnimation_(new QVariantAnimation(this)), entrance_(new QVariantAnimation(this)),
      background_([this](QPainter &painter, QSize size) {
          // The colours are read when the picture is painted, not when this function is stored, so
          // paintEvent sets both before it asks for the picture. The gradient ends on the last
          // pixel, which gives the bottom right corner the second colour in full.
          QLinearGradient background(QPointF(0, 0), QPointF(size.width() - 1, size.height() - 1));
          background.setColorAt(0, backgroundTop_);
          background.setColorAt(1, backgroundBottom_);
          painter.fillRect(QRect(QPoint(), size), background);
      }) {
    setObjectName(QStringLiteral("WindowsHome"));
    // The age counts from construction; startEntrance subtracts it from the entrance's 800 ms.
    age_.start();
    scroll_->setObjectName(QStringLiteral("overviewScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The stat grids are as tall as their width allows, so a bar that came and went with the page's height would
    // narrow and widen the page, which changes its height again: at some window heights without end. Its room is
    // kept.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The id in the selector keeps the rule from cascading to the widgets inside. The viewport and
    // the content do not fill themselves either, so the gradient painted by paintEvent shows
    // through all of them.
    scroll_->setStyleSheet(QStringLiteral("#overviewScroll { background: transparent; }"));
    scroll_->viewport()->setAutoFillBackground(false);
    content_->setObjectName(QStringLiteral("overviewContent"));
    content_->setAutoFillBackground(false);

    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(pagePadding, pagePadding, pagePadding, pagePadding);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addSpacing(32);
    column->addWidget(buildStatusBar());
    problem_ = new QLabel(content_);
    problem_->setObjectName(QStringLiteral("refreshProblem"));
    problem_->setWordWrap(true);
    problem_->setTextFormat(Qt::PlainText); // it quotes the server
    column->addWidget(problem_);

    activeCalls_ = new ActiveCallsCard;
    // The grids and the two cards are made without a parent and get one when buildSection puts
    // them into a layout. Grid 0 holds the call statistics, grid 1 the outbound figures and grid 2
    // the live channels; renderContent relies on these positions.
    for (auto &grid : grids_)
        grid = new StatGrid;
    agents_ = new AgentTableCard;
    column->addWidget(buildSection(activeCallsSection, QStringLiteral("Active Calls"), activeCalls_));
    column->addWidget(buildSection(statisticsSection, QStringLiteral("Call Statistics"), grids_[0]));
    column->addWidget(buildSection(outboundSection, QStringLiteral("Outbound Performance"), grids_[1]));
    column->addWidget(buildSection(channelsSection, QStringLiteral("Live Channels"), grids_[2]));
    column->addWidget(buildSection(teamSection, QStringLiteral("Team Overview"), agents_));
    column->addStretch(1);
    scroll_->setWidget(content_);

    // Which cards open a call list is decided at every render, from the rights.
    grids_[0]->setCards(
        {StatCardData{overview::Icon::callReceived, QStringLiteral("Answered Calls"), {}, overview::green, {}},
         StatCardData{overview::Icon::callMissed, QStringLiteral("Missed Calls"), {}, overview::red, {}},
         StatCardData{overview::Icon::timer, QStringLiteral("Avg Ring Time"), {}, overview::amber, {}},
         StatCardData{overview::Icon::phone, QStringLiteral("Avg Talk Time"), {}, overview::blue, {}}});
    // Titles, icons and colours are set only here. renderContent copies the cards back by index
    // and fills in their values, so a card moved here has to move there too.
    grids_[1]->setCards(
        {StatCardData{overview::Icon::callMade, QStringLiteral("Total Outbound"), {}, overview::blue, {}},
         StatCardData{overview::Icon::checkCircle, QStringLiteral("Answered"), {}, overview::green, {}},
         StatCardData{overview::Icon::callMissed, QStringLiteral("Not Answered"), {}, overview::red, {}},
         StatCardData{overview::Icon::timer, QStringLiteral("Avg Duration"), {}, overview::amber, {}}});
    grids_[2]->setCards(
        {StatCardData{overview::Icon::callReceived, QStringLiteral("Inbound Active"), {}, overview::green, {}},
         StatCardData{overview::Icon::callMade, QStringLiteral("Outbound Active"), {}, overview::blue, {}},
         StatCardData{overview::Icon::people, QStringLiteral("Agents On Call"), {}, overview::amber, {}},
         StatCardData{overview::Icon::clock, QStringLiteral("Calls Waiting"), {}, overview::violet, {}}});

    // The animated value is the panel's distance from its place as a share of the page's width: 0
    // is fully open, 1 is just outside the page.
    panelAnimation_->setDuration(400);
    panelAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(panelAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        panelOffset_ = value.toReal();
        placeLayers();
    });
    // This duration is the full length; startEntrance replaces it with what is left of it when the
    // data arrives.
    entrance_->setDuration(800);
    entrance_->setStartValue(0.0);
    entrance_->setEndValue(1.0);

    if (cubit_)
        connect(cubit_, &CubitBase::stateChanged, this, &WindowsHome::render);
    // The first render comes last because it touches the widgets built above. A cubit that already
    // holds an answer is shown at once; without a cubit the loading view stays.
    render();
}

QWidget *WindowsHome::buildHeader() {
    auto *header = new QWidget(content_);
    title_ = new QLabel(QStringLiteral("Dashboard"), header);
    title_->setObjectName(QStringLiteral("overviewTitle"));
    subtitle_ = new QLabel(QStringLiteral("Welcome back! Here's your call center overview."), header);
    subtitle_->setObjectName(QStringLiteral("overviewSubtitle"));
    refresh_ = new QPushButton(QStringLiteral("Refresh"), header);
    refresh_->setObjectName(QStringLiteral("WindowsActionButton"));
    refresh_->setCursor(Qt::PointingHandCursor);
    refresh_->setMinimumHeight(44);
    refresh_->setIconSize(QSize(18, 18));
    // The click only starts the request. Nothing is done with a result here: the page changes when
    // the cubit announces a new state.
    connect(refresh_, &QPushButton::clicked, this, [this] {
        if (cubit_)
            runDetached(cubit_->getDashboardData());
    });
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(texts, 1);
    row->addWidget(refresh_, 0, Qt::AlignVCenter);
    return header;
}

QWidget *WindowsHome::buildStatusBar() {
    auto *wrapper = new QWidget(content_);
    auto *card = new WindowsGlassCard(20, wrapper);
    card->setObjectName(QStringLiteral("connectionStatusCard"));
    auto *tile = new QLabel(card);
    tile->setObjectName(QStringLiteral("connectionTile"));
    tile->setFixedSize(52, 52);
    tile->setAlignment(Qt::AlignCenter);
    auto *heading = new QLabel(QStringLiteral("Connection Status"), card);
    heading->setObjectName(QStringLiteral("connectionHeading"));
    connectionDot_ = new QLabel(card);
    connectionDot_->setFixedSize(8, 8);
    connectionLabel_ = new QLabel(card);
    connectionLabel_->setObjectName(QStringLiteral("connectionText"));
    selector_ = new WindowsStatusSelector(cubit_, false, card);
    auto *stateRow = new QHBoxLayout;
    stateRow->setSpacing(8);
    stateRow->addWidget(connectionDot_);
    stateRow->addWidget(connectionLabel_);
    stateRow->addStretch();
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(heading);
    texts->addLayout(stateRow);
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(tile);
    row->addLayout(texts, 1);
    row->addWidget(selector_);
    card->body()->addLayout(row);
    auto *layout = new QVBoxLayout(wrapper);
    // The card paints its surface 6 px inside its own bounds. The negative margins make it 12 px
    // wider than the wrapper, so the visible surface lines up with the page's edge.
    layout->setContentsMargins(-WindowsGlassCard::shadowMargin, 0, -WindowsGlassCard::shadowMargin, 32);
    layout->addWidget(card);
    // The wrapper is what gets hidden, not the card, so the 32 px gap below the card disappears
    // with it.
    statusBar_ = wrapper;
    return wrapper;
}

QWidget *WindowsHome::buildSection(Section section, const QString &title, QWidget *body) {
    auto *box = new QWidget(content_);
    box->setObjectName(QStringLiteral("section:") + title);
    auto *tile = new QLabel(box);
    tile->setObjectName(QStringLiteral("sectionTile"));
    tile->setFixedSize(40, 40);
    tile->setAlignment(Qt::AlignCenter);
    // Indexed by section, so the order of the icons has to follow the enumeration.
    static const overview::Icon icons[] = {overview::Icon::phone, overview::Icon::barChart, overview::Icon::trendingUp,
                                           overview::Icon::liveChannels, overview::Icon::people};
    // The picture depends on the accent colour, so only the icon's number is kept here;
    // renderContent draws the picture whenever the look changes.
    tile->setProperty("overviewIcon", int(icons[section]));
    auto *label = new QLabel(title, box);
    label->setObjectName(QStringLiteral("sectionTitle"));
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    titleRow->addWidget(tile);
    titleRow->addWidget(label, 1);
    auto *layout = new QVBoxLayout(box);
    // These two bodies paint their own cards with room for a shadow and need the inset below; the
    // grids go into the layout as they are.
    const bool cardBody = section == activeCallsSection || section == teamSection;
    // Painted cards keep room for their shadow; the page edge stays where the other sections have it.
    layout->setContentsMargins(0, 0, 0, section == teamSection ? 0 : 40);
    layout->setSpacing(0);
    layout->addLayout(titleRow);
    layout->addSpacing(20);
    if (cardBody) {
        auto *inset = new QHBoxLayout;
        inset->setContentsMargins(-WindowsGlassCard::shadowMargin, 0, -WindowsGlassCard::shadowMargin, 0);
        inset->addWidget(body);
        layout->addLayout(inset);
    } else {
        layout->addWidget(body);
    }
    // renderContent goes through both arrays without null checks, so each section has to be built
    // before the first render.
    sections_[section] = box;
    sectionTitles_[section] = label;
    return box;
}

// isHidden tells whether the widget itself was hidden. isVisible would also be false while the
// window is not on screen, so the queries below use isHidden too.
bool WindowsHome::showsLoading() const { return !loading_->isHidden(); }

QStringList WindowsHome::sectionTitles() const {
    QStringList titles;
    // While the loading view or a panel replaces the page, no section counts as shown, whatever
    // the sections' own flags say.
    if (scroll_->isHidden())
        return titles;
    for (int i = 0; i < sectionCount; ++i) {
        if (!sections_[size_t(i)]->isHidden())
            titles << sectionTitles_[size_t(i)]->text();
    }
    return titles;
}

bool WindowsHome::showsStatusCard() const { return !statusBar_->isHidden(); }
QString WindowsHome::connectionText() const { return connectionLabel_->text(); }
QString WindowsHome::refreshProblem() const { return problem_->isHidden() ? QString() : problem_->text(); }
bool WindowsHome::hasRefreshButton() const { return !refresh_->isHidden(); }
int WindowsHome::titlePixelSize() const { return title_->font().pixelSize(); }

void WindowsHome::render() {
    // The two branches differ in type, so the expression makes a temporary optional, and the
    // reference keeps it alive to the end of the function. What is rendered is therefore a copy
    // that a later state change does not touch.
    const std::optional<HomeLoaded> &loaded = cubit_ ? cubit_->state().loaded : std::nullopt;
    const bool hasData = loaded && loaded->data();
    loading_->setVisible(!hasData);
    // An error is told here only as long as there is nothing to show. Once data exists the loading
    // view is hidden, and renderContent reports the failed refresh above the old figures instead.
    loading_->setProblem(loaded && loaded->refreshError
                             ? QStringLiteral("Could not load the dashboard: ") + *loaded->refreshError
                             : QString());
    // With data the page and the panel exclude each other. Without data both are hidden, but the
    // panel is kept and comes back with the next answer.
    scroll_->setVisible(hasData && !panel_);
    if (panel_)
        panel_->setVisible(hasData);
    if (hasData) {
        startEntrance();
        if (!panel_) // while a panel covers the page its sections are not built
            renderContent(*loaded);
    }
    placeLayers();
}

// Runs for each new state and each resize while no panel is open, so it has to be repeatable: it
// refills existing widgets and creates none. Both callers have checked that loaded.data() holds.
void WindowsHome::renderContent(const HomeLoaded &loaded) {
    const int pageWidth = width();
    const overview::Look look = overview::Look::of(this);
    // The limit itself is narrow: a page of 900 px gets the small title and no refresh button, one
    // of 901 px the large title and the button.
    const bool wide = pageWidth > 900;
    // The key joins what the styles are rewritten for: a dark, wide page with accent #3366ff, laid
    // out left to right, gives "1/1/#3366ff/0". A further input that should trigger a restyle has
    // to join it.
    const QString lookKey =
        QStringLiteral("%1/%2/%3/%4").arg(look.dark).arg(wide).arg(look.accent.name()).arg(int(layoutDirection()));
    const bool restyle = lookKey != styledFor_; // style sheets are costly; the look changes rarely
    styledFor_ = lookKey;
    if (restyle) {
        title_->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: bold; color: %2; background: transparent;")
                                  .arg(wide ? 36 : 28)
                                  .arg(look.text.name()));
        QList<QLabel *> texts{title_, subtitle_, problem_, connectionLabel_,
                              statusBar_->findChild<QLabel *>(QStringLiteral("connectionHeading"))};
        for (QLabel *label : sectionTitles_)
            texts << label;
        // The start side follows the layout direction, which is why the direction is part of the
        // key.
        for (QLabel *label : texts)
            label->setAlignment(overview::startSide(this) | Qt::AlignVCenter);
        // titlePixelSize reads the size from the font, so the font gets the same number as the
        // style sheet.
        QFont titleFont = title_->font();
        titleFont.setPixelSize(wide ? 36 : 28);
        title_->setFont(titleFont);
        subtitle_->setStyleSheet(QStringLiteral("font-size: %1px; color: %2; background: transparent;")
                                     .arg(wide ? 16 : 14)
                                     .arg(look.mutedText.name()));
        QColor fill = look.accent;
        fill.setAlphaF(look.dark ? 0.18 : 0.1);
        QColor hover = look.accent;
        hover.setAlphaF(look.dark ? 0.3 : 0.2);
        refresh_->setIcon(overview::iconPixmap(overview::Icon::refresh, 18, look.accent, devicePixelRatioF()));
        refresh_->setStyleSheet(
            QStringLiteral(
                "#WindowsActionButton { background: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
                " padding: 0 18px; font-size: 14px; font-weight: 600; }"
                "#WindowsActionButton:hover { background: %4; }")
                .arg(fill.name(QColor::HexArgb), look.accent.name(), hover.name(QColor::HexArgb),
                     hover.name(QColor::HexArgb)));
    }
    refresh_->setVisible(wide);

    // The rights are read once per render and handed on, so the status bar, the sections and the
    // card taps are decided from the same list.
    const QStringList permissions = currentPermissions();
    renderStatusBar(permissions);

    problem_->setVisible(loaded.refreshError.has_value());
    if (loaded.refreshError) {
        problem_->setText(QStringLiteral("Could not refresh: %1. Showing the last data.").arg(*loaded.refreshError));
        problem_->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 10px;"
                                               " padding: 10px 14px; margin-bottom: 24px; font-size: 14px;")
                                    .arg(overview::red.name(), QColor(0xEF, 0x44, 0x44, 0x1F).name(QColor::HexArgb),
                                         QColor(0xEF, 0x44, 0x44, 0x59).name(QColor::HexArgb)));
    }

    const auto granted = [&permissions](const char *name) { return permissions.contains(QLatin1String(name)); };
    const bool blocks = granted("reporting.dashboard.blocks");
    const bool calls = granted("reporting.dashboard.calls");
    const bool users = granted("reporting.dashboard.users");
    const std::shared_ptr<const dashboard::DashboardResponse> &answer = loaded.dashboardResponse;
    // The dereference relies on the callers' check of loaded.data(). The reference points into the
    // answer, which loaded keeps alive during the render.
    const dashboard::DashboardData &data = *answer->data;

    sections_[activeCallsSection]->setVisible(calls);
    sections_[statisticsSection]->setVisible(blocks);
    // The outbound section needs both the right and the totals and disappears with its title. The
    // statistics and channels sections keep their title when their figures are missing; only their
    // grid is hidden.
    sections_[outboundSection]->setVisible(blocks && data.outPerformanceTotal);
    sections_[channelsSection]->setVisible(calls);
    sections_[teamSection]->setVisible(users);
    if (restyle) {
        for (QLabel *label : sectionTitles_)
            label->setStyleSheet(
                QStringLiteral("font-size: 20px; font-weight: 600; color: %1; background: transparent;")
                    .arg(look.text.name()));
        for (QWidget *section : sections_) {
            auto *tile = section->findChild<QLabel *>(QStringLiteral("sectionTile"));
            QColor tint = look.accent;
            tint.setAlphaF(look.dark ? 0.2 : 0.12);
            tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(tint.name(QColor::HexArgb)));
            tile->setPixmap(overview::iconPixmap(overview::Icon(tile->property("overviewIcon").toInt()), 20,
                                                 look.accent, devicePixelRatioF()));
        }
    }

    // The order matters: the setting is read only from open preferences, and with closed ones the
    // numbers stay hidden.
    const bool showNumbers =
        SharedPref::preferences().isOpen() && SharedPref::preferences().getBool(QStringLiteral("showCid"));
    if (calls) {
        std::shared_ptr<const std::vector<dashboard::ChannelInfo>> channels;
        // This pointer shares ownership of the whole answer but points at the list inside it. The
        // card can keep the list as long as it likes without a copy, and the answer lives as long
        // as any such pointer. Without a list the card gets null.
        if (data.channels && data.channels->channels)
            channels = std::shared_ptr<const std::vector<dashboard::ChannelInfo>>(answer, &*data.channels->channels);
        activeCalls_->setChannels(channels, showNumbers);
        // The channel keys are collected and passed on only while a spy call is in some phase
        // other than idle.
        if (spyCallService().state().phase != SpyPhase::idle)
            tellHubChannels(liveChannelKeys(data.channels ? data.channels->channels : std::nullopt));
    }
    // All three grids learn the width, hidden ones included, so a grid that appears later is
    // already laid out for this page.
    for (StatGrid *grid : grids_)
        grid->setPageWidth(pageWidth);
    if (blocks) {
        grids_[0]->setVisible(data.report.has_value());
        const dashboard::Report report = data.report.value_or(dashboard::Report{});
        // The cards are copied with their titles, icons and colours, changed in part and set again
        // as a group.
        auto cards = std::array<StatCardData, 4>{grids_[0]->card(0)->data(), grids_[0]->card(1)->data(),
                                                 grids_[0]->card(2)->data(), grids_[0]->card(3)->data()};
        cards[0].value = whole(report.overallAnsweredCalls);
        // The tap is decided anew at each render, so a right gained or lost since the last one
        // changes what the card does. The two average cards never get a tap.
        cards[0].onTap = panelOpener(EmbeddedPanelType::answeredCalls, permissions);
        cards[1].value = whole(report.overallMissedCalls);
        cards[1].onTap = panelOpener(EmbeddedPanelType::missedCalls, permissions);
        cards[2].value = asReceived(report.averageRingTime, "N/A");
        cards[3].value = asReceived(report.averageTalkTime, "N/A");
        grids_[0]->setCards(cards);
        if (data.outPerformanceTotal) {
            const dashboard::OutPerformanceTotal &out = *data.outPerformanceTotal;
            // The outbound cards get new values only; their taps stay empty from the constructor,
            // so they open nothing.
            cards = {grids_[1]->card(0)->data(), grids_[1]->card(1)->data(), grids_[1]->card(2)->data(),
                     grids_[1]->card(3)->data()};
            cards[0].value = whole(out.totalCalls);
            cards[1].value = asReceived(out.answeredCalls, "0");
            cards[2].value = asReceived(out.noAnsweredCalls, "0");
            cards[3].value = asReceived(out.averageBillsec, "N/A");
            grids_[1]->setCards(cards);
        }
    }
    if (calls) {
        grids_[2]->setVisible(data.channels.has_value());
        const dashboard::Channels counters = data.channels ? *data.channels : dashboard::Channels{};
        auto cards = std::array<StatCardData, 4>{grids_[2]->card(0)->data(), grids_[2]->card(1)->data(),
                                                 grids_[2]->card(2)->data(), grids_[2]->card(3)->data()};
        cards[0].value = whole(counters.countActiveInbound);
        // There is no list of active calls to open: the inbound counter leads to the answered
        // calls and the outbound counter to the outbound calls.
        cards[0].onTap = panelOpener(EmbeddedPanelType::answeredCalls, permissions);
        cards[1].value = whole(counters.countActiveOutbound);
        cards[1].onTap = panelOpener(EmbeddedPanelType::outboundCalls, permissions);
        cards[2].value = whole(counters.countAgentsOnCall);
        cards[3].value = whole(counters.countWaiting);
        grids_[2]->setCards(cards);
    }
    if (users) {
        std::shared_ptr<const dashboard::Agents> agents;
        // The agents share ownership with the answer in the same way as the channels above.
        if (data.offeredCompletedMissed && data.offeredCompletedMissed->agents)
            agents = std::shared_ptr<const dashboard::Agents>(answer, &*data.offeredCompletedMissed->agents);
        // The table's flag has its own limit: at 1200 px it is still false, although the page
        // counts as wide from 901 px on.
        agents_->setAgents(agents, pageWidth > 1200);
    }
    // The answer shown before may hold the last copy of a thousand agents: they are freed on the worker.
    if (shownAnswer_ != answer)
        releaseOffThread(std::exchange(shownAnswer_, answer));
}

void WindowsHome::renderStatusBar(const QStringList &permissions) {
    const SipState &sip = SipStateManager::instance().state();
    // A call that has ended no longer counts as in progress, so the card returns in that state
    // without waiting for none.
    const bool callInProgress = sip.callState != UnifiedCallState::none && sip.callState != UnifiedCallState::ended;
    statusBar_->setVisible(permissions.contains(QStringLiteral("phone")) && !callInProgress);
    // A hidden card is not styled and its key is left alone. The next render that shows it
    // compares against the last look really applied.
    if (statusBar_->isHidden())
        return;
    const bool registered = sip.connectionStatus == SipConnectionStatus::connected;
    // The selector is told at each render, before the early return below, while the texts and
    // colours change only with the key.
    selector_->setRegistered(registered);
    const overview::Look look = overview::Look::of(this);
    const QString lookKey = QStringLiteral("%1/%2/%3/%4")
                                .arg(look.dark)
                                .arg(registered)
                                .arg(look.accent.name())
                                .arg(int(layoutDirection()));
    if (lookKey == statusStyledFor_)
        return;
    statusStyledFor_ = lookKey;
    const QColor stateColor = registered ? overview::green : overview::red;
    connectionLabel_->setText(registered ? QStringLiteral("Connected") : QStringLiteral("Disconnected"));
    connectionLabel_->setStyleSheet(
        QStringLiteral("font-size: 14px; font-weight: 600; color: %1; background: transparent;")
            .arg(stateColor.name()));
    // A radius of 4 px on a label of 8 by 8 px makes a circle.
    connectionDot_->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(stateColor.name()));
    auto *heading = statusBar_->findChild<QLabel *>(QStringLiteral("connectionHeading"));
    heading->setStyleSheet(
        QStringLiteral("font-size: 16px; font-weight: 600; color: %1; background: transparent;").arg(look.text.name()));
    auto *tile = statusBar_->findChild<QLabel *>(QStringLiteral("connectionTile"));
    QColor tint = look.accent;
    tint.setAlphaF(look.dark ? 0.2 : 0.12);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 14px;").arg(tint.name(QColor::HexArgb)));
    tile->setPixmap(overview::iconPixmap(overview::Icon::phone, 26, look.accent, devicePixelRatioF()));
}

// The keys are copied into the timer's function, so the caller's list may go. With the page as
// context, the call is dropped if the page is deleted first.
void WindowsHome::tellHubChannels(const QStringList &keys) {
    // After the frame that shows this refresh, so the hub sees the list the supervisor sees.
    QTimer::singleShot(0, this, [keys] { spyCallService().notifyChannels(keys); });
}

// Without a navigation cubit above the page the list is empty, which hides the status card and all
// five sections and leaves every card without a tap.
QStringList WindowsHome::currentPermissions() const {
    const BottomNavigationCubit *navigation = findAbove<BottomNavigationCubit>(this);
    return navigation ? navigation->state().userPermissions : QStringList();
}

bool WindowsHome::mayOpen(EmbeddedPanelType type, const QStringList &permissions) {
    return WorkspacePermissions::railOffers(sectionOf(type), permissions);
}

DashboardSection WindowsHome::sectionOf(EmbeddedPanelType type) {
    // There is no default label, so a compiler can warn when a new type is left out. Settings
    // leaves the switch and gets the value after it.
    switch (type) {
    case EmbeddedPanelType::answeredCalls:
        return DashboardSection::answeredCalls;
    case EmbeddedPanelType::missedCalls:
        return DashboardSection::missedCalls;
    case EmbeddedPanelType::outboundCalls:
        return DashboardSection::outboundCalls;
    case EmbeddedPanelType::settings:
        break;
    }
    return DashboardSection::settings;
}

std::function<void()> WindowsHome::panelOpener(EmbeddedPanelType type, const QStringList &permissions) {
    if (!mayOpen(type, permissions))
        return {}; // a card whose list the rail withholds opens nothing
    return [this, type] { openEmbeddedPanel(type); };
}

void WindowsHome::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The holder is looked up on showing, when the page has its place in the widget tree.
    // Remembering it keeps repeated shows from connecting again, which would run followPermissions
    // several times per change.
    if (auto *holder = findAbove<BottomNavigationCubit>(this); holder && holder != permissionSource_) {
        permissionSource_ = holder;
        followedPermissions_ = currentPermissions();
        connect(holder, &CubitBase::stateChanged, this, &WindowsHome::followPermissions);
    }
}

void WindowsHome::followPermissions() {
    // Every poll announces a snapshot: only a changed list is rendered again.
    const QStringList permissions = currentPermissions();
    // The lists are compared in order, so the same rights in another order count as a change and
    // cost one extra render.
    if (permissions == followedPermissions_)
        return;
    followedPermissions_ = permissions;
    // A list whose right went closes at once; the cards follow the rights in the render.
    if (panel_ && !mayOpen(panel_->type(), permissions)) {
        // The slide is stopped and the pointer cleared before render runs, since render and
        // placeLayers take a non-null panel_ for a living one. With it null, render shows the page
        // again.
        panelAnimation_->stop();
        delete panel_;
        panel_ = nullptr;
    }
    render();
}

void WindowsHome::openEmbeddedPanel(EmbeddedPanelType type) {
    // Asked again at the time of the tap: the opener on a card dates from the last render, and the
    // rights may have changed since.
    if (!mayOpen(type, currentPermissions()))
        return;
    // Opening over an open panel replaces it; with none open, deleting null does nothing.
    delete panel_;
    panel_ = new EmbeddedPanel(
        type, [this] { closeEmbeddedPanel(); }, this);
    // A child made after its parent was shown stays hidden until it is shown itself.
    panel_->show();
    scroll_->hide();
    panelAnimation_->stop();
    panelAnimation_->setStartValue(1.0);
    panelAnimation_->setEndValue(0.0);
    // The panel is put outside the page before the animation starts, so it is not seen in its
    // final place first. On a page 1000 px wide it then travels from 1000 to 0.
    panelOffset_ = 1;
    placeLayers();
    panelAnimation_->start();
}

void WindowsHome::closeEmbeddedPanel() {
    if (!panel_)
        return;
    panelAnimation_->stop();
    // Closing starts from where the panel is now: one stopped at offset 0.3 while opening slides
    // back from 0.3 and does not jump. It is deleted when the slide ends, not inside the callback
    // by which it asked to close.
    panelAnimation_->setStartValue(panelOffset_);
    panelAnimation_->setEndValue(1.0);
    connect(
        panelAnimation_, &QVariantAnimation::finished, this,
        [this] {
            // A stop before the end does not emit finished, so a close cut short by a new open
            // leaves this handler connected. It then runs when the opening slide ends, finds an
            // offset of 0 and leaves the new panel alone.
            if (panelOffset_ < 1.0) // a newer open took over
                return;
            delete panel_;
            panel_ = nullptr;
            // The sections were not refilled while the panel covered them, so the page catches up
            // with the latest state before it is seen.
            render();
        },
        Qt::SingleShotConnection);
    panelAnimation_->start();
}

void WindowsHome::startEntrance() {
    if (entranceDone_)
        return;
    // Set before the time check, so the entrance has one chance: data that comes too late does not
    // get it at a later render either.
    entranceDone_ = true;
    // The entrance ends 800 ms after construction at the latest start: data arriving after 300 ms
    // gets a fade of 500 ms.
    const qint64 left = 800 - age_.elapsed();
    if (left <= 0)
        return; // content later than the entrance shows without it
    auto *fade = new QGraphicsOpacityEffect(scroll_);
    scroll_->setGraphicsEffect(fade);
    entrance_->setDuration(int(left));
    connect(entrance_, &QVariantAnimation::valueChanged, this, [this, fade](const QVariant &value) {
        // The animation itself runs evenly, and the opacity and the position each bend its value
        // in their own way. Halfway the opacity is already 0.75, while placeLayers still has an
        // eighth of the distance left.
        fade->setOpacity(QEasingCurve(QEasingCurve::OutQuad).valueForProgress(value.toReal()));
        placeLayers();
    });
    connect(entrance_, &QVariantAnimation::finished, this, [this] {
        // Removing the effect deletes it, and the handler above still holds its pointer, so
        // entrance_ must not be started again with that connection in place.
        scroll_->setGraphicsEffect(nullptr);
        // The animation no longer counts as running here, so this call puts the page at its exact
        // place.
        placeLayers();
    });
    entrance_->start();
}

void WindowsHome::placeLayers() {
    loading_->setGeometry(rect());
    const qreal entering =
        entrance_->state() == QAbstractAnimation::Running
            ? 1 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(entrance_->currentValue().toReal())
            : 0;
    // The page rises by a tenth of its height during the entrance: halfway on a page 800 px high
    // it is still 10 px low.
    scroll_->setGeometry(rect().translated(0, int(height() * 0.1 * entering)));
    if (panel_) {
        const int shift = int(panelOffset_ * width());
        // The panel comes from the end side: from the right normally, from the left in a
        // right-to-left layout. Raising it keeps it above the other two layers.
        panel_->setGeometry(rect().translated(layoutDirection() == Qt::RightToLeft ? -shift : shift, 0));
        panel_->raise();
    }
}

void WindowsHome::resizeEvent(QResizeEvent *) {
    placeLayers();
    // The width decides font sizes, the refresh button and the table's layout, so the content is
    // rendered again. Under a panel this is left out; closing the panel renders at the width of
    // that time.
    if (cubit_ && cubit_->state().loaded && cubit_->state().loaded->data() && !panel_)
        renderContent(*cubit_->state().loaded);
}

void WindowsHome::paintEvent(QPaintEvent *event) {
    const overview::Look look = overview::Look::of(this);
    if (look.pageTop != backgroundTop_ || look.pageBottom != backgroundBottom_) {
        backgroundTop_ = look.pageTop;
        backgroundBottom_ = look.pageBottom;
        background_.invalidate();
        // A gradient between two opaque colours is opaque everywhere, so checking both ends is
        // enough; one translucent end makes the picture count as translucent.
        background_.setOpaque(backgroundTop_.alpha() == 255 && backgroundBottom_.alpha() == 255);
    }
    // A gradient as large as the page costs more to fill than the rest of a refresh's paint (Qt splits a tall
    // fill over its thread pool, and waking those threads is slow on a busy machine): it is painted once per
    // size and look, and the exposed part copied after.
    const qreal ratio = devicePixelRatioF();
    QPainter painter(this);
    // The target is in logical pixels and the source in the picture's own pixels. At a ratio of 2,
    // an exposed area of 100 by 50 at (10, 20) is copied from 200 by 100 at (20, 40).
    painter.drawPixmap(event->rect(), background_.at(size(), ratio),
                       QRectF(QPointF(event->rect().topLeft()) * ratio, QSizeF(event->rect().size()) * ratio));
}
