#pragma once

#include <QObject>
#include <QPointer>

struct DialPanelNotice;
class QWidget;

// The compact layout's bars for the phone's one dial rule. A call asked for anywhere in this layout
// (the missed calls, a CRM page, the phone page) goes to the dial panel's controller; its refusals
// and failures ("Finish the current call first", "Please register first!", …) show here, at the
// foot of the window over whichever page or pop-up is on top, as this layout shows its messages.
// The desktop dial panel that the phone-only page embeds is hidden behind every other page, so on a
// compact screen it leaves these bars to this.
class CompactCallNotices : public QObject {
    Q_OBJECT
public:
    // Follows the process's dial panel controller while layout lives.
    explicit CompactCallNotices(QWidget *layout);

    void show(const DialPanelNotice &notice);

private:
    QPointer<QWidget> layout_;
};
