/*
 * Builds the scrolling sign-in form and keeps its widgets in step with the LoginCubit it is given.
 * The constructor makes the widgets, then connects them and then renders, because render() and
 * fields() use members that the build methods set. Typing, toggles and presses go out to the
 * cubit, and its stateChanged comes back through render(), which leaves the field texts alone.
 * Validation messages take another way: they live in own_ and reach the fields through
 * showErrors(). One animation drives the entrance of the strip, the card and the footer.
 */
#include "Features/auth_feature/presentation/windows/desktop_form_panel.h"

#include "Features/auth_feature/logic/login_cubit.h"
#include "Features/auth_feature/presentation/widgets/box_shadow.h"
#include "Features/auth_feature/presentation/widgets/credential_store_notice.h"
#include "Features/auth_feature/presentation/widgets/entrance_slot.h"
#include "Features/auth_feature/presentation/widgets/sign_in_failure_message.h"
#include "Features/auth_feature/presentation/widgets/sign_in_look.h"
#include "Features/auth_feature/presentation/widgets/unsaved_writes_notice.h"
#include "Features/auth_feature/presentation/windows/branding_panel.h"
#include "Features/auth_feature/presentation/windows/lower_case_text_formatter.h"
#include "Features/auth_feature/presentation/windows/password_toggle_button.h"
#include "Features/auth_feature/presentation/windows/screen_sign_in_context.h"
#include "Features/auth_feature/presentation/windows/support_link.h"
#include "Features/auth_feature/presentation/windows/windows_checkbox.h"
#include "Features/auth_feature/presentation/windows/windows_saved_users_widget.h"
#include "Features/auth_feature/presentation/windows/windows_server_mode_toggle.h"
#include "Features/auth_feature/presentation/windows/windows_sign_in_button.h"
#include "Features/auth_feature/presentation/windows/windows_text_field.h"
#include "core/networking/base_url.h"
#include "core/shell/app_startup.h"
#include "core/theme/c_colors.h"
#include "core/utils/bidi_text.h"
#include "core/utils/clock.h"
#include "core/utils/run_detached.h"
#include "core/widgets/left_to_right.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace signin;

namespace {

// A widget instead of layout spacing, because a widget can be hidden: the gaps under the notices
// and the account strip must vanish together with what they follow, and a Qt layout gives hidden
// widgets no room.
QWidget *gap(int height, QWidget *parent) {
    auto *spacer = new QWidget(parent);
    spacer->setFixedHeight(height);
    return spacer;
}

// A label on a rounded plate of the palette's window colour.
class ChipLabel : public QLabel {
public:
    ChipLabel(const QString &text, QColor foreground, QColor plate, QWidget *parent) : QLabel(parent) {
        setTextFormat(Qt::PlainText); // the service domain as the agent typed it
        setText(text);
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, foreground);
        colours.setColor(QPalette::Window, plate);
        setPalette(colours);
        // The margins belong to the label, so the plate, which fills the whole label, reaches 14
        // pixels past the text at the sides and 8 above and below.
        setContentsMargins(14, 8, 14, 8);
    }

protected:
    void paintEvent(QPaintEvent *event) override {
        {
            // The inner block ends this painter before QLabel::paintEvent opens its own: a widget
            // can have only one active painter at a time. The plate has to come first so that the
            // text lands on it.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette().color(QPalette::Window));
            painter.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        QLabel::paintEvent(event);
    }
};

// A borderless text button in the brand colour, underlined while it has the keyboard focus.
class LinkButton : public QPushButton {
public:
    LinkButton(const QString &text, QWidget *parent) : QPushButton(text, parent) {
        QPalette colours = palette();
        colours.setColor(QPalette::ButtonText, CColors::primary);
        setPalette(colours);
    }

    // The size of the bare text, without the padding a push button adds, so the link sits in the
    // footer line like a word. It is measured with the widget's own font.
    QSize sizeHint() const override { return fontMetrics().size(Qt::TextSingleLine, text()); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        // A copy is underlined, not the widget's font, since setting the font while painting would
        // ask for another layout and repaint.
        QFont shown = font();
        shown.setUnderline(hasFocus());
        painter.setFont(shown);
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

// ".acme.example.com": the service domain after the company name.
QWidget *domainChip(bool dark, QWidget *parent) {
    auto *holder = new QWidget(parent);
    auto *layout = new QHBoxLayout(holder);
    // The holder exists for this margin: the chip colours its whole rectangle, so the 8 clear
    // pixels to its right have to lie outside it.
    layout->setContentsMargins(0, 0, 8, 0);
    // A host name reads left to right in every language.
    auto *chip = new ChipLabel(
        ltrIsolated(QLatin1Char('.') + ServerConfig::serviceDomain()),
        CColors::withOpacity(CColors::primary, dark ? 0.9 : 1.0),
        dark ? CColors::withOpacity(CColors::white, 0.10) : CColors::withOpacity(CColors::primary, 0.10), holder);
    chip->setObjectName(QStringLiteral("domainChip"));
    chip->setTextFormat(Qt::PlainText);
    chip->setFont(typeface(13, QFont::Medium));
    layout->addWidget(chip);
    return holder;
}

} // namespace

// The scrolled content: the panel's solid colour, and the card's shadow beneath the card.
class DesktopFormPanel::Column : public ShadowHost {
public:
    Column(QColor fill, QWidget *parent) : ShadowHost(parent), fill_(std::move(fill)) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        // The order matters: the fill would cover shadows painted before it. Child widgets are
        // painted after their parent, so the card then lands on top of its own shadow.
        painter.fillRect(rect(), fill_);
        paintShadows(painter);
    }

private:
    QColor fill_;
};

// The rounded form card; paints its own controls' shadows and glows.
class DesktopFormPanel::FormCard : public ShadowHost, public BoxShadowSource {
public:
    FormCard(bool dark, QWidget *parent) : ShadowHost(parent), dark_(dark) {}

    std::optional<BoxShadow> boxShadow() const override {
        return BoxShadow{black(dark_ ? 0.30 : 0.06), QPointF(0, 20), 40, 28};
    }

protected:
    const QWidget *shadowWidget() const override { return this; }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(dark_ ? white(0.08) : rgb(0xE5E7EB), 1));
        painter.setBrush(dark_ ? rgb(0x1E293B) : QColor(Qt::white));
        // A one pixel pen is centred on its path. Moving the path in by half a pixel keeps the
        // border wholly inside the widget and on whole pixels instead of smearing it over two.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 28, 28);
        // Painted after the card's background, which would otherwise hide them, and before the
        // controls, which are children of the card.
        paintShadows(painter);
    }

private:
    bool dark_;
};

// One text field of the form: its widget, its message and its value in the holder's state.
struct DesktopFormPanel::Field {
    // The members are pointers to members, not values, so one loop can handle the three fields
    // alike: object.*field.value reads the text of whichever field is at hand. A Field holds no
    // state and can be thrown away after the loop.
    WindowsTextField *widget;
    std::optional<QString> SignInFieldErrors::*error;
    QString LoginState::*value;
    void (LoginCubit::*update)(const QString &);
};

// Call this only after buildFormCard() has set the three widgets, because the list copies the
// pointers as they are at that moment. A new form field needs a row here to be prefilled, reported
// to the cubit and given its message.
QList<DesktopFormPanel::Field> DesktopFormPanel::fields() const {
    return {{company_, &SignInFieldErrors::company, &LoginState::company, &LoginCubit::updateCompany},
            {email_, &SignInFieldErrors::email, &LoginState::email, &LoginCubit::updateEmail},
            {password_, &SignInFieldErrors::password, &LoginState::password, &LoginCubit::updatePassword}};
}

// The reference leads into the cubit's state and not to a copy kept by the panel, so a caller that
// needs the value beyond the next state change should copy it.
const std::optional<SavedUser> &DesktopFormPanel::selectedSavedUser() const { return cubit_.state().selectedSavedUser; }

bool DesktopFormPanel::passwordVisible() const { return cubit_.state().passwordVisibility; }

int DesktopFormPanel::maxContentWidth(LayoutMode mode) {
    switch (mode) {
    case LayoutMode::wide:
        return 640;
    case LayoutMode::medium:
        return 560;
    case LayoutMode::compact:
        return 480;
    }
    // Reached only by a value outside the enumeration; the narrowest layout is the fallback, as in
    // contentPadding().
    return 480;
}

// These margins lie outside the width limit of maxContentWidth(). In the wide layout a column 700
// wide leaves 700 - 160 = 540 for the content, and from 800 on the content stays at 640 and is
// centred.
QMargins DesktopFormPanel::contentPadding(LayoutMode mode) {
    switch (mode) {
    case LayoutMode::wide:
        return {80, 48, 80, 48};
    case LayoutMode::medium:
        return {48, 40, 48, 40};
    case LayoutMode::compact:
        return {32, 32, 32, 32};
    }
    return {32, 32, 32, 32};
}

DesktopFormPanel::DesktopFormPanel(LoginCubit &cubit, bool dark, LayoutMode mode, QWidget *parent)
    : QScrollArea(parent), cubit_(cubit), dark_(dark), mode_(mode), context_(new ScreenSignInContext(this)) {
    setObjectName(QStringLiteral("desktopFormPanel"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A scroll area accepts the keyboard focus by default, which would add a stop to the tab order
    // that is not a control.
    setFocusPolicy(Qt::NoFocus);
    // With Maximum the height from sizeHint() is an upper limit: the panel may shrink and scroll,
    // but is not stretched beyond its content.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    const QColor fill = dark ? rgb(0x0F172A) : rgb(0xFAFBFC);
    // The viewport gets the same colour as the column, so no edge shows where the column does not
    // cover it.
    viewport()->setAutoFillBackground(true);
    QPalette viewportPalette = viewport()->palette();
    viewportPalette.setColor(QPalette::Window, fill);
    viewport()->setPalette(viewportPalette);

    column_ = new Column(fill, this);
    auto *outer = new QVBoxLayout(column_);
    outer->setContentsMargins(contentPadding(mode));
    outer->setSpacing(0);
    auto *inner = new QWidget(column_);
    inner->setMaximumWidth(maxContentWidth(mode));
    inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    outer->addWidget(inner);
    outer->setAlignment(inner, Qt::AlignHCenter | Qt::AlignTop);
    auto *items = new QVBoxLayout(inner);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(0);

    if (mode == LayoutMode::compact)
        items->addWidget(buildCompactHeader(inner));

    // What the last session left unsaved comes first: the agent signing in again may mean to redo it.
    unsaved_ = new UnsavedWritesNotice(dark_, inner);
    items->addWidget(unsaved_);
    unsavedGap_ = gap(20, inner);
    items->addWidget(unsavedGap_);

    notice_ = new CredentialStoreNotice(dark_, inner);
    items->addWidget(notice_);
    noticeGap_ = gap(20, inner);
    items->addWidget(noticeGap_);

    // The strip only reports which account was chosen or deleted. Both callbacks capture this, and
    // the handlers pass the change to the cubit; renderStrip() later feeds the new list back.
    strip_ = new WindowsSavedUsersWidget(
        {cubit_.state().savedUsers, cubit_.state().selectedSavedUser, dark_, mode_ == LayoutMode::compact},
        [this](const SavedUser &user) { onSavedUserSelected(user); },
        [this](const SavedUser &user) { onSavedUserDeleted(user); });
    stripSlot_ = new EntranceSlot(strip_, 0.1, {0.0, 0.5}, {0.0, 0.4}, inner);
    items->addWidget(stripSlot_);
    stripGap_ = gap(32, inner);
    items->addWidget(stripGap_);

    // buildFormCard() sets the field, toggle, checkbox and button members, so it has to run before
    // the fields() loop and the first render() below, neither of which checks for null.
    auto *cardSlot = new EntranceSlot(buildFormCard(nullptr), 0.15, {0.2, 0.7}, {0.2, 0.6}, inner);
    items->addWidget(cardSlot);
    items->addWidget(gap(40, inner));
    auto *footerSlot = new EntranceSlot(buildFooter(nullptr), 0.0, {0.6, 1.0}, {0.6, 1.0}, inner);
    items->addWidget(footerSlot);
    slots_ = {stripSlot_, cardSlot, footerSlot};
    setWidget(column_);

    // The fields start from the holder's values and hand every change back to it; typing into a field
    // with a message clears that message only.
    for (const Field &field : fields()) {
        // The starting text is set before the connections are made, so filling the form cannot be
        // taken for typing.
        field.widget->setText(cubit_.state().*field.value);
        // The member pointer is copied into the lambda because field refers to a temporary list
        // that is gone once the loop ends. The same goes for error below.
        connect(field.widget, &WindowsTextField::textEdited, this,
                [this, update = field.update](const QString &text) { (cubit_.*update)(text); });
        // QLineEdit emits textEdited for the user's edits and not for setText(), so text set by
        // the program does not clear a message this way.
        connect(field.widget->lineEdit(), &QLineEdit::textEdited, this, [this, error = field.error] {
            if (own_.errors.*error) {
                (own_.errors.*error).reset();
                showErrors();
            }
        });
    }
    // A failure from before this panel was built is not shown again.
    own_.shownFailure = cubit_.state().failure ? cubit_.state().failure->serial : 0;
    // The cubit is held by reference and may still have the password set to visible from earlier
    // use; a new panel starts with it hidden. This comes before the connection, and the render()
    // below applies it.
    cubit_.setPasswordVisibility(false);
    // Passing this as the context ends the connection with the panel, which matters because the
    // cubit can outlive it.
    connect(&cubit_, &CubitBase::stateChanged, this, [this] {
        render();
        showNewFailure();
    });
    render();

    entrance_ = new QVariantAnimation(this);
    entrance_->setStartValue(0.0);
    entrance_->setEndValue(1.0);
    entrance_->setDuration(800);
    connect(entrance_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setEntranceProgress(value.toDouble()); });
    // The slots are put at their starting point before the animation runs, so they are not seen at
    // another one first.
    setEntranceProgress(0.0);
    entrance_->start();
}

DesktopFormPanel::~DesktopFormPanel() = default;

void DesktopFormPanel::setEntranceProgress(double progress) {
    for (EntranceSlot *slot : slots_)
        slot->setProgress(progress);
    // The column paints the shadow around the card, outside the card's own widget. It has to be
    // repainted at each step or the shadow would not follow the entrance.
    column_->update();
}

QSize DesktopFormPanel::sizeHint() const {
    // The height is asked for at the panel's present width, since wrapped content grows taller as
    // it gets narrower. Before the panel has a width, the column's preferred one stands in. The
    // returned width is the column's preference in either case.
    const int width = this->width() > 0 ? this->width() : column_->sizeHint().width();
    const int height = column_->hasHeightForWidth() ? column_->heightForWidth(width) : column_->sizeHint().height();
    return {column_->sizeHint().width(), height};
}

// Used by the compact layout only, where it replaces the title and subtitle that buildFormCard()
// puts inside the card for the other two.
QWidget *DesktopFormPanel::buildCompactHeader(QWidget *parent) {
    auto *header = new QWidget(parent);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The logo in a round green badge.
    class LogoBadge : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent *) override {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            QLinearGradient fill(0, 0, width(), height());
            fill.setColorAt(0, brandGreen(0.15));
            fill.setColorAt(1, brandGreen(0.05));
            painter.setPen(QPen(brandGreen(0.2), 2));
            painter.setBrush(fill);
            // Half of the two pixel pen falls outside the path, so the ellipse is drawn one pixel
            // in to keep the ring from being clipped.
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
            // A logo of 56 in a badge of 96 leaves (96 - 56) / 2 = 20 on each side, which is the
            // offset used below. The three numbers have to change together. A logo that cannot be
            // read leaves just the green disc.
            const QPixmap logo = LogoBox::logo(56, devicePixelRatioF());
            if (!logo.isNull())
                painter.drawPixmap(QPointF(20, 20), logo);
        }
    };
    auto *badge = new LogoBadge(header);
    badge->setFixedSize(96, 96);
    column->addWidget(badge, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    QLabel *title = plainLabel(text("Welcome Back", "مرحباً بعودتك"), typeface(28, QFont::Bold, -0.5),
                               dark_ ? QColor(Qt::white) : rgb(0x1A1A2E), header);
    title->setObjectName(QStringLiteral("headerTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addSpacing(8);
    QLabel *subtitle = plainLabel(text("Sign in to continue to Kivora", "سجل الدخول للمتابعة إلى Kivora"), typeface(15),
                                  dark_ ? white(0.6) : rgb(0x6B7280), header);
    subtitle->setAlignment(Qt::AlignCenter);
    column->addWidget(subtitle);
    column->addSpacing(40);
    return header;
}

// Expects text that is already in the right language: inside this method the parameter hides the
// text() helper the callers use to choose it.
QWidget *DesktopFormPanel::buildFieldLabel(const QString &text, QWidget *parent) const {
    return plainLabel(text, typeface(14, QFont::DemiBold, 0.3), dark_ ? white(0.9) : rgb(0x374151), parent);
}

QWidget *DesktopFormPanel::buildFormCard(QWidget *parent) {
    card_ = new FormCard(dark_, parent);
    card_->setObjectName(QStringLiteral("formCard"));
    auto *column = new QVBoxLayout(card_);
    // The title block below is left out when compact, because buildCompactHeader() has already
    // shown the same subtitle above the card.
    const int inset = mode_ == LayoutMode::compact ? 28 : 40;
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(0);

    if (mode_ != LayoutMode::compact) {
        QLabel *title = plainLabel(text("Sign In", "تسجيل الدخول"), typeface(28, QFont::Bold, -0.5),
                                   dark_ ? QColor(Qt::white) : rgb(0x1A1A2E), card_);
        title->setObjectName(QStringLiteral("cardTitle"));
        column->addWidget(title);
        column->addSpacing(8);
        column->addWidget(plainLabel(text("Sign in to continue to Kivora", "سجل الدخول للمتابعة إلى Kivora"),
                                     typeface(15), dark_ ? white(0.6) : rgb(0x6B7280), card_));
        column->addSpacing(36);
    }

    serverMode_ = new WindowsServerModeToggle(cubit_, dark_, card_);
    // The toggle's own signal refreshes the panel directly, without relying on the cubit to
    // announce a new state as well.
    connect(serverMode_, &WindowsServerModeToggle::changed, this, [this] { render(); });
    column->addWidget(serverMode_);
    column->addSpacing(32);

    column->addWidget(buildFieldLabel(text("Company", "الشركة"), card_));
    column->addSpacing(10);
    company_ = new WindowsTextField(dark_,
                                    {text("Enter company name", "أدخل اسم الشركة"), SignInIcon::building, false,
                                     Qt::ImhNoAutoUppercase, new LowerCaseTextFormatter},
                                    domainChip(dark_, nullptr), card_);
    company_->setObjectName(QStringLiteral("companyField"));
    // The company is the first part of the server's host name, which the domain chip ends: the whole field
    // reads left to right.
    keepLeftToRight(company_);
    column->addWidget(company_);
    column->addSpacing(24);

    column->addWidget(buildFieldLabel(text("Email", "البريد الإلكتروني"), card_));
    column->addSpacing(10);
    email_ = new WindowsTextField(dark_,
                                  {text("Enter your email", "أدخل بريدك الإلكتروني"), SignInIcon::mail, false,
                                   Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase, new LowerCaseTextFormatter},
                                  nullptr, card_);
    email_->setObjectName(QStringLiteral("emailField"));
    // Only the line edit is fixed here, not the whole field as for the company: there is no chip
    // whose place must follow the text.
    keepLeftToRight(email_->lineEdit());
    column->addWidget(email_);
    column->addSpacing(24);

    column->addWidget(buildFieldLabel(text("Password", "كلمة المرور"), card_));
    column->addSpacing(10);
    // Made before the field because it is handed over as the field's trailing widget.
    passwordToggle_ = new PasswordToggleButton(false, dark_);
    password_ = new WindowsTextField(dark_,
                                     {text("Enter your password", "أدخل كلمة المرور"), SignInIcon::lock, true,
                                      Qt::ImhHiddenText | Qt::ImhSensitiveData, nullptr},
                                     passwordToggle_, card_);
    password_->setObjectName(QStringLiteral("passwordField"));
    // A tap changes nothing on the button or the field here. It flips the flag in the cubit, and
    // render() then sets both from that one flag, so the icon and the hidden text cannot disagree.
    connect(passwordToggle_, &PasswordToggleButton::tapped, this, [this] { cubit_.togglePasswordVisibility(); });
    column->addWidget(password_);
    column->addSpacing(20);

    rememberMe_ = new WindowsCheckbox(cubit_.state().rememberMe, dark_, text("Remember me", "تذكرني"), card_);
    rememberMe_->setObjectName(QStringLiteral("rememberMe"));
    connect(rememberMe_, &WindowsCheckbox::changed, this, [this](bool value) { cubit_.updateRememberMe(value); });
    column->addWidget(rememberMe_, 0, Qt::AlignLeading);
    column->addSpacing(36);

    signInButton_ = new WindowsSignInButton(cubit_.state().isLoading, card_);
    signInButton_->setObjectName(QStringLiteral("signInButton"));
    connect(signInButton_, &WindowsSignInButton::pressed, this, [this] { onSignInPressed(); });
    column->addWidget(signInButton_);
    return card_;
}

QWidget *DesktopFormPanel::buildFooter(QWidget *parent) {
    auto *footer = new QWidget(parent);
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    // This stretch and the one after the link share the free width equally, which keeps the
    // question and the link centred as a pair.
    row->addStretch();
    row->addWidget(plainLabel(text("Need help?", "تحتاج مساعدة؟") + QLatin1Char(' '), typeface(14),
                              dark_ ? white(0.5) : rgb(0x6B7280), footer));
    support_ = new LinkButton(text("Contact Support", "اتصل بالدعم"), footer);
    support_->setObjectName(QStringLiteral("contactSupport"));
    support_->setCursor(Qt::PointingHandCursor);
    support_->setFlat(true);
    support_->setFont(typeface(14, QFont::DemiBold));
    connect(support_, &QPushButton::clicked, this, [] { SupportLink::open(); });
    row->addWidget(support_);
    row->addStretch();
    column->addLayout(row);
    column->addSpacing(20);
    const int year = Clock::instance().now().date().year();
    QLabel *legal = plainLabel(QStringLiteral("© %1 Kivora. All rights reserved.").arg(year), typeface(12),
                               dark_ ? white(0.3) : rgb(0x9CA3AF), footer);
    legal->setAlignment(Qt::AlignCenter);
    column->addWidget(legal);
    return footer;
}

// Runs once at construction, on each state change and when the server mode toggle reports a
// change, so it must be harmless to repeat. The field texts are left out on purpose: each
// keystroke goes to the cubit, and writing the text back with setText() would throw the cursor to
// the end in the middle of a word.
void DesktopFormPanel::render() {
    const LoginState &state = cubit_.state();
    signInButton_->setLoading(state.isLoading);
    serverMode_->refresh();
    rememberMe_->setValue(state.rememberMe);
    password_->setHideText(!state.passwordVisibility);
    passwordToggle_->setPasswordShown(state.passwordVisibility);
    // Notice and gap follow the same flag; showing one without the other would leave a stray 20
    // pixels or crowd the next block.
    notice_->setVisible(state.secretsForThisRunOnly);
    noticeGap_->setVisible(state.secretsForThisRunOnly);
    unsaved_->setWrites(state.unsavedAtSignOut);
    unsavedGap_->setVisible(!state.unsavedAtSignOut.isEmpty());
    renderStrip();
}

void DesktopFormPanel::renderStrip() {
    const LoginState &state = cubit_.state();
    strip_->setInputs({state.savedUsers, state.selectedSavedUser, dark_, mode_ == LayoutMode::compact});
    const bool hasAccounts = !state.savedUsers.isEmpty();
    // The slot is hidden and not just the strip inside it, so that with no saved accounts the
    // layout closes up and the card moves to the top.
    stripSlot_->setVisible(hasAccounts);
    stripGap_->setVisible(hasAccounts);
}

// Writes all three messages each time. An empty optional is passed on too, which is how a message
// that no longer applies is removed.
void DesktopFormPanel::showErrors() {
    for (const Field &field : fields())
        field.widget->setErrorText(own_.errors.*field.error);
}

// Called on every state change, and a failure stays in the state while other parts of it change.
// The mark in own_.shownFailure goes along so that one already shown can be told from a new one.
void DesktopFormPanel::showNewFailure() {
    showSignInFailureOnce(cubit_.state().failure, own_.shownFailure, this, context_);
}

void DesktopFormPanel::onSignInPressed() {
    // A named object, so it lasts to the end of the method and covers both the validation and the
    // display of its messages.
    const TextLanguage language(this);
    own_.errors = SignInFormValidator::validate(company_->text(), email_->text(), password_->text());
    showErrors();
    // A single message is enough to stop here, before the cubit is asked to sign in.
    if (!own_.errors.isEmpty())
        return;
    // No result is awaited here. Progress and failure come back as state changes, through render()
    // and showNewFailure().
    runDetached(cubit_.signIn(context_));
}

void DesktopFormPanel::onSavedUserSelected(const SavedUser &user) {
    // Messages about the earlier input are dropped by hand, because setting the texts below does
    // not count as editing and would leave them standing.
    own_.errors = {};
    showErrors();
    // Must come before the loop, which reads the chosen account's values back from the cubit's
    // state and not from user.
    cubit_.selectSavedUser(user);
    for (const Field &field : fields())
        field.widget->setText(cubit_.state().*field.value);
}

// The strip is not touched here; it changes when the cubit announces a state with a new list of
// accounts.
void DesktopFormPanel::onSavedUserDeleted(const SavedUser &user) { runDetached(cubit_.deleteSavedUser(user)); }
