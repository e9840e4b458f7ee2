#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class DashboardLayoutScreen;
class ZambrelApp;

// A walk through every screen of the signed-in application, found from the application's own tables: the
// route table, the workspace's sections, and on each section the buttons that open a page or a dialog. A new
// route, section or opener joins the walk by itself. The walk only opens screens; what a test checks on each
// (texts, geometry) is its visit.
namespace screen_walk {

// One text that a visible widget shows.
struct ShownText {
    QPointer<QWidget> widget;
    QString text;
    // The widget renders the text as rich text (a label's format, or a tooltip's, which is always automatic).
    bool rich = false;
    bool toolTip = false;
    // The text is what a rich-text document shows once its markup was read (text views, chart labels): markup
    // in the source text is gone from it.
    bool document = false;
    // The widget's class and object name, and what of it the text is.
    QString where;
};

// Whether a text in this format is rendered as rich text: always for Qt::RichText and Qt::MarkdownText, by
// Qt::mightBeRichText for Qt::AutoText.
bool rendersRich(const QString &text, Qt::TextFormat format);

// Every text that the visible widgets of the visible windows show: labels (and the full text that an eliding
// label stands for), buttons, fields, drop-down items, item-view cells, text views, accessible descriptions
// of widgets that paint their own text, and every tooltip. With a screen, only what that screen shows: its
// own widgets, and the dialogs and modal layers open over its window.
QList<ShownText> shownTexts(const QWidget *screen = nullptr);

// The visible widgets of the visible windows, as shownTexts reads them: with a screen, its own and those of the
// dialogs and modal layers open over its window.
QList<QWidget *> shownWidgets(const QWidget *screen = nullptr);

// The widgets that open a page or a dialog of a screen: visible buttons whose object name says so
// (opensSomething), and the compact lists' record cards, which open their record; by object name, each name
// once in the order found.
bool opensSomething(const QString &objectName);
QStringList openersUnder(const QWidget *screen);
// The first visible, enabled opener of that name on the screen, if any.
QWidget *openerOn(const QWidget *screen, const QString &name);

// Closes what an opener opened over the window: dialogs and modal layers.
void closeDialogs(const QWidget *window);

class Walk {
public:
    // Called once a screen is open, with its name ("/displayLeads", "leads", "leads/editButton") and the view
    // that shows it (the route's page, or the section's; a dialog opens over it); it waits for what it expects
    // to see and checks the screen. A QTest failure in it ends the walk.
    using Visit = std::function<void(const QString &name, QWidget *screen)>;

    explicit Walk(ZambrelApp *root) : root_(root) {}

    // Each section the agent's rights offer, in the order of the sections' table, then on each the first of
    // every kind of opener, on a fresh copy of the section; the workspace ("/home") must be open.
    void sections(const Visit &visit, int waitMs);
    // Each route of the route table alone on the navigator, then on each the first of every kind of opener,
    // on a fresh copy of the route: the pages it pushes (a record's details) and the dialogs it opens. Routes
    // that cannot open without arguments are left out and named by skipped().
    void routes(const Visit &visit, const QStringList &leaveOut, int waitMs);

    // What the walk could not open, with why.
    const QStringList &skipped() const { return skipped_; }
    // Every screen visited, in order.
    const QStringList &visited() const { return visited_; }

private:
    DashboardLayoutScreen *workspace() const;
    void visitScreen(const Visit &visit, const QString &name, QWidget *screen);

    ZambrelApp *root_;
    QStringList skipped_;
    QStringList visited_;
};

// Signs in on the login page the root shows as the agent would: types the company, e-mail and password, visits the
// filled form as "/login/typed", presses the button, visits the welcome dialog as "/login/welcome" and presses its
// button. Returns once the workspace is open and its permission list is in, or with a QTest failure.
void signIn(ZambrelApp *root, const QStringList &companyEmailPassword, const Walk::Visit &visit, int waitMs);
// The screens signIn visits, once per sign-in.
const QStringList &signInScreens();

} // namespace screen_walk
