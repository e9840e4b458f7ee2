#pragma once

#include "Features/crm_features/shared/presentation/crm_buttons.h"
#include "core/widgets/message_bar_area.h"

#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;

// Pieces the CRM list sections and form pages share.
namespace crm_page {

// A spinner above a text, centred.
QWidget *loadingView(const QString &text, QWidget *parent = nullptr);
QWidget *loadingView(const QString &text, const QColor &colour, QWidget *parent);
// A turning arc of the given side in colour.
QWidget *spinner(int side, const QColor &colour, QWidget *parent);
// A red alert icon, a title, the error text and a Retry button.
QWidget *errorView(const QString &title, const QString &detail, std::function<void()> retry, QWidget *parent = nullptr);
// A centred muted text.
QWidget *messageView(const QString &text, QWidget *parent = nullptr);
// A rounded square tinted with colour around an icon.
QLabel *iconBadge(CrmIcon icon, const QColor &colour, int side, QWidget *parent);
// Keeps a label's text on the start side of the layout direction, whatever the text's own direction (a
// Latin text otherwise keeps to the left in Arabic).
void alignToStart(QLabel *label);
// A neutral text button.
QPushButton *textButton(const QString &text, QWidget *parent);

// Whether the workspace's permission holder above context grants name; false without one.
bool hasPermission(const QWidget *context, const QString &name);

// A floating bar at the foot of the window: green for a success, red for a failure. Shown by the message-bar
// host above context (the section's), else by one on context's window. A click on it takes it away.
void showBar(QWidget *context, const QString &text, bool success);
// A floating bar of any colour, with an optional action, on the nearest host above context.
void showRequest(QWidget *context, const MessageBarRequest &request);
// A bar of its own, green or red, for an outcome the agent did not wait for (a write of a page they have left): no
// later message replaces it, and it stays its whole time, or until clicked, then goes. It floats over the outermost
// area below the window whose bars context reaches (the section area rather than a list that goes with its section),
// else over the window.
void showOwnBar(QWidget *context, const QString &text, bool success);
// The same for a request of any colour. Answers the bar, which dismissOwnBar takes away before its time.
QWidget *showOwnRequest(QWidget *context, const MessageBarRequest &request);
void dismissOwnBar(QWidget *bar);
// Puts the bars floating over host back above what was placed on top of them since (a new page).
void raiseFootBars(const QWidget *host);
// row is a row of buttons at the foot of a page or panel (its Cancel and Save): while it shows, the bars floating in
// its window stand above it, wherever across the window they float, so none takes a click meant for its buttons.
void keepClearOfBars(QWidget *row);
// Every bar floating in window goes at once: the session they report on has ended.
void dismissFootBars(const QWidget *window);

} // namespace crm_page

// A message bar floating at the foot of its host, which it follows as the host changes size. The bars floating in
// one window at once stand one above the other, the one shown last on top, so none covers another.
class CrmFloatingBar : public MessageBarArea {
public:
    explicit CrmFloatingBar(QWidget *host);
    void showMessageBar(const MessageBarRequest &request) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The head of a CRM list section: a badge, the title over the count, the table/grid toggle, Refresh and the
// Add button; and the search field beside the room for status chips.
