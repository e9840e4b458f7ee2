#pragma once

#include "Features/dashboard_feature/data/dashboard_response.h"
#include "Features/dashboard_feature/presentation/windows/windows_glass_card.h"

#include <memory>
#include <vector>

class ActiveCallList;
class IdleChip;
class PulseIndicator;
class QLabel;

// The live-calls card: a header with the number of live calls ("1 Active Call", "3 Active Calls") and the
// LIVE or IDLE chip, then one live-call card per channel. Spy taps go to the listen-in hub; the outcome
// that needs a word is shown as a message bar.
class ActiveCallsCard : public WindowsGlassCard {
    Q_OBJECT
public:
    explicit ActiveCallsCard(QWidget *parent = nullptr);

    // channels: the answer's list, shared with it; none without a list.
    void setChannels(std::shared_ptr<const std::vector<dashboard::ChannelInfo>> channels, bool showNumbers);

    QString headerTitle() const;
    QString headerSubtitle() const;
    bool showsLive() const;
    ActiveCallList *list() const { return list_; }

    // "1 Active Call", "0 Active Calls".
    static QString countTitle(int count);

private:
    void onSpyTapped(int row);

    QLabel *iconTile_;
    QLabel *title_;
    QLabel *subtitle_;
    PulseIndicator *live_;
    IdleChip *idle_;
    QWidget *divider_;
    ActiveCallList *list_;
    int styleKey_ = -1; // the look the header's style sheets were made for
};
