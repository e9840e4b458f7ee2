#include "Features/layout/presentation/workspace_sections.h"

#include "Features/crm_features/answerd_features/presentation/windows/windows_answered_calls_view.h"
#include "Features/crm_features/call_logs_features/presentation/desktop/windows_call_logs_view.h"
#include "Features/crm_features/contacts_features/presentation/desktop/windows_contacts_view.h"
#include "Features/crm_features/leads_features/presentation/desktop/windows_leads_view.h"
#include "Features/crm_features/missed_display/presentation/windows/windows_missed_calls_view.h"
#include "Features/crm_features/outbound_features/presentation/mobile/outbound_screen.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/crm_section_parts.h"
#include "Features/crm_features/shared/presentation/late_writes.h"
#include "Features/crm_features/tickets_features/presentation/desktop/windows_tickets_view.h"
#include "Features/dashboard_feature/presentation/home_screen.h"
#include "Features/layout/logic/workspace_permissions.h"
#include "Features/layout/presentation/dispose_later.h"
#include "Features/reporting_features/attendance_features/presentation/attendance_screen.h"
#include "Features/reporting_features/performance_features/presentation/performance_screen.h"
#include "Features/reporting_features/traffic_display/presentation/traffic_screen.h"
#include "Features/settings_feature/presentation/compact_settings_view.h"
#include "core/theme/active_theme.h"
#include "core/utils/run_detached.h"
#include "core/widgets/placeholder_page.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

namespace {

// The old view's last picture over the new view: the picture fades out (ease-in) while the new view
// fades in (ease-out). Both effects go when the fade ends, so an idle section costs nothing.
class SectionCrossFade : public QWidget {
public:
    SectionCrossFade(const QPixmap &picture, QWidget *incoming, QWidget *parent)
        : QWidget(parent), picture_(picture), incoming_(incoming), fadeIn_(new QGraphicsOpacityEffect(incoming)) {
        setObjectName(QStringLiteral("sectionCrossFade"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        fadeIn_->setOpacity(0);
        incoming->setGraphicsEffect(fadeIn_);
        auto *fade = new QVariantAnimation(this);
        fade->setDuration(SectionContent::crossFadeMs);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        connect(fade, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) { step(value.toDouble()); });
        connect(fade, &QVariantAnimation::finished, this, [this] {
            if (incoming_ && incoming_->graphicsEffect() == fadeIn_)
                incoming_->setGraphicsEffect(nullptr);
            deleteLater();
        });
        fade->start();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setOpacity(outgoing_);
        painter.drawPixmap(0, 0, picture_);
    }

private:
    void step(double progress) {
        outgoing_ = QEasingCurve(QEasingCurve::InCubic).valueForProgress(1.0 - progress);
        if (incoming_ && incoming_->graphicsEffect() == fadeIn_)
            fadeIn_->setOpacity(QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress));
        update();
    }

    QPixmap picture_;
    QPointer<QWidget> incoming_;
    QGraphicsOpacityEffect *fadeIn_; // owned by the incoming view
    double outgoing_ = 1.0;
};

QWidget *sectionStandIn(const char *viewName) { return new PlaceholderPage(QString::fromLatin1(viewName)); }

} // namespace

QWidget *createSectionPage(DashboardSection section, const QStringList &permissions, DashboardSectionCubit *sections) {
    using S = DashboardSection;
    switch (section) {
    case S::overview:
        return new HomeScreen;
    case S::leads:
        return new WindowsLeadsView;
    case S::contacts:
        return new WindowsContactsView;
    case S::tickets:
        return new WindowsTicketsView;
    case S::callLogs:
        return new WindowsCallLogsView;
    case S::answeredCalls:
        return new CallListProvider<AnswerdCallsCubit, WindowsAnsweredCallsView>(false);
    case S::missedCalls:
        return new CallListProvider<MissedCallsCubit, WindowsMissedCallsView>(false);
    case S::outboundCalls:
        return new OutboundScreen;
    case S::attendance:
        return new AttendanceScreen;
    case S::performance:
    case S::performanceIn:
        return new PerformanceScreen(false);
    case S::performanceOut:
        return new OutPerformanceScreen;
    case S::traffic:
    case S::trafficIn:
    case S::trafficOut:
        return new TrafficScreen(WorkspacePermissions::trafficOpensOutbound(section, permissions));
    case S::settings:
        // Back to the overview only where it is granted: else where the agent lands.
        return new CompactSettingsView(ActiveTheme::of().isDark(), [guard = QPointer<DashboardSectionCubit>(sections)] {
            if (guard)
                guard->openLanding();
        });
    }
    return sectionStandIn("Unknown");
}

SectionContent::SectionContent(DashboardSectionCubit *sections, QStringList permissions, QWidget *parent)
    : QWidget(parent), sections_(sections), permissions_(std::move(permissions)),
      discardGate_(new crm_section::DiscardQuestionGate(this)), bar_(new CrmFloatingBar(this)) {
    setObjectName(QStringLiteral("sectionContent"));
    bar_->setObjectName(QStringLiteral("sectionMessageBar"));
    connect(sections_, &CubitBase::stateChanged, this, &SectionContent::followSection);
    showSection(false);
}

SectionContent::~SectionContent() {
    // The pages go with the workspace: a save still running has nobody left to report to.
    crm_section::LateWrites::forget(this);
}

void SectionContent::followSection() {
    // Back on the section shown: the agent kept a changed page over it.
    if (sections_->state() == shown_)
        return;
    // Rights that no longer offer the section shown: it gives way at once, without a question. A page alone
    // keeps its place over the next section while its own right holds.
    if (!sections_->offers(shown_)) {
        replacePage(true);
        return;
    }
    if (discardGate_->asking())
        return; // the answer decides, by the section chosen then
    if (askBeforeLeaving())
        return;
    showSection(true);
}

void SectionContent::showSection(bool animate) {
    closeHandOffAlone();
    replacePage(animate);
}

void SectionContent::replacePage(bool animate) {
    QPixmap before;
    if (animate && !alone_ && page_ && page_->isVisible() && !size().isEmpty())
        before = page_->grab();
    // A save still running on one of its pages reports over the section area, whatever section is shown then.
    crm_section::LateWrites::moveAll(page_, this);
    disposeLater(page_); // its view and holders go with it
    shown_ = sections_->state();
    Q_EMIT shownSectionChanged();
    page_ = createSectionPage(shown_, permissions_, sections_);
    page_->setParent(this);
    page_->setGeometry(rect());
    if (alone_) {
        alone_->raise(); // the new section waits under the page alone, as the old one did
        raiseBars();
        return;
    }
    page_->show();
    if (!before.isNull()) {
        auto *snapshot = new SectionCrossFade(before, page_, this);
        snapshot->setGeometry(rect());
        snapshot->show();
        snapshot->raise();
    }
    raiseBars();
}

// The section's bar, and the bars of outcomes that came after their pages had gone, stay over the page shown now.
void SectionContent::raiseBars() {
    bar_->raise();
    crm_page::raiseFootBars(this);
}

void SectionContent::setPermissions(const QStringList &permissions) {
    permissions_ = permissions;
    if (alone_ && !permissions_.contains(aloneRight_))
        closeHandOffAlone();
}

QWidget *SectionContent::sectionFormPage() const {
    if (auto *leads = qobject_cast<WindowsLeadsView *>(page_))
        return leads->inlinePage();
    if (auto *callLogs = qobject_cast<WindowsCallLogsView *>(page_))
        return callLogs->inlinePage();
    if (auto *tickets = qobject_cast<WindowsTicketsView *>(page_))
        return tickets->inlinePage();
    if (auto *contacts = qobject_cast<WindowsContactsView *>(page_))
        return contacts->inlinePage();
    return nullptr;
}

std::optional<crm_section::DiscardQuestion> SectionContent::questionFor(QWidget *page) {
    if (std::optional<crm_section::DiscardQuestion> question = WindowsLeadsView::questionBeforeLeaving(page))
        return question;
    if (std::optional<crm_section::DiscardQuestion> question = WindowsCallLogsView::questionBeforeLeaving(page))
        return question;
    if (std::optional<crm_section::DiscardQuestion> question = WindowsTicketsView::questionBeforeLeaving(page))
        return question;
    return WindowsContactsView::questionBeforeLeaving(page);
}

bool SectionContent::askBeforeLeaving(const QWidget *discarded) {
    for (QWidget *page : {static_cast<QWidget *>(alone_.data()), sectionFormPage()}) {
        if (!page || page == discarded)
            continue;
        if (std::optional<crm_section::DiscardQuestion> question = questionFor(page)) {
            runDetached(askThenGo(page, std::move(*question)));
            return true;
        }
    }
    return false;
}

void SectionContent::openHandOff(DashboardSection section) {
    if (discardGate_->asking()) {
        waiting_ = section; // the newest goes first once the agent has answered
        return;
    }
    if (!sections_->offers(section)) {
        openHandOffAlone(section);
        return;
    }
    // The section takes what was handed over; a changed page alone over it goes only when the agent says so.
    if (std::optional<crm_section::DiscardQuestion> question = questionFor(alone_)) {
        waiting_ = section;
        runDetached(askThenGo(alone_.data(), std::move(*question)));
        return;
    }
    closeHandOffAlone();
    sections_->emit(section);
}

bool SectionContent::openHandOffAlone(DashboardSection section) {
    if (discardGate_->asking()) {
        waiting_ = section;
        return true; // the agent's answer decides; what came meanwhile waits for it
    }
    QPointer<SectionContent> self(this);
    // Done: the section comes back, or the next hand-off that waited for this page.
    auto done = [self, section] {
        if (self)
            self->handOffPageDone(section);
    };
    // A changed page alone of the other section goes only when the agent says so; this hand-off waits.
    if (alone_ && aloneSection_ != section) {
        if (std::optional<crm_section::DiscardQuestion> question = questionFor(alone_)) {
            waiting_ = section;
            runDetached(askThenGo(alone_.data(), std::move(*question)));
            return true;
        }
    }
    crm_section::HandOffPage taken;
    if (section == DashboardSection::leads)
        taken = WindowsLeadsView::takeHandOffAlone(alone_, permissions_, this, done);
    else if (section == DashboardSection::callLogs)
        taken = WindowsCallLogsView::takeHandOffAlone(alone_, permissions_, done);
    if (!taken.page)
        return false;
    if (taken.ask) {
        waiting_ = section;
        runDetached(askThenGo(taken.page, std::move(*taken.ask)));
        return true;
    }
    if (taken.page == alone_)
        return true;
    closeHandOffAlone();
    alone_ = taken.page;
    aloneSection_ = section;
    aloneRight_ = taken.right;
    alone_->setParent(this);
    alone_->setGeometry(rect());
    crm_section::LateWrites::moveAll(alone_, this); // a save still running when the page goes reports here
    if (page_)
        page_->hide(); // kept as it was, for when the page is done
    alone_->show();
    alone_->raise();
    raiseBars();
    return true;
}

QCoro::Task<void> SectionContent::askThenGo(QPointer<QWidget> page, crm_section::DiscardQuestion question) {
    QPointer<SectionContent> self(this);
    // The page is still there to keep: alone, or the shown section's own add or edit page.
    const auto shownNow = [self, page]() -> QWidget * {
        return self && page && (page == self->alone_ || page == self->sectionFormPage()) ? page.data() : nullptr;
    };
    QCoro::Task<bool> asking = discardGate_->keeps(this, page, std::move(question), shownNow);
    const bool keep = co_await std::move(asking);
    if (!self)
        co_return;
    if (keep) {
        // The page stays, over the section it was opened on where the rail still offers that; what was handed
        // over waits until the page is done.
        if (sections_->state() != shown_ && !sections_->emit(shown_))
            replacePage(false);
        co_return;
    }
    // Discarded, or saved, closed or taken by the rights during the question.
    closeHandOffAlone();
    if (sections_->state() != shown_) {
        if (askBeforeLeaving(page))
            co_return; // the section's own changed page, after the page alone over it
        showSection(true);
    }
    openWaiting();
}

void SectionContent::handOffPageDone(DashboardSection section) {
    closeHandOffAlone();
    if (openWaiting())
        return;
    // A hand-off that waited for this page without a question of its own (the other section's page alone
    // waits for its turn as well).
    for (const DashboardSection next :
         {section, section == DashboardSection::leads ? DashboardSection::callLogs : DashboardSection::leads})
        if (!sections_->offers(next) && openHandOffAlone(next))
            return;
}

bool SectionContent::openWaiting() {
    if (!waiting_)
        return false;
    const DashboardSection next = *waiting_;
    waiting_.reset();
    openHandOff(next);
    return true;
}

void SectionContent::closeHandOffAlone() {
    if (!alone_)
        return;
    disposeLater(alone_); // it may be the page whose button led here
    alone_ = nullptr;
    aloneRight_.clear();
    if (page_)
        page_->show();
}

void SectionContent::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (page_)
        page_->setGeometry(rect());
    if (alone_)
        alone_->setGeometry(rect());
}
