#include "Features/dashboard_feature/presentation/windows/active_calls_card.h"

#include "Features/dashboard_feature/logic/live_call_spy.h"
#include "Features/dashboard_feature/presentation/windows/active_call_list.h"
#include "Features/dashboard_feature/presentation/windows/overview_palette.h"
#include "Features/dashboard_feature/presentation/windows/pulse_indicator.h"
#include "Features/layout/logic/current_permissions.h"
#include "core/platform/sip_state_manager.h"
#include "core/services/spy_call_service.h"
#include "core/widgets/find_above.h"
#include "core/widgets/message_bar_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ActiveCallsCard::ActiveCallsCard(QWidget *parent)
    : WindowsGlassCard(24, parent), iconTile_(new QLabel(this)), title_(new QLabel(this)), subtitle_(new QLabel(this)),
      live_(new PulseIndicator(this)), idle_(new IdleChip(this)), divider_(new QWidget(this)),
      list_(new ActiveCallList(this)) {
    setObjectName(QStringLiteral("ActiveCallsCard"));
    iconTile_->setFixedSize(48, 48);
    iconTile_->setAlignment(Qt::AlignCenter);
    title_->setObjectName(QStringLiteral("activeCallsTitle"));
    subtitle_->setObjectName(QStringLiteral("activeCallsSubtitle"));
    live_->setFixedSize(live_->sizeHint());
    idle_->setFixedSize(idle_->sizeHint());
    divider_->setFixedHeight(1);
    divider_->setAttribute(Qt::WA_StyledBackground);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    auto *header = new QHBoxLayout;
    header->setSpacing(16);
    header->addWidget(iconTile_);
    header->addLayout(texts, 1);
    header->addWidget(live_);
    header->addWidget(idle_);
    body()->addLayout(header);
    body()->addSpacing(16);
    body()->addWidget(divider_);
    body()->addSpacing(8);
    body()->addWidget(list_);
    connect(list_, &ActiveCallList::spyTapped, this, &ActiveCallsCard::onSpyTapped);
    // Listening in is a call of the agent's phone: offered only to an account with one, while it is
    // registered.
    const auto followPhone = [this] {
        if (!currentUserHasPhone())
            list_->setSpyUnavailable(QStringLiteral("No phone on this account"));
        else
            list_->setSpyUnavailable(sipStateManager().isConnected() ? QString()
                                                                     : QStringLiteral("Phone not registered"));
    };
    connect(&sipStateManager(), &SipStateManager::stateChanged, this, followPhone);
    connect(&currentUserPermissions(), &ValueNotifierBase::changed, this, followPhone);
    followPhone();
    setChannels(nullptr, false);
}

QString ActiveCallsCard::countTitle(int count) {
    return QString::number(count) + QStringLiteral(" Active Call") + (count == 1 ? QString() : QStringLiteral("s"));
}

void ActiveCallsCard::setChannels(std::shared_ptr<const std::vector<dashboard::ChannelInfo>> channels,
                                  bool showNumbers) {
    const int count = channels ? int(channels->size()) : 0;
    const bool hasCalls = count > 0;
    title_->setText(countTitle(count));
    subtitle_->setText(hasCalls ? QStringLiteral("Live call monitoring")
                                : QStringLiteral("No active calls at the moment"));
    const overview::Look look = overview::Look::of(this);
    const int styleKey = (layoutDirection() == Qt::RightToLeft ? 4 : 0) + (look.dark ? 2 : 0) + (hasCalls ? 1 : 0);
    if (styleKey != styleKey_) { // style sheets are costly; the look changes rarely
        styleKey_ = styleKey;
        const QColor iconColor = hasCalls ? overview::green : overview::grey;
        QColor tileFill = iconColor;
        tileFill.setAlphaF(look.dark ? 0.2 : 0.12);
        iconTile_->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 14px;").arg(tileFill.name(QColor::HexArgb)));
        iconTile_->setPixmap(overview::iconPixmap(hasCalls ? overview::Icon::phone : overview::Icon::phoneOff, 24,
                                                  iconColor, devicePixelRatioF()));
        title_->setAlignment(overview::startSide(this) | Qt::AlignVCenter);
        subtitle_->setAlignment(overview::startSide(this) | Qt::AlignVCenter);
        title_->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600; color: %1; background: transparent;")
                                  .arg(look.text.name()));
        subtitle_->setStyleSheet(
            QStringLiteral("font-size: 13px; color: %1; background: transparent;").arg(look.mutedText.name()));
        divider_->setStyleSheet(QStringLiteral("background: %1;").arg(look.divider.name(QColor::HexArgb)));
    }
    live_->setVisible(hasCalls);
    idle_->setVisible(!hasCalls);
    divider_->setVisible(hasCalls);
    list_->setVisible(hasCalls);
    list_->setChannels(hasCalls ? std::move(channels) : nullptr, showNumbers);
}

QString ActiveCallsCard::headerTitle() const { return title_->text(); }
QString ActiveCallsCard::headerSubtitle() const { return subtitle_->text(); }
bool ActiveCallsCard::showsLive() const { return !live_->isHidden(); }

void ActiveCallsCard::onSpyTapped(int row) {
    const SpyTapOutcome outcome = requestLiveCallSpy(list_->channels().at(size_t(row)), spyCallService());
    if (outcome == SpyTapOutcome::requested)
        return;
    MessageBarRequest bar;
    bar.duration = std::chrono::seconds(2);
    if (outcome == SpyTapOutcome::missingParty) {
        bar.text = QStringLiteral("Cannot spy: missing extension or caller number");
        bar.background = overview::red;
    } else {
        bar.text = QStringLiteral("Already spying on a call");
        bar.background = overview::amber;
    }
    if (MessageBarHost *host = findAbove<MessageBarHost>(this))
        host->showMessageBar(bar);
}
