/*
 * Builds one page of themed widgets and drives it through light, dark, right-to-left and back,
 * using the theme, accent and locale cubits of a hidden ZambrelApp. The gallery's constructor lays
 * out the widgets without texts; retranslate() fills them in, once at the end of construction and
 * again on each LanguageChange event. The two small painted widgets read the active theme while
 * painting, so a repaint is enough to recolour them. After each change the test waits for the
 * cross-fade, grabs the window and can store the picture, and it checks a few facts such as the
 * font, one background pixel and the layout direction.
 */
#include "core/app/app_environment.h"
#include "core/locale/locale_cubit.h"
#include "core/localization/app_localizations.h"
#include "core/localization/l10n.h"
#include "core/shell/window_manager.h"
#include "core/theme/accent_color_cubit.h"
#include "core/theme/accent_colors.h"
#include "core/theme/active_theme.h"
#include "core/theme/c_colors.h"
#include "core/theme/theme_cubit.h"
#include "core/theme/theme_style.h"
#include "unit/server/test_support.h"
#include "zambrel_app.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QtTest>

using server_test::await;
using namespace ThemeStyle;

namespace {

// The grey bar at the top of a bottom sheet.
class DragHandle : public QWidget {
public:
    // The corner radius of 2 used when painting is half of this height of 4, which makes the ends
    // fully round.
    explicit DragHandle(QWidget *parent = nullptr) : QWidget(parent) { setFixedSize(36, 4); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The colour is looked up at each paint and not stored, so a theme change shows with the
        // next repaint.
        painter.setBrush(CColors::withOpacity(ActiveTheme::of(this).textColor(), 0.3));
        painter.drawRoundedRect(rect(), 2, 2);
    }
};

// One dot per accent colour, the current one ringed.
class AccentSwatches : public QWidget {
public:
    // The ring has radius 12 and a pen of 2, so it reaches 13 pixels from its centre and needs 26
    // in height. A larger ring needs a larger value here.
    explicit AccentSwatches(QWidget *parent = nullptr) : QWidget(parent) { setFixedHeight(28); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The current accent is recognised by comparing colours and not by index, so two equal
        // entries in the list would both get a ring.
        const QColor current = ActiveTheme::of(this).primaryColor;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        for (int i = 0; i < AccentColors::count; ++i) {
            const QColor color = AccentColors::colorAt(i);
            // Qt does not mirror custom painting, so the position is worked out for both
            // directions. In a 400-pixel widget the dot with index 2 is centred at 14 + 64 = 78
            // from left to right, and at 400 - 14 - 64 = 322 from right to left. The 14 keeps the
            // first ring inside the edge.
            const int x = rtl ? width() - 14 - i * 32 : 14 + i * 32;
            const QPointF centre(x, height() / 2.0);
            if (color == current) {
                painter.setPen(QPen(color, 2));
                painter.setBrush(Qt::NoBrush);
                painter.drawEllipse(centre, 12, 12);
            }
            // The ring leaves a coloured pen and no brush behind, so both are set again before the
            // dot is filled.
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(centre, 8, 8);
        }
    }
};

// The theme's components on one page, texts in the active language: a sign-in form on a bottom
// sheet beside the type scale and the selection controls.
class ThemeGallery : public QWidget {
public:
    // Builds the layout and sets roles, surfaces and states only; the translated texts come from
    // retranslate(). Widgets without a parent get one when their layout belongs to a widget, so
    // the gallery ends up owning them through Qt's object tree.
    explicit ThemeGallery(QWidget *parent = nullptr) : QWidget(parent) {
        setSurface(this, Surface::page);
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(24, 12, 24, 24);
        outer->setSpacing(16);

        auto *bar = new QWidget;
        setSurface(bar, Surface::appBar);
        auto *barLayout = new QHBoxLayout(bar);
        barLayout->setContentsMargins(0, 8, 0, 8);
        setAppBarTitle(title_);
        title_->setAlignment(Qt::AlignCenter);
        barLayout->addWidget(title_);
        outer->addWidget(bar);

        auto *columns = new QHBoxLayout;
        columns->setSpacing(24);
        // The stretch of 1 gives the columns the height left over below the bar. The sheet and the
        // side column are later added with equal stretch, so they share the width on equal terms.
        outer->addLayout(columns, 1);

        auto *sheet = new QWidget;
        setSurface(sheet, Surface::bottomSheet);
        auto *form = new QVBoxLayout(sheet);
        form->setContentsMargins(24, 12, 24, 24);
        form->setSpacing(12);
        form->addWidget(new DragHandle, 0, Qt::AlignHCenter);
        setTextRole(formTitle_, TextRole::headlineMedium);
        form->addWidget(formTitle_);
        for (QLineEdit *field : {company_, username_, password_})
            form->addWidget(field);
        password_->setEchoMode(QLineEdit::Password);
        // Six characters, so the value fits the message about a minimum of 8 that is shown under
        // the field.
        password_->setText(QStringLiteral("secret"));
        // The error look of the field and the message below it are set separately; neither one
        // brings the other.
        setFieldError(password_, true);
        setTextRole(error_, TextRole::bodyLarge);
        // This colour is fixed in a style sheet, so it stays the same in light and dark.
        error_->setStyleSheet(QStringLiteral("color: #D32F2F;"));
        form->addWidget(error_);
        auto *row = new QHBoxLayout;
        remember_->setChecked(true);
        row->addWidget(remember_);
        row->addStretch();
        setButtonVariant(forgot_, ButtonVariant::text);
        row->addWidget(forgot_);
        form->addLayout(row);
        setButtonVariant(signIn_, ButtonVariant::elevated);
        form->addWidget(signIn_);
        setTextRole(or_, TextRole::labelMedium);
        or_->setAlignment(Qt::AlignCenter);
        form->addWidget(or_);
        setButtonVariant(qr_, ButtonVariant::outlined);
        form->addWidget(qr_);
        form->addStretch();
        columns->addWidget(sheet, 1);

        auto *side = new QVBoxLayout;
        side->setSpacing(8);
        // The order of these six roles has to match the order of the six samples in retranslate(),
        // which pairs them by index.
        for (TextRole role : {TextRole::headlineLarge, TextRole::headlineSmall, TextRole::titleLarge,
                              TextRole::titleMedium, TextRole::bodyMedium, TextRole::bodySmall}) {
            auto *label = new QLabel;
            setTextRole(label, role);
            roles_.append({label, role});
            side->addWidget(label);
        }
        auto *container = new QWidget;
        setSurface(container, Surface::container);
        auto *containerLayout = new QVBoxLayout(container);
        containerLayout->setContentsMargins(16, 16, 16, 16);
        containerLayout->setSpacing(12);
        auto *chips = new QHBoxLayout;
        for (QPushButton *chip : {chipCall_, chipStatus_, chipUser_}) {
            setButtonVariant(chip, ButtonVariant::chip);
            chips->addWidget(chip);
        }
        // The status chip alone is checked, so the row has one chip in the checked state beside
        // two that are not.
        chipStatus_->setChecked(true);
        chips->addStretch();
        containerLayout->addLayout(chips);
        status_->addItems({QStringLiteral("Available"), QStringLiteral("Break")});
        containerLayout->addWidget(status_);
        auto *checks = new QHBoxLayout;
        unchecked_->setChecked(false);
        disabledCheck_->setChecked(true);
        // Checked and disabled together, a state that neither of the other two check boxes has.
        disabledCheck_->setEnabled(false);
        checks->addWidget(unchecked_);
        checks->addWidget(disabledCheck_);
        checks->addStretch();
        containerLayout->addLayout(checks);
        containerLayout->addWidget(new AccentSwatches);
        auto *buttons = new QHBoxLayout;
        setButtonVariant(cancel_, ButtonVariant::outlined);
        setButtonVariant(disabled_, ButtonVariant::elevated);
        disabled_->setEnabled(false);
        buttons->addWidget(cancel_, 1);
        buttons->addWidget(disabled_, 1);
        containerLayout->addLayout(buttons);
        side->addWidget(container);
        side->addStretch();
        columns->addLayout(side, 1);
        // This has to come last, because it walks roles_, which is filled above.
        retranslate();
    }

protected:
    // Rewrites the texts when the language changes, then lets QWidget handle the event as usual,
    // whatever its type.
    void changeEvent(QEvent *event) override {
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        QWidget::changeEvent(event);
    }

private:
    void retranslate() {
        // A null table means that no translations were found for this widget. The key lambda then
        // returns the key itself, for example "signin", so the page can still be built. Only
        // logic_error is caught; other exceptions leave the function.
        const assets::AppLocalizations *table = nullptr;
        try {
            table = &assets::AppLocalizations::of(this);
        } catch (const std::logic_error &) {
        }
        auto key = [table](const char *k) {
            return table ? table->translate(QString::fromLatin1(k)) : QString::fromLatin1(k);
        };
        const AppLocalizations &l10n = L10n::of(this);
        // The Arabic literals hold UTF-8 bytes and need fromUtf8; the table keys are plain ASCII,
        // for which fromLatin1 is enough.
        auto text = [this](const char *en, const char *ar) {
            return L10n::text(this, QString::fromUtf8(en), QString::fromUtf8(ar));
        };
        title_->setText(text("Appearance", "المظهر"));
        formTitle_->setText(key("signin"));
        company_->setPlaceholderText(key("company"));
        username_->setPlaceholderText(key("username"));
        password_->setPlaceholderText(key("password"));
        error_->setText(text("Password must be at least 8 characters", "يجب ألا تقل كلمة المرور عن 8 أحرف"));
        remember_->setText(key("rememberme"));
        forgot_->setText(key("forgotpassword"));
        signIn_->setText(key("signin"));
        or_->setText(key("or"));
        qr_->setText(key("signinqr"));
        // Sample i belongs to roles_[i]: "Good morning" is drawn in headlineLarge, and the port
        // with 5060 in bodySmall.
        const QStringList samples{text("Good morning", "صباح الخير"),
                                  text("Queue overview", "نظرة على قائمة الانتظار"),
                                  l10n.extension() + QStringLiteral(" 1002"),
                                  l10n.status(),
                                  l10n.name(),
                                  l10n.port() + QStringLiteral(" 5060")};
        // value() returns an empty string past the end, so a role added without a sample gives an
        // empty label and not a failed index.
        for (int i = 0; i < roles_.size(); ++i)
            roles_[i].first->setText(samples.value(i));
        chipCall_->setText(l10n.call());
        chipStatus_->setText(l10n.status());
        chipUser_->setText(l10n.user());
        unchecked_->setText(l10n.name());
        disabledCheck_->setText(l10n.port());
        cancel_->setText(l10n.cancel());
        disabled_->setText(l10n.call());
    }

    // The widgets are created by these initialisers before the constructor body runs, so the body
    // can use them in whatever order it likes.
    QLabel *title_ = new QLabel;
    QLabel *formTitle_ = new QLabel;
    QLineEdit *company_ = new QLineEdit;
    QLineEdit *username_ = new QLineEdit;
    QLineEdit *password_ = new QLineEdit;
    QLabel *error_ = new QLabel;
    QCheckBox *remember_ = new QCheckBox;
    QPushButton *forgot_ = new QPushButton;
    QPushButton *signIn_ = new QPushButton;
    QLabel *or_ = new QLabel;
    QPushButton *qr_ = new QPushButton;
    // The labels listed here are owned by the layout's widget; the list only lets retranslate()
    // reach them.
    QList<QPair<QLabel *, TextRole>> roles_;
    QPushButton *chipCall_ = new QPushButton;
    QPushButton *chipStatus_ = new QPushButton;
    QPushButton *chipUser_ = new QPushButton;
    QComboBox *status_ = new QComboBox;
    QCheckBox *unchecked_ = new QCheckBox;
    QCheckBox *disabledCheck_ = new QCheckBox;
    QPushButton *cancel_ = new QPushButton;
    QPushButton *disabled_ = new QPushButton;
};

} // namespace

// Renders the themed components through the root view's holders in light, dark and Arabic on a
// real X display with the installed fonts. With KIVORA_SCREENSHOT_DIR set, the pictures are saved.
class ThemeGalleryTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // Lets the change settle, grabs the window, and writes a PNG if a folder is given. A failed
    // QVERIFY returns from this helper only: the test is marked as failed, but the calling slot
    // carries on.
    void capture(QWidget &window, const QString &name) {
        QCoreApplication::processEvents();
        QTest::qWait(300); // past the theme's cross-fade
        // The grab happens with or without a folder, so the whole page is painted in each run.
        const QImage image = window.grab().toImage();
        const QString folder = qEnvironmentVariable("KIVORA_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            QVERIFY(image.save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    }

private Q_SLOTS:
    void initTestCase() {
        // The source directory comes from the environment, so the test needs KIVORA_SOURCE_DIR set
        // by whoever starts it.
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        // The data directory is redirected before the preferences are opened, so that code asking
        // for it from here on gets the temporary folder and not the user's own.
        qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("data")).toUtf8());
        server_test::openFreshPreferences(dir_);
    }

    // The steps build on each other: each picture starts from the theme, accent and language the
    // one before left behind. Moving a step changes what the later pictures show.
    void lightDarkAndArabic() {
        QtWindowManager windowManager;
        QWidget window;
        windowManager.attach(&window);
        WindowManager::setInstance(&windowManager);
        // The guard is declared after the window and its manager, so it runs before they are
        // destroyed and the global pointer does not outlive its target. It also covers the early
        // return of a failed QVERIFY.
        const auto restore = qScopeGuard([] { WindowManager::setInstance(nullptr); });
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *root = new ZambrelApp(&window);
        root->hide();                              // only its holders are used here
        auto *gallery = new ThemeGallery(&window); // inside the window: it reads the root view's translations
        layout->addWidget(gallery);
        window.resize(960, 680);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        capture(window, QStringLiteral("theme_light"));
        // QFontInfo reports the font actually used and not the one asked for, so a missing Inter
        // shows up here as another family.
        QVERIFY(QFontInfo(gallery->font()).family() == QStringLiteral("Inter"));

        root->themeCubit()->setThemeMode(QStringLiteral("dark"));
        // The await lets the accent change finish before the picture is taken.
        await(root->accentColorCubit()->setAccentColorIndex(3));
        capture(window, QStringLiteral("theme_dark_violet"));
        // The point (4, 4) lies inside the gallery's outer margins of 24 and 12, so no child
        // covers it and it shows the page surface alone. The fade is over by now, because
        // capture() has waited for it.
        QCOMPARE(window.grab().toImage().pixelColor(4, 4), QColor(0x23, 0x23, 0x23));

        await(root->localeCubit()->changeLanguage(QStringLiteral("ar")));
        // Read directly after the await, without polling, so the direction has to be in place once
        // changeLanguage has finished.
        QCOMPARE(gallery->layoutDirection(), Qt::RightToLeft);
        capture(window, QStringLiteral("theme_dark_arabic"));

        root->themeCubit()->setThemeMode(QStringLiteral("light"));
        await(root->accentColorCubit()->setAccentColorIndex(0));
        capture(window, QStringLiteral("theme_light_arabic"));
        await(root->localeCubit()->changeLanguage(QStringLiteral("en")));
        QCOMPARE(gallery->layoutDirection(), Qt::LeftToRight);
        // Deleting the root here lets it go while the window manager is still registered. Left to
        // the window, it would be destroyed after the guard has cleared the instance.
        delete root;
    }
};

QTEST_MAIN(ThemeGalleryTest)
#include "test_theme_gallery.moc"
