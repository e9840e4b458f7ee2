/*
 * Shows one of three stacked pages: the connection state, the list of statuses, or a banner for
 * the running call. The constructor builds the pages once, takes the current SIP state and then
 * follows the state manager's signal. Each signal replaces the stored state and leads to a redraw,
 * where the connection is judged before the call. The status list has its own source, a cubit
 * created when that page is first needed, whose changes redraw only the list. Choices made in the
 * list go back through the same cubit.
 */
#include "Features/dial_features/call_feature/presentation/widgets/status_dropdown.h"

#include "Features/agent_status/logic/available_status_sync.h"
#include "Features/agent_status/logic/status_cubit.h"
#include "Features/dial_features/call_feature/logic/call_screen_rules.h"

#include "core/localization/l10n.h"
#include "core/platform/android_sip_service.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_state_manager.h"
#include "core/utils/error_text.h"
#include "core/utils/print_line.h"
#include "core/utils/run_detached.h"
#include "core/widgets/symbol_icon.h"
#include "core/widgets/wheel_safe_combo_box.h"
#include "services/sip_registration_starter.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>

namespace {

// The id selector keeps the background and border on the frame itself, so labels and buttons
// placed inside don't inherit them. The selector and the object name must stay the same text.
QWidget *statusCardFrame(QWidget *parent, bool dark) {
    auto *frame = new QWidget(parent);
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setObjectName(QStringLiteral("statusDropdownCard"));
    frame->setStyleSheet(
        dark
            ? QStringLiteral("#statusDropdownCard{background:#2A2A2A; border-radius:12px;}")
            : QStringLiteral("#statusDropdownCard{background:#FFFFFF; border-radius:12px; border:1px solid #E0E0E0;}"));
    return frame;
}

// The pointers refer to string literals, so nothing is owned or freed. A null Arabic text means
// the English one is shown in both languages.
struct BannerLook {
    const char *accent;
    const char *title;
    const char *arabicTitle;
    const char *subtitle;
    const char *arabicSubtitle;
};

BannerLook bannerLook(UnifiedCallState state) {
    switch (state) {
    case UnifiedCallState::incomingRinging:
        return {"#2196F3", "Incoming Call", "مكالمة واردة", "Tap to open the incoming call screen", nullptr};
    case UnifiedCallState::outgoingRinging:
        return {"#FB8C00", "Outgoing Call", nullptr, "Calling...", nullptr};
    case UnifiedCallState::connecting:
        return {"#FB8C00", "Connecting Call", nullptr, "Calling...", nullptr};
    case UnifiedCallState::active:
        return {"#43A047", "Active Call", nullptr, "Connected", nullptr};
    case UnifiedCallState::onHold:
        return {"#FFC107", "On Hold", "في الانتظار", "On Hold", "في الانتظار"};
    default:
        return {"#00BCD4", "Call in Progress", nullptr, "Tap to open the call screen", nullptr};
    }
}

// The caller's or callee's name that the platform's SIP service reports; the desktop's reports none.
std::optional<QString> peerLabel() {
    // Without a service there is no one to ask, so instance() is not called. A service of another
    // type makes the cast null, which also ends in no label, and the banner then keeps its generic
    // title.
    if (!SipServiceFactory::hasInstance())
        return std::nullopt;
    const auto *mobile = dynamic_cast<const AndroidSipService *>(&SipServiceFactory::instance());
    const std::optional<QString> details = mobile ? mobile->peerDetails() : std::nullopt;
    return details ? call_screen::cleanPeerLabel(*details) : std::nullopt;
}

} // namespace

// The stored state starts from the manager's current one because the signal only reports later
// changes. render() comes last, since it touches widgets of the pages built above.
StatusDropdown::StatusDropdown(bool isDark, QWidget *parent)
    : QWidget(parent), isDark_(isDark), sipState_(sipStateManager().state()) {
    setObjectName(QStringLiteral("StatusDropdown"));
    pages_ = new QStackedLayout(this);

    connectionCard_ = statusCardFrame(this, isDark);
    auto *connectionRow = new QHBoxLayout(connectionCard_);
    auto *texts = new QVBoxLayout;
    connectionText_ = new QLabel(connectionCard_);
    connectionError_ = new QLabel(connectionCard_);
    connectionError_->setTextFormat(Qt::PlainText); // the registrar's or the network's words
    connectionError_->setStyleSheet(QStringLiteral("color:#E53935; background:transparent;"));
    texts->addWidget(connectionText_);
    texts->addWidget(connectionError_);
    connectionRow->addLayout(texts, 1);
    reconnect_ = new QPushButton(connectionCard_);
    reconnect_->setIcon(symbol_icon::icon(SymbolIcon::refresh, palette().color(QPalette::ButtonText), reconnect_, 16));
    reconnect_->setProperty("symbolIcon", QString::fromLatin1(symbol_icon::name(SymbolIcon::refresh)));
    reconnect_->setToolTip(QStringLiteral("Reconnect"));
    reconnect_->setAccessibleName(QStringLiteral("Reconnect"));
    connect(reconnect_, &QPushButton::clicked, this, [] {
        // The closure is a temporary that is gone once the coroutine first suspends, so it
        // captures nothing; a capture read after co_await would dangle. Exceptions stop here and
        // are only printed.
        runDetached([]() -> QCoro::Task<void> {
            try {
                co_await SipRegistrationStarter::instance().registerSipUA();
            } catch (...) {
                printLine(QStringLiteral("Error in registerSipUA: ") + errorText(std::current_exception()));
            }
        }());
    });
    connectionRow->addWidget(reconnect_);
    pages_->addWidget(connectionCard_);

    statusCard_ = statusCardFrame(this, isDark);
    auto *statusRow = new QHBoxLayout(statusCard_);
    choice_ = new WheelSafeComboBox(statusCard_);
    choice_->setPlaceholderText(QStringLiteral("Select Status"));
    statusLoading_ = new QLabel(QStringLiteral("…"), statusCard_);
    statusRow->addWidget(choice_, 1);
    statusRow->addWidget(statusLoading_);
    // activated fires for a user's choice only, so the index set in renderStatuses does not send a
    // status back. The row number is used directly as a position in the cubit's list, hence the
    // range check.
    connect(choice_, &QComboBox::activated, this, [this](int index) {
        if (cubit_ && index >= 0 && index < cubit_->state().statuses.size())
            runDetached(cubit_->updateStatus(cubit_->state().statuses[index]));
    });
    pages_->addWidget(statusCard_);

    banner_ = statusCardFrame(this, isDark);
    auto *bannerRow = new QHBoxLayout(banner_);
    auto *bannerTexts = new QVBoxLayout;
    bannerTitle_ = new QLabel(banner_);
    bannerTitle_->setTextFormat(Qt::PlainText); // the caller's name or number
    bannerSubtitle_ = new QLabel(banner_);
    bannerSubtitle_->setStyleSheet(QStringLiteral("background:transparent; color:#939393;"));
    bannerTexts->addWidget(bannerTitle_);
    bannerTexts->addWidget(bannerSubtitle_);
    bannerRow->addLayout(bannerTexts, 1);
    bannerRow->addWidget(
        symbol_icon::label(layoutDirection() == Qt::RightToLeft ? SymbolIcon::arrowBack : SymbolIcon::arrowForward, 16,
                           QColor(0x93, 0x93, 0x93), banner_));
    pages_->addWidget(banner_);

    connect(&sipStateManager(), &SipStateManager::stateChanged, this, &StatusDropdown::onSipStateChanged);
    render();
}

// The old status is read before it is overwritten, because only the step into connected starts a
// sync. Connecting to connected syncs; a call state change while connected only redraws.
void StatusDropdown::onSipStateChanged(const SipState &state) {
    const SipConnectionStatus previous = sipState_.connectionStatus;
    sipState_ = state;
    if (previous != SipConnectionStatus::connected && state.connectionStatus == SipConnectionStatus::connected)
        runDetached(available_status_sync::syncToServer());
    render();
}

// The connection outranks the call: if it drops during a call, the connection card replaces the
// banner. An ended call counts as idle, so the statuses return at once.
StatusDropdown::Shown StatusDropdown::shown() const {
    if (sipState_.connectionStatus != SipConnectionStatus::connected)
        return Shown::connectionCard;
    const bool idle = sipState_.callState == UnifiedCallState::none || sipState_.callState == UnifiedCallState::ended;
    return idle ? Shown::statusCard : Shown::callBanner;
}

QString StatusDropdown::connectionText() const { return connectionText_->text(); }
QString StatusDropdown::bannerTitle() const { return bannerTitle_->text(); }

void StatusDropdown::render() {
    switch (shown()) {
    case Shown::connectionCard: {
        // Indexed by the numeric value of SipConnectionStatus, so the order must follow that enum
        // and a new value needs a text here. The "Connected" entry only holds its place, as
        // shown() does not pick this card when connected.
        static const char *const texts[] = {"Disconnected", "Connecting...", "Connected", "Connection Failed",
                                            "Connection Lost"};
        const bool connecting = sipState_.connectionStatus == SipConnectionStatus::connecting;
        connectionText_->setText(QString::fromLatin1(texts[int(sipState_.connectionStatus)]));
        connectionText_->setStyleSheet(QStringLiteral("background:transparent; color:%1; font-weight:600;")
                                           .arg(connecting ? QStringLiteral("#2196F3") : QStringLiteral("#E53935")));
        connectionError_->setText(sipState_.errorMessage.value_or(QString()));
        connectionError_->setVisible(sipState_.errorMessage.has_value());
        // Hidden while an attempt is running, so that a second one can't be started from here.
        reconnect_->setVisible(!connecting);
        pages_->setCurrentWidget(connectionCard_);
        return;
    }
    case Shown::statusCard:
        // Created once and kept as a child of this widget; until then statusCubit() returns null.
        // The signal is connected before parseStatuses() so that changes it makes are not missed.
        if (!cubit_) {
            cubit_ = new StatusCubit(this);
            connect(cubit_, &CubitBase::stateChanged, this, &StatusDropdown::renderStatuses);
            cubit_->parseStatuses();
        }
        renderStatuses();
        pages_->setCurrentWidget(statusCard_);
        return;
    case Shown::callBanner: {
        const BannerLook look = bannerLook(sipState_.callState);
        const bool english = L10n::isEnglish(this);
        // Arabic is used only when the language is not English and a translation exists. In
        // Arabic, onHold gives its Arabic title, while active has a null one and stays "Active
        // Call".
        const auto pick = [english](const char *en, const char *ar) {
            return QString::fromUtf8(!english && ar ? ar : en);
        };
        bannerTitle_->setText(peerLabel().value_or(pick(look.title, look.arabicTitle)));
        bannerSubtitle_->setText(pick(look.subtitle, look.arabicSubtitle));
        bannerTitle_->setStyleSheet(
            QStringLiteral("font-weight:600; background:transparent; color:%1;").arg(QString::fromLatin1(look.accent)));
        pages_->setCurrentWidget(banner_);
        return;
    }
    }
}

// Needs cubit_ to be set, which render() ensures before calling or connecting it. The list is
// rebuilt in the cubit's order, which keeps row numbers valid for the activated handler.
void StatusDropdown::renderStatuses() {
    const StatusState &state = cubit_->state();
    const bool loaded = state.kind == StatusState::Kind::loaded;
    statusLoading_->setVisible(!loaded);
    choice_->setVisible(loaded);
    choice_->clear();
    for (const Status &status : state.statuses) {
        const QString color = status.color.value_or(QString());
        // The status's colour as a dot drawn beside its name (coloured emoji need a font a desktop may lack).
        const QColor tint = color == u"orange"  ? QColor(0xFF, 0x98, 0x00)
                            : color == u"green" ? QColor(0x4C, 0xAF, 0x50)
                                                : QColor(0x21, 0x96, 0xF3);
        choice_->addItem(symbol_icon::icon(SymbolIcon::dot, tint, choice_, 12),
                         status.name.value_or(QStringLiteral("Unnamed")));
    }
    // With the second of three statuses selected the index is 1. No selection, or one absent from
    // the list, gives -1, which leaves the placeholder showing.
    choice_->setCurrentIndex(state.selected ? int(state.statuses.indexOf(*state.selected)) : -1);
}
