#pragma once

#include "Features/crm_features/missed_display/data/missed_response.h"

#include <QScrollArea>
#include <QWidget>

#include <functional>

class CompactCallCard;

// One row of the compact missed list: the caller, when, queue, event and ring time, with a call button or a
// done mark. A tap opens the hangup type, the ring timeline and "Done"; a call not yet done can be dragged
// towards the end edge (the mouse too) to call back, and springs back into place.
class MissedCallListItem : public QWidget {
public:
    MissedCallListItem(MissedCall call, std::function<void()> onCall, std::function<void()> onMarkDone,
                       QWidget *parent = nullptr);

    const MissedCall &call() const { return call_; }
    // Done when doneBy holds any text, blanks included (as the list's model decides).
    static bool isDone(const MissedCall &call);
    static bool isExpandable(const MissedCall &call);
    CompactCallCard *card() const { return card_; }
    // The drag area behind the card; none for a done call.
    QScrollArea *swipeArea() const { return swipe_; }
    // A completed drag: the call-back runs and the card slides back.
    void completeSwipe();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildCard();
    QWidget *buildExpanded(QWidget *parent);
    QWidget *buildTimeline(QWidget *parent);
    void placeSwipe();
    void springBack();

    MissedCall call_;
    std::function<void()> onCall_;
    std::function<void()> onMarkDone_;
    CompactCallCard *card_ = nullptr;
    QScrollArea *swipe_ = nullptr;
    QWidget *back_ = nullptr;
};
