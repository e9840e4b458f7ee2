/*
 * Walks the running app as a user would and hands each screen it reaches to a test's callback,
 * along with helpers that read what a screen shows. signIn comes first: it types the account,
 * visits the two sign-in screens and waits for the workspace and its permissions, on which
 * sections depends. Walk::sections and Walk::routes then share one pattern: open a page, visit it,
 * list its openers by name, and for each name open the page afresh, click, visit and close the
 * dialogs. Callbacks can use shownTexts and shownWidgets, which take in the screen, the overlay
 * layers over it and other visible windows.
 */
#include "support/screen_walk.h"

#include "Features/auth_feature/presentation/windows/desktop_form_panel.h"
#include "Features/auth_feature/presentation/windows/login_page.h"
#include "Features/auth_feature/presentation/windows/windows_login.h"
#include "Features/auth_feature/presentation/windows/windows_sign_in_button.h"
#include "Features/auth_feature/presentation/windows/windows_text_field.h"
#include "Features/crm_features/shared/presentation/crm_compact_parts.h"
#include "Features/layout/logic/dashboard_section.h"
#include "Features/layout/presentation/dashboard_layout_screen.h"
#include "Features/layout/presentation/desktop_layout.h"
#include "Features/layout/presentation/workspace_sections.h"
#include "core/routing/app_router.h"
#include "core/routing/navigator.h"
#include "core/widgets/app_dialog_view.h"
#include "core/widgets/modal_barrier.h"
#include "core/widgets/overlay_layer.h"
#include "zambrel_app.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>
#include <QtTest>

namespace screen_walk {

namespace {

// Names a widget for a failure message: a QLabel with object name "title" and what "tooltip" gives
// "QLabel#title tooltip". An empty what leaves no trailing space.
QString describe(const QObject *object, const QString &what) {
    QString name = QString::fromLatin1(object->metaObject()->className());
    if (!object->objectName().isEmpty())
        name += QLatin1Char('#') + object->objectName();
    return what.isEmpty() ? name : name + QLatin1Char(' ') + what;
}

// Reads the model, not the painted cells, so rows scrolled out of sight count too. Only top-level
// rows are read, since no parent index is passed.
void addModelTexts(QList<ShownText> &texts, QAbstractItemView *view) {
    const QAbstractItemModel *model = view->model();
    if (!model)
        return;
    // The cap bounds the time a long table takes: of 2000 rows, rows 0 to 499 are read.
    const int rows = qMin(model->rowCount(), 500);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const QString display = index.data(Qt::DisplayRole).toString();
            if (!display.isEmpty())
                texts << ShownText{view, display, false, false, false, describe(view, QStringLiteral("cell"))};
            // A tooltip carries no text format of its own, so whether it renders rich is judged
            // from the text, as Qt does when it shows one.
            const QString tip = index.data(Qt::ToolTipRole).toString();
            if (!tip.isEmpty())
                texts << ShownText{view, tip,   Qt::mightBeRichText(tip),
                                   true, false, describe(view, QStringLiteral("cell tooltip"))};
        }
    }
}

// Charts and other scenes: text items show their document, whose markup has been read already.
void addSceneTexts(QList<ShownText> &texts, QGraphicsView *view) {
    if (!view->scene())
        return;
    // Takes the items of the whole scene, including those outside the part the view has scrolled
    // to.
    for (QGraphicsItem *item : view->scene()->items()) {
        if (!item->isVisible())
            continue;
        // QGraphicsItem is not a QObject, so qobject_cast cannot tell the item types apart;
        // dynamic_cast can.
        if (auto *text = dynamic_cast<QGraphicsTextItem *>(item))
            texts << ShownText{
                view, text->toPlainText(), true, false, true, describe(view, QStringLiteral("text item"))};
        else if (auto *simple = dynamic_cast<QGraphicsSimpleTextItem *>(item))
            texts << ShownText{view, simple->text(), false, false, false, describe(view, QStringLiteral("text item"))};
    }
}

// The first chain adds a widget's own text by its type; accessible texts and the tooltip are added
// after it, so one widget can give several entries. A new widget type belongs in the chain.
void addWidgetTexts(QList<ShownText> &texts, QWidget *widget) {
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        // The label's own format decides: the same "<b>" is markup under AutoText and plain
        // characters under PlainText.
        const bool rich = rendersRich(label->text(), label->textFormat());
        texts << ShownText{label, label->text(), rich, false, false, describe(label, {})};
        // An eliding label shows part of its full text.
        const QString full = label->property("fullText").toString();
        // Added only when it differs from the text on show, so a label that is not elided is
        // listed once.
        if (!full.isEmpty() && full != label->text())
            texts << ShownText{label, full,  rendersRich(full, label->textFormat()),
                               false, false, describe(label, QStringLiteral("full text"))};
    } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        texts << ShownText{button, button->text(), false, false, false, describe(button, {})};
    } else if (auto *field = qobject_cast<QLineEdit *>(widget)) {
        texts << ShownText{field, field->text(), false, false, false, describe(field, {})};
    } else if (auto *box = qobject_cast<QComboBox *>(widget)) {
        // Takes all items, not just the current one, because the open list would show them.
        for (int i = 0; i < box->count(); ++i)
            texts << ShownText{box, box->itemText(i), false, false, false, describe(box, QStringLiteral("item"))};
    } else if (auto *edit = qobject_cast<QTextEdit *>(widget)) {
        // toPlainText gives the document after its markup was parsed, so the entry carries the
        // same flags as a scene's QGraphicsTextItem.
        texts << ShownText{edit, edit->toPlainText(), true, false, true, describe(edit, {})};
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) {
        texts << ShownText{plain, plain->toPlainText(), false, false, false, describe(plain, {})};
    } else if (auto *graphics = qobject_cast<QGraphicsView *>(widget)) {
        addSceneTexts(texts, graphics);
    }
    if (auto *view = qobject_cast<QAbstractItemView *>(widget))
        addModelTexts(texts, view);
    // Widgets that paint their own text tell it to assistive technology.
    if (!qobject_cast<QLabel *>(widget) && !qobject_cast<QAbstractButton *>(widget)) {
        // Labels and buttons are left out because their own text was added above.
        for (const QString &accessible : {widget->accessibleName(), widget->accessibleDescription()})
            if (!accessible.isEmpty())
                texts << ShownText{widget, accessible, false,
                                   false,  false,      describe(widget, QStringLiteral("accessible text"))};
    }
    if (!widget->toolTip().isEmpty())
        texts << ShownText{widget,
                           widget->toolTip(),
                           Qt::mightBeRichText(widget->toolTip()),
                           true,
                           false,
                           describe(widget, QStringLiteral("tooltip"))};
}

// isVisibleTo asks whether the widget would show along with window, so one that is hidden, or lies
// in a hidden parent, is left out.
bool visibleIn(const QWidget *widget, const QWidget *window) { return widget == window || widget->isVisibleTo(window); }

// Whether a widget of the screen's window belongs to the screen or to a modal layer over it.
bool partOf(const QWidget *widget, const QWidget *screen) {
    // The climb starts at the widget itself, so the screen and an overlay layer count as parts
    // too. Reaching the top without meeting either means the widget belongs to the frame around
    // the screen, such as a navigation bar.
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        if (at == screen || qobject_cast<const OverlayLayer *>(at))
            return true;
    }
    return false;
}

} // namespace

// Explicit formats settle the answer; AutoText leaves the switch and is judged by content, as
// QLabel does. Under AutoText "<b>Hi</b>" is rich and "a < b" is not.
bool rendersRich(const QString &text, Qt::TextFormat format) {
    switch (format) {
    case Qt::PlainText:
        return false;
    case Qt::RichText:
    case Qt::MarkdownText:
        return true;
    case Qt::AutoText:
        break;
    }
    return Qt::mightBeRichText(text);
}

// The screen's own window is narrowed to the screen and its overlay layers; other visible windows,
// such as a separate dialog, are read whole. With a null screen no window is narrowed.
QList<ShownText> shownTexts(const QWidget *screen) {
    QList<ShownText> texts;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        const bool screensWindow = screen && screen->window() == window;
        // findChildren does not return the object it is called on, so a window read whole has to
        // be added by itself.
        if (!screensWindow)
            addWidgetTexts(texts, window);
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            if (visibleIn(widget, window) && (!screensWindow || partOf(widget, screen)))
                addWidgetTexts(texts, widget);
        }
    }
    return texts;
}

// Chooses widgets by the same rules as shownTexts. Change the two together, or checks of texts and
// checks of layout will look at different widgets.
QList<QWidget *> shownWidgets(const QWidget *screen) {
    QList<QWidget *> widgets;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        const bool screensWindow = screen && screen->window() == window;
        if (!screensWindow)
            widgets << window;
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            if (visibleIn(widget, window) && (!screensWindow || partOf(widget, screen)))
                widgets << widget;
        }
    }
    return widgets;
}

// Only the start of the name is matched, in either case: "editContact" and "DeleteButton" match,
// "saveEdit" does not. The walk clicks whatever matches, so a button that acts at once must not
// get a name beginning with one of these verbs.
bool opensSomething(const QString &objectName) {
    // Verbs that open a page or a dialog. A delete asks first, and the walk closes the question unanswered;
    // calling, saving and signing out act at once, so they stay out.
    static const QRegularExpression opener(
        QStringLiteral("^(edit|view|details|toggleDetails|ringDetails|play|listen|add|new|open|delete)"),
        QRegularExpression::CaseInsensitiveOption);
    return opener.match(objectName).hasMatch();
}

namespace {

// A button, or a compact list's record card, which opens its record on a tap.
bool tappable(const QWidget *widget) {
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const crm_compact::SwipeCard *>(widget);
}

bool opensOnTap(const QWidget *widget, const QWidget *screen) {
    if (!tappable(widget) || !widget->isVisibleTo(screen->window()) || !widget->isEnabled())
        return false;
    // A card says itself whether a tap opens it, so its name need not match a verb. It still needs
    // a name, because the walk finds an opener again by name on the rebuilt page.
    if (const auto *card = qobject_cast<const crm_compact::SwipeCard *>(widget))
        return card->opensOnTap() && !card->objectName().isEmpty();
    return opensSomething(widget->objectName());
}

} // namespace

// Gives names, not pointers, because the page is rebuilt before each click and the widgets found
// now may be gone. Twenty rows that each have an "editButton" give one name, so the walk clicks
// one of them.
QStringList openersUnder(const QWidget *screen) {
    QStringList names;
    if (!screen)
        return names;
    for (QWidget *widget : screen->findChildren<QWidget *>()) {
        if (opensOnTap(widget, screen) && !names.contains(widget->objectName()))
            names << widget->objectName();
    }
    return names;
}

// Looks at all widgets of that name, since the first may be hidden or disabled while a later one
// can be tapped. Null means none can be tapped yet, so the walk polls this while a page loads.
QWidget *openerOn(const QWidget *screen, const QString &name) {
    if (!screen)
        return nullptr;
    for (QWidget *widget : screen->findChildren<QWidget *>(name)) {
        if (opensOnTap(widget, screen))
            return widget;
    }
    return nullptr;
}

// Closes dialogs that are windows of their own first, then the overlay layers, which are children
// of window and so do not appear among the top-level widgets.
void closeDialogs(const QWidget *window) {
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
            dialog->reject();
    }
    for (OverlayLayer *layer : window->findChildren<OverlayLayer *>()) {
        if (!layer->isVisible())
            continue;
        // A dialog on its barrier closes unanswered, as Escape closes it: whoever waits for it hears.
        const auto *barrier = qobject_cast<ModalBarrier *>(layer);
        // Only a barrier whose card is a QDialog can be rejected; other layers are just closed.
        if (auto *card = barrier ? qobject_cast<QDialog *>(barrier->card()) : nullptr)
            card->reject();
        else
            layer->close();
    }
}

DashboardLayoutScreen *Walk::workspace() const { return root_->findChild<DashboardLayoutScreen *>(); }

// The name is recorded before the callback runs, so a screen whose visit fails is still listed as
// visited.
void Walk::visitScreen(const Visit &visit, const QString &name, QWidget *screen) {
    visited_ << name;
    visit(name, screen);
}

// Needs an open workspace, so signIn or its like must have run. A section not offered to the agent
// is noted in skipped_ and does not fail the test.
void Walk::sections(const Visit &visit, int waitMs) {
    DashboardLayoutScreen *home = workspace();
    QVERIFY2(home && home->desktopLayout(), "the workspace is not open");
    DashboardSectionCubit *sections = home->sections();
    SectionContent *content = home->desktopLayout()->content();
    // A section shown again is built anew: through another one, as the agent would go.
    const auto open = [&](DashboardSection section) {
        // Settings goes by way of the landing section, any other section by way of settings.
        if (sections->state() == section) {
            const DashboardSection other =
                section == DashboardSection::settings ? sections->landing() : DashboardSection::settings;
            sections->emit(other);
        }
        sections->emit(section);
    };
    for (int index = 0; index < dashboardSectionCount; ++index) {
        const auto section = DashboardSection(index);
        // Keeps what follows the first dot: "a.b" becomes "b".
        const QString name = sectionName(section).section(QLatin1Char('.'), 1);
        if (!sections->offers(section)) {
            skipped_ << name + QStringLiteral(": not offered to this agent");
            continue;
        }
        open(section);
        // Compared at once, without waiting, so the content has to switch during the emit.
        QCOMPARE(content->shownSection(), section);
        visitScreen(visit, name, content->page());
        // A failed QVERIFY inside the callback returns only from the callback, so the walk has to
        // ask whether the test failed in order to stop.
        if (QTest::currentTestFailed())
            return;
        // Read after the visit, so buttons that appeared while the callback waited for data are
        // included.
        const QStringList openers = openersUnder(content->page());
        closeDialogs(root_->window());
        for (const QString &opener : openers) {
            open(section);
            QWidget *button = nullptr;
            (void)QTest::qWaitFor([&] { return (button = openerOn(content->page(), opener)) != nullptr; }, waitMs);
            // The wait's own result is dropped; the pointer it set tells whether the opener came
            // back, and the message names it.
            QVERIFY2(button, qPrintable(name + QStringLiteral(": ") + opener + QStringLiteral(" did not come back")));
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            visitScreen(visit, name + QLatin1Char('/') + opener, content->page());
            // Closed before the failure check, so a failed visit does not leave the opener's
            // dialog standing.
            closeDialogs(root_->window());
            if (QTest::currentTestFailed())
                return;
        }
    }
}

// Opens each named route without arguments. Names in leaveOut, and routes that cannot be built
// without arguments, go to skipped_ with the reason.
void Walk::routes(const Visit &visit, const QStringList &leaveOut, int waitMs) {
    Navigator *navigator = root_->navigator();
    for (const QString &name : AppRouter::routeNames()) {
        if (leaveOut.contains(name)) {
            skipped_ << name + QStringLiteral(": left out by the test");
            continue;
        }
        const auto open = [&]() -> QWidget * {
            RoutePtr route = AppRouter::generateRoute(RouteSettings{name, std::nullopt}, root_->sipUserAgent());
            // Alone on the navigator: what an opener pushed goes with the page it came from.
            navigator->pushAndRemoveUntil(route, [](const Route &) { return false; });
            return navigator->topPage();
        };
        QWidget *page = nullptr;
        // Only this first open is guarded: the later ones ask for the same name with the same
        // empty arguments, so a route that needs some has already been skipped here.
        try {
            page = open();
        } catch (const RouteArgumentError &error) {
            skipped_ << name + QStringLiteral(": ") + QString::fromUtf8(error.what());
            continue;
        }
        visitScreen(visit, name, page);
        if (QTest::currentTestFailed())
            return;
        const QStringList openers = openersUnder(page);
        closeDialogs(root_->window());
        for (const QString &opener : openers) {
            // Opening again removes the former page from the navigator, so page must be renewed
            // before openerOn searches it.
            page = open();
            QWidget *found = nullptr;
            (void)QTest::qWaitFor([&] { return (found = openerOn(page, opener)) != nullptr; }, waitMs);
            QVERIFY2(found, qPrintable(name + QStringLiteral(": ") + opener + QStringLiteral(" did not come back")));
            QTest::mouseClick(found, Qt::LeftButton, {}, found->rect().center());
            // A page the opener pushed, or the route's own with a dialog over it.
            visitScreen(visit, name + QLatin1Char('/') + opener, navigator->topPage());
            closeDialogs(root_->window());
            if (QTest::currentTestFailed())
                return;
        }
    }
}

// The order matters: signIn takes the first name for the filled-in form and the second for the
// welcome dialog.
const QStringList &signInScreens() {
    static const QStringList screens = {QStringLiteral("/login/typed"), QStringLiteral("/login/welcome")};
    return screens;
}

// The list holds company, email and password in that order, matching the fields array below. Each
// failed check or visit ends the sign-in there, so callers should test for failure before walking
// on.
void signIn(ZambrelApp *root, const QStringList &companyEmailPassword, const Walk::Visit &visit, int waitMs) {
    QVERIFY(companyEmailPassword.size() == 3);
    LoginPage *page = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((page = root->findChild<LoginPage *>()), waitMs);
    DesktopFormPanel *panel = page->windowsLogin()->formPanel();
    const WindowsTextField *fields[] = {panel->companyField(), panel->emailField(), panel->passwordField()};
    for (int i = 0; i < 3; ++i) {
        QLineEdit *edit = fields[i]->lineEdit();
        edit->setFocus();
        // Clears any text already in the field, so what is typed replaces it. Key events take the
        // path of real typing, which setText would bypass.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, companyEmailPassword[i]);
    }
    visit(signInScreens().at(0), page);
    if (QTest::currentTestFailed())
        return;
    QTest::mouseClick(panel->signInButton(), Qt::LeftButton);
    AppDialogView *welcome = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((welcome = root->window()->findChild<AppDialogView *>()), waitMs);
    visit(signInScreens().at(1), welcome);
    if (QTest::currentTestFailed())
        return;
    // The click goes to the dialog itself at the middle of buttonRect, not to a child button
    // widget.
    QTest::mouseClick(welcome, Qt::LeftButton, {}, welcome->buttonRect().center().toPoint());
    // The condition sets home before it reads the permissions, so while the workspace is still
    // missing the poll stops at the null pointer.
    DashboardLayoutScreen *home = nullptr;
    // The rights decide which sections and openers the walk finds: the first answer of this workspace's poll.
    QTRY_VERIFY_WITH_TIMEOUT((home = root->findChild<DashboardLayoutScreen *>()) &&
                                 home->permissions()->state().permissionStatus == PermissionStatus::loaded,
                             waitMs);
}

} // namespace screen_walk
