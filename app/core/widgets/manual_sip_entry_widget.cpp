/*
 * Builds a form for a SIP account and drives registration from it through coroutines. Registering
 * checks the fields, asks for permissions, stores the values and then hands them to the mobile
 * service; unregistering goes straight to the service. Both share busy_, which keeps a second
 * operation from starting while one is suspended, and both report their outcome in a message bar.
 * The status line runs apart from this and follows the state manager's signal.
 */
#include "core/widgets/manual_sip_entry_widget.h"

#include "core/platform/android_sip_service.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_state_manager.h"
#include "core/services/shared_pref.h"
#include "core/utils/error_text.h"
#include "core/widgets/message_bar_area.h"
#include "core/widgets/symbol_icon.h"
#include "core/widgets/wheel_safe_combo_box.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// The order matters: the combo box is filled from this list, so a position here is also its index
// there, and the first entry is the fallback for an unknown stored value.
const QStringList manualTransports{QStringLiteral("tls"), QStringLiteral("tcp"), QStringLiteral("udp")};

QString connectionLabel(SipConnectionStatus status) {
    switch (status) {
    case SipConnectionStatus::disconnected:
        return QStringLiteral("Disconnected");
    case SipConnectionStatus::connecting:
        return QStringLiteral("Connecting...");
    case SipConnectionStatus::connected:
        return QStringLiteral("Connected");
    case SipConnectionStatus::failed:
        return QStringLiteral("Connection Failed");
    case SipConnectionStatus::connectionLost:
        return QStringLiteral("Connection Lost");
    }
    return {};
}

QString callLabel(UnifiedCallState state) {
    switch (state) {
    case UnifiedCallState::none:
        return QStringLiteral("No Call");
    case UnifiedCallState::incomingRinging:
        return QStringLiteral("Incoming Call");
    case UnifiedCallState::outgoingRinging:
        return QStringLiteral("Calling...");
    case UnifiedCallState::connecting:
        return QStringLiteral("Connecting...");
    case UnifiedCallState::active:
        return QStringLiteral("On Call");
    case UnifiedCallState::onHold:
        return QStringLiteral("On Hold");
    case UnifiedCallState::ended:
        return QStringLiteral("Call Ended");
    case UnifiedCallState::failed:
        return QStringLiteral("Call Failed");
    }
    return {};
}

// The mobile SIP service when it is the process's one; an error otherwise.
AndroidSipService &mobileService() {
    // A service of another type ends in the exception below. Both callers call this inside their
    // try block, so it reaches the user as a failure bar.
    if (auto *service = dynamic_cast<AndroidSipService *>(&SipServiceFactory::instance()))
        return *service;
    throw std::runtime_error("the SIP service of this platform is not the mobile one");
}

} // namespace

ManualSipEntryWidget::ManualSipEntryWidget(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ManualSipEntryWidget"));
    auto *column = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Manual SIP Entry"), this);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    column->addWidget(title);
    status_ = new QLabel(this);
    column->addWidget(status_);
    // Adds the caption to the column but only returns the edit; the caller must add the edit next,
    // or it would not stand under its caption.
    const auto field = [&](const QString &label, const QString &hint) {
        auto *edit = new QLineEdit(this);
        edit->setPlaceholderText(hint);
        edit->setAccessibleName(label);
        column->addWidget(new QLabel(label, this));
        return edit;
    };
    registerUri_ = field(QStringLiteral("Register URI / Domain"), QStringLiteral("sip:100100@pbx.example.com"));
    column->addWidget(registerUri_);
    socketUrl_ = field(QStringLiteral("WebSocket URL"), QStringLiteral("wss://pbx.example.com:8089/ws"));
    column->addWidget(socketUrl_);
    auto *row = new QHBoxLayout;
    extension_ = new QLineEdit(this);
    extension_->setPlaceholderText(QStringLiteral("Extension"));
    extension_->setAccessibleName(QStringLiteral("Extension"));
    transport_ = new WheelSafeComboBox(this);
    // The upper-case text is for display only. The lower-case item data is what gets stored and
    // sent, and what loadSavedValues looks up.
    for (const QString &transport : manualTransports)
        transport_->addItem(transport.toUpper(), transport);
    row->addWidget(extension_, 2);
    row->addWidget(transport_, 1);
    column->addLayout(row);
    password_ = field(QStringLiteral("Password"), QString());
    password_->setEchoMode(QLineEdit::Password);
    QAction *eye = password_->addAction(symbol_icon::icon(SymbolIcon::eye, palette().color(QPalette::Text), this, 16),
                                        QLineEdit::TrailingPosition);
    eye->setToolTip(QStringLiteral("Show password"));
    connect(eye, &QAction::triggered, this, [this] {
        password_->setEchoMode(password_->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
    });
    column->addWidget(password_);
    fieldError_ = new QLabel(this);
    // The message is shown as it stands, never read as markup.
    fieldError_->setTextFormat(Qt::PlainText);
    fieldError_->setStyleSheet(QStringLiteral("color:#E53935;"));
    fieldError_->hide();
    column->addWidget(fieldError_);
    auto *buttons = new QHBoxLayout;
    load_ = new QPushButton(QStringLiteral("Load Saved"), this);
    register_ = new QPushButton(QStringLiteral("Register"), this);
    unregister_ = new QPushButton(QStringLiteral("Unregister"), this);
    for (QPushButton *button : {load_, register_, unregister_})
        buttons->addWidget(button);
    column->addLayout(buttons);
    column->addStretch(1);
    // Kept out of the column layout, so that a bar floats over the form instead of pushing it
    // about; resizeEvent places it.
    bars_ = new MessageBarArea(this);
    connect(load_, &QPushButton::clicked, this, &ManualSipEntryWidget::loadSavedValues);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. Failures are caught inside the coroutine, as nobody awaits it here.
    connect(register_, &QPushButton::clicked, this, [this] { static_cast<void>(registerAccount()); });
    connect(unregister_, &QPushButton::clicked, this, [this] { static_cast<void>(unregisterAccount()); });
    connect(&sipStateManager(), &SipStateManager::stateChanged, this, &ManualSipEntryWidget::showStatus);
    loadSavedValues();
    // The signal reports only later changes, so the present state has to be shown once by hand.
    showStatus();
}

void ManualSipEntryWidget::showStatus() {
    const SipState &state = sipStateManager().state();
    status_->setText(QStringLiteral("Status: ") + connectionLabel(state.connectionStatus) +
                     QStringLiteral(" • Call: ") + callLabel(state.callState));
}

// Overwrites whatever is typed in the fields with the stored values; a missing value empties its
// field. The register URI falls back to the stored host only when its own key is absent, not when
// it holds an empty string.
void ManualSipEntryWidget::loadSavedValues() {
    const SharedPref &prefs = SharedPref::preferences();
    const auto text = [&](const char *key) { return prefs.getString(QString::fromLatin1(key)); };
    registerUri_->setText(text("registerUrl").value_or(text("pbxUrl").value_or(QString())));
    socketUrl_->setText(text("socketUrl").value_or(QString()));
    extension_->setText(text("sipExtension").value_or(QString()));
    password_->setText(text("sipPassword").value_or(QString()));
    const QString transport = text("sipTransport").value_or(QString());
    // An absent or unknown transport gives index -1, which is raised to 0 and so selects TLS.
    transport_->setCurrentIndex(std::max<qsizetype>(0, manualTransports.indexOf(transport)));
}

QString ManualSipEntryWidget::extractHost(const QString &registerUri) {
    QString text = registerUri.trimmed();
    if (text.startsWith(QStringLiteral("sip:"), Qt::CaseInsensitive))
        text = text.mid(4);
    if (text.contains(u'@'))
        text = text.mid(text.lastIndexOf(u'@') + 1);
    return text.section(u'/', 0, 0).section(u';', 0, 0);
}

MessageBarRequest ManualSipEntryWidget::permissionBar(const SipPermissionResult &permission) {
    MessageBarRequest request;
    request.text = permission.message;
    request.background = QColor(0xFB, 0x8C, 0x00);
    if (!permission.granted)
        request.icon = permission.failed ? SymbolIcon::cancel : SymbolIcon::warning;
    return request;
}

// The text fields stay editable during an operation. The flag is kept beside the disabled buttons
// because both account methods are public and can be called without a click.
void ManualSipEntryWidget::setBusy(bool busy) {
    busy_ = busy;
    for (QWidget *control : std::initializer_list<QWidget *>{load_, register_, unregister_, transport_})
        control->setEnabled(!busy);
}

void ManualSipEntryWidget::showBar(const QString &text, const QColor &color) {
    MessageBarRequest request;
    request.text = text;
    request.background = color;
    bars_->showMessageBar(request);
}

QCoro::Task<void> ManualSipEntryWidget::persistValues() {
    SharedPref &prefs = SharedPref::preferences();
    const QString uri = registerUri_->text().trimmed();
    co_await prefs.setString(QStringLiteral("registerUrl"), uri);
    co_await prefs.setString(QStringLiteral("sipExtension"), extension_->text().trimmed());
    co_await prefs.setString(QStringLiteral("sipPassword"), password_->text());
    co_await prefs.setString(QStringLiteral("sipTransport"), transport_->currentData().toString());
    // A URI without a host leaves the earlier "pbxUrl" in place instead of blanking it.
    const QString host = extractHost(uri);
    if (!host.isEmpty())
        co_await prefs.setString(QStringLiteral("pbxUrl"), host);
    // An emptied field removes the key, so the old address does not come back with the next load.
    const QString socket = socketUrl_->text().trimmed();
    if (socket.isEmpty())
        co_await prefs.removePreference(QStringLiteral("socketUrl"));
    else
        co_await prefs.setString(QStringLiteral("socketUrl"), socket);
}

QCoro::Task<void> ManualSipEntryWidget::registerAccount() {
    if (busy_)
        co_return;
    // Only the first problem found is shown. The password is tested untrimmed, since spaces may
    // belong to it. An empty problem clears and hides the message of an earlier attempt.
    QString problem;
    if (registerUri_->text().trimmed().isEmpty())
        problem = QStringLiteral("Register URI is required");
    else if (extension_->text().trimmed().isEmpty())
        problem = QStringLiteral("Extension is required");
    else if (password_->text().isEmpty())
        problem = QStringLiteral("Password is required");
    fieldError_->setText(problem);
    fieldError_->setVisible(!problem.isEmpty());
    if (!problem.isEmpty())
        co_return;
    // The widget may be destroyed while the coroutine is suspended. The guard then turns null, and
    // it is tested before members are touched again.
    QPointer<ManualSipEntryWidget> self(this);
    setBusy(true);
    // Copied before the first suspension, so the service gets the values as they stood when
    // registration began, even if the fields are edited meanwhile.
    const QString extension = extension_->text().trimmed();
    const QString password = password_->text();
    const QString socket = socketUrl_->text().trimmed();
    const QString transport = transport_->currentData().toString();
    const QString uri = registerUri_->text().trimmed();
    try {
        AndroidSipService &service = mobileService();
        const SipPermissionResult permission = co_await service.ensurePermissions();
        if (!self)
            co_return;
        // A refusal stops here, before anything is stored. This path returns early, so it has to
        // clear the busy state itself.
        if (!permission.granted) {
            bars_->showMessageBar(permissionBar(permission));
            setBusy(false);
            co_return;
        }
        co_await persistValues();
        // An empty field is passed on as no value at all, not as an empty address.
        std::optional<QString> socketUrl;
        if (!socket.isEmpty())
            socketUrl = socket;
        co_await service.registerAccount(extension, password, socketUrl, transport, uri);
        // The bar says only that the request went through; how the connection fares afterwards
        // shows in the status line.
        if (self)
            showBar(QStringLiteral("Connecting to SIP server..."), QColor(0x1E, 0x88, 0xE5));
    } catch (...) {
        if (self)
            showBar(QStringLiteral("Failed to register: ") + errorText(std::current_exception()),
                    QColor(0xE5, 0x39, 0x35));
    }
    // Reached after success and after an exception alike, so the buttons come back in both cases.
    if (self)
        setBusy(false);
}

// Needs no field values, so nothing is validated and the stored account stays as it is. The busy
// flag and the guard work as in registerAccount.
QCoro::Task<void> ManualSipEntryWidget::unregisterAccount() {
    if (busy_)
        co_return;
    QPointer<ManualSipEntryWidget> self(this);
    setBusy(true);
    try {
        co_await mobileService().unregister();
        if (self)
            showBar(QStringLiteral("SIP registration stopped"), QColor(0x43, 0xA0, 0x47));
    } catch (...) {
        if (self)
            showBar(QStringLiteral("Failed to unregister: ") + errorText(std::current_exception()),
                    QColor(0xE5, 0x39, 0x35));
    }
    if (self)
        setBusy(false);
}

void ManualSipEntryWidget::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // A strip 52 high, 8 pixels from the sides and the bottom: in a 300 × 400 widget it starts at
    // y 340, ends at 392 and is 284 wide.
    bars_->setGeometry(8, height() - 60, width() - 16, 52);
}
