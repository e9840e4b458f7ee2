/*
 * Builds the settings' profile page: a card with the initials, name and extension, a card of
 * account details, and the sign-out button. The account facts are read once per build, so a change
 * in them shows only after the page is built again. The connection row inside the details card is
 * the live part: it listens to the SIP state manager and updates itself on each published state.
 * While unregistered it carries a button that starts the registration without waiting for the
 * outcome; a later state that finds the extension registered removes the button.
 */
#include "Features/settings_feature/logic/profile_facts.h"
#include "Features/settings_feature/presentation/compact_settings_view.h"
#include "Features/settings_feature/presentation/settings_parts.h"
#include "Features/settings_feature/presentation/settings_tabs.h"
#include "Features/settings_feature/presentation/settings_texts.h"
#include "Features/settings_feature/presentation/sign_out_dialog.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_service_interface.h"
#include "core/platform/sip_state_manager.h"
#include "core/services/shared_pref.h"
#include "core/utils/bidi_text.h"
#include "core/utils/run_detached.h"
#include "core/widgets/elided_label.h"
#include "services/sip_registration_starter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace settings_texts; // the profile tab's words

namespace {

const QColor signOutRed(0xEF, 0x44, 0x44);
const QColor connectedGreen(0x10, 0xB9, 0x81);

// Starts the registration again; busy for 1.5 s after each accepted tap, however long it takes.
class RetryButton : public QPushButton {
public:
    RetryButton(const QString &label, QWidget *parent = nullptr) : QPushButton(label, parent), label_(label) {
        setObjectName(QStringLiteral("retryButton"));
        setCursor(Qt::PointingHandCursor);
        connect(this, &QPushButton::clicked, this, [this] { handleTap(); });
    }
    bool isLoading() const { return loading_; }

private:
    // Taps in the busy time are dropped, not queued: after a tap at 0 s, one at 1 s does nothing
    // and one at 2 s registers again.
    void handleTap() {
        if (loading_)
            return;
        loading_ = true;
        setText(QStringLiteral("…"));
        runDetached(registerSipUA());
        // The button is the timer's context, so the callback is dropped if the row deletes the
        // button within the 1.5 s.
        QTimer::singleShot(1500, this, [this] {
            loading_ = false;
            setText(label_);
        });
    }

    QString label_;
    bool loading_ = false;
};

// Rebuilt on every published SIP state; shows only whether the extension is registered.
class ConnectionStatusRow : public QWidget {
public:
    // context: the view whose language the texts follow (this row is not placed in it yet).
    ConnectionStatusRow(const QWidget *context, const SettingsLook &look) : context_(context), look_(look) {
        setObjectName(QStringLiteral("connectionStatusRow"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 6, 0, 0);
        auto *label = new QLabel(pick(context_, connectionStatus));
        label->setStyleSheet(QStringLiteral("color: %1;").arg(look.muted.name()));
        row->addWidget(label);
        row->addStretch(1);
        dot_ = new QLabel;
        dot_->setFixedSize(10, 10);
        row->addWidget(dot_);
        status_ = new QLabel;
        status_->setObjectName(QStringLiteral("connectionStatus"));
        row->addWidget(status_);
        connect(&sipStateManager(), &SipStateManager::stateChanged, this, [this] { refresh(); });
        // stateChanged reports only later changes, so the first status is read here. dot_ and
        // status_ must exist by now, as refresh() writes to both without a check.
        refresh();
    }

private:
    // The button is touched only when its presence no longer fits the state. Repeated unregistered
    // states leave it alone, so a busy button keeps its ellipsis and its timer.
    void refresh() {
        const bool registered = SipServiceFactory::instance().isRegistered();
        const QColor colour = registered ? connectedGreen : signOutRed;
        symbol_icon::show(dot_, SymbolIcon::dot, 10, colour);
        status_->setText(pick(context_, registered ? connected : disconnected));
        status_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(colour.name()));
        if (registered && retry_) {
            // Deletion waits for the event loop, since a state published during the button's own
            // click handler would otherwise destroy it while it runs. The pointer is cleared at
            // once, so that a loss of registration before then adds a new button.
            retry_->deleteLater();
            retry_ = nullptr;
        } else if (!registered && !retry_) {
            retry_ = new RetryButton(pick(context_, retry), this);
            retry_->setStyleSheet(settings_parts::buttonStyle(signOutRed, false));
            layout()->addWidget(retry_);
        }
    }

    QPointer<const QWidget> context_;
    SettingsLook look_;
    QLabel *dot_;
    QLabel *status_;
    QPushButton *retry_ = nullptr;
};

} // namespace

namespace settings_tabs {

QWidget *profile(CompactSettingsView &view) {
    const SettingsLook look = SettingsLook::of(view.isDark());
    const ProfileFacts facts = ProfileFacts::read(pick(&view, user));
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 8, 20, 24);
    column->setSpacing(14);
    column->addWidget(settings_parts::sectionTitle(pick(&view, tabProfile), SymbolIcon::person, look));

    QVBoxLayout *avatarColumn = nullptr;
    QWidget *avatarCard = settings_parts::card(look, &avatarColumn);
    auto *avatar = new QLabel(facts.initials);
    avatar->setObjectName(QStringLiteral("profileInitials"));
    // The initials come from account data, so markup in them must not be taken as rich text.
    avatar->setTextFormat(Qt::PlainText);
    avatar->setAlignment(Qt::AlignCenter);
    // The radius of 36 px below is half of this side, which makes the square a circle; change both
    // together.
    avatar->setFixedSize(72, 72);
    avatar->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 36px; font-size: 26px; "
                                         "font-weight: 700;")
                              .arg(look.accent.name()));
    avatarColumn->addWidget(avatar, 0, Qt::AlignHCenter);
    // A long name is cut, not allowed to widen the page past the screen.
    auto *name = new ElidedLabel(facts.name, nullptr);
    name->setObjectName(QStringLiteral("profileName"));
    name->setAlignment(Qt::AlignCenter);
    name->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: 700;").arg(look.text.name()));
    avatarColumn->addWidget(name);
    QLabel *badge =
        settings_parts::badge(pick(&view, extension) + QLatin1Char(' ') + ltrIsolated(facts.extension), look.accent);
    badge->setObjectName(QStringLiteral("profileExtension"));
    badge->setTextFormat(Qt::PlainText);
    avatarColumn->addWidget(badge, 0, Qt::AlignHCenter);
    column->addWidget(avatarCard);

    // Without an email this is null and still takes its place in the list below, so infoCard has
    // to accept a null row.
    QWidget *emailRow =
        facts.email.isEmpty() ? nullptr : settings_parts::infoRow(pick(&view, email), ltrIsolated(facts.email), look);
    // The local label called name hides the text of the same name, hence the full
    // settings_texts::name.
    column->addWidget(settings_parts::infoCard(
        pick(&view, accountDetails), pick(&view, accountDetailsSubtitle), SymbolIcon::idCard, look,
        {settings_parts::infoRow(pick(&view, settings_texts::name), facts.name, look),
         settings_parts::infoRow(pick(&view, extension), ltrIsolated(facts.extension), look), emailRow,
         new ConnectionStatusRow(&view, look)}));

    QPushButton *signOutButton = settings_parts::button(SymbolIcon::signOut, pick(&view, signOut), signOutRed, false);
    signOutButton->setObjectName(QStringLiteral("signOutButton"));
    signOutButton->setMinimumHeight(44);
    // The scheme is read at the click, not at the build.
    QObject::connect(signOutButton, &QPushButton::clicked, &view, [&view] { confirmSignOut(&view, view.isDark()); });
    column->addWidget(signOutButton);
    column->addStretch(1);
    return page;
}

} // namespace settings_tabs
